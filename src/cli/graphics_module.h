// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The histogram images and the PDF report draw with Qt. They live in a module
// of their own (korax-cli-graphics), which korax-cli loads only when one of
// them is asked for: the text report, CSV and JSON start without loading Qt's
// fifty libraries, which took longer than reading a large file's first piece.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "korax_version.h"

#include "cli/cli_options.h"
#include "model/analyzed_run.h"
#include "report/acceptance.h"
#include "report/summary_report.h"

namespace korax {

// What a drawing that failed tells the user after "korax-cli: "; empty when it worked.
using GraphicsFailure = std::string;

// A file that a drawing made, which korax-cli writes together with the run's
// other outputs.
struct DrawnFile {
    std::string path;  // UTF-8, as the options name it
    std::string bytes;
};

// The module's entry points. The module is built with korax-cli from the same
// sources, so the structures pass as they are; `build` names the build, and a
// module of another one is refused.
struct GraphicsModule {
    const char* build;
    // The date and time the PDF report names for an analysis that starts now.
    std::string (*analysis_time_now)();
    // cli/histogram_images.h and cli/pdf_output.h: what they drew is added to
    // `files`, and their errors are returned, not thrown.
    GraphicsFailure (*draw_histogram_images)(const SummaryReport& report, const CliOptions& options,
                                             std::vector<DrawnFile>& files);
    GraphicsFailure (*draw_pdf_report)(const AnalyzedRun& run, const SummaryReport& report,
                                       const CliOptions& options, const std::optional<Verdict>& verdict,
                                       const std::string& analyzed_at, std::vector<DrawnFile>& files);
};

// The name of the function the module exports: `const GraphicsModule* NAME()`.
inline constexpr char GRAPHICS_MODULE_ENTRY[] = "korax_cli_graphics_module";

// The build's version and the sizes of what crosses between the two.
inline const char* graphics_module_build() {
    static const std::string build = std::string(KORAX_VERSION) + " " + std::to_string(sizeof(CliOptions)) +
                                     " " + std::to_string(sizeof(SummaryReport)) + " " +
                                     std::to_string(sizeof(AnalyzedRun)) + " " +
                                     std::to_string(sizeof(Verdict));
    return build.c_str();
}

// The module, loaded on the first call, from beside the program or from where
// the installation keeps it; throws GraphicsModuleError when it cannot be.
const GraphicsModule& graphics_module();

class GraphicsModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace korax
