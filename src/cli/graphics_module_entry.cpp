// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics module's one export: its entry points, each of which returns
// its error as text, so that no exception crosses from one binary to the other.

#include <exception>
#include <iterator>

#include "cli/graphics_module.h"
#include "cli/histogram_images.h"
#include "cli/pdf_output.h"
#include "output/output_file.h"

namespace korax {
namespace {

// Drawing runs inside one wrapper: failure_of calls the lambda it is given and turns an
// OutputFileError or a failed allocation into text, while an empty string means success. The two
// drawing functions add to the caller's list only once their drawing is complete, and the exported
// function hands out a table of pointers to them.
template <typename Draw>
GraphicsFailure failure_of(const Draw& draw) {
    try {
        draw();
    } catch (const OutputFileError& e) {
        return e.what();
    } catch (const std::bad_alloc&) {
        return "not enough memory to draw";
    }
    return {};
}

GraphicsFailure histogram_images(const SummaryReport& report, const CliOptions& options,
                                 std::vector<DrawnFile>& files) {
    return failure_of([&] {
        std::vector<DrawnFile> images = histogram_image_files(report, options);
        // Reached only when both images exist: if the second fails, `files` stays as it was,
        // without the first.
        files.insert(files.end(), std::make_move_iterator(images.begin()),
                     std::make_move_iterator(images.end()));
    });
}

GraphicsFailure pdf_report_file(const AnalyzedRun& run, const SummaryReport& report,
                                const CliOptions& options, const std::optional<Verdict>& verdict,
                                const std::string& analyzed_at, std::vector<DrawnFile>& files) {
    return failure_of([&] {
        // Precondition: options.output holds a path.
        files.push_back(
            {.path = *options.output, .bytes = pdf_output_bytes(run, report, options, verdict, analyzed_at)});
    });
}

}  // namespace
}  // namespace korax

#if defined(_WIN32)
#define KORAX_EXPORT extern "C" __declspec(dllexport)
#else
// C linkage keeps the symbol unmangled, so that it matches the text of GRAPHICS_MODULE_ENTRY.
#define KORAX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KORAX_EXPORT const korax::GraphicsModule* korax_cli_graphics_module() {
    static const korax::GraphicsModule module{
        .build = korax::graphics_module_build(),
        .analysis_time_now = korax::analysis_time_now,
        .draw_histogram_images = korax::histogram_images,
        .draw_pdf_report = korax::pdf_report_file,
    };
    // The table is static, so the pointer outlives this call.
    return &module;
}
