#pragma once
// Processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) become the automation error 65535,
// named after the exception, raised in the faulting code: the innermost statement under
// an armed tail (or a stretch that ignores errors, or a last-chance guard) takes it like
// any other error, and the process counts as untrusted from then on (its "end" answer ends
// the process, see engine/errortrap/end_work.h). The whole program is built with -fnon-call-exceptions and
// -fasynchronous-unwind-tables, so a throw from the signal handler unwinds through the
// faulting frame. Where nothing on the thread would take it (the program was idle, or a
// question box was open), the fault ends in a last report on standard error, the changed
// books are saved as recovery copies (recovery.h) and the process exits; the faulting
// instruction is never resumed. A fault signal sent by another process (kill) faulted at
// no instruction: it is taken by the thread that installed the handler and raised at its
// next statement (see trk::deferFault), or, not reached within seconds, ends the process
// as above; never thrown out of a system library's wait.

#include <csignal>
#include <cstdint>

namespace trk {

// The exception's description by its code ("Exception: Memory Access Fault" for 0xC0000005,
// "Unknown Exception" for codes not in the table).
const char* trkExceptionName(uint32_t code);

// The exception code a processor fault stands for: by signal, its si_code, and whether the
// faulting address lies at the end of the stack.
uint32_t exceptionCode(int signo, int siCode, bool stackOverflow);

// Installs the fault handler for the whole process and an alternate signal stack for the
// calling thread, so a stack overflow can be reported too, and a terminate handler that
// gives an exception nothing caught the same ending. The handlers installed before
// are not kept.
void trkHandleException();

// The handler itself (SA_SIGINFO).
void trkExceptionFilter(int signo, siginfo_t* info, void* context);

}  // namespace trk
