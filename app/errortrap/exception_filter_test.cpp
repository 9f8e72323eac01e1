#include "app/errortrap/exception_filter.h"

#include "engine/errortrap/procedure.h"

#include <gtest/gtest.h>

#include <deque>
#include <new>
#include <string>
#include <vector>

TRK_MODULE("Parser")

namespace {

// A deliverable whose handler records the errors and answers from a script.
struct RecordingTrap {
    struct Call {
        int32_t number;
        std::string description, procedure;
    };
    std::vector<Call> calls;
    std::deque<int32_t> answers;
    trk::Trap trap{
        [this](int32_t n, const std::string& d, const std::string&, const std::string&, const std::string& p,
               int32_t) {
            calls.push_back({n, d, p});
            int32_t a = answers.empty() ? trk::SkipStatement : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return a;
        },
        [] { throw trk::ProgramEnded{}; },
        nullptr,
        nullptr,
    };
};

RecordingTrap* rec;

void writeThroughNull(std::vector<int>& steps)
{
    TRK_PROC_IN(rec->trap, "get_tokens");
    TRK(steps.push_back(1));
    TRK(volatile int* volatile p = nullptr; *p = 1; steps.push_back(2));  // a real processor fault
    TRK(steps.push_back(3));
}

void divideByZero()
{
    TRK_PROC_IN(rec->trap, "Evaluate");
    volatile int zero = 0;
    TRK(volatile int r = 1 / zero; (void)r);
}

volatile int recursionLimit = 1 << 30;  // never reached: the stack ends first
int recurse(int n);
// Called through a pointer the compiler cannot see through: a function it proves unable to
// fault would be called as one that cannot throw, leaving nothing to unwind the fault with.
int (*volatile nextLevel)(int) = recurse;

int recurse(int n)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(n);
    if (n >= recursionLimit)
        return 0;
    return nextLevel(n + 1) + frame[0];
}

void overflowTheStack()
{
    TRK_PROC_IN(rec->trap, "drill_this_cell");
    TRK(recurse(0));
}

// A helper without a tail faults; the caller's statement takes it.
void faultingHelper()
{
    volatile int* volatile p = nullptr;
    *p = 2;
}

void callsFaultingHelper()
{
    TRK_PROC_IN(rec->trap, "Parse");
    TRK(faultingHelper());
}

// A stretch that ignores errors inside a statement, as the working copy is made.
void ignoresAFaultingHelper()
{
    TRK_PROC_IN(rec->trap, "MakeWorkingCopy");
    TRK(trk::ignoreErrors([] { faultingHelper(); }));
}

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the address sanitizer takes processor faults itself";
#endif
        rec = &r;
        trk::trkHandleException();
    }
    RecordingTrap r;
};

}  // namespace

TEST_F(FaultTest, ANullPointerWriteReachesTheHandlerAsError65535)
{
    std::vector<int> steps;
    r.answers = {trk::RetryStatement, trk::SkipStatement};  // it faults again on the retry
    writeThroughNull(steps);
    EXPECT_EQ(steps, (std::vector<int>{1, 3}));
    ASSERT_EQ(r.calls.size(), 2u);
    for (const auto& c : r.calls) {
        EXPECT_EQ(c.number, 65535);
        EXPECT_EQ(c.description, "Exception: Memory Access Fault");
        EXPECT_EQ(c.procedure, "get_tokens");
    }
    EXPECT_EQ(trk::Procedure::armedCount(), 0);

    // Through a call without a tail, and through a stretch that ignores errors, which
    // never ignores a processor fault: the statement around it takes it.
    r.calls.clear();
    callsFaultingHelper();
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].procedure, "Parse");
    r.calls.clear();
    ignoresAFaultingHelper();
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].procedure, "MakeWorkingCopy");
    EXPECT_EQ(r.calls[0].number, 65535);
}

TEST_F(FaultTest, AnEngineProcedureTakesTheFaultWithItsOwnHandler)
{
    auto saved = trk::engineTrap().handleError;
    trk::engineTrap().handleError = r.trap.handleError;
    [] {
        KLV_PROC("Parse");
        TRK(volatile int* volatile p = nullptr; *p = 3);
    }();
    trk::engineTrap().handleError = saved;
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].number, 65535);
    EXPECT_EQ(r.calls[0].procedure, "Parse");
}

TEST_F(FaultTest, OtherFaultsByTheirNames)
{
    divideByZero();
    overflowTheStack();
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0].description, "Exception: Integer Divide By Zero");
    EXPECT_EQ(r.calls[1].number, 65535);
    EXPECT_EQ(r.calls[1].description, "Exception: Stack Overflow");
    // The alternate stack is still usable after an overflow.
    std::vector<int> steps;
    writeThroughNull(steps);
    EXPECT_EQ(r.calls.back().description, "Exception: Memory Access Fault");
}

TEST_F(FaultTest, WithoutAnArmedProcedureTheProgramEndsWithALastReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            trk::trkHandleException();
            faultingHelper();
        },
        ::testing::ExitedWithCode(1), "Error 65535\r\nDescription: Exception: Memory Access Fault");
}

namespace {
void throwTypeMismatch() { throw automation::AutomationError(13); }
void throughNoexcept() noexcept { throwTypeMismatch(); }
}  // namespace

TEST_F(FaultTest, AnExceptionNothingCatchesEndsWithTheSameLastReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            trk::trkHandleException();
            throughNoexcept();
        },
        ::testing::ExitedWithCode(1), "Error 13\r\nDescription: Type mismatch");
}

namespace {
void throwOutOfMemory() { throw std::bad_alloc(); }
void allocatingNoexcept() noexcept { throwOutOfMemory(); }
}  // namespace

// Memory running out where nothing takes it (a thread, a destructor) says what happened.
TEST_F(FaultTest, MemoryRunningOutWhereNothingTakesItSaysTheWorkbookIsTooLarge)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            trk::trkHandleException();
            allocatingNoexcept();
        },
        ::testing::ExitedWithCode(1), "Error 7\r\nDescription: Out of memory: the workbook is too large for the memory available");
}

TEST(ExceptionName, TableAndSignals)
{
    EXPECT_STREQ(trk::trkExceptionName(0xC0000005), "Exception: Memory Access Fault");
    EXPECT_STREQ(trk::trkExceptionName(0xC000013A), "Exception: Control C Exit");
    EXPECT_STREQ(trk::trkExceptionName(0x80000001), "Exception: Guard Page");
    EXPECT_STREQ(trk::trkExceptionName(0x12345678), "Unknown Exception");
    EXPECT_STREQ(trk::trkExceptionName(0), "Unknown Exception");

    struct Case {
        int signo, code;
        bool overflow;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "Exception: Memory Access Fault"},
        {SIGSEGV, SEGV_MAPERR, true, "Exception: Stack Overflow"},
        {SIGBUS, BUS_ADRERR, false, "Exception: Memory Access Fault"},
        {SIGILL, ILL_ILLOPC, false, "Exception: Illegal Instruction"},
        {SIGILL, ILL_PRVOPC, false, "Exception: Priv Instruction"},
        {SIGFPE, FPE_INTDIV, false, "Exception: Integer Divide By Zero"},
        {SIGFPE, FPE_INTOVF, false, "Exception: Integer Overflow"},
        {SIGFPE, FPE_FLTDIV, false, "Exception: Float Divide By Zero"},
        {SIGFPE, FPE_FLTOVF, false, "Exception: Float Overflow"},
        {SIGFPE, FPE_FLTUND, false, "Exception: Float Underflow"},
        {SIGFPE, FPE_FLTRES, false, "Exception: Float Inexact Result"},
        {SIGFPE, FPE_FLTINV, false, "Exception: Float Invalid Operation"},
        {SIGFPE, 0, false, "Unknown Exception"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(trk::trkExceptionName(trk::exceptionCode(c.signo, c.code, c.overflow)), c.name) << c.name;
}
