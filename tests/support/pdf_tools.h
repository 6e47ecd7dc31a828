// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Poppler's pdftotext and pdffonts on a written PDF, for tests that read the
// report as a reader's program does. Their paths come from CMake
// (KORAX_PDFTOTEXT, KORAX_PDFFONTS: empty when not found, and a test then skips).

#include <filesystem>
#include <optional>
#include <string>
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

}  // namespace korax::test
