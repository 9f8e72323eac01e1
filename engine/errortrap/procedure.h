#pragma once
// The instrumentation every procedure of both deliverables carries.
//
//   void Settings::setDrillDepth(int32_t v)            int32_t Settings::DrillDepth()
//   {                                                   {
//       APP_PROC("DrillDepth[Let]");                        int32_t result = 0;
//       TRK(check(v));                                      APP_FUNC("DrillDepth[Get]", result);
//       TRK(depth_ = v);                                    TRK(result = depth_);
//   }                                                       return result;
//                                                       }
//
// The scope object traces the entry and, from its destructor, every way out exactly
// once. TRK(statement) runs one numbered statement (its source line) under the error
// tail: on an error the tail calls the deliverable's handler and acts on its answer:
// 4 runs the statement again, 5 goes on after it, 8 calls the handler again with -1,
// 3 ends the program, anything else leaves the procedure with the result assigned so
// far. An error the handler itself raises passes to the caller, whose own statement
// then fails. A refusal (TRK_REFUSE) disarms this procedure's tail and raises to the caller.
//
// The short forms keep control flow outside the macros:
//
//   bool DrillOptions::ShowBlanks() const { return KLV_GET("ShowBlanks[Get]", ShowBlanks_); }
//
//   TRK_IF(cell.empty()) TRK(count++);           // the test is one numbered statement; an
//   else TRK(total += cell.value());             // error in it skips the branches
//
//   for (const auto& p : parts)                  // loops stay outside: each pass is traced
//       TRK(p->refresh());
//
// KLV_GET/APP_GET is a whole procedure of one expression: traced, the expression run
// under the tail, the value type's default returned when the tail leaves.

#include "engine/errortrap/trap.h"

#include <automation/error.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

namespace trk {

// The user's cancel raised by a client's event handler inside an instrumented call
// (0x80040005 "You pressed Cancel."): every error tail passes it to its caller
// unchanged, so that it ends the client's request instead of being reported on the way.
class UserCancel : public automation::AutomationError {
public:
    UserCancel() : automation::AutomationError(static_cast<int32_t>(0x80040005)) {}
};

namespace detail {
// The count itself, per thread. initial-exec: read without allocation, so the fault
// handler may read it.
extern __thread int32_t errorTakers __attribute__((tls_model("initial-exec")));
// A processor fault signalled to the process and not raised yet: its description.
extern std::atomic<const char*> pendingFault;
void raisePendingFault();
// A processor fault raised on this thread and not reported yet: the innermost procedure
// it left is the step that was running, which a guard further out names in its report.
extern __thread bool faultInFlight __attribute__((tls_model("initial-exec")));
void faultLeaving(const char* module, const char* member) noexcept;
}  // namespace detail

// Called where a processor fault is raised as an error (safe in a signal handler).
void faultRaised() noexcept;
struct ProcedureName {
    const char* module = nullptr;
    const char* member = nullptr;
};
// The procedure that the fault being reported left first; empty when it left none. Taken
// once: the report that names it clears it.
ProcedureName takeFaultPlace() noexcept;

// A processor fault that another process or thread signalled (not one of the interrupted
// instruction, which may lie in the middle of a system library's wait) is raised where
// the code is between two of its own statements: on the thread that took it, at the next
// numbered statement or message pump where an error taker is active.
void deferFault(const char* description) noexcept;
[[gnu::always_inline]] inline void takePendingFault()
{
    if (detail::pendingFault.load(std::memory_order_relaxed)) [[unlikely]]
        detail::raisePendingFault();
}

// Counts, per thread, the code running where an error will be taken: a statement under an
// armed tail, a stretch that ignores errors, a last-chance guard. A processor fault is
// raised as an error only where one of them will catch it (see Procedure::armedCount).
class ErrorTakerScope {
public:
    // Inline, as every numbered statement makes one (millions in a drill through a big
    // model), also where the compiler would call it in a long procedure (through the
    // library's table of calls, to a copy in the program). The fences keep the count's
    // change where the scope begins and ends, for a fault handler that interrupts the
    // code in between.
    [[gnu::always_inline]] explicit ErrorTakerScope(bool taking = true) : taking_(taking)
    {
        if (taking_)
            ++detail::errorTakers;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    [[gnu::always_inline]] ~ErrorTakerScope()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (taking_)
            --detail::errorTakers;
    }
    ErrorTakerScope(const ErrorTakerScope&) = delete;
    ErrorTakerScope& operator=(const ErrorTakerScope&) = delete;

private:
    bool taking_;
};

class Procedure {
public:
    // member carries the property suffix ("DrillDepth[Let]"); the traced name is module.member.
    Procedure(Trap& trap, const char* module, const char* member, bool withTail = true)
        : trap_(trap), module_(module), member_(member), armed_(withTail)
    {
        if (trap_.traceIn)
            trap_.traceIn(module_, member_);
    }
    ~Procedure()
    {
        if (detail::faultInFlight) [[unlikely]]
            detail::faultLeaving(module_, member_);
        if (trap_.traceOut)
            trap_.traceOut();
    }
    Procedure(const Procedure&) = delete;
    Procedure& operator=(const Procedure&) = delete;

    // Runs one statement; false when the tail leaves the procedure.
    template <class F>
    bool run(int32_t line, F&& statement)
    {
        for (;;) {
            try {
                ErrorTakerScope taking(armed_);
                takePendingFault();
                statement();
                return true;
            } catch (const ProgramEnded&) {
                throw;
            } catch (const UserCancel&) {
                throw;
            } catch (...) {
                switch (tail(line)) {
                case RetryStatement: continue;
                case SkipStatement: return true;
                default: return false;
                }
            }
        }
    }

    // Disarms the tail and raises the number to the caller.
    [[noreturn]] void refuse(int32_t number, std::string description = {});

    const char* module() const { return module_; }
    const char* member() const { return member_; }

    // How many error takers (ErrorTakerScope) are active on the calling thread: statements of
    // armed procedures whose tail is not busy, ignoring stretches and guards. Safe to read
    // from a signal handler.
    static int32_t armedCount() noexcept;

private:
    // Handles the error being caught; returns the answer to act on. Rethrows when disarmed.
    int32_t tail(int32_t line);

    Trap& trap_;
    const char* module_;
    const char* member_;
    bool armed_;
};

// The pending error's number and description, as a tail reads them.
struct ErrorInfo {
    int32_t number = 0;
    std::string description;
};
ErrorInfo currentError();

// Runs code with every error ignored but a processor fault (after one nothing can be
// trusted: it goes on to be reported); returns the error's number, 0 when none.
template <class F>
int32_t ignoreErrors(F&& f, std::string* description = nullptr)
{
    try {
        ErrorTakerScope taking;
        f();
        return 0;
    } catch (const ProgramEnded&) {
        throw;
    } catch (...) {
        ErrorInfo e = currentError();
        if (e.number == automation::err::ProcessorException)
            throw;
        if (description)
            *description = std::move(e.description);
        return e.number;
    }
}

// A procedure whose body is one expression (see KLV_GET).
template <class F>
auto tracedValue(Trap& trap, const char* module, const char* member, int32_t line, F&& expression)
{
    std::remove_cvref_t<decltype(expression())> result{};
    Procedure proc{trap, module, member};
    proc.run(line, [&] { result = expression(); });
    return result;
}

}  // namespace trk

// Names the module (the object's name in traced names) for a source file's procedures.
#define TRK_MODULE(name)                                     \
    namespace {                                              \
    [[maybe_unused]] constexpr const char* trk_module_ = name; \
    }

#define TRK_PROC_IN(trap, member)                                   \
    ::trk::Procedure trk_proc_{trap, trk_module_, member};          \
    [[maybe_unused]] auto trk_leave_ = [] {}

#define TRK_FUNC_IN(trap, member, result)                           \
    ::trk::Procedure trk_proc_{trap, trk_module_, member};          \
    [[maybe_unused]] auto trk_leave_ = [&] { return result; }

// A tracing-only procedure: errors pass to the caller unchanged.
#define TRK_TRACE_ONLY_IN(trap, member) ::trk::Procedure trk_proc_{trap, trk_module_, member, false}

#define TRK(...)                                                        \
    do {                                                                \
        if (!trk_proc_.run(__LINE__, [&]() -> void { __VA_ARGS__; }))   \
            return trk_leave_();                                        \
    } while (0)

// A tested condition as one numbered statement: TRK_IF(cond) statement; [else ...]. An error
// in the condition that the tail skips takes neither branch; leaving returns at once.
#define TRK_IF(...)                                                                              \
    if (int trk_cond_ = -1;                                                                      \
        !trk_proc_.run(__LINE__, [&]() -> void { trk_cond_ = (__VA_ARGS__) ? 1 : 0; }))          \
        return trk_leave_();                                                                     \
    else if (trk_cond_ < 0) {                                                                    \
    } else if (trk_cond_ > 0)

// In a lambda that runs statements of its procedure (a step of a walk): where the tail
// leaves the procedure, the lambda calls this instead and returns what it returns, e.g.
// TRK_LEAVE_WITH([&] { walk.stop(); }) to end the walk and so the procedure.
#define TRK_LEAVE_WITH(...) [[maybe_unused]] auto trk_leave_ = __VA_ARGS__

#define TRK_GET_IN(trap, member, ...) \
    ::trk::tracedValue(trap, trk_module_, member, __LINE__, [&] { return __VA_ARGS__; })

#define TRK_REFUSE(...) trk_proc_.refuse(__VA_ARGS__)

// kelvorcore's procedures.
#define KLV_PROC(member) TRK_PROC_IN(::trk::engineTrap(), member)
#define KLV_FUNC(member, result) TRK_FUNC_IN(::trk::engineTrap(), member, result)
#define KLV_GET(member, ...) TRK_GET_IN(::trk::engineTrap(), member, __VA_ARGS__)
