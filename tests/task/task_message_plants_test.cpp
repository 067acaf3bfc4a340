// A message, a task's or a window's, is a value of its own type, and the
// program's message lists are held against each other when it is built.
// Each case here is a small source compiled twice by the compiler that built
// this test, with the project's include folder: once as ordinary code, which must compile, and once with
// one number planted where a message goes, which must not. The pair differs
// only in the plant, so the failure is the plant's.
//
// The conversions that compile on purpose (a cast to the type, a second name
// made from a message) are refused by tests/source/message_conversions_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kPlantPrelude = R"(
#include <cstdint>
#include <type_traits>

#include "core/private_messages.h"
#include "platform/ui/message.h"
#include "platform/ui/window_message_numbering.h"
#include "task/button_messages.h"
#include "task/input_messages.h"
#include "task/task_base.h"
#include "task/task_message_numbering.h"
#include "task/task_numbers.h"

)";

struct PlantCase {
  const char* name;
  std::string ordinary;
  std::string planted;
};

// A sender's call with the message given, from a function of its own.
std::string SendingOf(const std::string& message, const std::string& before = "") {
  return before + "\nvoid Sender(qnTaskBase& task) {\n  intptr_t out = 0;\n  task.Send(0, 1, " + message +
         ", 0, 0, 0, &out);\n}\n";
}

// A handler's switch with the case label given.
std::string HandlingOf(const std::string& label) {
  return "intptr_t Handle(const qnTaskMessage& msg) {\n  switch (msg.type) {\n    case " + label +
         ": return 0;\n    default: return 1;\n  }\n}\n";
}

// A list of the program's kind beside the input task's, held by the
// uniqueness check as app/task_message_numbers.cpp holds the real ones.
std::string ListOf(const std::string& entries) {
  return "#define QN_PLANT_MESSAGES(X) " + entries +
         "\nQN_DEFINE_TASK_MESSAGES(kPlantMessages, QN_PLANT_MESSAGES)\n"
         "constexpr qn::TaskMessageListView kLists[] = {qn::ViewOf(qn::kInputMessages), "
         "qn::ViewOf(qn::kPlantMessages)};\n"
         "static_assert(qn::TaskMessageNumberNamedOnce<qn::FirstNumberNamedTwice<qn::TotalEntries(kLists)>(kLists)>::"
         "kHolds);\n";
}

// A window procedure's switch with the case label given.
std::string WindowHandlingOf(const std::string& label) {
  return "pf::LRESULT Proc(pf::HWND, pf::WindowMessage message, pf::WPARAM, pf::LPARAM) {\n  switch (message) {\n"
         "    case " +
         label + ": return 0;\n    default: return 1;\n  }\n}\n";
}

// A window message sent with the message given, from a function of its own.
std::string WindowSendingOf(const std::string& message, const std::string& before = "") {
  return before + "\nvoid WindowSender(pf::HWND w) { pf::SendMessage(w, " + message + ", 0, 0); }\n";
}

// A window class's own list, held with the system's as
// app/window_message_numbers.cpp holds the real ones.
std::string WindowListOf(const std::string& entries) {
  return "#define QN_PLANT_WINDOW_MESSAGES(X) " + entries +
         "\nPF_DEFINE_WINDOW_MESSAGES(kPlantWindowMessages, QN_PLANT_WINDOW_MESSAGES)\n"
         "constexpr pf::WindowMessageListView kSystem[] = {pf::ViewOf(pf::kSystemWindowMessages)};\n"
         "static_assert(pf::WindowMessageNumberNamedOnce<pf::FirstNumberShared(pf::ViewOf(kPlantWindowMessages), "
         "kSystem)>::kHolds);\n";
}

std::vector<PlantCase> WindowPlantCases() {
  const std::string uint_proc = "pf::LRESULT UintProc(pf::HWND, pf::UINT, pf::WPARAM, pf::LPARAM) { return 0; }\n";
  return {
      {"window: bare case", WindowHandlingOf("pf::WM_COMMAND"), WindowHandlingOf("0x0111")},
      {"window: character case", WindowHandlingOf("kMsgQuit"), WindowHandlingOf("'O'")},
      {"window: bare number sent", WindowSendingOf("pf::WM_CLOSE"), WindowSendingOf("0x10")},
      {"window: local constant", WindowSendingOf("pf::WM_CLOSE"),
       WindowSendingOf("kWmClose", "const pf::UINT kWmClose = 0x10;")},
      {"window: WM_USER + n", WindowSendingOf("kMsgOpenWebPage"), WindowSendingOf("pf::WM_USER + 10")},
      {"window: sum of numbers", WindowSendingOf("kMsgOpenWebPage"), WindowSendingOf("1024 + 10")},
      {"window: posted from a variable",
       "void Post(pf::HWND w, pf::WindowMessage m) { pf::PostMessage(w, m, 0, 0); }\n",
       "void Post(pf::HWND w, pf::UINT m) { pf::PostMessage(w, m, 0, 0); }\n"},
      {"window: the message record", "pf::MSG msg{.hwnd = 1, .message = pf::WM_CLOSE};\n",
       "pf::MSG msg{.hwnd = 1, .message = 0x10};\n"},
      {"window: a procedure taking a number",
       "pf::LRESULT TypedProc(pf::HWND, pf::WindowMessage, pf::WPARAM, pf::LPARAM) { return 0; }\n"
       "pf::WNDPROC procedure = TypedProc;\n",
       uint_proc + "pf::WNDPROC procedure = UintProc;\n"},
      {"window: a message's number compared", "bool IsClose(pf::WindowMessage m) { return m == pf::WM_CLOSE; }\n",
       "bool IsClose(pf::WindowMessage m) { return m == 0x10; }\n"},
      {"window: list entry named from another", WindowListOf("X(kPlantA, pf::UserMessageNumber(900))"),
       WindowListOf("X(kPlantA, kMsgQuit)")},
      {"window: a system number taken again", WindowListOf("X(kPlantA, pf::UserMessageNumber(900))"),
       WindowListOf("X(kPlantA, 0x0010)")},
      {"window: a class's number named twice",
       WindowListOf("X(kPlantA, pf::UserMessageNumber(900)) X(kPlantB, pf::UserMessageNumber(901))"),
       WindowListOf("X(kPlantA, pf::UserMessageNumber(900)) X(kPlantB, pf::UserMessageNumber(900))")},
  };
}

std::vector<PlantCase> PlantCases() {
  const std::string kInstantiateSender = "template void Sender<>(qnTaskBase&);\n";
  const std::string rect = "kInputMsgSetReceiverRect";  // 113
  return {
      {"constexpr function",
       SendingOf("RectMessage()", "constexpr qnTaskMessageType RectMessage() { return " + rect + "; }"),
       SendingOf("RectMessage()", "constexpr int32_t RectMessage() { return 113; }")},
      {"template default argument",
       "template <qnTaskMessageType kM = " + rect + ">\n" + SendingOf("kM").substr(1) + kInstantiateSender,
       "template <int32_t kM = 113>\n" + SendingOf("kM").substr(1) + kInstantiateSender},
      {"user-defined literal",
       SendingOf(rect, "constexpr int32_t operator\"\"_msg(unsigned long long v) { return int32_t(v); }"),
       SendingOf("113_msg", "constexpr int32_t operator\"\"_msg(unsigned long long v) { return int32_t(v); }")},
      {"character literal", HandlingOf("kButtonMsgEnable"), HandlingOf("'O'")},
      {"bare hexadecimal case", HandlingOf("kButtonMsgEnable"), HandlingOf("0x4F")},
      {"sum in a case", HandlingOf("kButtonMsgEnable"), HandlingOf("78 + 1")},
      {"token-pasting macro", SendingOf("PASTE(kInputMsg, SetReceiverRect)", "#define PASTE(a, b) a##b"),
       SendingOf("PASTE(11, 3)", "#define PASTE(a, b) a##b")},
      {"function-like macro", SendingOf("RECT_MESSAGE()", "#define RECT_MESSAGE() " + rect),
       SendingOf("RECT_MESSAGE()", "#define RECT_MESSAGE() 113")},
      {"designated initialiser", "qnTaskMessage msg{.target = 1, .sender = 0, .type = kTaskMsgCreate};\n",
       "qnTaskMessage msg{.target = 1, .sender = 0, .type = 1};\n"},
      {"local constant", SendingOf(rect, "const int32_t set_receiver_rect = 113;"),
       SendingOf("set_receiver_rect", "const int32_t set_receiver_rect = 113;")},
      {"sum", SendingOf(rect), SendingOf("100 + 13")},
      {"int32_t{113}", SendingOf(rect), SendingOf("int32_t{113}")},
      {"-~112", SendingOf(rect), SendingOf("-~112")},
      {"arithmetic on a message", SendingOf(rect), SendingOf("kInputMsgReceiverPriority + 1")},
      {"array element", SendingOf("kMessages[0]", "constexpr qnTaskMessageType kMessages[] = {" + rect + "};"),
       SendingOf("kMessages[0]", "constexpr int32_t kMessages[] = {113};")},
      {"variable", SendingOf("what", "qnTaskMessageType what = " + rect + ";"),
       SendingOf("what", "int32_t what = 113;")},
      {"std::integral_constant", SendingOf(rect, "using Rect = std::integral_constant<int32_t, 113>;"),
       SendingOf("Rect::value", "using Rect = std::integral_constant<int32_t, 113>;")},
      {"enumerator counted on", SendingOf(rect, "enum : int32_t { kPlantA = 112, kPlantB };"),
       SendingOf("kPlantB", "enum : int32_t { kPlantA = 112, kPlantB };")},
      {"split definition", SendingOf(rect, "inline constexpr int32_t kPlantSplit =\n    113;"),
       SendingOf("kPlantSplit", "inline constexpr int32_t kPlantSplit =\n    113;")},
      {"list entry without a number", ListOf("X(kPlantA, 9000) X(kPlantB, 9001)"),
       ListOf("X(kPlantA, 9000) X(kPlantB)")},
      {"list entry named from another", ListOf("X(kPlantA, 9000) X(kPlantB, 9001)"),
       ListOf("X(kPlantA, 9000) X(kPlantB, kPlantA)")},
      {"number named twice", ListOf("X(kPlantA, 9000) X(kPlantB, 9001)"), ListOf("X(kPlantA, 9000) X(kPlantB, 113)")},
      {"range bounds share a number", ListOf("X(kPlantFirst, 113) X(kPlantLast, 114)"),
       ListOf("X(kPlantFirst, 113) X(kPlantOther, 114)")},
  };
}

// One compilation of the prelude and a piece of code as a C++20 source.
struct PlantCompile {
  std::string code;
  std::string output_path;
  qvrtest::ChildProcess compiler;
  bool started = false;
  bool compiled = false;
};

// Compiles every piece, a few at a time (each is a second or so of the
// compiler's work); each one's `compiled` is the compiler's exit status 0.
void CompileAll(const qvrtest::TempDir& dir, std::vector<PlantCompile>& all) {
  constexpr size_t kAtOnce = 4;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  size_t next = 0, running = 0, done = 0;
  while (done < all.size()) {
    while (running < kAtOnce && next < all.size()) {
      PlantCompile& c = all[next];
      const std::string name = "plant" + std::to_string(next++);
      qvrtest::ChildOptions options;
      options.argv = {QVR_CXX_COMPILER, "-std=c++20",
                      "-fsyntax-only",  "-I",
                      QVR_SOURCE_DIR,   dir.WriteFile(name + ".cpp", kPlantPrelude + c.code)};
      c.output_path = options.output_path = dir.Join(name + ".txt");
      std::string error;
      c.started = c.compiler.Start(options, &error);
      if (c.started) {
        ++running;
      } else {
        ADD_FAILURE() << "the compiler did not start: " << error;
        ++done;
      }
    }
    for (PlantCompile& c : all) {
      int status = 0;
      if (!c.started || c.compiler.pid() < 0 || c.compiler.Running(&status)) continue;
      c.compiled = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      --running;
      ++done;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the compiler did not finish within five minutes";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(TaskMessagePlants, OrdinaryCodeCompilesAndEachPlantDoesNot) {
  qvrtest::TempDir dir;
  std::vector<PlantCase> cases = PlantCases();
  for (PlantCase& window_case : WindowPlantCases()) cases.push_back(std::move(window_case));
  std::vector<PlantCompile> all(2 * cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    all[2 * i].code = cases[i].ordinary;
    all[2 * i + 1].code = cases[i].planted;
  }
  CompileAll(dir, all);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(all[2 * i].compiled) << cases[i].name << " (ordinary):\n"
                                     << cases[i].ordinary << "\n"
                                     << qvrtest::TempDir::ReadFile(all[2 * i].output_path);
    EXPECT_FALSE(all[2 * i + 1].compiled) << cases[i].name << " (planted) compiled:\n" << cases[i].planted;
  }
}

}  // namespace
