// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <vector>

#include "cli/graphics_module.h"
#include "platform/platform.h"

namespace korax {
namespace {

using ModuleEntry = const GraphicsModule* (*)();

// Beside the program (a build tree; Windows), then where an installation keeps
// it relative to the program (KORAX_GRAPHICS_MODULE_INSTALLED, from bin/).
std::vector<std::filesystem::path> module_places() {
    const std::filesystem::path program = platform::own_executable();
    // With no places to try, load() skips its loop and reports the reason it started with.
    if (program.empty()) return {};
    const std::filesystem::path folder = program.parent_path();
    std::vector<std::filesystem::path> places{folder / KORAX_GRAPHICS_MODULE_FILE};
#ifdef KORAX_GRAPHICS_MODULE_INSTALLED
    // Folds ".." in the text alone, without touching the disk: "/usr/bin/../lib/m" becomes
    // "/usr/lib/m".
    places.push_back((folder / KORAX_GRAPHICS_MODULE_INSTALLED).lexically_normal());
#endif
    return places;
}

// Only a missing file moves the search on to the next place. The first file that exists decides
// the outcome: it is used, or the search ends with an exception.
const GraphicsModule& load() {
    std::string why = "the program's own folder is unknown";
    for (const std::filesystem::path& place : module_places()) {
        std::error_code ignored;
        if (!std::filesystem::exists(place, ignored)) {
            why = KORAX_GRAPHICS_MODULE_FILE " was not found beside korax-cli or where it is installed";
            continue;
        }
        void* const symbol = platform::load_library_symbol(place, GRAPHICS_MODULE_ENTRY, why);
        if (symbol == nullptr) break;
        const GraphicsModule* const module = reinterpret_cast<ModuleEntry>(symbol)();
        // Compared before any other member is used, because the function pointers and the
        // structures they take only fit when both sides agree on their layout.
        if (std::string(module->build) != graphics_module_build())
            throw GraphicsModuleError(platform::utf8_text(place) + " belongs to another build of korax-cli");
        return *module;
    }
    throw GraphicsModuleError("the histogram images and the PDF report cannot be drawn: " + why);
}

}  // namespace

const GraphicsModule& graphics_module() {
    // Initialised once, even when threads arrive together. If load() throws, the static stays
    // uninitialised and the next call searches again.
    static const GraphicsModule& module = load();
    return module;
}

}  // namespace korax
