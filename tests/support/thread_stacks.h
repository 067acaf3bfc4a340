// Where each thread of a program stands, for the failure message of a test
// whose program stopped answering: the debugger's backtraces cut to the
// functions' names, one line a stack, and threads that stand alike told once.
#pragma once

#include <string>

namespace qvrtest {

// Reads the output of gdb's "thread apply all bt" and gives one line for each
// distinct stack, innermost frame first, without the C and C++ libraries'
// inner frames:
//   "qvr" x3: pf::WaitForMany < pf::WaitForOne < qnWorkerThread::WaitEvent
// "" when the output holds no thread.
std::string SummariseBacktraces(const std::string& debugger_output);

}  // namespace qvrtest
