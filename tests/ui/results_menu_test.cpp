// SPDX-License-Identifier: GPL-3.0-or-later
// The results area's context menu: saving the report as shown and exporting the
// last report's test points, answered by the fake save dialog.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "app_fixture.h"
#include "pdf_tools.h"
#include "platform/platform.h"
#include "test_files.h"
#include "ui/report_details_dialog.h"
#include "ui/save_proposal.h"

namespace korax::test {
namespace {

namespace fs = std::filesystem;

// Ends with a slash, so file names are appended directly. It must stay above FILES, which is built
// from it: globals of one source file are initialised in the order they are written.
const std::string DATA = std::string(KORAX_TEST_DATA_DIR) + "/export/";
const QStringList FILES = {QString::fromStdString(DATA + "room_a.csv"),
                           QString::fromStdString(DATA + "room_b.csv")};

// korax-cli's report as the window shows it: its file lines as_shown.
std::string with_files_as_shown(std::string report, const QStringList& files) {
    for (const QString& file : files) {
        const std::string given = "  - " + file.toStdString() + "\n";
        const std::string shown = "  - " + as_shown(file).toStdString() + "\n";
        for (std::size_t at = 0; (at = report.find(given, at)) != std::string::npos; at += shown.size())
            report.replace(at, given.size(), shown);
    }
    return report;
}

class ResultsMenu : public AppTest {
protected:
    ScratchDir dir{"korax-ui-export"};

    // What korax-cli writes for the fixture with the settings chosen in `choose_settings`.
    std::string cli_output(const std::string& format, const QStringList& files = FILES) {
        // These options must describe the same analysis as choose_settings: the 3 here goes with
        // crest_0_radio there, and the two --no options go with the two cleared check buttons. A
        // change in one place needs the same change in the other.
        std::vector<std::string> args = {"--crest-factor", "3",        "--no-speech-spectrum",
                                         "--no-noise",     "--format", format};
        for (const QString& file : files) args.push_back(file.toStdString());
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
        // The program's error output is added to the message when the exit code is not 0.
        EXPECT_EQ(platform::run_process(KORAX_CLI_PATH, args, dir / "cli.out", dir / "cli.err"), 0)
            << read_file(dir / "cli.err");
        return read_file(dir / "cli.out");
    }

    // Needed before the run in each test that compares with cli_output, since the report takes its
    // settings when the analysis starts.
    void choose_settings() {
        find<QRadioButton>("crest_0_radio")->setChecked(true);
        find<QCheckBox>("speech_check")->setChecked(false);
        find<QCheckBox>("noise_check")->setChecked(false);
    }

    void start_run(const QStringList& files) {
        // The answer must be queued first, as select_files asks the fake dialog for the files. The
        // method returns once the run is started; a caller that needs the report uses
        // run_and_wait.
        dialogs.answers.push_back(files);
        app->select_files();
        QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
    }

    void run_and_wait(const QStringList& files = FILES) {
        start_run(files);
        // qWaitFor keeps processing events, which the window needs in order to learn that its run
        // has ended. An ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));
        // The end of a run alone does not show that it produced a report.
        ASSERT_TRUE(app->report_written);
    }

    // The menu is built anew on each call and reflects the state of that moment. The caller owns
    // it; the entries read by own_entries are copies and outlive it.
    std::unique_ptr<QMenu> menu() { return std::unique_ptr<QMenu>(app->_results_context_menu()); }

    // The file is written off the GUI thread; its outcome arrives as an event.
    void export_and_wait(const char* format) {
        app->save_as(format);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->export_active; }, 60000));
    }

    // The text and enabled state of every entry after the separator.
    static std::vector<std::pair<QString, bool>> own_entries(QMenu& m) {
        // Walks back from the end to the last separator. With ten entries, a separator and five
        // more, i goes from 16 down to 11, the index of the first own entry. Without a separator
        // it reaches 0 and the check below fails.
        const QList<QAction*> actions = m.actions();
        std::vector<std::pair<QString, bool>> entries;
        qsizetype i = actions.size();
        while (i > 0 && !actions[i - 1]->isSeparator()) --i;
        // The separator is at i - 1, so an i above 1 means that at least one entry stands before
        // it.
        EXPECT_GT(i, 1) << "Qt's own entries, then a separator";
        for (; i < actions.size(); ++i) entries.emplace_back(actions[i]->text(), actions[i]->isEnabled());
        return entries;
    }
};

TEST_F(ResultsMenu, QtsEntriesThenFiveThatWaitForAReport) {
    {
        auto m = menu();
        const std::vector<std::pair<QString, bool>> expected = {{"Save report as...", false},
                                                                {"Export test points as CSV...", false},
                                                                {"Export test points as JSON...", false},
                                                                {"Export report as PDF...", false},
                                                                {"Show test points...", false}};
        EXPECT_EQ(own_entries(*m), expected);
        // Qt's own come first: Select All among them.
        bool select_all = false;
        for (QAction* a : m->actions())
            select_all = select_all || a->text().remove('&').startsWith("Select All");
        EXPECT_TRUE(select_all);
    }
    app->save_as("text");
    app->save_as("csv");
    app->save_as("pdf");
    EXPECT_TRUE(dialogs.save_calls.empty()) << "no dialog before a report";
    EXPECT_EQ(dialogs.report_calls, 0);

    choose_settings();
    run_and_wait();
    auto m = menu();
    for (const auto& [text, enabled] : own_entries(*m)) EXPECT_TRUE(enabled) << text.toStdString();
}

TEST_F(ResultsMenu, ARightClickOpensIt) {
    show();
    QWidget* viewport = find<QTextEdit>("result_box")->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(viewport, &click);
    QMenu* shown = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QMenu* m : find<QTextEdit>("result_box")->findChildren<QMenu*>())
            if (m->isVisible()) shown = m;
        return shown != nullptr;
    }));
    EXPECT_EQ(own_entries(*shown).size(), 5u);
    shown->close();
}

TEST_F(ResultsMenu, SavedFilesAreTheShownReportAndTheClisExports) {
    choose_settings();
    run_and_wait();
    // Settings changed after the report: the exports still carry the report's.
    find<QCheckBox>("noise_check")->setChecked(true);

    struct Case {
        const char* name;
        const char* action;  // the format saved
        QString title, proposed, filter, suffix;
        std::function<std::string()> expected;
    };
    // The inputs' folder first, then the folder of the last export.
    const QString data = QString::fromStdString(DATA);
    // Qt's own separators: the proposal is a path as Qt writes it, not as Windows shows it.
    const QString scratch = QDir::fromNativeSeparators(QString::fromStdString(dir.path().string())) + "/";
    const std::vector<Case> cases = {
        {"report", "text", "Save report as", data + "room_a-and-1-more-report.txt", "Text files (*.txt)",
         "txt",
         [this] {
             EXPECT_EQ(find<QTextEdit>("result_box")->toPlainText().toStdString(),
                       with_files_as_shown(cli_output("text"), FILES));
             return find<QTextEdit>("result_box")->toPlainText().toStdString();
         }},
        {"csv", "csv", "Export test points as CSV", scratch + "room_a-and-1-more-testpoints.csv",
         "CSV files (*.csv)", "csv", [this] { return cli_output("csv"); }},
        {"json", "json", "Export test points as JSON", scratch + "room_a-and-1-more-testpoints.json",
         "JSON files (*.json)", "json", [this] { return cli_output("json"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.save_calls.clear();
        const fs::path target = dir / (std::string("saved.") + c.name);
        write_file(target, "an older file, replaced");
        dialogs.save_answers.push_back(QString::fromStdString(target.string()));
        export_and_wait(c.action);
        ASSERT_EQ(dialogs.save_calls.size(), 1u);
        EXPECT_EQ(dialogs.save_calls[0].parent, app->root);
        EXPECT_EQ(dialogs.save_calls[0].title, c.title);
        EXPECT_EQ(dialogs.save_calls[0].proposed, c.proposed);
        EXPECT_EQ(dialogs.save_calls[0].filter, c.filter);
        EXPECT_EQ(dialogs.save_calls[0].suffix, c.suffix);
        EXPECT_EQ(read_file(target), c.expected());
    }
    EXPECT_TRUE(dialogs.warnings.empty());
    const std::string report = read_file(dir / "saved.report");
    EXPECT_EQ(
        report.rfind("*** KORAX v1.08, Post processing App for ZELVANO - Summary: all testpoints ***\n", 0),
        0u);
    EXPECT_NE(report.find("STIr \xE2\x89\xA5 0.40: "), std::string::npos) << "UTF-8";

    // A line the user typed into the results area is part of the text as shown.
    find<QTextEdit>("result_box")->append("typed by hand");
    dialogs.save_answers.push_back(QString::fromStdString((dir / "typed.txt").string()));
    export_and_wait("text");
    EXPECT_EQ(read_file(dir / "typed.txt"), report + "\ntyped by hand");
}

// The name proposed is made from the report's inputs; the folder is the one
// of the last export, which a cancelled dialog does not change.
TEST_F(ResultsMenu, SaveDialogsProposeANameFromTheInputsInTheFolderOfTheLastExport) {
    const struct {
        std::vector<std::string> inputs;
        const char* what;
        const char* suffix;
        const char* name;
    } names[] = {
        {{"/data/lecture_hall.csv"}, "report", "pdf", "lecture_hall-report.pdf"},
        {{"/data/hall.2024.CSV"}, "testpoints", "json", "hall.2024-testpoints.json"},
        {{"/a/lecture_hall.csv", "/b/meeting_room.csv", "/a/x.csv"},
         "testpoints",
         "csv",
         "lecture_hall-and-2-more-testpoints.csv"},
        {{}, "report", "txt", "report.txt"},
        {{"/data/.csv"}, "report", "txt", "report.txt"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(proposed_file_name(n.inputs, n.what, n.suffix), n.name);
    }

    const QString room_b = QString::fromStdString(DATA + "room_b.csv");
    run_and_wait({room_b});
    // Files reset after the run: the report's inputs still name the proposal.
    app->reset_path_and_files();
    dialogs.save_answers = {"", QString::fromStdString((dir / "one.csv").string()), ""};
    export_and_wait("csv");
    export_and_wait("csv");
    export_and_wait("text");
    ASSERT_EQ(dialogs.save_calls.size(), 3u);
    EXPECT_EQ(dialogs.save_calls[0].proposed, QString::fromStdString(DATA + "room_b-testpoints.csv"));
    EXPECT_EQ(dialogs.save_calls[1].proposed, dialogs.save_calls[0].proposed) << "cancelled: the same folder";
    EXPECT_EQ(dialogs.save_calls[2].proposed,
              QDir::fromNativeSeparators(QString::fromStdString((dir / "room_b-report.txt").string())));
}

TEST_F(ResultsMenu, CancelWritesNothingAndAFailureNamesTheFileAndTheReason) {
    run_and_wait();
    dialogs.save_answers.push_back("");
    export_and_wait("csv");
    EXPECT_TRUE(dialogs.warnings.empty());

    const std::string missing = (dir / "no such folder" / "points.json").string();
    dialogs.save_answers.push_back(QString::fromStdString(missing));
    export_and_wait("json");
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(dialogs.warnings[0].toStdString(),
              "Save failed: Could not write " + missing + ": No such file or directory.");
    EXPECT_FALSE(fs::exists(dir / "no such folder"));
#ifndef _WIN32
    // A folder name's line feed and escape are shown as such, on the message's one line.
    const std::string odd = (dir / "no\nsuch\x1b[2Jfolder" / "points.json").string();
    dialogs.save_answers.push_back(QString::fromStdString(odd));
    export_and_wait("json");
    ASSERT_EQ(dialogs.warnings.size(), 2u);
    EXPECT_EQ(dialogs.warnings[1].toStdString(),
              "Save failed: Could not write " + dir.path().string() +
                  "/no\\x0Asuch\\x1B[2Jfolder/points.json: No such file or "
                  "directory.");
#endif
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (const auto& [text, enabled] : own_entries(*menu())) EXPECT_TRUE(enabled) << text.toStdString();
}

// The text of a PDF as laid out, without the line that names when the analysis ran.
std::string pdf_text_without_time(const fs::path& pdf, const fs::path& scratch) {
    // When no text could be extracted, the check records the failure and the function goes on with
    // an empty text.
    const std::optional<std::string> text = pdf_text(pdf, scratch, true);
    EXPECT_TRUE(text) << pdf;
    std::string kept;
    std::istringstream lines(text.value_or(""));
    // The window and korax-cli analyse at different moments, so the line with the time would
    // differ. getline drops the line break, which is put back for every line kept.
    for (std::string line; std::getline(lines, line);)
        if (line.find("Analysed:") == std::string::npos) kept += line + '\n';
    return kept;
}

// Builds the answer of the details dialog. The positions in values are fixed by the order of the
// details, and the rules keep the order in which they are given.
PdfReportRequest report_request(const std::vector<std::string>& rules) {
    PdfReportRequest request;
    request.details.values[0] = "Hall C refit";  // project
    request.details.values[5] = "J. Doe";        // operator
    for (const std::string& rule : rules) request.rules.push_back(parse_acceptance_rule(rule));
    return request;
}

// The details and rules first, then the file: the pages are those korax-cli
// writes for the same files, settings, details and rules.
TEST_F(ResultsMenu, ThePdfReportAsksForItsDetailsThenTheFileAndIsTheClisReport) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    choose_settings();
    run_and_wait();
    dialogs.report_answers.push_back(report_request({"mean>=0.50", "best90.min>=0.45"}));
    dialogs.save_answers.push_back(QString::fromStdString((dir / "window.pdf").string()));
    export_and_wait("pdf");
    EXPECT_EQ(dialogs.report_calls, 1);
    ASSERT_EQ(dialogs.save_calls.size(), 1u);
    EXPECT_EQ(dialogs.save_calls[0].title, "Export report as PDF");
    EXPECT_EQ(dialogs.save_calls[0].proposed, QString::fromStdString(DATA) + "room_a-and-1-more-report.pdf");
    EXPECT_EQ(dialogs.save_calls[0].filter, "PDF files (*.pdf)");
    EXPECT_EQ(dialogs.save_calls[0].suffix, "pdf");
    EXPECT_TRUE(dialogs.warnings.empty()) << dialogs.warnings.front().toStdString();

    std::vector<std::string> args = {"--crest-factor",
                                     "3",
                                     "--no-speech-spectrum",
                                     "--no-noise",
                                     "--format",
                                     "pdf",
                                     "-o",
                                     (dir / "cli.pdf").string(),
                                     "--meta",
                                     "project=Hall C refit",
                                     "--meta",
                                     "operator=J. Doe",
                                     "--require",
                                     "mean>=0.50",
                                     "--require",
                                     "best90.min>=0.45"};
    for (const QString& file : FILES) args.push_back(file.toStdString());
    ASSERT_EQ(platform::run_process(KORAX_CLI_PATH, args, dir / "cli.out", dir / "cli.err"), 0)
        << read_file(dir / "cli.err");
    const std::string window_text = pdf_text_without_time(dir / "window.pdf", dir.path());
    EXPECT_EQ(window_text, pdf_text_without_time(dir / "cli.pdf", dir.path()));
    for (const char* part : {"Hall C refit", "J. Doe", "mean>=0.50", "Verdict: "})
        EXPECT_NE(window_text.find(part), std::string::npos) << part;

    // Without rules there is no verdict.
    dialogs.report_answers.push_back(PdfReportRequest{});
    dialogs.save_answers.push_back(QString::fromStdString((dir / "plain.pdf").string()));
    export_and_wait("pdf");
    const std::string plain = pdf_text_without_time(dir / "plain.pdf", dir.path());
    EXPECT_EQ(plain.find("Verdict"), std::string::npos);
    EXPECT_EQ(plain.find("Project:"), std::string::npos);
}

// A test point with an empty field keeps the window's PASS back as korax-cli's;
// the dialog's check box judges it as analysed, as --judge-incomplete does.
TEST_F(ResultsMenu, ThePdfReportsVerdictOnAnEmptyFieldFollowsTheCheckBox) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    const std::string file = std::string(KORAX_TEST_DATA_DIR) + "/input/empty_spl_row_3.csv";
    run_and_wait({QString::fromStdString(file)});
    for (const bool judged : {false, true}) {
        SCOPED_TRACE(judged ? "checked" : "not checked");
        PdfReportRequest request = report_request({"mean>=0.3"});
        request.judge_incomplete = judged;
        dialogs.report_answers.push_back(request);
        dialogs.save_answers.push_back(QString::fromStdString((dir / "window.pdf").string()));
        export_and_wait("pdf");
        const std::string text = pdf_text_without_time(dir / "window.pdf", dir.path());
        EXPECT_NE(text.find("Incomplete: 1 of the test points judged has an empty field"), std::string::npos)
            << text;
        EXPECT_NE(text.find(judged ? "Verdict: PASS (incomplete test points judged as analysed)"
                                   : "Verdict: INCOMPLETE"),
                  std::string::npos)
            << text;
    }
}

// The fonts a PDF embeds, by the names pdffonts lists.
std::set<std::string> embedded_fonts(const fs::path& pdf, const fs::path& scratch) {
    std::set<std::string> names;
    const std::optional<std::string> listing = pdf_fonts(pdf, scratch);
    EXPECT_TRUE(listing);
    std::istringstream rows(listing.value_or(""));
    std::string row;
    for (int heads = 0; heads < 2 && std::getline(rows, row); ++heads) {
    }
    while (std::getline(rows, row)) names.insert(row.substr(0, row.find(' ')));
    return names;
}

// Text and figures alike are set in the program's own typefaces, as korax-cli
// sets them, whatever the user interface's font (Tahoma under Windows).
TEST_F(ResultsMenu, ThePdfReportEmbedsTheClisTypefacesWhateverTheWindowsFont) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    struct KeepFont {
        QFont font = QApplication::font();
        ~KeepFont() { QApplication::setFont(font); }
    } keep;
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif")));
    run_and_wait();
    dialogs.report_answers.push_back(PdfReportRequest{});
    dialogs.save_answers.push_back(QString::fromStdString((dir / "window.pdf").string()));
    export_and_wait("pdf");
    std::vector<std::string> args = {"--format", "pdf", "-o", (dir / "cli.pdf").string()};
    for (const QString& file : FILES) args.push_back(file.toStdString());
    ASSERT_EQ(platform::run_process(KORAX_CLI_PATH, args, dir / "cli.out", dir / "cli.err"), 0)
        << read_file(dir / "cli.err");

    const std::set<std::string> window_fonts = embedded_fonts(dir / "window.pdf", dir.path());
    EXPECT_EQ(window_fonts, embedded_fonts(dir / "cli.pdf", dir.path()));
    EXPECT_EQ(window_fonts, (std::set<std::string>{"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansMono"}));
}

// A character that no typeface has is named to the user once per report,
// however often it occurs; the report is written all the same.
TEST_F(ResultsMenu, ThePdfReportNamesOnceTheCharactersNoTypefaceHas) {
    run_and_wait();
    PdfReportRequest request;
    request.details.values[0] = "Hall \U0010FFFD";
    request.details.values[7] = "\U0010FFFD again";
    for (const char* name : {"a.pdf", "b.pdf"}) {
        dialogs.report_answers.push_back(request);
        dialogs.save_answers.push_back(QString::fromStdString((dir / name).string()));
        export_and_wait("pdf");
        EXPECT_TRUE(fs::exists(dir / name));
    }
    const QString warning = QString::fromUtf8(
        "PDF report: the PDF report shows \U0010FFFD (U+10FFFD) as an empty "
        "box: no typeface on this system has it");
    EXPECT_EQ(dialogs.warnings, (std::vector<QString>{warning, warning}));
}

TEST_F(ResultsMenu, APdfReportCancelledInEitherDialogWritesNothingAndListsTheBytesTheRunRead) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    const fs::path copy = dir / "room_a.csv";
    fs::copy_file(FILES[0].toStdString(), copy);
    run_and_wait({QString::fromStdString(copy.string())});

    export_and_wait("pdf");  // no answer: the details dialog cancelled
    EXPECT_EQ(dialogs.report_calls, 1);
    EXPECT_TRUE(dialogs.save_calls.empty());

    dialogs.report_answers.push_back(PdfReportRequest{});
    dialogs.save_answers.push_back("");
    export_and_wait("pdf");
    EXPECT_EQ(dialogs.save_calls.size(), 1u);
    EXPECT_TRUE(dialogs.warnings.empty());
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path() != copy) written.push_back(entry.path().filename().string());
    EXPECT_TRUE(written.empty()) << written.front();

    // The input changed since the run, then gone: the report lists what the run
    // analysed (room_a.csv: 702 bytes, 10 test points), not what is there now.
    fs::copy_file(FILES[1].toStdString(), copy, fs::copy_options::overwrite_existing);
    const fs::path changed = dir / "changed.pdf";
    dialogs.report_answers.push_back(PdfReportRequest{});
    dialogs.save_answers.push_back(QString::fromStdString(changed.string()));
    export_and_wait("pdf");
    fs::remove(copy);
    const fs::path gone = dir / "gone.pdf";
    dialogs.report_answers.push_back(PdfReportRequest{});
    dialogs.save_answers.push_back(QString::fromStdString(gone.string()));
    export_and_wait("pdf");
    EXPECT_TRUE(dialogs.warnings.empty()) << dialogs.warnings.front().toStdString();
    const std::regex row(R"(27c8260b9874cff043bb57ecf414dffb17b164594be4a07b6489db6841fcc273\s+702\s+10\n)");
    for (const fs::path& pdf : {changed, gone}) {
        const std::optional<std::string> text = pdf_text(pdf, dir.path(), true);
        ASSERT_TRUE(text) << pdf;
        EXPECT_TRUE(std::regex_search(*text, row)) << *text;
    }
}

// The dialog itself: empty when it opens, each detail trimmed, one rule a
// line; a rule that does not parse keeps it open and says why.
TEST_F(ResultsMenu, TheDetailsDialogStartsEmptyAndKeepsABadRuleForMending) {
    ReportDetailsDialog dialog(app->root);
    for (const ReportDetailField& field : REPORT_DETAIL_FIELDS) {
        const QString name = QString("detail_") + QString::fromUtf8(field.key.data());
        if (field.key == "comment") {
            auto* edit = dialog.findChild<QPlainTextEdit*>(name);
            ASSERT_NE(edit, nullptr) << field.key;
            EXPECT_TRUE(edit->toPlainText().isEmpty());
            continue;
        }
        auto* edit = dialog.findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr) << field.key;
        EXPECT_TRUE(edit->text().isEmpty());
    }
    auto* rules = dialog.findChild<QPlainTextEdit*>("rules_edit");
    auto* error = dialog.findChild<QLabel*>("rules_error");
    auto* judge_incomplete = dialog.findChild<QCheckBox*>("judge_incomplete");
    ASSERT_TRUE(rules && error && judge_incomplete);
    EXPECT_TRUE(rules->toPlainText().isEmpty());
    EXPECT_FALSE(judge_incomplete->isChecked());

    dialog.findChild<QLineEdit*>("detail_site")->setText("  Hall 2 ");
    rules->setPlainText("mean>=0.50\n\n  best90.min >= 0.45\nmean=>0.5");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
    EXPECT_FALSE(error->isHidden());
    EXPECT_TRUE(error->text().contains("mean=>0.5")) << error->text().toStdString();
    EXPECT_EQ(error->textFormat(), Qt::PlainText) << "a rule such as <b>mean>=0.5 is shown as typed";

    rules->setPlainText("mean>=0.50\n\n  best90.min >= 0.45\n");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ReportDetails expected;
    expected.values[1] = "Hall 2";
    EXPECT_EQ(dialog.request().details, expected);
    ASSERT_EQ(dialog.request().rules.size(), 2u);
    EXPECT_EQ(dialog.request().rules[1].set, AcceptanceSet::best90);
    EXPECT_FALSE(dialog.request().judge_incomplete);

    judge_incomplete->setChecked(true);
    dialog.accept();
    EXPECT_TRUE(dialog.request().judge_incomplete);
}

// A long comment wraps in its field, which shows several lines of it and
// scrolls; the report gets every character of it, as it does of a long detail.
TEST_F(ResultsMenu, TheDetailsDialogKeepsALongCommentWhole) {
    ReportDetailsDialog dialog(app->root);
    QString comment;
    for (int i = 0; i < 5000; ++i) comment += QString("word%1 ").arg(i);  // 43,890 characters
    comment += "\nA second paragraph.";
    auto* edit = dialog.findChild<QPlainTextEdit*>("detail_comment");
    ASSERT_NE(edit, nullptr) << "a field of several lines";
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_GE(edit->height(), 3 * edit->fontMetrics().lineSpacing());
    edit->setPlainText(comment);
    const QString project = QString("P").repeated(40000);
    dialog.findChild<QLineEdit*>("detail_project")->setText(project);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.request().details.values[7], comment.trimmed().toStdString());
    EXPECT_EQ(dialog.request().details.values[0], project.toStdString());
}

// A report exists, so its test points can still be shown.
const std::vector<std::pair<QString, bool>> EXPORTS_DISABLED = {{"Save report as...", false},
                                                                {"Export test points as CSV...", false},
                                                                {"Export test points as JSON...", false},
                                                                {"Export report as PDF...", false},
                                                                {"Show test points...", true}};

// A run replaces the report: while one is active nothing can be exported, and a
// report that arrives while the save dialog is open is the one written.
TEST_F(ResultsMenu, AnExportWritesTheReportShownWhenTheFileIsChosen) {
    choose_settings();
    const QStringList room_a = {FILES[0]};
    const std::string both_csv = cli_output("csv"), room_a_csv = cli_output("csv", room_a);
    ASSERT_NE(both_csv, room_a_csv);

    run_and_wait();
    start_run(room_a);
    ASSERT_TRUE(app->run_active);
    EXPECT_EQ(own_entries(*menu()), EXPORTS_DISABLED);
    app->save_as("text");
    app->save_as("csv");
    app->save_as("json");
    app->save_as("pdf");
    EXPECT_TRUE(dialogs.save_calls.empty()) << "no dialog during a run";
    EXPECT_EQ(dialogs.report_calls, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));
    for (const auto& [text, enabled] : own_entries(*menu())) EXPECT_TRUE(enabled) << text.toStdString();

    struct Case {
        const char* name;
        std::string format;
    };
    const std::vector<Case> cases = {
        {"report", "text"},
        {"csv", "csv"},
        {"json", "json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_and_wait();  // both rooms shown when the entry is chosen
        // The run over room A ends while the dialog is open.
        dialogs.while_saving = [&] { run_and_wait(room_a); };
        const fs::path target = dir / (std::string("chosen.") + c.name);
        dialogs.save_answers.push_back(QString::fromStdString(target.string()));
        export_and_wait(c.format.c_str());
        EXPECT_EQ(find<QTextEdit>("result_box")->toPlainText().toStdString(),
                  with_files_as_shown(cli_output("text", room_a), room_a));
        // The report is saved as shown; the exports keep the paths as given.
        const std::string cli = cli_output(c.format, room_a);
        EXPECT_EQ(read_file(target), c.format == "text" ? with_files_as_shown(cli, room_a) : cli);
    }
    EXPECT_TRUE(dialogs.warnings.empty());
}

// Shift+F10 as the Menu key, whose press the platform turns into a keyboard
// context menu event for the focused widget.
TEST_F(ResultsMenu, TheMenuKeyAndShiftF10OpenIt) {
    show();
    const std::vector<std::pair<const char*, std::function<void()>>> keys = {
        {"Menu",
         [this] {
             QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                        find<QTextEdit>("result_box")->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(QApplication::focusWidget(), &menu_key);
         }},
        {"Shift+F10", [this] { QTest::keyClick(app->root->windowHandle(), Qt::Key_F10, Qt::ShiftModifier); }},
    };
    for (const auto& [name, press] : keys) {
        SCOPED_TRACE(name);
        app->root->activateWindow();  // again after the last menu
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->root));
        find<QTextEdit>("result_box")->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), find<QTextEdit>("result_box"));
        press();
        QPointer<QMenu> shown;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QMenu* m : find<QTextEdit>("result_box")->findChildren<QMenu*>())
                if (m->isVisible()) shown = m;
            return !shown.isNull();
        }));
        EXPECT_EQ(own_entries(*shown).size(), 5u);
        shown->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }));
    }
}

// A close request during an export waits for the file, then ends as usual; a
// failure is said first. Beside the target, nothing is left.
TEST_F(ResultsMenu, ACloseRequestDuringAnExportWaitsForItAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        bool target_is_folder;  // the file is written, then cannot be renamed over it
        std::vector<std::string> warnings;
    };
    const fs::path out = dir / "out";
    const std::string target = (out / "points.csv").string();
    const std::vector<Case> cases = {
        {"written", false, {}},
        {"failed", true, {"Save failed: Could not write " + target + ": Is a directory."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_app();
        end_statuses.clear();
        dialogs.warnings.clear();
        fs::remove_all(out);
        fs::create_directories(c.target_is_folder ? fs::path(target) : out);
        choose_settings();
        run_and_wait();
        QPointer<QWidget> root = app->root;
        dialogs.save_answers.push_back(QString::fromStdString(target));
        app->save_as("csv");
        ASSERT_TRUE(app->export_active);
        // The outcome of the export arrives as an event: it cannot have come yet.
        EXPECT_FALSE(root->close());
        EXPECT_FALSE(root->isEnabled());
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        EXPECT_TRUE(end_statuses.empty());

        ASSERT_TRUE(QTest::qWaitFor([&] { return root.isNull(); }, 60000));
        EXPECT_EQ(end_statuses, std::vector<int>{0});
        std::vector<std::string> warnings;
        for (const QString& w : dialogs.warnings) warnings.push_back(w.toStdString());
        EXPECT_EQ(warnings, c.warnings);
        std::vector<std::string> left;
        for (const fs::directory_entry& e : fs::directory_iterator(out)) left.push_back(e.path().string());
        EXPECT_EQ(left, std::vector<std::string>{target});
        if (!c.target_is_folder) {
            EXPECT_EQ(read_file(target), cli_output("csv"));
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// An export into a pipe cannot end before the pipe is read, and the test reads
// it only once the GUI thread has run a timer meanwhile: a window that stood
// still for the export would never get there.
class ExportIntoPipe : public ResultsMenu {
protected:
    void SetUp() override {
        ResultsMenu::SetUp();
#ifdef _WIN32
        // Skipping in SetUp also skips the test body, but TearDown still runs. It finds no thread
        // to join.
        GTEST_SKIP() << "POSIX only: a FIFO";
#else
        // The FIFO must exist before the reader starts, or the reader could find no file. If this
        // fails, SetUp returns without starting a thread.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
#endif
        // The future is taken on the GUI thread and moved into the lambda, where the name ticked
        // means this future and no longer the promise of the fixture.
        reader = std::thread([this, ticked = ticked.get_future()] {
            // Read after all when no tick comes, so that such a test fails instead of hanging.
            read_after_tick = ticked.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
            // Reading from the pipe ends when the export closes its side, so received holds the
            // whole file.
            received = read_file(pipe);
        });
    }
    void TearDown() override {
        // A promise can be set once, and a second set_value would throw, hence the flag. A test
        // that ended before its tick releases the reader here without the 30 second wait.
        if (!ticked_once) ticked.set_value();
        // Destroying a thread that was not joined ends the whole program. The tests join it
        // themselves to read its results, so this covers those that stopped earlier.
        if (reader.joinable()) reader.join();
    }

    // Starts the JSON export into the pipe and lets the reader go at the first
    // tick of the GUI thread, after `during_export`.
    void start_export(const std::function<void()>& during_export) {
        QTimer::singleShot(0, [this, during_export] {
            during_export();
            ticked_once = true;
            ticked.set_value();
        });
        dialogs.save_answers.push_back(QString::fromStdString(pipe.string()));
        app->save_as("json");
    }

    // Built from dir, which belongs to the base class and is therefore initialised first.
    fs::path pipe = dir / "points.json";
    std::promise<void> ticked;
    bool ticked_once = false;
    bool read_after_tick = false;  // written by the reader before it reads
    // Written by the reader thread. Joining the reader first makes it valid to read this and
    // read_after_tick in the test.
    std::string received;
    std::thread reader;
};

TEST_F(ExportIntoPipe, TheWindowKeepsWorkingAndTheEntriesWaitForTheExport) {
    choose_settings();
    run_and_wait();
    bool active_at_tick = false;
    std::vector<std::pair<QString, bool>> entries_at_tick;
    Qt::CursorShape cursor_at_tick = Qt::ArrowCursor;
    start_export([&] {
        active_at_tick = app->export_active;
        entries_at_tick = own_entries(*menu());
        if (const QCursor* cursor = QGuiApplication::overrideCursor()) cursor_at_tick = cursor->shape();
        // A second export meanwhile would race for the same file: not even its dialog opens.
        app->save_as("json");
        app->save_as("csv");
        app->save_as("text");
        app->save_as("pdf");
    });
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->export_active; }, 60000));
    reader.join();

    EXPECT_TRUE(read_after_tick) << "the GUI thread stood still during the export";
    EXPECT_TRUE(active_at_tick);
    EXPECT_EQ(entries_at_tick, EXPORTS_DISABLED);
    EXPECT_EQ(cursor_at_tick, Qt::BusyCursor);
    EXPECT_EQ(dialogs.save_calls.size(), 1u);
    EXPECT_EQ(dialogs.report_calls, 0);
    EXPECT_EQ(received, cli_output("json"));
    EXPECT_TRUE(dialogs.warnings.empty());

    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (const auto& [text, enabled] : own_entries(*menu())) EXPECT_TRUE(enabled) << text.toStdString();
}

TEST_F(ExportIntoPipe, ACloseRequestKeepsTheWindowWorkingUntilTheExportEnds) {
    show();
    choose_settings();
    run_and_wait();
    QPointer<QWidget> root = app->root;
    // Again set to what must not be found: a callback that did not run leaves true and -1 behind.
    bool closed_at_tick = true, closed_again = true;
    std::vector<int> ends_at_tick = {-1};
    start_export([&] {
        // close returns false when the window declines the request. The second request shows that
        // asking again does not force the end while the export is running.
        closed_at_tick = root->close();
        closed_again = root->close();
        ends_at_tick = end_statuses;
    });
    // The test waits for the window to be deleted and not for export_active, since the held back
    // close ends the window along with the export.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.isNull(); }, 60000));
    reader.join();
    EXPECT_TRUE(read_after_tick) << "the GUI thread stood still during the export";
    EXPECT_FALSE(closed_at_tick);
    EXPECT_FALSE(closed_again);
    EXPECT_TRUE(ends_at_tick.empty());
    // Two close requests, but the program ends once.
    EXPECT_EQ(end_statuses, std::vector<int>{0});
    EXPECT_EQ(received, cli_output("json"));
    EXPECT_TRUE(dialogs.warnings.empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace korax::test
