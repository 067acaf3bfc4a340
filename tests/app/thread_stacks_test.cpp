// The summary of a stuck program's threads that a real-desktop test prints
// when qvr stops answering: gdb's backtraces in the forms it writes them,
// cut to the functions' names without the libraries' inner frames, with
// alike threads told once.
#include "tests/support/thread_stacks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct BacktraceCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* debugger_output;
  // One line for each different pair of thread name and stack, innermost frame first and every
  // line ended by a newline; empty when the debugger printed no thread.
  const char* summary;
};

const BacktraceCase kBacktraceCases[] = {
    {"NoThreads", "Attaching to process 12\nptrace: Operation not permitted.\n", ""},
    {"FrameForms",
     "[Thread debugging using libthread_db enabled]\n"
     "Thread 2 (Thread 0x7f5f767fc6c0 (LWP 17241) \"qvr:disk$0\"):\n"
     "#0  __futex_abstimed_wait_common64 (private=0, cancel=true) at ./nptl/futex-internal.c:57\n"
     "#1  0x00005560dec87dcb in pf::WaitForMany(std::span<pf::Waitable* const, 18446744073709551615ul>, bool, "
     "unsigned int) [clone .constprop.0] ()\n"
     "#2  0x00005560ded8a855 in (anonymous namespace)::WorkerLoop(qnWorkerThread*, void*) ()\n"
     "#3  0x00005560ded30a11 in std::this_thread::sleep_for<long, std::ratio<1l, 1000l> > (__rtime=...) at "
     "/usr/include/c++/12/bits/this_thread_sleep.h:80\n"
     "#4  0x00007f5fe58d44a3 in ?? () from /lib/x86_64-linux-gnu/libstdc++.so.6\n"
     "#5  0x00007f5fe55c71f5 in start_thread (arg=<optimized out>) at ./nptl/pthread_create.c:442\n",
     "\"qvr:disk$0\": pf::WaitForMany < {anonymous}::WorkerLoop < std::this_thread::sleep_for<long, "
     "std::ratio<1l, 1000l> > < ?? < start_thread\n"},
    {"AlikeThreadsToldOnceInTheirFirstPlace",
     "Thread 3 (Thread 0x3 (LWP 3) \"llvmpipe-1\"):\n"
     "#0  0x1 in cnd_wait ()\n"
     "Thread 2 (Thread 0x2 (LWP 2) \"qvr\"):\n"
     "#0  0x1 in poll ()\n"
     "#1  0x2 in pf::RunWindowServer(int) ()\n"
     "Thread 1 (Thread 0x1 (LWP 1) \"llvmpipe-1\"):\n"
     "#0  0x1 in cnd_wait ()\n",
     "\"llvmpipe-1\" x2: cnd_wait\n"
     "\"qvr\": poll < pf::RunWindowServer\n"},
    {"SameStackOtherNamesApart",
     "Thread 2 (Thread 0x2 (LWP 2) \"qvr\"):\n"
     "#0  0x1 in poll ()\n"
     "Thread 1 (Thread 0x1 (LWP 1) \"SDLAudioP2\"):\n"
     "#0  0x1 in poll ()\n",
     "\"qvr\": poll\n"
     "\"SDLAudioP2\": poll\n"},
};

class Backtraces : public testing::TestWithParam<BacktraceCase> {};

TEST_P(Backtraces, AreSummarisedOneLineAStack) {
  EXPECT_EQ(qvrtest::SummariseBacktraces(GetParam().debugger_output), GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(Gdb, Backtraces, testing::ValuesIn(kBacktraceCases),
                         [](const testing::TestParamInfo<BacktraceCase>& info) {
                           // Names each run after its case, as in
                           // Gdb/Backtraces.AreSummarisedOneLineAStack/FrameForms, where gtest
                           // would otherwise put the case's index.
                           return std::string(info.param.name);
                         });

}  // namespace
