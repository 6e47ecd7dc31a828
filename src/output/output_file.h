// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every file KORAX writes (reports, images, exports) is either complete or not
// written at all: an existing file is never left half overwritten.

#include <stdexcept>
#include <string>
#include <string_view>

namespace korax {

// Why an output could not be written. `what()` reads
// "cannot write report.txt (No space left on device)".
class OutputFileError : public std::runtime_error {
public:
    OutputFileError(std::string path, std::string reason);

    const std::string& path() const noexcept { return path_; }  // as the caller named it
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

// Writes `bytes` to a new temporary file in the folder of `path_text`, waits
// until they are on the storage device, and only then renames the temporary file
// over `path_text`. On any failure the file that was there stays untouched, the
// temporary file is removed, and OutputFileError is thrown.
// Only a regular file, or a name where nothing is yet, is replaced; it keeps its
// permission bits, and one this process may not write (read-only) is refused. A
// symbolic link is followed and its target replaced, the link kept; a dangling
// one is refused. What cannot be replaced is written in place: a character
// device or a pipe (/dev/null, a terminal, a shell's >(...)), and a socket that
// is standard output (/dev/stdout under a service manager). A directory (or a
// name ending in a slash), a block device, whose contents a report would
// overwrite, and any other socket are refused. `path_text` is UTF-8 and quoted
// unchanged in errors.
void write_file_replacing(const std::string& path_text, std::string_view bytes);

// Writes `bytes` to standard output, byte for byte, and flushes it; a failed
// write (a full disk behind a redirection) throws OutputFileError naming
// "standard output".
void write_standard_output(std::string_view bytes);

// Whether both paths name the same existing file, also through links or other
// spellings of the path. False when either does not exist.
bool is_same_file(const std::string& a, const std::string& b);

// Whether both paths name the same file, existing or not: the same existing file,
// or two spellings of one path (a/./r.png and a/r.png) where nothing is yet.
bool names_same_file(const std::string& a, const std::string& b);

enum class StandardStream { input, output };

// Whether the process's standard input or output is the existing regular file
// at `path` (a redirection from or to it, or /proc/self/fd/0 naming it). False
// for a terminal, a pipe or a device, which hold nothing to lose, and where the
// system cannot tell.
bool is_standard_stream(StandardStream stream, const std::string& path);

}  // namespace korax
