#pragma once
// One deliverable's error trapping: the handler its error tails call, whether its
// procedures trace their entries and exits, and how its "end" answer ends the program.
// kelvorcore and kelvorapp each have one; the procedure idiom (procedure.h) is shared.

#include <cstdint>
#include <functional>
#include <string>

namespace trk {

// The central handler's answers, on which every error tail acts.
enum ErrorAnswer : int32_t {
    EndProgram = 3,
    RetryStatement = 4,
    SkipStatement = 5,
    SendReport = 8,
};

// The error number by which a tail asks the handler to send the previous report.
inline constexpr int32_t SendReportNumber = -1;
// The project every tail of both deliverables reports.
inline constexpr const char* Project = "Kelvor";

using HandleErrorFn = std::function<int32_t(int32_t number, const std::string& description, const std::string& project,
                                            const std::string& module, const std::string& procedure, int32_t line)>;

struct Trap {
    HandleErrorFn handleError;
    // Ends the program on the answer 3; never returns (tests make it throw ProgramEnded).
    std::function<void()> endProgram;
    // Entry and exit tracing; null hooks trace nothing. The traced name is module.member;
    // a hook builds it only when it writes it, so that tracing costs next to nothing
    // while no log is written.
    std::function<void(const char* module, const char* member)> traceIn;
    std::function<void()> traceOut;
};

// Thrown by a test's endProgram so that "the program ended" can be observed; error
// tails let it pass untouched.
struct ProgramEnded {};

// kelvorcore's trapping: its own handler and report dialog, no tracing.
Trap& engineTrapObject();
// The same, found without a call: every instrumented procedure asks for it.
inline Trap& engineTrap()
{
    static Trap& trap = engineTrapObject();
    return trap;
}

}  // namespace trk
