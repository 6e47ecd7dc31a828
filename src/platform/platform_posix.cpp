// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/platform.h"

// Carries out the platform interface with POSIX calls, and with Linux or glibc ones where those
// exist. Reading opens without blocking and waits in poll, so that a wait can be cancelled;
// writing goes through a handle that continues interrupted and partial writes. Temporary files are
// guarded by shared state: a fixed table of paths, which the signal handler removes, and a count
// of threads that are renaming, for which the handler waits first. Failures come back as values,
// with errno read directly after the call that set it.
extern char** environ;

namespace korax::platform {

namespace {

// Must be called before anything else can change errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// `mode` counts only when the flags hold O_CREAT. O_CLOEXEC keeps the descriptor out of programs
// started meanwhile. After a failure the handle holds -1 and is not open.
WriteHandle open_with(const std::filesystem::path& path, int flags, std::error_code& error,
                      mode_t mode = 0666) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    error = fd < 0 ? last_error() : std::error_code();
    return WriteHandle(fd);
}

// Closes on every path out of a reading function.
class ReadDescriptor {
public:
    // Takes over the descriptor; the -1 of a failed open is accepted and not closed.
    explicit ReadDescriptor(int fd) : fd_(fd) {}
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;
    ~ReadDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The files a child process starts with. A failure is remembered in ok_, so the caller adds all of
// them and asks once at the end.
class SpawnActions {
public:
    SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() {
        if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    void open(int fd, const char* path, int flags) {
        // Once something has failed the call is skipped, so a list whose initialisation failed is
        // not touched.
        ok_ = ok_ && ::posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0644) == 0;
    }
    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// A pipe without a writer reads as its end at once; poll waits until a writer has
// written or closed it. False when `cancel` became true meanwhile.
bool wait_until_readable(int fd, const std::atomic<bool>* cancel, int wait_step_ms) {
    pollfd poll_fd{fd, POLLIN, 0};
    // Only a wait is given up: data that keeps coming is read like a file's.
    for (;;) {
        // Without `cancel` there is nothing to look at between steps, so the wait has no time
        // limit (-1).
        const int ready = ::poll(&poll_fd, 1, cancel != nullptr ? wait_step_ms : -1);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;  // read reports any error
        // Reached after a step without data or an interrupted poll; if not cancelled, the wait
        // starts again.
        if (cancel != nullptr && cancel->load()) return false;
    }
}

}  // namespace

struct ReadStream::State {
    int fd = -1;
    bool owned = true;
    // Regular files are read without waiting first. When fstat fails this stays false, and the
    // descriptor is waited for like a pipe.
    bool regular = false;
    std::uint64_t size = 0;
    Status status = Status::open;
    int error = 0;

    // What the descriptor is open on.
    void describe() {
        struct stat info {};
        // The stream then counts as open with an unknown size; a real fault shows at the first
        // read.
        if (::fstat(fd, &info) != 0) return;
        // open() with O_RDONLY succeeds on a directory, so it is told apart here.
        if (S_ISDIR(info.st_mode)) status = Status::is_directory;
        regular = S_ISREG(info.st_mode);
        if (regular && info.st_size > 0) size = static_cast<std::uint64_t>(info.st_size);
    }
};

ReadStream::ReadStream() : state_(std::make_unique<State>()) {}
// Defaulted here and not in the header, because destroying a State needs its full definition.
ReadStream::ReadStream(ReadStream&&) noexcept = default;
ReadStream& ReadStream::operator=(ReadStream&&) noexcept = default;

ReadStream::~ReadStream() {
    // state_ is null after the stream has been moved from.
    if (state_ && state_->owned && state_->fd >= 0) ::close(state_->fd);
}

ReadStream ReadStream::standard_input() {
    ReadStream stream;
    stream.state_->fd = STDIN_FILENO;
    stream.state_->owned = false;
    stream.state_->describe();
    return stream;
}

ReadStream ReadStream::open(const std::filesystem::path& path) {
    ReadStream stream;
    State& state = *stream.state_;
    // Without O_NONBLOCK, opening a named pipe waits for a writer and no cancel could end it.
    state.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (state.fd < 0) {
        state.status = Status::failed;
        state.error = errno;
    } else {
        state.describe();
    }
    return stream;
}

// These three need a stream that has not been moved from, as its state_ would be null.
ReadStream::Status ReadStream::status() const noexcept { return state_->status; }
int ReadStream::error() const noexcept { return state_->error; }
std::uint64_t ReadStream::size_hint() const noexcept { return state_->size; }

std::optional<std::size_t> ReadStream::read(char* buffer, std::size_t size, const std::atomic<bool>* cancel,
                                            int wait_step_ms) {
    State& state = *state_;
    for (;;) {
        // The descriptor from open() does not block, so without this wait an empty pipe would make
        // the loop spin on EAGAIN.
        if (!state.regular && !wait_until_readable(state.fd, cancel, wait_step_ms)) {
            state.status = Status::cancelled;
            return std::nullopt;
        }
        const ssize_t got = ::read(state.fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        const int error = errno;
        // Data seen by poll may be gone by now, taken by another reader of the pipe; the loop then
        // waits again.
        if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) continue;
        state.status = error == EISDIR ? Status::is_directory : Status::failed;
        state.error = error;
        return std::nullopt;
    }
}

// If write takes 4096 of 10000 bytes, the view shrinks to the other 5904 and the loop goes on.
// After an error part of the bytes may already be written, and the caller is not told how many.
std::error_code WriteHandle::write_all(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Pipes and some devices cannot be synced: fsync fails with EINVAL there, which is returned like
// any other error.
std::error_code WriteHandle::sync() noexcept { return ::fsync(fd_) == 0 ? std::error_code() : last_error(); }

// Closing a handle that is not open is no error, so the destructor may follow an explicit close.
// The destructor drops the result: to learn of a late write error, call this first.
std::error_code WriteHandle::close() noexcept {
    if (fd_ < 0) return {};
    const int fd = fd_;
    // Cleared before the call, so that a failed close is not repeated on a number that may belong
    // to another file by then.
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux; closing it again could hit another one.
    if (::close(fd) != 0 && errno != EINTR) return last_error();
    return {};
}

WriteHandle create_new_file(const std::filesystem::path& path, std::error_code& error,
                            NewFileMode mode) noexcept {
    // The generic category of last_error() lets the caller compare EEXIST with
    // std::errc::file_exists.
    return open_with(path, O_CREAT | O_EXCL, error, mode == NewFileMode::only_owner_writes ? 0644 : 0666);
}

namespace {

// The temporary files the signal handler removes. A handler may only make
// async-signal-safe calls, so the paths wait in fixed slots, not in strings.
enum SlotState : int { slot_free, slot_filling, slot_ready };
// A slot goes from free to filling to ready, and back to free. The handler reads `path` only while
// the state is ready, since a signal can arrive in the middle of the copying.
struct TemporarySlot {
    std::atomic<int> state{slot_free};
    char path[PATH_MAX];
};
// With all slots taken a further file is still written, but not removed on a signal.
constexpr std::size_t TEMPORARY_SLOTS = 16;  // writes at the same time
TemporarySlot temporary_slots[TEMPORARY_SLOTS];

// How many EndingSignalsHeld live: their threads are renaming files into place.
std::atomic<int> renaming_threads{0};

// Every signal whose default action ends the process, except SIGKILL and
// SIGSTOP, which cannot be caught, and SIGXFSZ, which is ignored instead.
sigset_t ending_signals() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {
             SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
             SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
             SIGSTKFLT,
#endif
#ifdef SIGPOLL
             SIGPOLL,
#endif
#ifdef SIGPWR
             SIGPWR,
#endif
#ifdef SIGLOST
             SIGLOST,
#endif
#ifdef SIGEMT
             SIGEMT,
#endif
         })
        sigaddset(&set, signal);
#ifdef SIGRTMIN
    // In glibc these bounds are found at run time, so they need a loop and cannot join the list
    // above.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
    return set;
}

// The handler of the ending signals. It ends the process by the same signal it received, so that a
// parent sees the true cause in the wait status.
void remove_temporaries(int signal) {
    // A thread renaming a set of outputs into place (with the signals blocked
    // there) is let finish first, so that the set is in place whole.
    while (renaming_threads.load() != 0) {
        // One millisecond between two looks at the count.
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    for (TemporarySlot& slot : temporary_slots)
        if (slot.state.load() == slot_ready) ::unlink(slot.path);
    // The default action must be back before the signal is raised, or this handler would run again
    // and again.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal, &default_action, nullptr);
    // Delivered once this handler returns, with the default action.
    ::raise(signal);
}

// With SA_SIGINFO the handler is kept in another member, so the flag is tested before sa_handler
// is read.
bool is_default(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_DFL;
}

void install_handlers() {
    const sigset_t ending = ending_signals();
    struct sigaction ours {};
    ours.sa_handler = remove_temporaries;
    ours.sa_mask = ending;  // a second signal waits until the first has done its work
    ours.sa_flags = SA_RESTART;
    // A SIGHUP that nohup set to be ignored is not at its default, for example, and so is left as
    // it is.
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&ending, signal) == 1 && is_default(signal)) ::sigaction(signal, &ours, nullptr);
    // write() then fails with EFBIG, which the writer reports, where the signal
    // would have ended the process without a word and left a truncated file.
    if (is_default(SIGXFSZ)) std::signal(SIGXFSZ, SIG_IGN);
}

// Threads that create their first RemovedOnSignal together wait here until the handlers are in
// place.
std::once_flag handlers_installed;

}  // namespace

void handle_ending_signals() noexcept {
    try {
        std::call_once(handlers_installed, install_handlers);
    } catch (...) {  // call_once may throw system_error, though not on Linux
    }
}

RemovedOnSignal::RemovedOnSignal(const std::filesystem::path& path) noexcept {
    const std::string& text = path.native();
    // The path and its terminating zero must fit the slot: with a PATH_MAX of 4096, at most 4095
    // bytes. A longer path gets no slot.
    if (text.size() >= PATH_MAX) return;
    handle_ending_signals();
    for (std::size_t i = 0; i < TEMPORARY_SLOTS; ++i) {
        // Set anew in each round, because a failed exchange overwrites it with the state it found.
        int expected = slot_free;
        // The exchange claims the slot in one step, so two threads cannot fill the same one.
        if (temporary_slots[i].state.compare_exchange_strong(expected, slot_filling)) {
            std::memcpy(temporary_slots[i].path, text.c_str(), text.size() + 1);
            // Stored last: from here on the handler may use the path, which is complete now.
            temporary_slots[i].state.store(slot_ready);
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

// Gives the slot back and leaves the file itself alone.
RemovedOnSignal::~RemovedOnSignal() {
    if (slot_ >= 0) temporary_slots[slot_].state.store(slot_free);
}

// The header keeps the mask as plain integers, 128 bytes in all, and the mask is copied in and out
// with memcpy, so it has to fit.
static_assert(sizeof(sigset_t) <= sizeof(std::uint64_t[16]));

// Blocked here first, counted then: a signal handled on this thread while it
// is counted would wait for itself.
EndingSignalsHeld::EndingSignalsHeld() noexcept {
    const sigset_t ending = ending_signals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &ending, &before);
    std::memcpy(blocked_before_, &before, sizeof before);
    renaming_threads.fetch_add(1);
}

// The reverse order of the constructor: a waiting signal may be handled as soon as the mask is
// restored, and its handler would wait for this thread's own count. The mask belongs to a thread,
// so the object must go on the thread that made it.
EndingSignalsHeld::~EndingSignalsHeld() {
    renaming_threads.fetch_sub(1);
    sigset_t before;
    std::memcpy(&before, blocked_before_, sizeof before);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Both paths must be on one file system; otherwise rename fails with EXDEV.
std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : last_error();
}

// O_NOCTTY keeps a terminal opened here from becoming the controlling terminal of the process.
WriteHandle open_for_writing(const std::filesystem::path& path, std::error_code& error) noexcept {
    return open_with(path, O_NOCTTY, error);
}

bool is_standard_output(const std::filesystem::path& path) noexcept {
    struct stat named {
    }, output{};
    // Device and inode together identify a file, whatever name led to it; stat follows links on
    // the way.
    return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

// access() judges by the real user and group, not the effective ones.
bool may_write(const std::filesystem::path& path) noexcept { return ::access(path.c_str(), W_OK) == 0; }

void sync_folder(const std::filesystem::path& folder) noexcept {
    // An empty folder, as the parent of a bare file name is, means the current one.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void set_binary_standard_output() noexcept {}

void discard_pages(void* begin, std::size_t bytes) noexcept {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    // The range is rounded inwards, since a page shared with neighbouring data would lose that
    // data too. With pages of 4096, 10000 bytes from 5000 on give 8192 to 12288, a single page; a
    // range without a whole page gives nothing.
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end > first) (void)::madvise(static_cast<char*>(begin) + (first - start), end - first, MADV_DONTNEED);
}

int cpu_place() noexcept {
#if defined(__linux__)
    cpu_set_t allowed;
    const int cpu = ::sched_getcpu();
    if (cpu < 0 || cpu >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    int place = 0;
    // Counts the allowed CPUs before the current one: on CPU 6 with 2, 3 and 6 allowed, the place
    // is 2.
    for (int c = 0; c < cpu; ++c) place += CPU_ISSET(c, &allowed) ? 1 : 0;
    return place;
#else
    return -1;
#endif
}

void move_thread_to(unsigned place) noexcept {
#if defined(__linux__)
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    const int count = CPU_COUNT(&allowed);
    if (count < 2) return;
    // The remainder keeps `wanted` below the number of allowed CPUs, so the search ends. Place 4
    // with CPUs 2, 3 and 6 allowed gives 1: the search passes 2 and stops at 3.
    int wanted = static_cast<int>(place % static_cast<unsigned>(count));
    int cpu = 0;
    while (!CPU_ISSET(cpu, &allowed) || wanted-- != 0) ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    // The thread has moved when the first call returns.
    if (::sched_setaffinity(0, sizeof one, &one) == 0) (void)::sched_setaffinity(0, sizeof allowed, &allowed);
#else
    (void)place;
#endif
}

// Blocks of 1 MiB (1 << 20) and more are then usually mapped on their own and unmapped when freed.
void return_large_blocks_at_once() noexcept {
#if defined(__GLIBC__)
    // A fixed threshold ends the raising; below it, blocks stay with the heap.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

std::filesystem::path own_executable() {
    std::error_code error;
    // Where there is no /proc the link cannot be read, and the result is empty.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

void* load_library_symbol(const std::filesystem::path& path, const char* name, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the library's names from other libraries. The library is not closed again, so the returned
    // address stays valid.
    void* const library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        // dlerror() may return null, which must not be assigned to a string.
        error = why != nullptr ? why : "cannot be loaded";
        return nullptr;
    }
    void* const symbol = ::dlsym(library, name);
    if (symbol == nullptr) error = path.string() + ": no " + name + " in it";
    return symbol;
}

bool standard_error_is_terminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

unsigned standard_error_columns() noexcept {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path, Links links,
                                             std::size_t max_bytes) {
    // O_NONBLOCK keeps a FIFO swapped in after a check from blocking the open;
    // fstat on the descriptor then refuses it.
    const int no_follow = links == Links::refuse ? O_NOFOLLOW : 0;
    // O_NOFOLLOW refuses a link only as the last part of the path; links among the folders before
    // it are followed.
    ReadDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | no_follow));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        // Checked after each chunk and not against the size from fstat, so a file that grows
        // meanwhile is bounded too. Exactly max_bytes is still accepted.
        if (bytes.size() > max_bytes) return std::nullopt;
    }
    return bytes;
}

Entry entry_at(const std::filesystem::path& path) noexcept {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return Entry::present;
    // A path that runs through a regular file gives ENOTDIR and so counts as unknown, not absent.
    return errno == ENOENT ? Entry::absent : Entry::unknown;
}

bool select_text_of_focused_dialog_edit() noexcept { return false; }

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    // argc may be 0, and argv + 1 would then lie past the end.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::vector<std::string> files_named_by(const std::string& argument) { return {argument}; }

bool write_standard_text(StandardText stream, std::string_view utf8) noexcept {
    std::FILE* const file = stream == StandardText::output ? stdout : stderr;
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
    // The flush comes first in the condition so that it also runs after a short write. A full disk
    // may show only here, as fwrite can succeed by filling the buffer.
    return std::fflush(file) == 0 && written;
}

int run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& stdout_file, const std::filesystem::path& stderr_file) {
    SpawnActions actions;
    actions.open(STDIN_FILENO, "/dev/null", O_RDONLY);
    actions.open(STDOUT_FILENO, stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    actions.open(STDERR_FILENO, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (!actions.ok()) return -1;

    // The pointers borrow the text of `program` and `args`, which outlives the call; posix_spawn
    // does not change it despite the type.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    // The program is taken as a path and not searched for in PATH; it inherits this process's
    // environment.
    if (::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so it is taken up again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace korax::platform
