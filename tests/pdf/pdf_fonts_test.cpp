// SPDX-License-Identifier: GPL-3.0-or-later
// Characters that the report's own typefaces (DejaVu) lack: drawn with a
// system typeface that has them, embedded, and in the text layer; those that
// no typeface has are named once. The tests need a typeface with Han and kana
// (scripts/deps installs fonts-wqy-microhei) and one with emoji outlines beyond
// DejaVu's (fonts-symbola).

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QRawFont>
#include <QString>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/pdf_report.h"
#include "pdf_tools.h"
#include "platform/platform.h"
#include "test_files.h"

namespace korax {
namespace {

using test::have_pdf_tools;

const std::string DATA = std::string(KORAX_TEST_DATA_DIR);

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A typeface of the system that has `c`, or none.
QString family_with(char32_t c) {
    for (const QString& family : QFontDatabase::families())
        if (!family.startsWith("DejaVu") && QRawFont::fromFont(QFont(family)).supportsCharacter(c))
            return family;
    return {};
}

// No typeface has a character of the last private use plane.
const std::string NOWHERE = "\U0010FFFD";
const std::string HAN_KANA = "漢字テスト";
const std::string PARTY = "\U0001F389";  // 🎉, not in DejaVu
const std::string SMILE = "\U0001F600";  // 😀, in DejaVu Sans

class PdfFonts : public ::testing::Test {
protected:
    test::ScratchDir dir{"korax-pdf-fonts"};

    void SetUp() override {
        if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
        ASSERT_FALSE(family_with(U'漢').isEmpty())
            << "no typeface has Han: scripts/deps installs fonts-wqy-microhei";
        ASSERT_FALSE(family_with(U'\U0001F389').isEmpty())
            << "no typeface has 🎉: scripts/deps installs fonts-symbola";
    }

    std::string err() { return test::read_file(dir / "err"); }
};

// korax-cli: the details in Han and kana are drawn and searchable, in a font
// the file carries; a character that no typeface has, in two details, is named
// once on standard error, and the report is written all the same.
TEST_F(PdfFonts, TheCliDrawsWhatDejaVuLacksWithASystemTypefaceAndNamesWhatNoneHasOnce) {
    const std::string pdf = (dir / "r.pdf").string();
    ASSERT_EQ(platform::run_process(KORAX_CLI_PATH,
                                    {"--format", "pdf", "-o", pdf, "--meta",
                                     "project=" + HAN_KANA + " " + SMILE + PARTY + " Hall", "--meta",
                                     "site=North " + NOWHERE + " wing", "--meta",
                                     "comment=door " + NOWHERE + " shut", DATA + "/export/room_a.csv"},
                                    dir / "out", dir / "err"),
              0)
        << err();
    EXPECT_EQ(err(), "korax-cli: the PDF report shows " + NOWHERE +
                         " (U+10FFFD) as an empty box: no typeface on this system has it\n");
    const std::optional<std::string> text = test::pdf_text(pdf, dir.path());
    ASSERT_TRUE(text);
    // Beyond U+FFFF too, which Qt's writer alone leaves out of the text.
    EXPECT_TRUE(contains(*text, HAN_KANA + " " + SMILE + PARTY + " Hall")) << *text;

    const std::optional<std::string> fonts = test::pdf_fonts(pdf, dir.path());
    ASSERT_TRUE(fonts);
    std::istringstream rows(*fonts);
    std::string row;
    std::getline(rows, row);
    const std::size_t emb = row.find("emb");
    std::getline(rows, row);
    bool other = false;
    while (std::getline(rows, row)) {
        other = other || !row.starts_with("DejaVu");
        EXPECT_EQ(row.substr(emb, 3), "yes") << row;
    }
    EXPECT_TRUE(other) << *fonts;
}

// A report without such characters names none; paths and rows of tables take
// the fallback as paragraphs do.
TEST_F(PdfFonts, TablesTakeTheFallbackAndOnlyCharactersNoTypefaceHasAreMissing) {
    AnalyzedRun run;
    run.files = {"测量/大厅 " + PARTY + ".csv"};
    run.results.resize(1);
    run.results[0].STIr = 0.5;
    run.origins.add_file(std::vector<std::uint64_t>{1});
    PdfReportContent content{
        .analyzed_at = "2026-12-21 10:00:00 UTC+01:00",
        .inputs = {.files = {{run.files[0], 10, std::string(64, 'a')}}, .all_sha256 = std::string(64, 'b')}};
    std::vector<char32_t> missing = {U'x'};
    const PdfFigures figures;
    QByteArray bytes = pdf_report(run, content, figures, &missing);
    EXPECT_TRUE(missing.empty());
    test::write_file(dir / "r.pdf",
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::optional<std::string> text = test::pdf_text(dir / "r.pdf", dir.path());
    ASSERT_TRUE(text);
    EXPECT_TRUE(contains(*text, "测量/大厅 " + PARTY + ".csv")) << *text;

    // 120 emoji, from DejaVu Sans and from the fallback, each in the text.
    std::string emoji;
    for (char32_t c = U'\U0001F600'; c < U'\U0001F678'; ++c) emoji += QString::fromUcs4(&c, 1).toStdString();
    content.details.values[7] = emoji;
    bytes = pdf_report(run, content, figures, &missing);
    test::write_file(dir / "r.pdf",
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    text = test::pdf_text(dir / "r.pdf", dir.path());
    ASSERT_TRUE(text);
    std::string joined = *text;
    std::erase(joined, '\n');
    EXPECT_TRUE(contains(joined, emoji)) << *text;

    content.details.values[7] = "a " + NOWHERE + " b \U0010FFFC";
    bytes = pdf_report(run, content, figures, &missing);
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(missing, (std::vector<char32_t>{U'\U0010FFFD', U'\U0010FFFC'}));
    EXPECT_EQ(missing_characters_warning(missing),
              "the PDF report shows " + NOWHERE +
                  " (U+10FFFD), \U0010FFFC (U+10FFFC) as empty boxes: no typeface on this system has them");
}

}  // namespace
}  // namespace korax
