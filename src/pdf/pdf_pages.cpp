// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf/pdf_pages.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "pdf/font_fallback.h"
#include "plot/bundled_fonts.h"

namespace korax {
namespace {

// Lays out headings, paragraphs, tables, boxes and figures on A4 pages and paints them afterwards.
// Each block measures its text with the device's metrics, moves to a new page where it would not
// fit, stores a closure that draws it, and advances `y_`, the shared position from the top of the
// current page. Positions are kept in points and turned into device units when a closure is made,
// so the device must be the one measured with. Texts pass through FontFallback twice, first for a
// font that covers them, then in drawing order as they are stored. paint() comes last and replays
// the closures page by page.
constexpr double MARGIN_SIDE_PT = 48.0;
constexpr double MARGIN_TOP_PT = 48.0;
constexpr double MARGIN_BOTTOM_PT = 64.0;  // the footer stands in it
constexpr double FOOTER_BASE_PT = 36.0;    // from the bottom edge
constexpr double CELL_PAD_X_PT = 3.0;
constexpr double CELL_PAD_Y_PT = 1.6;
constexpr double HEADING_PT = 12.5;
constexpr double HEADING_BEFORE_PT = 14.0;
constexpr double HEADING_AFTER_PT = 5.0;
// A heading needs this much below it on its page, or it moves to the next.
constexpr double HEADING_KEEP_PT = 60.0;
constexpr double BOX_PAD_PT = 6.0;
constexpr double RULE_PT = 0.6;

// Breaks between words, or anywhere when a word alone is wider than the
// column (a long path or address in a comment would run off the page).
int wrap_flag(const QFontMetricsF& metrics, const QString& text, double width) {
    // One word that is too wide switches the whole text to breaking anywhere; its callers then
    // send it through flow() instead of a single drawText().
    for (const QString& word : text.split(QChar(' '), Qt::SkipEmptyParts))
        if (metrics.horizontalAdvance(word) > width) return static_cast<int>(Qt::TextWrapAnywhere);
    return static_cast<int>(Qt::TextWordWrap);
}

// The text of a cell in lines no wider than `width`: broken after blanks
// (dropped at the break) and after path separators, and anywhere inside a
// piece that alone is wider. A text that fits is one line, as it is.
std::vector<QString> cell_lines(const QFontMetricsF& metrics, const QString& text, double width) {
    // `width` is in the metrics' device units, not in points.
    const auto fits = [&](const QString& s) { return metrics.horizontalAdvance(s) <= width; };
    // An empty text fits as well and gives one empty line, so its cell still counts as a line
    // high.
    if (fits(text)) return {text};
    std::vector<QString> pieces;
    QString piece;
    for (const QChar c : text) {
        piece += c;
        // The separator stays at the end of its piece, so a path breaks after the slash: "a/b c"
        // gives "a/", "b " and "c".
        if (c == QChar(' ') || c == QChar('/') || c == QChar('\\'))
            pieces.push_back(std::exchange(piece, {}));
    }
    if (!piece.isEmpty()) pieces.push_back(piece);

    // With room for 10 equally wide characters, "see a/bcdefgh/ij" has the pieces "see ", "a/",
    // "bcdefgh/" and "ij". The line grows to "see a/", the next piece would make it 14, so it is
    // finished; "bcdefgh/" starts a line and "ij" fills it to 10.
    std::vector<QString> lines;
    QString line;
    const auto finish_line = [&] {
        while (line.endsWith(QChar(' '))) line.chop(1);
        if (!line.isEmpty()) lines.push_back(std::exchange(line, {}));
        // A line of nothing but blanks is dropped here and gives no output line.
        line.clear();
    };
    for (const QString& p : pieces) {
        // Measured without its trailing blanks, since they are dropped if the line ends here;
        // `line` itself keeps them for the piece that may follow.
        QString candidate = line + p;
        while (candidate.endsWith(QChar(' '))) candidate.chop(1);
        if (fits(candidate)) {
            line += p;
            continue;
        }
        finish_line();
        // Too wide alone: as many characters a line as fit, at least one (a
        // surrogate pair kept together).
        for (QString rest = p.trimmed(); !rest.isEmpty();) {
            qsizetype n = 0;
            while (n < rest.size()) {
                const qsizetype step = rest[n].isHighSurrogate() && n + 1 < rest.size() ? 2 : 1;
                // The test is skipped for the first character, so a column narrower than one
                // character still takes one a line and the loop comes to an end.
                if (n > 0 && !fits(rest.first(n + step))) break;
                n += step;
            }
            // The tail is left open as the current line instead of being stored, so that the next
            // piece can join it. A piece that fits a line of its own comes here at once. trimmed()
            // took its blank, which is put back to separate it from what follows.
            if (n == rest.size()) {
                line = p.endsWith(QChar(' ')) ? rest + QChar(' ') : rest;
                break;
            }
            lines.push_back(rest.first(n));
            rest = rest.sliced(n);
        }
    }
    finish_line();
    return lines;
}

// The joined text serves only to find which characters the row needs; it is not drawn.
QString row_text(const std::vector<QString>& row) {
    QString all;
    for (const QString& cell : row) all += cell;
    return all;
}

// A paragraph's lines as QPainter::drawText lays it out in a rectangle of
// `width` device units with `flags`: each line's text and its top and height.
struct LaidLine {
    QString text;
    double top = 0, height = 0;
};

std::vector<LaidLine> paragraph_lines(const QString& text, const QFont& font, QPaintDevice& device,
                                      double width, int flags) {
    const QFontMetricsF metrics(font, &device);
    // The same test decides in flow() and laid_height(), since both get their lines here; the
    // height measured is therefore that of the lines drawn.
    if ((flags & Qt::TextWrapAnywhere) != 0) {
        // A word wider than the line (a path): broken after its separators
        // first, as a table's cell is, each hard line on lines of its own.
        std::vector<LaidLine> lines;
        // A line's top is the sum of the heights and leadings before it: with height 10 and
        // leading 2, the tops are 0, 12 and 24.
        double top = 0;
        for (const QString& hard : text.split(QChar('\n')))
            for (const QString& line : cell_lines(metrics, hard, width)) {
                lines.push_back({line, top, metrics.height()});
                top += metrics.height() + metrics.leading();
            }
        return lines;
    }
    QString laid = text;
    // QTextLayout breaks at a LineSeparator, not at a newline. One character replaces one, so the
    // positions in `laid` match those in `text`.
    laid.replace(QChar('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const double leading = metrics.leading();
    std::vector<LaidLine> lines;
    // Starts one leading above zero, which the loop adds before each line, so the first line's top
    // is 0 and leading stands only between lines.
    double height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's length and height are read, as it decides
        // where the line breaks.
        line.setLineWidth(width);
        height += leading;
        QString part = laid.mid(line.textStart(), line.textLength());
        // The blank or separator at which the line broke is not drawn again with its text.
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        lines.push_back({part, height, line.height()});
        height += line.height();
    }
    layout.endLayout();
    return lines;
}

const QColor HEAD_FILL(0xdd, 0xdd, 0xdd);
const QColor SHADE_FILL(0xf2, 0xf2, 0xf2);

}  // namespace

// A point is 1/72 inch, so a device of 1200 dpi has about 16.67 units to a point. Layout starts
// with one empty page, so there is always a page to draw on. `device` is kept by reference and
// must outlive this object.
PdfPages::PdfPages(QPaintDevice& device)
    : device_(device),
      units_per_pt_(device.logicalDpiY() / 72.0),
      fallback_(std::make_unique<FontFallback>(device)),
      pages_(1),
      y_(MARGIN_TOP_PT) {}

PdfPages::~PdfPages() = default;

// Filled while the blocks are laid out, so both lists are complete only after the last text has
// been added.
const std::vector<char32_t>& PdfPages::missing_characters() const { return fallback_->missing(); }
const std::vector<FaceCharacters>& PdfPages::supplementary_characters() const {
    return fallback_->supplementary();
}

// Measuring and drawing both use the font made here, or the one covering() derives from it, so
// these settings hold for both.
QFont PdfPages::font(double size_pt, bool bold, bool mono) {
    QFont f = bundled_font(mono);
    f.setPointSizeF(size_pt);
    f.setBold(bold);
    // Kerning and hinting would make the measured and the drawn text differ;
    // ligatures ("fi" as one glyph) would make it unsearchable as typed.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

double PdfPages::content_width() const { return A4_WIDTH_PT - 2 * MARGIN_SIDE_PT; }
double PdfPages::left() const { return MARGIN_SIDE_PT; }
double PdfPages::bottom_line() const { return A4_HEIGHT_PT - FOOTER_BASE_PT; }
// What is left in points between `y_` and the bottom margin. It can be negative, as space() moves
// `y_` without a check.
double PdfPages::room() const { return A4_HEIGHT_PT - MARGIN_BOTTOM_PT - y_; }
double PdfPages::laid_height(const QString& text, const QFont& font, double width, int flags) const {
    const std::vector<LaidLine> lines = paragraph_lines(text, font, device_, width, flags);
    // Tops grow down the list, so the last line's bottom is the height of all; no leading is
    // counted after it.
    return lines.empty() ? 0 : (lines.back().top + lines.back().height) / units_per_pt_;
}

// The room of an empty page, against which the blocks decide whether they can stay whole or must
// be split.
double PdfPages::page_body() const { return A4_HEIGHT_PT - MARGIN_BOTTOM_PT - MARGIN_TOP_PT; }

double PdfPages::line_height(const QFont& font) const {
    return QFontMetricsF(font, &device_).height() / units_per_pt_;
}

double PdfPages::text_width(const QFont& font, const QString& text) const {
    return QFontMetricsF(font, &device_).horizontalAdvance(text) / units_per_pt_;
}

QRectF PdfPages::device_rect(double x, double y, double w, double h) const {
    return {x * units_per_pt_, y * units_per_pt_, w * units_per_pt_, h * units_per_pt_};
}

void PdfPages::space(double pt) { y_ += pt; }

void PdfPages::new_page() {
    pages_.emplace_back();
    y_ = MARGIN_TOP_PT;
}

// At the top of a page it does nothing, however much is asked for: another page would offer no
// more room, and an empty one would be left behind.
void PdfPages::keep(double pt) {
    if (room() < pt && y_ > MARGIN_TOP_PT) new_page();
}

void PdfPages::heading(const QString& text) {
    // The gap is added before keep(), so that it counts against the room. If the heading moves to
    // a new page, new_page() resets `y_` and the gap is gone.
    if (y_ > MARGIN_TOP_PT) space(HEADING_BEFORE_PT);
    keep(HEADING_KEEP_PT);
    const QFont f = fallback_->covering(font(HEADING_PT, true), text);
    const double h = line_height(f);
    const QRectF r = device_rect(left(), y_, content_width(), h);
    // Noted right beside add(), here and in the other blocks, so that the order of noting stays
    // the order of painting.
    fallback_->drawn(f, text);
    add([r, f, text](QPainter& p) {
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    });
    y_ += h + HEADING_AFTER_PT;
}

void PdfPages::text(const QString& text, const QFont& font, QColor colour) {
    const QFont f = fallback_->covering(font, text);
    const double w = content_width() * units_per_pt_;
    const QFontMetricsF metrics(f, &device_);
    const int flags = static_cast<int>(Qt::AlignLeft | Qt::AlignTop) | wrap_flag(metrics, text, w);
    // A text broken anywhere is drawn line by line, as drawText() would not prefer the breaks
    // after separators. If it fits a page it is kept together; a longer one starts where it
    // stands.
    if ((flags & Qt::TextWrapAnywhere) != 0) {
        if (const double h = laid_height(text, f, w, flags); h <= page_body()) keep(h);
        return flow(text, f, colour, flags, left(), content_width());
    }
    // The rectangle is as wide as the column and practically without a bottom, so only the width
    // shapes the result.
    const double h =
        metrics.boundingRect(QRectF(0, 0, w, std::numeric_limits<int>::max()), flags, text).height() /
        units_per_pt_;
    // Too tall for one page, so it is split between lines, without moving to a new page first.
    if (h > page_body()) return flow(text, f, colour, flags, left(), content_width());
    keep(h);
    const QRectF r = device_rect(left(), y_, content_width(), h);
    fallback_->drawn(f, text);
    add([r, f, text, colour, flags](QPainter& p) {
        p.setFont(f);
        p.setPen(colour);
        p.drawText(r, flags, text);
    });
    y_ += h;
}

// Draws line by line and may change pages between any two. The label stands left of `x`, beside
// the first line only.
void PdfPages::flow(const QString& text, const QFont& f, QColor colour, int flags, double x, double width,
                    const QString& label) {
    const std::vector<LaidLine> lines = paragraph_lines(text, f, device_, width * units_per_pt_, flags);
    const double label_width = x - left();
    double previous_bottom = 0;  // of the line before, in the layout's units
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LaidLine& line = lines[i];
        // With height 10 and leading 2, the second line's top is 12 and the bottom before it 10,
        // so 2 units are added. `y_` has already moved past the line's own height.
        y_ += (line.top - previous_bottom) / units_per_pt_;  // the leading
        previous_bottom = line.top + line.height;
        const double h = line.height / units_per_pt_;
        // Checked before the rectangles are made, since a new page changes `y_`. It also drops the
        // leading just added.
        if (room() < h) new_page();
        const QRectF r = device_rect(x, y_, width, h);
        const QRectF label_rect = device_rect(left(), y_, label_width, h);
        const QString label_text = i == 0 ? label : QString();
        // The label comes first here because it is painted first.
        fallback_->drawn(f, label_text + line.text);
        add([r, f, colour, text = line.text, label_rect, label_text](QPainter& p) {
            p.setFont(f);
            p.setPen(colour);
            if (!label_text.isEmpty()) p.drawText(label_rect, Qt::AlignLeft | Qt::AlignTop, label_text);
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
        });
        y_ += h;
    }
}

void PdfPages::labelled(const std::vector<std::pair<QString, QString>>& rows, const QFont& font,
                        double label_width) {
    const double value_width = content_width() - label_width;
    const int label_flags = static_cast<int>(Qt::AlignLeft | Qt::AlignTop);
    for (const std::pair<QString, QString>& row : rows) {
        const QString& label = row.first;
        const QString& value = row.second;
        // Label and value share one font, so one covering() call serves both.
        const QFont f = fallback_->covering(font, label + value);
        const QFontMetricsF metrics(f, &device_);
        const int value_flags = label_flags | wrap_flag(metrics, value, value_width * units_per_pt_);
        const bool broken = (value_flags & Qt::TextWrapAnywhere) != 0;
        // At least one line high, so a row with an empty value still has room for its label.
        const double h =
            std::max(line_height(f), broken ? laid_height(value, f, value_width * units_per_pt_, value_flags)
                                            : metrics.boundingRect(QRectF(0, 0, value_width * units_per_pt_,
                                                                          std::numeric_limits<int>::max()),
                                                                   value_flags, value)
                                                      .height() /
                                                  units_per_pt_);
        // Values that break anywhere or exceed a page go through flow(). Only one that fits a page
        // is kept together; the 1 point added after it is the same gap as below a plain row.
        if (broken || h > page_body()) {
            if (h <= page_body()) keep(h);
            flow(value, f, Qt::black, value_flags, left() + label_width, value_width, label);
            y_ += 1.0;
            continue;
        }
        // Must come before the rectangles, which take their position from the `y_` it may reset.
        keep(h);
        const QRectF label_rect = device_rect(left(), y_, label_width, h);
        const QRectF value_rect = device_rect(left() + label_width, y_, value_width, h);
        fallback_->drawn(f, label + value);
        add([f, label_rect, value_rect, label, value, label_flags, value_flags](QPainter& p) {
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(label_rect, label_flags, label);
            p.drawText(value_rect, value_flags, value);
        });
        y_ += h + 1.0;
    }
}

// A width of 0 marks a column that shares what the fixed ones leave. With 500 points of content
// and columns of 60, 0, 40 and 0, each flexible one gets (500 - 100) / 2 = 200. Should the fixed
// ones take more than there is, the flexible ones get 0, not a negative width.
std::vector<double> PdfPages::column_widths(const std::vector<PdfColumn>& columns) const {
    double fixed = 0;
    int flexible = 0;
    for (const PdfColumn& c : columns) {
        fixed += c.width;
        flexible += c.width == 0 ? 1 : 0;
    }
    std::vector<double> widths;
    widths.reserve(columns.size());
    for (const PdfColumn& c : columns)
        widths.push_back(c.width > 0 ? c.width
                                     : std::max(0.0, content_width() - fixed) / std::max(flexible, 1));
    return widths;
}

void PdfPages::cells(std::vector<PdfCell> cells, double height, const QFont& font,
                     std::optional<QColor> fill) {
    const QRectF band = device_rect(left(), y_, content_width(), height);
    // Has to run before add(), which moves `cells` into the closure and leaves nothing to read
    // here.
    for (const PdfCell& cell : cells) fallback_->drawn(font, cell.text);
    add([band, cells = std::move(cells), font, fill](QPainter& p) {
        if (fill) p.fillRect(band, *fill);
        p.setFont(font);
        p.setPen(Qt::black);
        for (const PdfCell& cell : cells) p.drawText(cell.rect, cell.flags, cell.text);
    });
    y_ += height;
}

PdfPages::RowLines PdfPages::row_lines(const PdfTable& table, const std::vector<double>& widths,
                                       const std::vector<QString>& row, bool span,
                                       const QFontMetricsF& plain_metrics) {
    RowLines out;
    // The row's font, with the typefaces that its texts need besides.
    const QFont& plain = span ? table.span_font : table.font;
    // One font serves all cells of the row, so a character missing in one cell adds its typeface
    // for the others too.
    out.font = fallback_->covering(plain, row.size() == 1 ? row[0] : row_text(row));
    std::optional<QFontMetricsF> own_metrics;
    // New metrics are built only when a fallback changed the font; other rows share those made
    // once in table().
    if (out.font != plain) own_metrics.emplace(out.font, &device_);
    const QFontMetricsF& metrics = own_metrics ? *own_metrics : plain_metrics;
    const std::size_t columns = span ? 1 : table.columns.size();
    for (std::size_t c = 0; c < columns; ++c) {
        // The padding is taken off in points, before the conversion, so the lines fit the
        // rectangles that row_band() makes for them.
        const double w = ((span ? content_width() : widths[c]) - 2 * CELL_PAD_X_PT) * units_per_pt_;
        // A row may have fewer cells than the table has columns; the rest get one empty line.
        out.cells.push_back(c < row.size() ? cell_lines(metrics, row[c], w)
                                           : std::vector<QString>{QString()});
        out.count = std::max(out.count, out.cells.back().size());
    }
    return out;
}

// Draws lines `first` up to, but not including, `last` of every cell as one band. A row split over
// pages takes several calls.
void PdfPages::row_band(const PdfTable& table, const std::vector<double>& widths, const RowLines& row,
                        std::size_t first, std::size_t last, bool span, std::optional<QColor> fill) {
    // The height comes from the table's font and not from the row's fallback font, as in table(),
    // so the band is as high as the room reckoned for it.
    const double lh = line_height(span ? table.span_font : table.font);
    std::vector<PdfCell> out;
    double x = left();
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        const double w = span ? content_width() : widths[c];
        const int flags =
            static_cast<int>((span ? Qt::AlignLeft : table.columns[c].align) | Qt::AlignVCenter);
        for (std::size_t k = first; k < std::min(last, row.cells[c].size()); ++k)
            out.push_back(
                {device_rect(x + CELL_PAD_X_PT, y_ + CELL_PAD_Y_PT + lh * static_cast<double>(k - first),
                             w - 2 * CELL_PAD_X_PT, lh),
                 row.cells[c][k], flags});
        x += w;
    }
    cells(std::move(out), lh * static_cast<double>(last - first) + 2 * CELL_PAD_Y_PT, row.font, fill);
}

void PdfPages::table(const PdfTable& table) {
    const std::vector<double> widths = column_widths(table.columns);
    const double line_h = line_height(table.font), span_line_h = line_height(table.span_font);
    const double row_h = line_h + 2 * CELL_PAD_Y_PT;
    const double head_h = line_height(table.head_font) + 2 * CELL_PAD_Y_PT;
    const QFontMetricsF body_metrics(table.font, &device_), span_metrics(table.span_font, &device_);
    const bool has_head = std::any_of(table.columns.begin(), table.columns.end(),
                                      [](const PdfColumn& c) { return !c.head.isEmpty(); });
    // Each row's cells from its left edge, with the texts as `text(c)` gives them.
    const auto row_cells = [&](double h, const std::function<QString(std::size_t)>& text) {
        std::vector<PdfCell> out;
        double x = left();
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            out.push_back({device_rect(x + CELL_PAD_X_PT, y_, widths[c] - 2 * CELL_PAD_X_PT, h), text(c),
                           static_cast<int>(table.columns[c].align | Qt::AlignVCenter)});
            x += widths[c];
        }
        return out;
    };
    const auto draw_head = [&] {
        if (has_head)
            cells(row_cells(head_h, [&](std::size_t c) { return table.columns[c].head; }), head_h,
                  table.head_font, HEAD_FILL);
    };
    // Keeps the head together with the first rows: without room for two of one line each, the
    // table starts on the next page.
    keep(head_h + 2 * row_h);
    draw_head();
    std::size_t group = 0;
    bool after_span = false;
    for (const std::vector<QString>& row : table.rows) {
        // A single cell in a table of several columns runs across all of them, like a subheading.
        const bool span = row.size() == 1 && table.columns.size() > 1;
        const RowLines lines = row_lines(table, widths, row, span, span ? span_metrics : body_metrics);
        const std::size_t n = lines.count;
        const double lh = span ? span_line_h : line_h;
        // The height of the whole row, even if it exceeds a page; the cap comes in the test for
        // room.
        const double h = n == 1 ? row_h : lh * static_cast<double>(n) + 2 * CELL_PAD_Y_PT;
        const double fresh_room = page_body() - (has_head ? head_h : 0);
        // A spanning row also asks for a one-line row below it, so that it does not end a page
        // alone. The demand is capped at what a fresh page holds under the head, as no page could
        // give more.
        if (room() < std::min(h + (span ? row_h : 0), fresh_room)) {
            new_page();
            draw_head();
        }
        // A spanning row and the row after it share a shade, as the group does not advance after a
        // span. For rows a, S, b, c with S spanning, the groups are 1, 2, 2, 3, so S and b are
        // shaded.
        if (!after_span) ++group;
        after_span = span;
        const std::optional<QColor> fill =
            table.shaded && group % 2 == 0 ? std::optional<QColor>(SHADE_FILL) : std::nullopt;
        if (n > 1) {
            // Taller than a page: as many lines as the page holds, the rest
            // on the next pages below the head.
            for (std::size_t first = 0; first < n;) {
                // With 100 points left and lines of 12, (100 - 3.2) / 12 = 8.07 gives 8 lines.
                // Negative room becomes 0 first, because a negative number cannot be converted to
                // an unsigned one.
                const auto fit = static_cast<std::size_t>(std::max(0.0, (room() - 2 * CELL_PAD_Y_PT) / lh));
                // Not even one line fits: the same lines are tried again on a new page, below a
                // repeated head.
                if (fit == 0) {
                    new_page();
                    draw_head();
                    continue;
                }
                const std::size_t last = std::min(n, first + fit);
                row_band(table, widths, lines, first, last, span, fill);
                first = last;
            }
            continue;
        }
        // Drawn apart from the other rows because its cell has the full content width, not that of
        // the first column.
        if (span) {
            const double w = content_width() - 2 * CELL_PAD_X_PT;
            cells({{device_rect(left() + CELL_PAD_X_PT, y_, w, row_h), row[0],
                    static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter)}},
                  row_h, lines.font, fill);
            continue;
        }
        cells(row_cells(row_h, [&](std::size_t c) { return c < row.size() ? row[c] : QString(); }), row_h,
              lines.font, fill);
    }
    // Closes the table right below its last row. Room is not asked for, since a new page would
    // part the line from its table.
    const QRectF rule = device_rect(left(), y_, content_width(), RULE_PT);
    add([rule](QPainter& p) { p.fillRect(rule, Qt::black); });
    y_ += RULE_PT;
}

void PdfPages::box(const QString& text, const QFont& font, QColor fill) {
    const QFont f = fallback_->covering(font, text);
    const double h = line_height(f) + 2 * BOX_PAD_PT;
    // Twice the padding on each side, 12 points, against 6 above and below. The width follows the
    // text and is not limited to the page's.
    const double w = text_width(f, text) + 4 * BOX_PAD_PT;
    keep(h);
    const QRectF r = device_rect(left(), y_, w, h);
    const double pen = units_per_pt_;
    fallback_->drawn(f, text);
    add([r, f, text, fill, pen](QPainter& p) {
        p.setPen(QPen(Qt::black, pen));
        p.setBrush(fill);
        p.drawRect(r);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, text);
        // Later closures draw with the same painter, so the fill is taken back; the pen needs no
        // reset, as the text blocks set their own.
        p.setBrush(Qt::NoBrush);
    });
    y_ += h;
}

void PdfPages::figure(const QPicture& picture, double pt_per_unit, double max_scale) {
    const QRect bounds = picture.boundingRect();
    // An empty picture takes no space, and the divisions by its size below are not reached.
    if (bounds.isEmpty()) return;
    const double natural_w = bounds.width() * pt_per_unit, natural_h = bounds.height() * pt_per_unit;
    double scale = std::min({max_scale, content_width() / natural_w, room() / natural_h});
    // Shrinking to under half of `max_scale` is worse than a new page. With `max_scale` 1 and a
    // height of 400 points, a room of 250 gives 0.625 and the figure stays; 150 gives 0.375 and it
    // moves. At the top of a page it takes the scale it gets.
    if (scale < max_scale / 2 && y_ > MARGIN_TOP_PT) {
        new_page();
        scale = std::min({max_scale, content_width() / natural_w, room() / natural_h});
    }
    const double x = left() + (content_width() - natural_w * scale) / 2;
    const QPointF at(x * units_per_pt_, y_ * units_per_pt_);
    // Replayed, a picture is scaled by the device's resolution over its own.
    const double device_scale = scale * pt_per_unit * units_per_pt_ * picture.logicalDpiX() /
                                static_cast<double>(device_.logicalDpiX());
    // The picture is copied into the closure, so the caller's need not live until paint().
    add([picture, at, device_scale, bounds](QPainter& p) {
        p.save();
        p.translate(at);
        p.scale(device_scale, device_scale);
        // Shifted by its own top left corner, so that the visible part starts at `at` even if the
        // picture's coordinates do not start at 0.
        p.drawPicture(-bounds.topLeft(), picture);
        p.restore();
    });
    y_ += natural_h * scale;
}

// Calls `footer` after a page's content, with the page number from 1. False means that a page
// could not be started; the pages before it are already painted by then.
bool PdfPages::paint(QPainter& painter, const std::function<void(QPainter&, std::size_t)>& footer) const {
    auto* paged = dynamic_cast<QPagedPaintDevice*>(painter.device());
    for (std::size_t k = 0; k < pages_.size(); ++k) {
        // The painter starts on the first page, so only later ones call newPage(). A device
        // without pages can therefore take a single page, and fails at the second.
        if (k > 0 && (!paged || !paged->newPage())) return false;
        for (const Draw& draw : pages_[k]) draw(painter);
        footer(painter, k + 1);
    }
    return true;
}

}  // namespace korax
