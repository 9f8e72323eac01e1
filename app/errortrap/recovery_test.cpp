// A processor fault in a process of its own (a forked child of the test): the changed
// books go to recovery copies in the user's data folder, never over their files and never
// for a working copy, a book that hangs is given up, and the next start lists the copies.

#include "app/errortrap/app_trap.h"
#include "app/errortrap/exception_filter.h"
#include "app/errortrap/recovery.h"
#include "engine/errortrap/end_work.h"

#include <xl/application.h>
#include <xl/range.h>
#include <xl/workbook.h>
#include <xl/workbooks.h>
#include <xl/worksheet.h>
#include <xl/sheets.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Recovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kelvor-recovery-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        host = xl::Application::create();
        model = book("1");
        model->SaveAs((dir / "Model.xlsx").string());
        set(model, "42");  // changed since it was saved
        untouched = book("7");
        untouched->SaveAs((dir / "Untouched.xlsx").string());
        copy = book("3");  // stands for a working copy: changed, never written
        fresh = book("5");  // never saved
        trk::setRecoveryHost(host, [this](const xl::WorkbookPtr& b) {
            if (b->Name() == hangingName)
                std::this_thread::sleep_for(std::chrono::hours(1));
            return b->Name() == copy->Name();
        });
    }
    void TearDown() override
    {
        trk::setRecoveryHost(nullptr);
        trk::setRecoveryTimeLimit(20);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    xl::WorkbookPtr book(const std::string& a1)
    {
        xl::WorkbookPtr b = host->Workbooks()->Add();
        set(b, a1);
        return b;
    }
    static xl::RangePtr a1(const xl::WorkbookPtr& b)
    {
        return std::dynamic_pointer_cast<xl::Worksheet>(b->Worksheets()->Item(1))->Range("A1");
    }
    static void set(const xl::WorkbookPtr& b, const std::string& value) { a1(b)->setFormula(automation::Variant(value)); }
    static std::string valueOf(const std::string& file)
    {
        auto other = xl::Application::create();
        return a1(other->Workbooks()->Open(file))->Value().toString();
    }

    // Runs the body in a child process; its exit status, or -1 when it ended otherwise or
    // was still running (then killed) after a minute.
    template <class F>
    static int inChild(F body)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            body();
            ::_exit(99);  // the fault path did not end the process
        }
        // The child's descriptor becomes readable when it ends.
        const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (ended >= 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            pollfd p{ended, POLLIN, 0};
            int ready = 0;
            do {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            } while (ready < 0 && errno == EINTR);
            ::close(ended);
            if (ready <= 0)
                ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A report that ends the process on a processor fault and records the numbers it was shown.
    void reportInto(const fs::path& file)
    {
        trk::trkHandleException();
        trk::setProcessEnd(trk::endUntrustedProcess);
        trk::setWorkReset([] {});  // an ordinary error would end only the work
        trk::appTrap().handleError = [file](int32_t number, const std::string&, const std::string&,
                                            const std::string&, const std::string&, int32_t) {
            std::ofstream(file, std::ios::app) << number << "\n";
            return number == 65535 ? int32_t{trk::EndProgram} : int32_t{trk::SkipStatement};
        };
    }
    static std::string slurp(const fs::path& file)
    {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void expectModelAndFreshRecovered()
    {
        std::vector<trk::RecoveredBook> books = trk::takeRecoveredBooks();
        ASSERT_EQ(books.size(), 2u);
        std::sort(books.begin(), books.end(), [](auto& a, auto& b) { return a.original < b.original; });
        EXPECT_EQ(books[0].original, (dir / "Model.xlsx").string());
        EXPECT_EQ(books[1].original, fresh->Name());
        for (const auto& b : books)
            EXPECT_EQ(fs::path(b.copy).parent_path(), dir / "data" / "Kelvor" / "recovery") << b.copy;
        EXPECT_EQ(fs::path(books[0].copy).filename(), "Model (recovered).xlsx");
        EXPECT_EQ(valueOf(books[0].copy), "42");
        EXPECT_EQ(valueOf(books[1].copy), "5");
        EXPECT_EQ(valueOf((dir / "Model.xlsx").string()), "1");  // the original untouched
        // Listed once; the copies stay.
        EXPECT_TRUE(trk::takeRecoveredBooks().empty());
        EXPECT_TRUE(fs::exists(books[0].copy));
    }

    fs::path dir;
    xl::ApplicationPtr host;
    xl::WorkbookPtr model, untouched, copy, fresh;
    std::string hangingName;
};

}  // namespace

TEST_F(Recovery, AFaultOutsideTrappedCodeSavesTheChangedBooksAndTheNextStartListsThem)
{
    const int status = inChild([] {
        trk::trkHandleException();
        volatile int* volatile p = nullptr;
        *p = 1;
    });
    EXPECT_EQ(status, 1);
    expectModelAndFreshRecovered();
    // The next start also learns that the run ended after a fault, and with which error.
    const auto fault = trk::takeFaultEnding();
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->number, "65535");
    EXPECT_EQ(fault->description, "Exception: Memory Access Fault");
    EXPECT_FALSE(trk::takeFaultEnding());  // told once
}

// With no changed book to save, the fault is still noted for the next start, the folder
// made for it.
TEST_F(Recovery, AFaultWithNothingToSaveIsStillNotedForTheNextStart)
{
    trk::setRecoveryHost(xl::Application::create());
    const int status = inChild([] {
        trk::trkHandleException();
        volatile int* volatile p = nullptr;
        *p = 1;
    });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(trk::takeRecoveredBooks().empty());
    const auto fault = trk::takeFaultEnding();
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->description, "Exception: Memory Access Fault");
}

TEST_F(Recovery, ATrappedFaultEndedFromTheReportTakesTheSamePath)
{
    const int status = inChild([] {
        trk::trkHandleException();
        trk::setProcessEnd(trk::endUntrustedProcess);
        trk::setWorkReset([] {});  // an ordinary error would end only the work
        trk::appTrap().handleError = [](int32_t number, const std::string&, const std::string&, const std::string&,
                                        const std::string&, int32_t) {
            return number == 65535 ? int32_t{trk::EndProgram} : int32_t{trk::SkipStatement};
        };
        trk::Procedure trk_proc_{trk::appTrap(), "DrillDown", "drill_this_cell"};
        trk_proc_.run(__LINE__, [] {
            volatile int* volatile p = nullptr;
            *p = 1;
        });
    });
    EXPECT_EQ(status, 1);
    expectModelAndFreshRecovered();
    // The report showed the error; the note says only that the run ended after a fault.
    const auto fault = trk::takeFaultEnding();
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->description, "");
}

TEST_F(Recovery, ABookThatHangsIsGivenUpAndTheOthersAreStillWritten)
{
    hangingName = model->Name();
    trk::setRecoveryTimeLimit(1);
    const int status = inChild([] {
        trk::trkHandleException();
        volatile int* volatile p = nullptr;
        *p = 1;
    });
    EXPECT_EQ(status, 1);
    const std::vector<trk::RecoveredBook> books = trk::takeRecoveredBooks();
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].original, fresh->Name());
    // A second recovery of the same book gets a name of its own.
    hangingName.clear();
    EXPECT_EQ(trk::saveRecoveryCopies(), 2);
    EXPECT_EQ(trk::saveRecoveryCopies(), 2);
    std::vector<std::string> names;
    for (const auto& b : trk::takeRecoveredBooks())
        names.push_back(fs::path(b.copy).filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2], "Model (recovered 2).xlsx");
    EXPECT_EQ(names[3], "Model (recovered).xlsx");
}

// A thread of the process other than `self` and the process's main one; 0 when there is none.
pid_t anotherThread(pid_t self)
{
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
        if (tid != self && tid != ::getpid())
            return tid;
    }
    return 0;
}

// SIGSEGV sent (as by kill) while a statement reads a large book inside a stretch that
// ignores errors, as the working copy is made: to the process, whichever thread takes it,
// or to one of the reader's own threads. The fault is neither ignored nor does anything
// hang: it is reported, the changed books are recovered and the process ends.
TEST_F(Recovery, AFaultSignalledWhileABookIsReadIsReportedAndEndsTheProcess)
{
    const fs::path big = dir / "Big.xlsx";
    {
        auto maker = xl::Application::create();
        auto b = maker->Workbooks()->Add();
        auto cells = std::dynamic_pointer_cast<xl::Worksheet>(b->Worksheets()->Item(1));
        for (int32_t row = 1; row <= 40000; ++row) {
            cells->Cells(row, 1)->setValue(automation::Variant(double(row)));
            cells->Cells(row, 2)->setValue(automation::Variant("text " + std::to_string(row % 977)));
        }
        b->SaveAs(big.string());
    }
    for (const bool toAReader : {false, true}) {
        SCOPED_TRACE(toAReader ? "to a reader's thread" : "to the process");
        const fs::path reported = dir / "reported";
        fs::remove(reported);
        fs::remove_all(dir / "data");
        const int status = inChild([&] {
            reportInto(reported);
            // As the program's: a long read lets a signalled fault be raised between its rows.
            host->setMessageHook([] { trk::takePendingFault(); });
            std::atomic<bool> reading{false};
            std::thread([&] {
                // Not this thread: the process's other threads are the ones the signal may reach.
                sigset_t faults;
                sigemptyset(&faults);
                sigaddset(&faults, SIGSEGV);
                ::pthread_sigmask(SIG_BLOCK, &faults, nullptr);
                while (!reading.load())
                    std::this_thread::yield();
                if (!toAReader) {
                    ::kill(::getpid(), SIGSEGV);
                    return;
                }
                for (;;)  // a reader's thread may end before it is signalled: the next read's then
                    if (const pid_t tid = anotherThread(::gettid()); tid && ::tgkill(::getpid(), tid, SIGSEGV) == 0)
                        return;
            }).detach();
            trk::Procedure request{trk::appTrap(), "Application", "FindInputs"};
            trk::Procedure copying{trk::appTrap(), "Application", "MakeWorkingCopy"};
            request.run(__LINE__, [&] {
                for (;;)
                    copying.run(__LINE__, [&] {
                        trk::ignoreErrors([&] {
                            reading = true;
                            host->Workbooks()->Open(big.string(), {}, true)->Close(false);
                        });
                    });
            });
        });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(slurp(reported), "65535\n");
        expectModelAndFreshRecovered();
        const auto fault = trk::takeFaultEnding();
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->description, "");  // the report showed it
    }
}

// The recovery copies are written after the report's answer although another thread held,
// at that moment, a lock that the host's message hook takes (the windows' event loop, which
// the hook runs, waits on its own threads): the writer never runs the hook.
TEST_F(Recovery, TheCopiesAreWrittenThoughAThreadHeldALockOfTheMessageHook)
{
    trk::setRecoveryTimeLimit(3);
    const int status = inChild([&] {
        static std::mutex windowsLock;
        std::atomic<bool> held{false};
        std::thread([&] {
            windowsLock.lock();
            held = true;
            for (;;)
                ::pause();
        }).detach();
        while (!held.load())
            std::this_thread::yield();
        host->setMessageHook([] { std::lock_guard lock(windowsLock); });
        trk::endUntrustedProcess();
    });
    EXPECT_EQ(status, 1);
    expectModelAndFreshRecovered();
}
