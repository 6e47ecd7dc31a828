// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first, before the C runtime headers.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <limits>

#include "platform/platform.h"

// msvcrt's splitting of the command line into wide arguments (what its start-up
// code does for a wmain), declared by no public header.
struct CrtStartupInfo {
    int new_mode;
};
// The arrays it hands out belong to the runtime.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                              CrtStartupInfo* info);

namespace korax::platform {

namespace {

// Fits the C runtime's calls, which set errno. Win32 calls such as CreateFileW report through
// GetLastError instead.
std::error_code last_error() { return {errno, std::generic_category()}; }

// A file that another program holds open without sharing it: the C runtime
// calls that "Permission denied", which sends the user looking at the rights.
class InUseCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "korax in use"; }
    std::string message(int) const override { return "in use by another program"; }
};

bool is_in_use(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

std::error_code in_use_error() {
    static const InUseCategory category;
    return {1, category};
}

// The failure of a Windows call, told as the C runtime words it where it has words for it.
std::error_code windows_error(DWORD error) {
    if (is_in_use(error)) return in_use_error();
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_WRITE_PROTECT:
        return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_NOT_SAME_DEVICE:
        return std::make_error_code(std::errc::cross_device_link);
    default:
        return std::make_error_code(std::errc::io_error);
    }
}

WriteHandle open_with(const std::filesystem::path& path, int flags, std::error_code& error) {
    _doserrno = 0;  // what the runtime's EACCES stood for: set only by the system calls it makes
    const int fd = ::_wopen(path.c_str(), flags | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0 && is_in_use(static_cast<DWORD>(_doserrno)))
        error = in_use_error();
    else
        error = fd < 0 ? last_error() : std::error_code();
    return WriteHandle(fd);
}

// Owns a Win32 handle and closes it on every way out of a function.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(h_);
    }
    // Both values mean failure: CreateFileW returns INVALID_HANDLE_VALUE, other calls null.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

std::string utf8_from_wide(const wchar_t* text) {
    // A length of -1 means the text ends at its NUL, and the size returned counts that NUL.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 is a failed conversion and 1 is the NUL alone; both give an empty string. For "ab" the
    // size is 3, and two bytes are left after the pop.
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();  // the terminating NUL
    return out;
}

// One argument quoted so that the C runtime of the started program hands it
// back unchanged: backslashes are special only before a quote.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    line += L'"';
    // Backslashes are held back until the next character shows whether they need doubling.
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Each backslash before a quote is doubled and one more escapes the quote itself: one
        // backslash and a quote become three backslashes and a quote. Before any other character
        // the count stays as it is.
        if (c == L'"') backslashes = 2 * backslashes + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// Opens a file whose handle a started program can inherit, which the TRUE in the security
// attributes allows. The caller must close the handle and check it for INVALID_HANDLE_VALUE.
HANDLE inheritable_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Reading goes through a C runtime FILE here, not a bare descriptor.
struct ReadStream::State {
    std::FILE* file = nullptr;
    std::uint64_t size = 0;
    Status status = Status::open;
    int error = 0;
};

ReadStream::ReadStream() : state_(std::make_unique<State>()) {}
ReadStream::ReadStream(ReadStream&&) noexcept = default;
ReadStream& ReadStream::operator=(ReadStream&&) noexcept = default;

ReadStream::~ReadStream() {
    // A moved-from stream has no State, and a failed open has no file. Standard input belongs to
    // the process and is left open.
    if (state_ && state_->file != nullptr && state_->file != stdin) std::fclose(state_->file);
}

ReadStream ReadStream::standard_input() {
    ReadStream stream;
    stream.state_->file = stdin;
    return stream;
}

ReadStream ReadStream::open(const std::filesystem::path& path) {
    ReadStream stream;
    State& state = *stream.state_;
    std::error_code status_error;
    // Asked first, so that a directory gets its own status. A failure of the question gives false,
    // and the open below then reports the error.
    if (std::filesystem::is_directory(path, status_error)) {
        state.status = Status::is_directory;
        return stream;
    }
    // Cleared so that a failure that sets no errno is reported as 0 and not with an older value.
    errno = 0;
    state.file = ::_wfopen(path.c_str(), L"rb");
    if (state.file == nullptr) {
        state.status = Status::failed;
        state.error = errno;
        return stream;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, status_error);
    // The size is only a hint: when it cannot be told it stays 0 and the stream is still good.
    if (!status_error) state.size = size;
    return stream;
}

ReadStream::Status ReadStream::status() const noexcept { return state_->status; }
int ReadStream::error() const noexcept { return state_->error; }
std::uint64_t ReadStream::size_hint() const noexcept { return state_->size; }

// Windows has no wait for a pipe to give up: a read waits as long as it takes.
std::optional<std::size_t> ReadStream::read(char* buffer, std::size_t size, const std::atomic<bool>*, int) {
    State& state = *state_;
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, size, state.file);
    // Bytes that arrived before an error are handed over as a normal result; only a read that got
    // none fails. 0 without the error flag is the end of the data.
    if (got == 0 && std::ferror(state.file)) {
        state.status = Status::failed;
        state.error = errno;
        return std::nullopt;
    }
    return got;
}

std::error_code WriteHandle::write_all(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        // _write returns an int, so one call is given at most INT_MAX bytes. 5,000,000,000 bytes
        // go in calls of up to 2147483647, 2147483647 and 705032706 bytes.
        const unsigned chunk = bytes.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(bytes.size());
        const int written = ::_write(fd_, bytes.data(), chunk);
        if (written < 0) return last_error();
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code WriteHandle::sync() noexcept {
    // _commit has the runtime write the file's buffers to the disk before it returns.
    return ::_commit(fd_) == 0 ? std::error_code() : last_error();
}

std::error_code WriteHandle::close() noexcept {
    if (fd_ < 0) return {};
    const int fd = fd_;
    // Forgotten before the call, so the destructor does not close the same number again after an
    // explicit close(), even one that failed.
    fd_ = -1;
    return ::_close(fd) == 0 ? std::error_code() : last_error();
}

WriteHandle create_new_file(const std::filesystem::path& path, std::error_code& error, NewFileMode) noexcept {
    // _O_EXCL with _O_CREAT fails when the file exists, so nothing already there is opened or cut.
    return open_with(path, _O_CREAT | _O_EXCL, error);
}

WriteHandle open_for_writing(const std::filesystem::path& path, std::error_code& error) noexcept {
    // Neither _O_CREAT nor _O_TRUNC is given: a missing file is an error and existing content is
    // kept.
    return open_with(path, 0, error);
}

namespace {

// Whether another handle is open on the file at `path`: opened alone, it then
// fails as a sharing violation.
bool held_open(const std::filesystem::path& path) {
    const Handle alone(
        ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !alone.valid() && is_in_use(::GetLastError());
}

}  // namespace

std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
    // The rename is made durable with the data, as POSIX's is by syncing the folder.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = ::GetLastError();
    // A file that is open cannot be replaced, whatever sharing it allows, and
    // the system calls that "access denied", as it calls a lack of rights.
    if (error == ERROR_ACCESS_DENIED && held_open(to)) return in_use_error();
    return windows_error(error);
}

bool is_standard_output(const std::filesystem::path&) noexcept { return false; }

bool may_write(const std::filesystem::path& path) noexcept { return ::_waccess(path.c_str(), 2) == 0; }

void sync_folder(const std::filesystem::path&) noexcept {}

// Holds for what is written to stdout from here on, so it must come before the first output.
void set_binary_standard_output() noexcept { ::_setmode(::_fileno(stdout), _O_BINARY); }

void return_large_blocks_at_once() noexcept {}

void discard_pages(void*, std::size_t) noexcept {}

int cpu_place() noexcept { return -1; }

void move_thread_to(unsigned) noexcept {}

bool standard_error_is_terminal() noexcept { return ::_isatty(::_fileno(stderr)) != 0; }

std::filesystem::path own_executable() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        // Returns the length without the NUL when the path fits, and the buffer's full size when
        // it was cut short.
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A length equal to the buffer's size therefore means cut short, not an exact fit. The
        // buffer grows from 260 characters to 520, 1040 and so on until the path fits.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: try with more room
    }
}

void* load_library_symbol(const std::filesystem::path& path, const char* name, std::string& error) {
    // With this flag the search for dependent DLLs starts in the library's own folder, which
    // Windows defines only for an absolute path. The library is never freed, so the symbol's
    // address stays valid.
    HMODULE const library = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
        error = utf8_text(path) + ": cannot be loaded (error " + std::to_string(::GetLastError()) + ")";
        return nullptr;
    }
    void* const symbol = reinterpret_cast<void*>(::GetProcAddress(library, name));
    if (symbol == nullptr) error = utf8_text(path) + ": no " + name + " in it";
    return symbol;
}

unsigned standard_error_columns() noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Fails when standard error is redirected to a file or pipe, which gives 0.
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    // The width of the visible window, not of the buffer behind it. Both edges are inclusive: Left
    // 0 and Right 119 make 120 columns.
    return static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path, Links links,
                                             std::size_t max_bytes) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target;
    // its attributes then refuse it.
    const DWORD no_follow = links == Links::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    // Full sharing lets other programs go on reading, writing, renaming or deleting the file while
    // it is open here.
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | no_follow, nullptr));
    // Pipes and consoles are not of the disk type and end here, before anything is read from them.
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    // Asked of the open handle, so a file swapped in at the path later changes nothing. With
    // Links::follow the handle is on the target, and a link's own reparse attribute does not show.
    if (info.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return std::nullopt;
    std::string bytes;
    char chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr)) return std::nullopt;
        if (n == 0) break;
        bytes.append(chunk, n);
        // Checked after each chunk, so at most one chunk beyond the limit is held before the read
        // is given up. A file of exactly max_bytes passes.
        if (bytes.size() > max_bytes) return std::nullopt;
    }
    return bytes;
}

Entry entry_at(const std::filesystem::path& path) noexcept {
    // The attributes of a link are its own: nothing is followed.
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Entry::present;
    // Taken at once, before another call can replace it.
    const DWORD error = ::GetLastError();
    // A missing folder on the way counts as absent, just like a missing file.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Entry::absent : Entry::unknown;
}

std::vector<std::string> utf8_arguments(int, char**) {
    // The C runtime's own split of the command line, as a wmain would receive it:
    // the rules of CommandLineToArgvW, without loading shell32, and much of the
    // Windows shell with it, at every start (a tenth of korax-cli's start-up).
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    CrtStartupInfo info{};
    std::vector<std::string> args;
    // The 0 leaves wildcards such as *.txt as they were typed. On failure the result is empty, the
    // same as no arguments.
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) != 0 || wide == nullptr) return args;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < count; ++i) args.push_back(utf8_from_wide(wide[i]));
    return args;  // the runtime's arrays, not ours to free
}

std::vector<std::string> files_named_by(const std::string& argument) {
    const std::size_t name_at = argument.find_last_of("\\/:") + 1;  // 0 when there is no folder part
    if (argument.find_first_of("*?", name_at) == std::string::npos) return {argument};
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(utf8_path(argument).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    std::vector<std::wstring> names;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(found.cFileName);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    // The order a folder listing shows; the case decides only between names equal without it.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        const int folded = ::_wcsicmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
    std::vector<std::string> files;
    for (const std::wstring& name : names)
        files.push_back(argument.substr(0, name_at) + utf8_from_wide(name.c_str()));
    return files;
}

bool write_standard_text(StandardText stream, std::string_view utf8) noexcept {
    std::FILE* const file = stream == StandardText::output ? stdout : stderr;
    const HANDLE console =
        ::GetStdHandle(stream == StandardText::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (utf8.empty() || !::GetConsoleMode(console, &mode)) {
        const bool written = std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
        return std::fflush(file) == 0 && written;
    }
    std::fflush(file);  // what went through the C runtime before comes first
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    for (std::size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
        if (at + chunk < wide.size() && IS_HIGH_SURROGATE(wide[at + chunk - 1]))
            --chunk;  // a pair stays whole
        if (!::WriteConsoleW(console, wide.data() + at, chunk, &written, nullptr) || written == 0)
            return false;
        at += written;
    }
    return true;
}

int run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& stdout_file, const std::filesystem::path& stderr_file) {
    // NUL reads as empty, so the program meets the end of its input at once.
    Handle in(inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING));
    Handle out(inheritable_file(stdout_file, GENERIC_WRITE, CREATE_ALWAYS));
    Handle err(inheritable_file(stderr_file, GENERIC_WRITE, CREATE_ALWAYS));
    // Each handle that did open is closed by its owner on this way out.
    if (!in.valid() || !out.valid() || !err.valid()) return -1;

    std::wstring line;
    // The program's name comes first, since the started program takes the first word of the line
    // as its own name.
    append_quoted(line, program.wstring());
    for (const std::string& a : args) {
        line += L' ';
        append_quoted(line, utf8_path(a).wstring());
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the three handles below would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    // The line is passed as writable memory because CreateProcessW may change it. The TRUE turns
    // inheritance on, without which the program could not use the three handles.
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process))
        return -1;
    // Both handles are ours to close once the process was created; the thread's is not used
    // otherwise.
    const Handle process_handle(process.hProcess);
    const Handle thread_handle(process.hThread);
    DWORD status = 0;
    if (::WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.hProcess, &status))
        return -1;
    // An exit code is an unsigned 32-bit number. One above 2147483647, such as the 0xC0000005 of
    // an access violation, does not fit an int and gives -1.
    return status <= static_cast<DWORD>(std::numeric_limits<int>::max()) ? static_cast<int>(status) : -1;
}

void handle_ending_signals() noexcept {}

bool select_text_of_focused_dialog_edit() noexcept {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!::GetGUIThreadInfo(::GetCurrentThreadId(), &thread) || thread.hwndFocus == nullptr) return false;
    const auto class_is = [](HWND window, const wchar_t* name) {
        wchar_t buffer[32] = {};
        return ::GetClassNameW(window, buffer, 32) > 0 && std::wcscmp(buffer, name) == 0;
    };
    // "#32770" is the class of every dialog box, the file dialogs' included.
    const HWND top = ::GetAncestor(thread.hwndFocus, GA_ROOT);
    if (!class_is(thread.hwndFocus, L"Edit") || top == nullptr || !class_is(top, L"#32770")) return false;
    ::SendMessageW(thread.hwndFocus, EM_SETSEL, 0, -1);
    return true;
}

// Takes no slot and installs no handler; slot_ keeps its -1.
RemovedOnSignal::RemovedOnSignal(const std::filesystem::path&) noexcept {}

RemovedOnSignal::~RemovedOnSignal() = default;

EndingSignalsHeld::EndingSignalsHeld() noexcept = default;

EndingSignalsHeld::~EndingSignalsHeld() = default;

}  // namespace korax::platform
