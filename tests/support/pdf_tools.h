// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Poppler's pdftotext and pdffonts on a written PDF, for tests that read the
// report as a reader's program does. Their paths come from CMake
// (KORAX_PDFTOTEXT, KORAX_PDFFONTS: empty when not found, and a test then skips).

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.h"
#include "test_files.h"

namespace korax::test {

inline bool have_pdf_tools() {
    return !std::string(KORAX_PDFTOTEXT).empty() && !std::string(KORAX_PDFFONTS).empty();
}

// The tool's standard output; none when it failed.
inline std::optional<std::string> run_pdf_tool(const std::string& tool, std::vector<std::string> args,
                                               const std::filesystem::path& scratch) {
    const std::filesystem::path out = scratch / "pdf-tool.out", err = scratch / "pdf-tool.err";
    if (platform::run_process(tool, args, out, err) != 0) return std::nullopt;
    return read_file(out);
}

// The text of every page in reading order, pages ended by a form feed; with
// `layout`, each page's columns kept side by side as on paper.
inline std::optional<std::string> pdf_text(const std::filesystem::path& pdf,
                                           const std::filesystem::path& scratch, bool layout = false) {
    std::vector<std::string> args = {"-enc", "UTF-8"};
    if (layout) args.emplace_back("-layout");
    args.push_back(pdf.string());
    args.emplace_back("-");
    return run_pdf_tool(KORAX_PDFTOTEXT, args, scratch);
}

inline std::optional<std::string> pdf_fonts(const std::filesystem::path& pdf,
                                            const std::filesystem::path& scratch) {
    return run_pdf_tool(KORAX_PDFFONTS, {pdf.string()}, scratch);
}

// The pages of pdf_text(), without the form feeds.
inline std::vector<std::string> pdf_pages(const std::string& text) {
    std::vector<std::string> pages;
    std::size_t begin = 0;
    for (std::size_t ff; (ff = text.find('\f', begin)) != std::string::npos; begin = ff + 1)
        pages.push_back(text.substr(begin, ff - begin));
    return pages;
}

// A word of pdftotext -bbox: its page (1-based), its box in points from the
// page's top left corner, and its text.
struct PdfWord {
    std::size_t page = 0;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::string text;
};

// Every word of the document, page by page, top to bottom and left to right.
inline std::optional<std::vector<PdfWord>> pdf_words(const std::filesystem::path& pdf,
                                                     const std::filesystem::path& scratch) {
    const std::optional<std::string> html =
        run_pdf_tool(KORAX_PDFTOTEXT, {"-enc", "UTF-8", "-bbox", pdf.string(), "-"}, scratch);
    if (!html) return std::nullopt;
    static const std::regex item(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    std::size_t page = 0;
    for (auto it = std::sregex_iterator(html->begin(), html->end(), item); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        std::string text = m[5].str();
        for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                        {"&gt;", ">"},
                                        {"&quot;", "\""},
                                        {"&apos;", "'"},
                                        {"&amp;", "&"}})
            for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
                text.replace(at, entity.size(), c);
        words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), text});
    }
    std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        return std::tie(a.page, a.y_min, a.x_min) < std::tie(b.page, b.y_min, b.x_min);
    });
    return words;
}

}  // namespace korax::test
