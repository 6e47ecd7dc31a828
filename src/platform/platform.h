// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few calls that differ between POSIX and Windows, behind one interface:
// platform_posix.cpp and platform_windows.cpp implement it. Everything else uses
// the standard library and stays the same on both.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace korax::platform {

// Paths travel as UTF-8 text on every platform; Windows needs them as wide strings.
inline std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// A file descriptor open for writing, closed when the handle goes.
class WriteHandle {
public:
    WriteHandle() = default;
    explicit WriteHandle(int fd) : fd_(fd) {}
    WriteHandle(WriteHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    WriteHandle& operator=(WriteHandle&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    WriteHandle(const WriteHandle&) = delete;
    WriteHandle& operator=(const WriteHandle&) = delete;
    ~WriteHandle() { close(); }

    bool is_open() const noexcept { return fd_ >= 0; }

    // Every byte or an error; interrupted and partial writes are continued.
    std::error_code write_all(std::string_view bytes) noexcept;
    // Waits until the bytes are on the storage device (fsync; _commit on Windows).
    std::error_code sync() noexcept;
    // Closing can report a late write error (NFS, quotas), so it is checked too.
    std::error_code close() noexcept;

private:
    int fd_ = -1;
};

// A file, pipe or device open for reading as a stream of bytes, or standard
// input; closed when the stream goes (standard input stays open). Failures are
// told as a status and an errno, and their wording is left to the caller.
class ReadStream {
public:
    enum class Status {
        open,
        is_directory,  // the path names a directory (or reading it found one)
        failed,        // opening or reading failed; error() has the errno
        cancelled,     // a wait for a pipe or device was given up
    };

    static ReadStream standard_input();
    // Opens `path` for reading; a named pipe is opened without waiting for a writer.
    static ReadStream open(const std::filesystem::path& path);

    ReadStream(ReadStream&&) noexcept;
    ReadStream& operator=(ReadStream&&) noexcept;
    ReadStream(const ReadStream&) = delete;
    ReadStream& operator=(const ReadStream&) = delete;
    ~ReadStream();

    Status status() const noexcept;
    // The errno of a failure; 0 where the system named none.
    int error() const noexcept;
    // The size of a regular file when known, 0 for anything else.
    std::uint64_t size_hint() const noexcept;

    // Up to `size` bytes into `buffer`, 0 at the end; nothing when reading failed
    // or was cancelled (status() tells which). On POSIX a pipe or device is waited
    // for until it can be read, in steps of `wait_step_ms` between which `cancel`
    // (when given) is looked at: once it is true the wait is given up.
    std::optional<std::size_t> read(char* buffer, std::size_t size, const std::atomic<bool>* cancel,
                                    int wait_step_ms);

private:
    struct State;  // the platform's handle
    ReadStream();
    std::unique_ptr<State> state_;
};

// Who may write a new file besides its owner, as far as the umask allows;
// Windows gives a new file the folder's access rules either way.
enum class NewFileMode {
    usual,             // POSIX 0666
    only_owner_writes  // POSIX 0644: for files in folders that others share
};

// Creates `path` for writing; fails with file_exists when anything is there
// already, a link included. New files get the usual permissions (umask applies).
WriteHandle create_new_file(const std::filesystem::path& path, std::error_code& error,
                            NewFileMode mode = NewFileMode::usual) noexcept;

// Makes every signal that would end the process at its default action (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, ...) remove the files of
// every RemovedOnSignal first; the signal then takes its course as it would
// have. A file-size limit (ulimit -f) becomes a write error, "File too large",
// instead of the end of the process: SIGXFSZ is ignored. A signal the process
// handles or ignores itself stays so. Done once, at the first call;
// RemovedOnSignal calls it. Nothing on Windows.
void handle_ending_signals() noexcept;

// While it lives, the file at `path` (a temporary file this process created)
// is removed should a signal end the process (handle_ending_signals). Only
// SIGKILL can leave the file behind. Nothing on Windows.
class RemovedOnSignal {
public:
    explicit RemovedOnSignal(const std::filesystem::path& path) noexcept;
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

private:
    int slot_ = -1;  // where the handler finds the path; -1 when none was free
};

// While it lives, a signal that would end the process waits until it goes, on
// every thread: the files renamed meanwhile are then all in place, or, when it
// came before, none is. Nothing on Windows.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() noexcept;
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    std::uint64_t blocked_before_[16] = {};  // this thread's signal mask before (a sigset_t)
};

// Renames `from` over `to` in one step, replacing a file there (rename;
// MoveFileExW on Windows, where a file that another program holds open without
// sharing it fails as "in use by another program").
std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

// Opens an existing file for writing without creating or truncating it: for
// character devices and pipes, which cannot be replaced by a rename.
WriteHandle open_for_writing(const std::filesystem::path& path, std::error_code& error) noexcept;

// Whether `path` leads to what this process's standard output is open on
// (/dev/stdout, /proc/self/fd/1, a link to either): for a socket, which cannot be
// opened by a name. False where the system cannot tell (Windows).
bool is_standard_output(const std::filesystem::path& path) noexcept;

// Whether this process may write to the existing file at `path` (its mode bits,
// read-only attribute or ACL); a replaced file would otherwise bypass them.
bool may_write(const std::filesystem::path& path) noexcept;

// Makes a rename in `folder` durable. Best effort: the data itself are already
// synced, and Windows has no such call.
void sync_folder(const std::filesystem::path& folder) noexcept;

// Standard output as bytes: Windows would turn every "\n" into "\r\n".
void set_binary_standard_output() noexcept;

// Large blocks go back to the system as soon as they are freed. glibc otherwise
// raises its threshold for that to the size of the largest block freed so far,
// and keeps later ones of up to that size for reuse: a batch, which allocates
// each of its large arrays once, would then carry the freed reading buffers
// and sort arrays into its peak. Nothing to do elsewhere.
void return_large_blocks_at_once() noexcept;

// Gives the whole pages inside the range back to the system at once (Linux's
// MADV_DONTNEED: they read as zeros afterwards), for memory that nothing reads
// any more. Nothing elsewhere.
void discard_pages(void* begin, std::size_t bytes) noexcept;

// The calling thread's CPU as its place among the CPUs it may run on (0 for
// the first of them); -1 where the system does not tell.
int cpu_place() noexcept;

// Moves the calling thread to the CPU at `place` (counted round) among those it
// may run on, then lets it run on all of them again: a placement once, which
// the system may change as it likes. Some kernels keep a new thread on its
// parent's CPU for a while beside an idle one (a virtual machine that packs
// threads onto few CPUs), and a run on two cores then began on one. Nothing where the system has no thread affinity.
void move_thread_to(unsigned place) noexcept;

// The running program's own file (Linux's /proc/self/exe, Windows'
// GetModuleFileNameW); empty where the system does not tell.
std::filesystem::path own_executable();

// Loads the shared library at `path` for the rest of the process (dlopen;
// LoadLibraryExW, which finds the DLLs it needs beside it) and returns the
// address of its symbol `name`; null when either fails, with the system's
// reason in `error`.
void* load_library_symbol(const std::filesystem::path& path, const char* name, std::string& error);

// Whether standard error is a terminal (a console on Windows), and how many
// columns it has; 0 when it is none or does not say.
bool standard_error_is_terminal() noexcept;
unsigned standard_error_columns() noexcept;

enum class Links {
    follow,  // a symbolic link is followed to its target
    refuse,  // a symbolic link (or other reparse point) is never followed
};

// The content of `path` if it is a regular file that can be read and holds at
// most `max_bytes`. Anything else (a directory, a FIFO, a device, a refused
// link) gives nothing; a FIFO put in place after a check never blocks the call.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, Links links,
                                             std::size_t max_bytes);

enum class Entry {
    absent,   // nothing at all is there, not even a dangling link
    present,  // something is there, of whatever kind
    unknown,  // the question itself failed (permissions, a broken path)
};

// What is at `path`, without following a link there.
Entry entry_at(const std::filesystem::path& path) noexcept;

// The command-line arguments after the program name, as UTF-8 text on every
// platform (Windows hands `main` its arguments in the local code page).
std::vector<std::string> utf8_arguments(int argc, char** argv);

// The files that a file argument names. cmd and PowerShell hand a Windows
// program its wildcards as typed: there an argument whose last part holds `*`
// or `?` names the files it matches (folders left out), in the order of their
// names regardless of case, and none when nothing matches. A POSIX shell has
// expanded them already: elsewhere every argument names itself.
std::vector<std::string> files_named_by(const std::string& argument);

enum class StandardText { output, error };

// Writes UTF-8 text to standard output or error, all of it, and flushes it;
// false when that failed. A Windows console would show the bytes in its own
// code page (`≥` as three wrong letters): a console is given the text as
// UTF-16, and anything else, a redirection included, the bytes themselves.
bool write_standard_text(StandardText stream, std::string_view utf8) noexcept;

// Windows' own file dialog puts the name it proposes into its name field
// without selecting it, so typed text would go in front of it. This selects
// the whole text of the edit control that has the keyboard focus on the
// calling thread, if that control lies in a dialog window; true when it did.
// Elsewhere there is no such control: false.
bool select_text_of_focused_dialog_edit() noexcept;

// Runs `program` with `args` (UTF-8) and waits for it. Its standard input is
// empty; its standard output and error go to the two files, created or
// truncated (a device such as /dev/full is opened as it is). Gives its exit
// status, or -1 when it could not be started or was ended by a signal.
int run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& stdout_file, const std::filesystem::path& stderr_file);

}  // namespace korax::platform
