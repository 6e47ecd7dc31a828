// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every file KORAX writes (reports, images, exports) is either complete or not
// written at all: an existing file is never left half overwritten, and the
// files of one run are replaced together.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// The files one run writes, replaced together or not at all.
//
// add() writes each file's bytes to a new temporary file in its folder and waits
// until they are on the storage device; commit() then renames every temporary
// file over its target, holding back any signal that would end the process
// until the last rename is done. A set that goes without a commit (a failure, an
// exception) removes its temporary files, and every file that was there stays
// as it was. Failures throw OutputFileError, naming the path as given (UTF-8).
//
// Only a regular file, or a name where nothing is yet, is replaced; it keeps its
// permission bits, and one this process may not write (read-only) is refused. A
// symbolic link is followed and its target replaced, the link kept; a dangling
// one is refused. What cannot be replaced is written at once, when added: a
// character device or a pipe (/dev/null, a terminal, a shell's >(...)), and a
// socket that is standard output (/dev/stdout under a service manager). A
// directory (or a name ending in a slash), a block device, whose contents a
// report would overwrite, and any other socket are refused.
class OutputSet {
public:
    OutputSet();
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    void add(const std::string& path_text, std::string_view bytes);
    void commit();

private:
    struct Staged;  // a temporary file and the target it is renamed over
    std::vector<std::unique_ptr<Staged>> staged_;
};

// One file, as an OutputSet of one.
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
