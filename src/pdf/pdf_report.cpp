// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf/pdf_report.h"

#include <QBuffer>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "korax_version.h"
#include "model/bands.h"
#include "pdf/pdf_pages.h"
#include "pdf/supplementary_text.h"
#include "plot/histogram_figure.h"
#include "report/number_text.h"
#include "report/qualification_band.h"
#include "report/summary_report.h"

namespace korax {
namespace {

// Device units: ten to the point, so that every length of the layout in
// points is drawn to a tenth of a point.
constexpr int PDF_DPI = 720;

constexpr double TITLE_PT = 16.0;
constexpr double BODY_PT = 9.0;
constexpr double TABLE_PT = 8.0;
constexpr double POINT_TABLE_PT = 7.5;
constexpr double FOOTER_PT = 7.0;
constexpr double LABEL_WIDTH_PT = 150.0;  // at least
constexpr double LABEL_GAP_PT = 12.0;
// Seven of these take 322 points; the label column beside them has width 0 and so gets whatever
// the content width leaves.
constexpr double BAND_COLUMN_PT = 46.0;
// Points to one pixel of the figure, 72 points being an inch; a figure drawn at 144 dots per inch
// would give 0.5. The 72.0 keeps the division in floating point.
constexpr double HISTOGRAM_PT_PER_PX = 72.0 / HISTOGRAM_FIGURE_DPI;

const QColor NOTE_GREY(0x44, 0x44, 0x44);
const QColor PASS_FILL(0xc8, 0xe6, 0xc9);
const QColor FAIL_FILL(0xff, 0xcd, 0xd2);
constexpr double VERDICT_PT = 16.0;

// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A NaN gives an empty string and so a blank cell, where report_figure() prints it as a word.
// Choose between the two by whether the reader should see that a figure is undefined.
QString fixed(double v, int decimals) {
    if (std::isnan(v)) return {};
    return QString::fromStdString(format_fixed(v, 0, decimals));
}

// A figure of the summary as the text report prints it, "nan" for a level
// that a test point without one leaves undefined.
QString report_figure(double v, int decimals) { return QString::fromStdString(format_fixed(v, 0, decimals)); }

QString version_text() { return QStringLiteral("KORAX ") + q(KORAX_VERSION); }

QString z_a(double z, double a) {
    return report_figure(z, 1) + QStringLiteral(" dB(Z) / ") + report_figure(a, 1) + " dB(A)";
}

// The threshold is a fraction with two decimals, so 0.5 becomes "STIr ≥ 0.50". Both the summary's
// rows and the column of the table of files take their label from here.
QString share_label(double threshold) {
    return QStringLiteral("STIr \u2265 ") + QString::fromStdString(format_fixed(threshold, 0, 2));
}

// The value is already in percent and is not multiplied here. NaN is tested first because fixed()
// would return an empty string and leave a lone " %" in the cell.
QString share_text(double percent) { return std::isnan(percent) ? QString() : fixed(percent, 1) + " %"; }

// Sets the fonts and leaves the rows to the caller, who must add as many cells per row as there
// are columns, or a single cell for a row that spans them. The fonts can still be replaced before
// the table is handed to PdfPages::table().
PdfTable make_table(std::vector<PdfColumn> columns, double size_pt = TABLE_PT) {
    PdfTable t;
    t.columns = std::move(columns);
    t.font = PdfPages::font(size_pt);
    t.head_font = PdfPages::font(size_pt, true);
    t.span_font = PdfPages::font(size_pt, true);
    return t;
}

// A width of 0 would make the column take the space the others leave, so figures get a fixed width
// here and the text column keeps the 0.
PdfColumn right(QString head, double width) { return {std::move(head), width, Qt::AlignRight}; }

// Prints the title, the measurement's details, the settings and the noise levels. The rows of both
// label blocks are collected before either is placed, because they share one label width.
void title_block(PdfPages& pages, const PdfReportContent& content) {
    pages.text(QStringLiteral("Speech transmission index STIr: measurement report"),
               PdfPages::font(TITLE_PT, true));
    pages.space(8);
    std::vector<std::pair<QString, QString>> rows;
    // A detail left empty gets no row at all. Labels and values are matched by index, so the
    // values must be kept in the order of REPORT_DETAIL_FIELDS.
    for (std::size_t i = 0; i < REPORT_DETAIL_FIELDS.size(); ++i)
        if (!content.details.values[i].empty())
            rows.emplace_back(q(REPORT_DETAIL_FIELDS[i].label) + ':',
                              QString::fromStdString(content.details.values[i]));
    rows.emplace_back(QStringLiteral("Analysed:"), QString::fromStdString(content.analyzed_at));
    rows.emplace_back(QStringLiteral("Program:"), version_text());
    std::vector<std::pair<QString, QString>> settings;
    for (const ReportSetting& s : report_settings(content.settings))
        settings.emplace_back(q(s.label), q(s.value));
    // Both blocks' values in one column, right of the widest label.
    const QFont font = PdfPages::font(BODY_PT);
    // Starts at the least width and grows to the widest label of either block plus the gap: a
    // label 160 points wide makes it 172, while one of 100 leaves it at 150.
    double label_width = LABEL_WIDTH_PT;
    for (const auto* block : {&rows, &settings})
        for (const auto& row : *block)
            label_width = std::max(label_width, pages.text_width(font, row.first) + LABEL_GAP_PT);

    pages.labelled(rows, font, label_width);
    pages.heading(QStringLiteral("Settings"));
    pages.labelled(settings, font, label_width);
    pages.space(6);
    std::vector<PdfColumn> columns = {{QStringLiteral("Octave band in Hz"), 0}};
    for (const int hz : {125, 250, 500, 1000, 2000, 4000, 8000})
        columns.push_back(right(QString::number(hz), BAND_COLUMN_PT));
    PdfTable noise = make_table(std::move(columns));
    std::vector<QString> row = {QStringLiteral("Noise level in dB SPL")};
    // One cell per band after the label, in the order of the frequencies in the head; eight cells
    // in all are needed to fill the eight columns.
    for (const double level : content.settings.analysis.noise_levels) row.push_back(fixed(level, 1));
    noise.rows.push_back(std::move(row));
    pages.table(noise);
}

QString outcome_text(bool met) { return met ? QStringLiteral("met") : QStringLiteral("not met"); }

// Lists each rule with its value and outcome, then frames the overall verdict. Nothing is judged
// here: the outcomes and the pass flag come ready in `verdict`.
void verdict_block(PdfPages& pages, const Verdict& verdict) {
    pages.heading(QStringLiteral("Verdict"));
    PdfTable t = make_table({{QStringLiteral("Rule"), 0},
                             {QStringLiteral("Set"), 70},
                             right(QStringLiteral("Value"), 70),
                             {QStringLiteral("Outcome"), 70}});
    for (const RuleOutcome& o : verdict.rules)
        t.rows.push_back({QString::fromStdString(o.rule), QString::fromStdString(o.set),
                          QString::fromStdString(o.value), outcome_text(o.met)});
    pages.table(t);
    pages.space(4);
    pages.text(q(JUDGED_ON_PRINTED_VALUES), PdfPages::font(TABLE_PT), NOTE_GREY);
    if (verdict.incomplete.count != 0) pages.text(q(incomplete_note(verdict)), PdfPages::font(TABLE_PT));
    pages.space(8);
    // The fill follows the pass flag alone, while the wording comes from verdict_text(), so the
    // result can also be read without colour.
    pages.box(QStringLiteral("Verdict: ") + q(verdict_text(verdict)), PdfPages::font(VERDICT_PT, true),
              verdict.pass ? PASS_FILL : FAIL_FILL);
}

// Prints one table comparing the two sets of test points, then a table per octave band for each
// set. The noise row is the same in both band tables, since it comes from the settings and not
// from the set.
void summary_tables(PdfPages& pages, const SummaryStats& stats, const BandValues& noise_levels) {
    pages.heading(QStringLiteral("Summary"));
    PdfTable t = make_table({{QString(), 0},
                             right(QStringLiteral("All test points"), 120),
                             right(QStringLiteral("Best 90 % of STIr"), 120)});
    const SetStats& a = stats.all;
    const SetStats& b = stats.best90;
    // Writes into `t` by reference, so every call must come before pages.table(t) below; a row
    // added later would not be printed.
    const auto add = [&t](QString label, QString all, QString best) {
        t.rows.push_back({std::move(label), std::move(all), std::move(best)});
    };
    add(QStringLiteral("Test points"), QString::number(a.n), QString::number(b.n));
    // Levels go through report_figure() and show an undefined value as "nan"; the STIr figures
    // further down go through fixed() and stay blank instead.
    add(QStringLiteral("Signal level, min"), z_a(a.z_min, a.a_min), z_a(b.z_min, b.a_min));
    add(QStringLiteral("Signal level, max"), z_a(a.z_max, a.a_max), z_a(b.z_max, b.a_max));
    add(QStringLiteral("Signal level, mean"), z_a(a.z_mean, a.a_mean), z_a(b.z_mean, b.a_mean));
    add(QStringLiteral("Noise level"), z_a(a.noise_z, a.noise_a), z_a(b.noise_z, b.noise_a));
    add(QStringLiteral("STIr, min"), fixed(a.st_min, 3), fixed(b.st_min, 3));
    add(QStringLiteral("STIr, max"), fixed(a.st_max, 3), fixed(b.st_max, 3));
    add(QStringLiteral("STIr, mean"), fixed(a.st_mean, 3), fixed(b.st_mean, 3));
    add(QStringLiteral("STIr, SD"), fixed(a.st_sd, 3), fixed(b.st_sd, 3));
    // The band is looked up from the mean itself, not from the three decimals printed above it.
    add(QStringLiteral("Qualification band of the mean"), q(qualification_band(a.st_mean)),
        q(qualification_band(b.st_mean)));
    // share[i] belongs to THRESHOLDS[i], so both must keep the same order and length.
    for (std::size_t i = 0; i < THRESHOLDS.size(); ++i)
        add(share_label(THRESHOLDS[i]), share_text(a.share[i]), share_text(b.share[i]));
    pages.table(t);

    const auto band_table = [&](const QString& title, const SetStats& s, const BandValues& noise) {
        pages.space(10);
        // Asks for enough room for the title and the start of its table, so that the title is not
        // left alone at the foot of a page. The gap comes before this check, so that it is left
        // behind when the check moves on to a new page.
        pages.keep(90);
        pages.text(title, PdfPages::font(BODY_PT, true));
        pages.space(3);
        std::vector<PdfColumn> columns = {{QStringLiteral("Octave band in Hz"), 0}};
        for (const int hz : {125, 250, 500, 1000, 2000, 4000, 8000})
            columns.push_back(right(QString::number(hz), BAND_COLUMN_PT));
        PdfTable bands = make_table(std::move(columns));
        // Appends to `bands`, which must be declared before it. Each set of values has to hold one
        // entry per frequency in the head, in the same order.
        const auto row = [&](QString label, const BandValues& values, int decimals) {
            std::vector<QString> cells = {std::move(label)};
            for (const double v : values) cells.push_back(report_figure(v, decimals));
            bands.rows.push_back(std::move(cells));
        };
        row(QStringLiteral("Signal level in dB (mean)"), s.level_mean, 1);
        row(QStringLiteral("Noise level in dB"), noise, 1);
        row(QStringLiteral("Signal-to-noise ratio in dB"), s.snr, 1);
        row(QStringLiteral("MTI (mean)"), s.mti_mean, 3);
        pages.table(bands);
    };
    band_table(QStringLiteral("All test points per octave band"), a, noise_levels);
    band_table(QStringLiteral("Best 90 % of STIr per octave band"), b, noise_levels);
}

// per_file_table() takes both its label and its figure from the last threshold. Reordering or
// extending the list would silently change that column, so the build stops instead. The comparison
// is exact because 0.5 has an exact binary form.
static_assert(THRESHOLDS.back() == 0.5, "the table of files shows the share at or above 0.50");

// Computes each file's statistics afresh from its own test points, then lists below the table what
// each file missed. The verdict is optional, and without a usable one the function ends after the
// table.
void per_file_table(PdfPages& pages, const AnalyzedRun& run, const BandValues& noise_levels,
                    const std::optional<Verdict>& verdict) {
    pages.heading(QStringLiteral("Per file"));
    std::vector<PdfColumn> columns = {{QStringLiteral("File"), 0, Qt::AlignLeft},
                                      right(QStringLiteral("Test points"), 58),
                                      right(QStringLiteral("Mean"), 42),
                                      right(QStringLiteral("Min"), 42),
                                      right(QStringLiteral("SD"), 42),
                                      right(share_label(THRESHOLDS.back()), 62),
                                      right(QStringLiteral("Band"), 36)};
    // Verdicts are matched to files by index, so they are used only when there is exactly one per
    // file. Otherwise the column is left out, and so are the lines below the table.
    const bool verdicts = verdict && verdict->per_file.size() == run.origins.file_count();
    if (verdicts) {
        const bool incomplete = std::any_of(verdict->per_file.begin(), verdict->per_file.end(),
                                            [](const FileVerdict& v) { return v.incomplete.count != 0; });
        columns.push_back(right(QStringLiteral("Verdict"), incomplete ? 62 : 46));  // room for INCOMPLETE
    }
    PdfTable t = make_table(std::move(columns));
    const std::span<const TestPointResult> results(run.results);
    for (std::size_t f = 0; f < run.origins.file_count(); ++f) {
        // The results lie file after file, so a file's share is one unbroken stretch: with 3 test
        // points in the first file and 5 in the second, the second starts at 3 and takes 5. The
        // span only refers to run.results and copies nothing.
        const std::span<const TestPointResult> mine =
            results.subspan(run.origins.file_begin(f), run.origins.file_test_points(f));
        // Only the figures over all of the file's test points are shown; its best 90 % are not
        // used here.
        const SetStats s = summary_stats(mine, noise_levels).all;
        t.rows.push_back({QString::fromStdString(run.files[f]), QString::number(s.n), fixed(s.st_mean, 3),
                          fixed(s.st_min, 3), fixed(s.st_sd, 3), share_text(s.share.back()),
                          q(qualification_band(s.st_mean))});
        // Appended last because the Verdict column was added last to the head.
        if (verdicts) t.rows.back().push_back(q(verdict_word(verdict->per_file[f])));
    }
    pages.table(t);
    if (!verdicts) return;
    // Which rules each failing file missed, so that its FAIL can be checked too,
    // and where its incomplete test points are.
    for (std::size_t f = 0; f < verdict->per_file.size(); ++f) {
        // Independent of the missed rules below: a file can get this note, the list of rules, both
        // or neither.
        if (verdict->per_file[f].incomplete.count != 0) {
            pages.space(2);
            pages.text(QString::fromStdString(run.files[f] + ": " + incomplete_note(verdict->per_file[f])),
                       PdfPages::font(TABLE_PT), NOTE_GREY);
        }
        QStringList missed;
        // Passing the three strings to one arg() call fills the places in a single pass, so a
        // percent sign followed by a digit in a rule or value is not taken for a place to fill.
        for (const RuleOutcome& o : verdict->per_file[f].rules)
            if (!o.met)
                missed << QStringLiteral("%1 (%2: %3)")
                              .arg(QString::fromStdString(o.rule), QString::fromStdString(o.set),
                                   QString::fromStdString(o.value));
        if (missed.isEmpty()) continue;
        pages.space(2);
        pages.text(QStringLiteral("%1: not met: %2")
                       .arg(QString::fromStdString(run.files[f]), missed.join(QStringLiteral(", "))),
                   PdfPages::font(TABLE_PT), NOTE_GREY);
    }
}

// Gives each histogram picture a page of its own. Titles and pictures are paired by index, so the
// order must match the one pdf_figures() builds: all test points first, then the best 90 %.
void histogram_pages(PdfPages& pages, const PdfFigures& figures) {
    const std::array<QString, 2> titles = {QStringLiteral("Histograms: all test points"),
                                           QStringLiteral("Histograms: best 90 % of STIr")};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        pages.new_page();
        pages.heading(titles[i]);
        // A greatest scale of 1.0 lets the figure shrink to fit the page but never grow beyond its
        // natural size.
        pages.figure(figures.histograms[i], HISTOGRAM_PT_PER_PX, 1.0);
    }
}

// 20,000: a count in a sentence, grouped as English text groups it.
QString grouped(std::size_t n) { return QLocale(QLocale::English).toString(static_cast<qulonglong>(n)); }

// The entry holds the test point's index over the whole run; the origin turns that into the file
// and the number within that file, which is what the table's rows show too.
QString empty_field_text(const AnalyzedRun& run, const EmptyFieldOrigin& e) {
    const TestPointOrigin origin = run.origins.at(e.test_point);
    return QStringLiteral("%1: line %2, test point %3: %4 of %5 empty")
        .arg(QString::fromStdString(run.files[origin.file_index]))
        .arg(e.line)
        .arg(origin.index_in_file)
        .arg(q(e.field), q(FREQ_BANDS[e.band]));
}

// Lists every test point, or only says that the table is left out when there are more than
// `limit`. The reader's notes follow in either case, but the list of empty fields belongs to the
// table's marks and appears only with it.
void test_point_table(PdfPages& pages, const AnalyzedRun& run, std::size_t limit) {
    pages.new_page();
    pages.heading(QStringLiteral("Test points"));
    const QFont note = PdfPages::font(TABLE_PT);
    const std::size_t n = run.results.size();
    // A run of exactly `limit` test points is still listed: with a limit of 20,000 the table goes
    // at 20,001.
    if (n > limit) {
        pages.text(QStringLiteral("The table of the %1 test points is left out: the report lists at most %2.")
                       .arg(grouped(n), grouped(limit)),
                   PdfPages::font(BODY_PT));
        // A line of its own, so that the command is not broken at its dashes.
        pages.text(
            QStringLiteral("Their CSV export holds every one: korax-cli --format csv, or \"Export test "
                           "points as CSV...\" in the window."),
            PdfPages::font(BODY_PT));
    } else {
        if (!run.empty_fields.empty()) {
            pages.text(QStringLiteral("! marks a test point with an empty value field, analysed as no value "
                                      "(listed below the table)."),
                       note, NOTE_GREY);
            pages.space(3);
        }
        PdfTable t = make_table({{QStringLiteral("File"), 0, Qt::AlignLeft},
                                 right(QStringLiteral("Test point"), 50),
                                 right(QStringLiteral("First line"), 50),
                                 {QString(), 10, Qt::AlignCenter},
                                 right(QStringLiteral("STIr"), 38),
                                 {QStringLiteral("Band"), 30, Qt::AlignCenter},
                                 right(QStringLiteral("CIS"), 38),
                                 right(QStringLiteral("Z in dB"), 44),
                                 right(QStringLiteral("A in dB"), 44)},
                                POINT_TABLE_PT);
        t.rows.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The same index i addresses the result, its origin and its empty fields, so these
            // must stay in one order over the whole run.
            const TestPointResult& r = run.results[i];
            const TestPointOrigin origin = run.origins.at(i);
            const bool marked = !empty_fields_of(run, i).empty();
            t.rows.push_back({QString::fromStdString(run.files[origin.file_index]),
                              QString::number(origin.index_in_file), QString::number(origin.first_line),
                              marked ? QStringLiteral("!") : QString(), fixed(r.STIr, 3),
                              q(qualification_band(r.STIr)), fixed(cis(r.STIr), 3), fixed(r.Z, 1),
                              fixed(r.A, 1)});
        }
        pages.table(t);
    }
    // Stops before the title when nothing would stand under it. Empty fields count only if the
    // table was printed, so a run over the limit with no reader's notes ends here.
    if (run.read_notes.empty() && (run.empty_fields.empty() || n > limit)) return;
    pages.space(10);
    pages.keep(40);
    pages.text(QStringLiteral("Notes of the reader"), PdfPages::font(BODY_PT, true));
    pages.space(2);
    for (const std::string& line : run.read_notes) pages.text(QString::fromStdString(line), note);
    if (n > limit) return;
    for (const EmptyFieldOrigin& e : run.empty_fields) pages.text(empty_field_text(run, e), note);
}

// Prints two rows per file, the path across the whole table and below it the digest with the
// figures, then the digest of all files together, by which a printed page can be matched to its
// inputs.
void input_files(PdfPages& pages, const AnalyzedRun& run, const InputDigest& inputs) {
    pages.heading(QStringLiteral("Input files"));
    PdfTable t = make_table({{QStringLiteral("File, SHA-256"), 0},
                             right(QStringLiteral("Size in bytes"), 80),
                             right(QStringLiteral("Test points"), 60)});
    // Only the body font changes, to a fixed pitch half a point smaller for the 64 digits of a
    // digest; the paths and the head keep the bold font from make_table().
    t.font = PdfPages::font(TABLE_PT - 0.5, false, true);
    for (std::size_t f = 0; f < inputs.files.size(); ++f) {
        const InputFileDigest& file = inputs.files[f];
        // The digests may name more files than the run has origins for; such a file shows 0 test
        // points instead of being looked up beyond the end.
        const std::size_t points = f < run.origins.file_count() ? run.origins.file_test_points(f) : 0;
        // A row of one cell spans the columns and is kept on the page of the next row, so a path
        // is not parted from its digest.
        t.rows.push_back({QString::fromStdString(file.path)});
        t.rows.push_back(
            {QString::fromStdString(file.sha256), QString::number(file.size), QString::number(points)});
    }
    pages.table(t);
    pages.space(6);
    pages.text(
        QStringLiteral("SHA-256 of all input files in this order, one after the other "
                       "(as of cat FILE... | sha256sum), whose first 12 digits every page's footer shows:"),
        PdfPages::font(TABLE_PT));
    pages.space(2);
    pages.text(QString::fromStdString(inputs.all_sha256), PdfPages::font(TABLE_PT, false, true));
}

}  // namespace

// The order of the pair is fixed: index 0 is all test points and index 1 the best 90 %, as
// histogram_pages() titles them.
PdfFigures pdf_figures(const HistogramSet& all, const HistogramSet& best90) {
    const std::array<HistogramFigureData, 2> data = histogram_figures(all, best90);
    return {{histogram_figure_picture(data[0]), histogram_figure_picture(data[1])}};
}

// Gives the date and time as `when` holds them, followed by their own offset from UTC, so that the
// text is unambiguous in any time zone.
std::string analysis_time_text(const QDateTime& when) {
    const int offset_s = when.offsetFromUtc();
    // The sign is printed separately, so hours and minutes come from the absolute value: -12600 s
    // are 210 minutes, which gives "-03:30". Signed arithmetic would put a minus on both parts.
    const int minutes = std::abs(offset_s) / 60;
    return (when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QStringLiteral(" UTC%1%2:%3")
                .arg(offset_s < 0 ? '-' : '+')
                .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                .arg(minutes % 60, 2, 10, QLatin1Char('0')))
        .toStdString();
}

// Lays out the whole report first and paints it afterwards, since the footer needs the final page
// count. Returns an empty array when painting fails. `missing` may be null.
QByteArray pdf_report(const AnalyzedRun& run, const PdfReportContent& content, const PdfFigures& figures,
                      std::vector<char32_t>* missing) {
    QByteArray bytes;
    // Declared before the writer so that it is destroyed after it; the writer keeps a pointer to
    // the buffer and the buffer one to `bytes`.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    // Must be set before PdfPages is made, which measures all text as this device will draw it.
    writer.setResolution(PDF_DPI);
    // No margins on the device, so that its coordinates start at the paper's edge; PdfPages keeps
    // its own margins.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setCreator(version_text());
    writer.setTitle(QStringLiteral("STIr measurement report"));

    PdfPages pages(writer);
    title_block(pages, content);
    if (content.verdict) verdict_block(pages, *content.verdict);
    // Without results the summary, histograms and test point table are left out, but the table of
    // files and the input digests are still printed, so the report shows what was read.
    if (run.results.empty()) {
        pages.space(10);
        pages.text(QStringLiteral("No complete test point (seven rows) was found in the chosen files."),
                   PdfPages::font(BODY_PT));
    } else {
        const BandValues& noise = content.settings.analysis.noise_levels;
        summary_tables(pages, summary_stats(run.results, noise), noise);
    }
    per_file_table(pages, run, content.settings.analysis.noise_levels, content.verdict);
    if (!run.results.empty()) {
        histogram_pages(pages, figures);
        test_point_table(pages, run, content.table_limit);
    }
    input_files(pages, run, content.inputs);

    // Read after the last text is laid out, because the list grows with every text, and before
    // painting, so that the caller gets it even if that fails.
    if (missing) *missing = pages.missing_characters();
    const std::size_t page_count = pages.page_count();
    const QString digest =
        QStringLiteral("inputs SHA-256 ") + QString::fromStdString(short_digest(content.inputs));
    const QFont footer_font = PdfPages::font(FOOTER_PT);
    const double u = pages.units_per_pt();
    // In device units, ten to the point. The rectangle reaches 7 points above and 7 below the
    // footer's line, so the rule drawn along its top clears the text centred in it.
    const QRectF line(pages.left() * u, (pages.bottom_line() - FOOTER_PT) * u, pages.content_width() * u,
                      2 * FOOTER_PT * u);
    QPainter painter;
    if (!painter.begin(&writer)) return {};
    // Called once per page after its content. The three texts share one rectangle and differ only
    // in alignment, so they must stay short enough not to run into each other.
    const bool painted = pages.paint(painter, [&](QPainter& p, std::size_t k) {
        p.setFont(footer_font);
        p.setPen(NOTE_GREY);
        p.drawLine(QPointF(line.left(), line.top()), QPointF(line.right(), line.top()));
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, version_text());
        p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, digest);
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("page %1 of %2").arg(k).arg(page_count));
    });
    // end() stands first so that it is called even when a page was refused. It also completes the
    // document, so `bytes` may be used only after it.
    if (!painter.end() || !painted) return {};
    return with_supplementary_text(bytes, pages.supplementary_characters());
}

}  // namespace korax
