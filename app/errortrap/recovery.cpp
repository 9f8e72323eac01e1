#include "app/errortrap/recovery.h"

#include "engine/errortrap/end_work.h"

#include <shell/directories.h>
#include <xl/application.h>
#include <xl/workbook.h>
#include <xl/workbooks.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace trk {

namespace {

constexpr const char* ListName = "recovered.list";
constexpr const char* FaultNoteName = "ended-after-fault";

// Set ahead of any fault, read by the fault path without allocation.
std::shared_ptr<xl::Application> recoveryHost;
std::function<bool(const xl::WorkbookPtr&)> leaveOutBook;
char folderPath[4096] = "";
int perBookSeconds = 20;
volatile std::sig_atomic_t ending = 0;

void writeAll(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}
void writeText(const char* text) { writeAll(STDERR_FILENO, text, std::strlen(text)); }

double now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Waits for a child at most `seconds`; one that takes longer is killed. The child's
// status, or -1 when it was given up.
int waitBounded(pid_t pid, double seconds)
{
    const double deadline = now() + seconds;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 && errno != EINTR)
            return -1;
        if (now() >= deadline)
            break;
        timespec pause{0, 20'000'000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

std::string lowered(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// In a child of its own: the book to a new file in the folder, then its line in the list.
bool writeCopy(const xl::WorkbookPtr& book)
{
    const std::string folder = folderPath;
    const std::string name = book->Name();
    const std::string original = book->FullName();
    std::string ext = fs::path(name).extension().string();
    if (lowered(ext) != ".xlsx" && lowered(ext) != ".xlsm")
        ext = ".xlsx";
    const std::string stem = lowered(fs::path(name).extension().string()) == lowered(ext)
                                 ? fs::path(name).stem().string()
                                 : name;
    const std::string saving = folder + "/.saving-" + std::to_string(::getpid()) + ext;
    book->SaveCopyAs(saving);
    // A new name, never one that exists: link() does not replace.
    std::string copy;
    for (int n = 1; n < 1000 && copy.empty(); ++n) {
        std::string candidate = folder + "/" + stem + " (recovered" + (n > 1 ? " " + std::to_string(n) : "") + ")" + ext;
        if (::link(saving.c_str(), candidate.c_str()) == 0)
            copy = std::move(candidate);
        else if (errno != EEXIST)
            break;
    }
    ::unlink(saving.c_str());
    if (copy.empty())
        return false;
    std::string shown = original;
    std::replace_if(shown.begin(), shown.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    const std::string line = copy + "\t" + shown + "\n";
    const int fd = ::open((folder + "/" + ListName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    writeAll(fd, line.data(), line.size());
    ::close(fd);
    return true;
}

// The recovery folder and its parents, and the note of the fault in it: async-signal-safe.
void noteFaultEnding(const char* number, const char* description) noexcept
{
    char path[sizeof folderPath + 32];
    const std::size_t length = std::strlen(folderPath);
    if (length == 0)
        return;
    std::memcpy(path, folderPath, length + 1);
    for (std::size_t i = 1; i < length; ++i)
        if (path[i] == '/') {
            path[i] = '\0';
            ::mkdir(path, 0700);
            path[i] = '/';
        }
    ::mkdir(path, 0700);
    path[length] = '/';
    std::memcpy(path + length + 1, FaultNoteName, std::strlen(FaultNoteName) + 1);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, number, std::strlen(number));
    writeAll(fd, "\t", 1);
    writeAll(fd, description, std::strlen(description));
    writeAll(fd, "\n", 1);
    ::close(fd);
}

int savedCount = 0;

// The writing child: each book looked at and written in a grandchild of its own, each
// given a bounded time, so that one that fails or hangs costs only itself.
void saver()
{
    savedCount = 0;
    try {
        // The host's message hook runs the windows' event loop, whose threads (and the
        // locks they held at the fork) are not in this process: a save here never waits
        // on them.
        recoveryHost->setMessageHook({});
        std::error_code ec;
        fs::create_directories(folderPath, ec);
        ::chmod(folderPath, 0700);
        for (const xl::WorkbookPtr& book : recoveryHost->Workbooks()->items()) {
            const pid_t pid = ::_Fork();
            if (pid == 0) {
                int status = 1;
                try {
                    if (!book->isOpen() || book->Saved() || (leaveOutBook && leaveOutBook(book)))
                        status = 2;  // nothing to save
                    else if (writeCopy(book))
                        status = 0;
                } catch (...) {
                }
                ::_exit(status);
            }
            if (pid > 0 && waitBounded(pid, perBookSeconds) == 0)
                ++savedCount;
        }
    } catch (...) {
    }
}

// The writing child runs on a stack of its own: the faulting process may be on its small
// alternate signal stack.
constexpr std::size_t saverStackSize = 16 << 20;
ucontext_t saverReturn, saverContext;

[[noreturn]] void saverChild()
{
    for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::signal(signo, SIG_DFL);  // a fault here ends this child, not the recovery
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    void* stack = ::mmap(nullptr, saverStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED && ::getcontext(&saverContext) == 0) {
        saverContext.uc_stack.ss_sp = stack;
        saverContext.uc_stack.ss_size = saverStackSize;
        saverContext.uc_link = &saverReturn;
        ::makecontext(&saverContext, saver, 0);
        ::swapcontext(&saverReturn, &saverContext);
    } else {
        saver();
    }
    ::_exit(std::min(savedCount, 255));
}

// The writing child made by `makeChild`: _Fork in a signal handler; fork elsewhere, which
// takes the C library's locks (the heap's among them) first, so that none is left held in
// the child by a thread that ran in the parent at the time (the mail hand-off's, the
// windows' own).
int saveCopies(pid_t (*makeChild)()) noexcept
{
    if (!recoveryHost || folderPath[0] == '\0')
        return 0;
    const pid_t pid = makeChild();
    if (pid == 0)
        saverChild();
    if (pid < 0)
        return 0;
    // Each book has its own limit inside the child; this bounds the whole.
    return std::max(0, waitBounded(pid, 6.0 * perBookSeconds));
}

}  // namespace

void setRecoveryHost(std::shared_ptr<xl::Application> host, std::function<bool(const xl::WorkbookPtr&)> leaveOut)
{
    const std::string folder = fs::path(shell::dataDirectory()) / "Kelvor" / "recovery";
    if (folder.size() < sizeof folderPath)
        std::memcpy(folderPath, folder.c_str(), folder.size() + 1);
    recoveryHost = std::move(host);
    leaveOutBook = std::move(leaveOut);
}

std::string recoveryFolder()
{
    if (folderPath[0] == '\0')
        return fs::path(shell::dataDirectory()) / "Kelvor" / "recovery";
    return folderPath;
}

void setRecoveryTimeLimit(int secondsPerBook) { perBookSeconds = std::max(1, secondsPerBook); }

int saveRecoveryCopies() noexcept { return saveCopies(::_Fork); }

void endAfterFault(const char* number, const char* description) noexcept
{
    if (!ending) {
        ending = 1;
        writeText("Kelvor: an unexpected error has occurred and the program must end.\r\nError ");
        writeText(number);
        writeText("\r\nDescription: ");
        writeText(description);
        writeText("\r\n");
        if (recoveryHost)
            noteFaultEnding(number, description);
        if (recoveryHost && saveRecoveryCopies() > 0) {
            writeText("Kelvor: workbooks with unsaved changes were saved as recovery copies in ");
            writeText(folderPath);
            writeText("\r\n");
        }
    }
    ::_exit(EXIT_FAILURE);
}

void endUntrustedProcess()
{
    if (!ending) {
        ending = 1;
        if (recoveryHost && processUntrusted())
            noteFaultEnding("", "");
        saveCopies(::fork);
    }
    ::_exit(EXIT_FAILURE);
}

std::optional<FaultEnding> takeFaultEnding()
{
    const std::string note = recoveryFolder() + "/" + FaultNoteName;
    const std::string taken = note + "." + std::to_string(::getpid());
    if (::rename(note.c_str(), taken.c_str()) != 0)
        return std::nullopt;
    FaultEnding fault;
    std::ifstream in(taken);
    std::string line;
    if (std::getline(in, line)) {
        const auto tab = line.find('\t');
        fault.number = line.substr(0, tab);
        if (tab != std::string::npos)
            fault.description = line.substr(tab + 1);
    }
    in.close();
    ::unlink(taken.c_str());
    return fault;
}

std::vector<RecoveredBook> takeRecoveredBooks()
{
    std::vector<RecoveredBook> books;
    const std::string folder = recoveryFolder();
    const std::string list = folder + "/" + ListName;
    // Taken under a name of this process's own, so two starts do not both list a copy.
    const std::string taken = list + "." + std::to_string(::getpid());
    if (::rename(list.c_str(), taken.c_str()) != 0)
        return books;
    std::ifstream in(taken);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        RecoveredBook book{line.substr(0, tab), line.substr(tab + 1)};
        std::error_code ec;
        if (fs::is_regular_file(book.copy, ec))
            books.push_back(std::move(book));
    }
    in.close();
    ::unlink(taken.c_str());
    return books;
}

}  // namespace trk
