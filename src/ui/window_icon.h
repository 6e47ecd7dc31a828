// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the window icon comes from. Outside the packaged build it is
// "doviravevu.ico" in the working directory. The packaged build makes a one-time
// copy of its resource (../share/korax/ beside the executable; on Windows the
// executable's own resource) in the temporary directory and uses that copy; the copy
// is created exclusively and no symbolic link or other non-regular file there is
// ever followed, used or written through.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QIcon>

class QWidget;

namespace korax {

inline constexpr char ICON_FILE_NAME[] = "doviravevu.ico";

enum class IconOrigin {
    none,      // no readable icon file anywhere: the window has no icon
    copied,    // the temporary copy, just made from the resource
    existing,  // the regular file found in the temporary directory, as it is
    resource,  // the resource itself, because the temporary target is unusable
    local,     // ICON_FILE_NAME in the given directory (not packaged)
};

struct IconBytes {
    IconOrigin origin = IconOrigin::none;
    std::string bytes;  // the content of the file the icon is made from
};

// The packaged build's choice, with the copy into `temp_dir` if none is there yet.
IconBytes packaged_icon_bytes(const std::filesystem::path& temp_dir,
                              const std::filesystem::path& resource_dir);

// The same, with the resource's bytes from `read_resource` (nullopt: unreadable),
// called only when they are needed.
using ResourceReader = std::function<std::optional<std::string>()>;
IconBytes packaged_icon_bytes(const std::filesystem::path& temp_dir, const ResourceReader& read_resource);

#ifdef _WIN32
// The ICO file that korax.exe carries as a Windows resource; nullopt in an
// executable without it.
std::optional<std::string> embedded_icon_bytes();
#endif

// ICON_FILE_NAME in `dir`, if it is a readable regular file.
IconBytes local_icon_bytes(const std::filesystem::path& dir);

// Every image of an ICO file; a null icon for bytes that are not one.
QIcon icon_from_bytes(const std::string& bytes);

// Which of the two the executable is: the packaged one's main() says so before
// the first window opens, so that the same panels serve both executables.
enum class IconSource {
    local,     // ICON_FILE_NAME in the working directory
    packaged,  // the one-time copy of the installed resource
};
void use_icon_source(IconSource source);

// Sets the icon of `window` from the source chosen above (local unless told
// otherwise). A missing or unreadable icon file leaves the window without an icon.
void set_window_icon(QWidget* window);

}  // namespace korax
