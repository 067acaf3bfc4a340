// A message, a task's or a window's, is a value of its own type that only
// its lists make from a number, and the program's lists are held against
// each other when it is built. Each case here is a small piece of code in two
// forms: the ordinary one, which must compile, and the one with a number
// planted where a message goes, which must not. The pieces are compiled by
// the compiler that built this test, with the warnings CI's builds turn
// into errors, in as few runs as tell them apart: every ordinary piece in one
// translation unit, every plant in another, each plant under a #line name of
// its own, so that each error the compiler gives is the plant's it names.
//
// The conversions the compiler cannot refuse (the one way from a number,
// named in code; a union) are refused by tests/source/message_conversions_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kPlantPrelude = R"(
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/private_messages.h"
#include "platform/ui/message.h"
#include "platform/ui/window_message_numbering.h"
#include "script/script_task_messages.h"
#include "task/button_messages.h"
#include "task/input_messages.h"
#include "task/task_base.h"
#include "task/task_message.h"
#include "task/task_numbers.h"
)";

// Which compilers refuse a plant: g++ alone refuses a memcpy into a class
// that is not trivially copyable (-Wclass-memaccess); clang has no such
// warning, and CI's g++ build is the one that holds it.
enum class RefusedBy { kEvery, kGnu };

// In a case's code, $ becomes the case's index and NUM a number of the
// case's own (no other case names it), so that the pieces of one
// translation unit do not meet. A case that is not `global` is put in a
// namespace of its own.
struct PlantCase {
  std::string name;
  std::string ordinary;
  std::string planted;  // empty for a harmless piece, which has no plant
  RefusedBy refused_by = RefusedBy::kEvery;
  bool global = false;
};

// A sender's call with the message given.
std::string SendingOf(const std::string& message, const std::string& before = "") {
  return before + "\nvoid Sender(qnTaskBase& task) {\n  intptr_t out = 0;\n  task.Send(0, 1, " + message +
         ", 0, 0, 0, &out);\n}\n";
}

// A handler's switch with the case label given.
std::string HandlingOf(const std::string& label) {
  return "intptr_t Handle(const qnTaskMessage& msg) {\n  switch (msg.type) {\n    case " + label +
         ": return 0;\n    default: return 1;\n  }\n}\n";
}

// A function doing something to a message variable that holds a message.
std::string WithMessage(const std::string& body, const std::string& before = "") {
  return before + "\nint32_t Use(qnTaskMessageType m) {\n  " + body + "\n  return qn::TaskMessageNumber(m);\n}\n";
}

// A list of the program's kind, at global scope. A list compiles only
// under a name the registry gives, so a plant's list takes the name of a
// registered list whose header this translation unit does not include.
std::string ListOf(const std::string& registered_name, const std::string& entries) {
  return "#define QN_PLANT_MESSAGES_$(X) " + entries + "\nQN_DEFINE_TASK_MESSAGES(" + registered_name +
         ", QN_PLANT_MESSAGES_$)\n";
}

// A window procedure's switch with the case label given.
std::string WindowHandlingOf(const std::string& label) {
  return "pf::LRESULT Proc(pf::HWND, pf::WindowMessage message, pf::WPARAM, pf::LPARAM) {\n  switch (message) {\n"
         "    case " +
         label + ": return 0;\n    default: return 1;\n  }\n}\n";
}

// A window message sent with the message given.
std::string WindowSendingOf(const std::string& message, const std::string& before = "") {
  return before + "\nvoid WindowSender(pf::HWND w) { pf::SendMessage(w, " + message + ", 0, 0); }\n";
}

// A window message list under a registered name (in the case's namespace),
// held with `others` by the numbering the program uses.
std::string WindowListOf(const std::string& registered_name, const std::string& entries,
                         const std::string& others = "pf::kSystemWindowMessages") {
  return "#define QN_PLANT_WINDOW_MESSAGES_$(X) " + entries + "\nPF_DEFINE_WINDOW_MESSAGES(" + registered_name +
         ", QN_PLANT_WINDOW_MESSAGES_$)\n"
         "constexpr pf::WindowMessageListView kLists[] = {" +
         others + ", " + registered_name +
         "};\n"
         "constexpr pf::WindowMessageNumberingFault kFault = pf::FirstWindowMessageNumberingFault(kLists);\n"
         "static_assert(pf::WindowMessageNumberingHolds<kFault.fault, kFault.number, kFault.list, "
         "kFault.other>::kHolds);\n";
}

std::vector<PlantCase> TaskPlantCases() {
  const std::string rect = "kInputMsgSetReceiverRect";  // 113
  const std::string instantiate = "template void Sender<>(qnTaskBase&);\n";
  const std::string paste = "#define QN_PLANT_PASTE_$(a, b) a##b\n";
  return {
      // The type's spellings: braces, casts and copies of bytes.
      {"decltype of a message, braces around a number", WithMessage("m = decltype(" + rect + "){" + rect + "};"),
       WithMessage("m = decltype(" + rect + "){113};")},
      {"an alias of the type, braces", WithMessage("m = Message{" + rect + "};", "using Message = qnTaskMessageType;"),
       WithMessage("m = Message{113};", "using Message = qnTaskMessageType;")},
      {"std::type_identity_t of the type", WithMessage("m = std::type_identity_t<qnTaskMessageType>{" + rect + "};"),
       WithMessage("m = std::type_identity_t<qnTaskMessageType>{113};")},
      {"a pasted type name", WithMessage("m = QN_PLANT_PASTE_$(qnTask, MessageType){" + rect + "};", paste),
       WithMessage("m = QN_PLANT_PASTE_$(qnTask, MessageType){113};", paste)},
      {"static_cast", WithMessage("m = static_cast<qnTaskMessageType>(" + rect + ");"),
       WithMessage("m = static_cast<qnTaskMessageType>(113);")},
      {"C cast", WithMessage("m = (qnTaskMessageType)" + rect + ";"), WithMessage("m = (qnTaskMessageType)113;")},
      {"functional cast", WithMessage("m = qnTaskMessageType(" + rect + ");"),
       WithMessage("m = qnTaskMessageType(113);")},
      {"a variable given its number in braces", WithMessage("const qnTaskMessageType n{" + rect + "}; m = n;"),
       WithMessage("const qnTaskMessageType n{113}; m = n;")},
      {"a number assigned in braces", WithMessage("m = {" + rect + "};"), WithMessage("m = {113};")},
      {"std::bit_cast", WithMessage("m = " + rect + ";"),
       WithMessage("m = std::bit_cast<qnTaskMessageType>(int32_t{113});")},
      {"std::construct_at with a number", WithMessage("std::construct_at(&m, " + rect + ");"),
       WithMessage("std::construct_at(&m, 113);")},
      {"the number written", WithMessage("m = " + rect + ";"), WithMessage("m.listed_number = 113;")},
      {"memcpy into a message", WithMessage("m = " + rect + ";"),
       WithMessage("const int32_t n = 113; std::memcpy(&m, &n, sizeof m);"), RefusedBy::kGnu},
      {"memcpy into the record", "void Fill(qnTaskMessage& msg) { msg.type = " + rect + "; }\n",
       "void Fill(qnTaskMessage& msg) { const int32_t w[10] = {0, 0, 113}; std::memcpy(&msg, w, sizeof msg); }\n",
       RefusedBy::kGnu},
      {"a message compared with a number", "bool IsRect(qnTaskMessageType m) { return m == " + rect + "; }\n",
       "bool IsRect(qnTaskMessageType m) { return m == 113; }\n"},
      {"a template argument from a number",
       "template <qnTaskMessageType kM> int32_t Wire() { return qn::TaskMessageNumber(kM); }\n"
       "int32_t Rect() { return Wire<" +
           rect + ">(); }\n",
       "template <qnTaskMessageType kM> int32_t Wire() { return qn::TaskMessageNumber(kM); }\n"
       "int32_t Rect() { return Wire<113>(); }\n"},
      {"std::integral_constant of the type",
       WithMessage("m = std::integral_constant<qnTaskMessageType, " + rect + ">::value;"),
       WithMessage("m = std::integral_constant<qnTaskMessageType, 113>::value;")},
      // A number where a message goes.
      {"constexpr function",
       SendingOf("RectMessage()", "constexpr qnTaskMessageType RectMessage() { return " + rect + "; }"),
       SendingOf("RectMessage()", "constexpr int32_t RectMessage() { return 113; }")},
      {"template default argument",
       "template <qnTaskMessageType kM = " + rect + ">\n" + SendingOf("kM").substr(1) + instantiate,
       "template <int32_t kM = 113>\n" + SendingOf("kM").substr(1) + instantiate},
      {"user-defined literal",
       SendingOf(rect, "constexpr int32_t operator\"\"_msg(unsigned long long v) { return int32_t(v); }"),
       SendingOf("113_msg", "constexpr int32_t operator\"\"_msg(unsigned long long v) { return int32_t(v); }")},
      {"character literal", HandlingOf("kButtonMsgEnable"), HandlingOf("'O'")},
      {"bare hexadecimal case", HandlingOf("kButtonMsgEnable"), HandlingOf("0x4F")},
      {"sum in a case", HandlingOf("kButtonMsgEnable"), HandlingOf("78 + 1")},
      {"token-pasting macro", SendingOf("QN_PLANT_PASTE_$(kInputMsg, SetReceiverRect)", paste),
       SendingOf("QN_PLANT_PASTE_$(11, 3)", paste)},
      {"function-like macro", SendingOf("QN_PLANT_RECT_$()", "#define QN_PLANT_RECT_$() " + rect),
       SendingOf("QN_PLANT_RECT_$()", "#define QN_PLANT_RECT_$() 113")},
      {"designated initialiser", "qnTaskMessage msg{.target = 1, .sender = 0, .type = kTaskMsgCreate};\n",
       "qnTaskMessage msg{.target = 1, .sender = 0, .type = 1};\n"},
      {"local constant", SendingOf(rect, "[[maybe_unused]] const int32_t set_receiver_rect = 113;"),
       SendingOf("set_receiver_rect", "[[maybe_unused]] const int32_t set_receiver_rect = 113;")},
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
      // Harmless code beside messages, which has no plant.
      {"a local named like a message",
       "int32_t Count() { const int32_t kInputMsgSetReceiverRect = 3; return kInputMsgSetReceiverRect; }\n", ""},
      {"a raw string holding code", "const char* kCode = R\"(Send(0, 1, 113, 0, 0, 0, &out);)\";\n", ""},
  };
}

// The lists' plants; each takes a registered name of its own (see ListOf).
std::vector<PlantCase> TaskListPlantCases() {
  std::vector<PlantCase> cases = {
      {"list entry without a number", "X(kPlantA$, NUM) X(kPlantB$, NUM + 1)", "X(kPlantA$, NUM) X(kPlantB$)"},
      {"list entry named from another", "X(kPlantA$, NUM) X(kPlantB$, NUM + 1)",
       "X(kPlantA$, NUM) X(kPlantB$, kPlantA$)"},
      {"a number another list names", "X(kPlantA$, NUM) X(kPlantB$, NUM + 1)", "X(kPlantA$, NUM) X(kPlantB$, 113)"},
      {"a number named twice in one list", "X(kPlantA$, NUM) X(kPlantB$, NUM + 1)",
       "X(kPlantA$, NUM) X(kPlantB$, NUM)"},
      // kScriptMsgSymbolFirst (139) is a message: a name's ending exempts nothing.
      {"the number of a message named ...First", "X(kPlantA$, NUM)", "X(kPlantA$, 139)"},
      {"a ...First/...Last pair sharing a message's number", "X(kPlantFirst$, NUM) X(kPlantLast$, NUM + 1)",
       "X(kPlantFirst$, 113) X(kPlantLast$, NUM + 1)"},
      {"the number of no message", "X(kPlantA$, NUM)", "X(kPlantA$, -1)"},
  };
  const char* kFreeNames[] = {"kView3DMessages",   "kMesListMessages", "kStringPlane2Messages", "kRenderMessages",
                              "kSliderMessages",   "kScrollMessages",  "kFeScriptMessages",     "kSceneDebugMessages",
                              "kParticleMessages", "kSoundMessages"};
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].ordinary = ListOf(kFreeNames[i], cases[i].ordinary);
    cases[i].planted = ListOf(kFreeNames[i], cases[i].planted);
    cases[i].global = true;
  }
  cases.push_back({"a list the registry does not name", ListOf(kFreeNames[cases.size()], "X(kPlantA$, NUM)"),
                   ListOf("kPlantMessages", "X(kPlantA$, NUM)"), RefusedBy::kEvery, true});
  cases.push_back({"a list in a namespace of its own", ListOf(kFreeNames[cases.size()], "X(kPlantA$, NUM)"),
                   "namespace plant_list_$ {\n" + ListOf(kFreeNames[cases.size()], "X(kPlantA$, NUM)") + "}\n",
                   RefusedBy::kEvery, true});
  return cases;
}

std::vector<PlantCase> WindowPlantCases() {
  const std::string uint_proc = "pf::LRESULT UintProc(pf::HWND, pf::UINT, pf::WPARAM, pf::LPARAM) { return 0; }\n";
  const std::string own = "kMainWindowMessages";
  return {
      {"window: decltype of a message, braces", WindowSendingOf("decltype(pf::WM_CLOSE){pf::WM_CLOSE}"),
       WindowSendingOf("decltype(pf::WM_CLOSE){0x10}")},
      {"window: an alias of the type", WindowSendingOf("Message{pf::WM_CLOSE}", "using Message = pf::WindowMessage;"),
       WindowSendingOf("Message{0x10}", "using Message = pf::WindowMessage;")},
      {"window: static_cast", WindowSendingOf("static_cast<pf::WindowMessage>(pf::WM_CLOSE)"),
       WindowSendingOf("static_cast<pf::WindowMessage>(0x10)")},
      {"window: std::bit_cast", WindowSendingOf("pf::WM_CLOSE"),
       WindowSendingOf("std::bit_cast<pf::WindowMessage>(uint32_t{0x10})")},
      {"window: memcpy into the record", "void Fill(pf::MSG& msg) { msg.message = pf::WM_CLOSE; }\n",
       "void Fill(pf::MSG& msg) { const uint32_t w[12] = {1, 0, 0x10}; std::memcpy(&msg, w, sizeof msg); }\n",
       RefusedBy::kGnu},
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
      {"window: the message record", "pf::MSG msg{.hwnd = 1, .message = pf::WM_CLOSE, .pt = {}};\n",
       "pf::MSG msg{.hwnd = 1, .message = 0x10, .pt = {}};\n"},
      {"window: a procedure taking a number",
       "pf::LRESULT TypedProc(pf::HWND, pf::WindowMessage, pf::WPARAM, pf::LPARAM) { return 0; }\n"
       "pf::WNDPROC procedure = TypedProc;\n",
       uint_proc + "pf::WNDPROC procedure = UintProc;\n"},
      {"window: a message's number compared", "bool IsClose(pf::WindowMessage m) { return m == pf::WM_CLOSE; }\n",
       "bool IsClose(pf::WindowMessage m) { return m == 0x10; }\n"},
      {"window: a timer delay", "void Tick(pf::HWND w) { pf::SetTimer(w, 1, 113); }\n", ""},
      // The lists.
      {"window: list entry named from another", WindowListOf(own, "X(kPlantA, pf::UserMessageNumber(900))"),
       WindowListOf(own, "X(kPlantA, kMsgQuit)")},
      {"window: a system number in a class's list", WindowListOf(own, "X(kPlantA, pf::UserMessageNumber(900))"),
       WindowListOf(own, "X(kPlantA, 0x0010)")},
      {"window: a class's number in every window's list", WindowListOf("kButtonWindowMessages", "X(kPlantA, 0x03F0)"),
       WindowListOf("kButtonWindowMessages", "X(kPlantA, pf::UserMessageNumber(1))")},
      {"window: a registered message's number in a list", WindowListOf(own, "X(kPlantA, pf::UserMessageNumber(900))"),
       WindowListOf(own, "X(kPlantA, pf::kFirstRegisteredMessage)")},
      {"window: a class's number named twice",
       WindowListOf(own, "X(kPlantA, pf::UserMessageNumber(900)) X(kPlantB, pf::UserMessageNumber(901))"),
       WindowListOf(own, "X(kPlantA, pf::UserMessageNumber(900)) X(kPlantB, pf::UserMessageNumber(900))")},
      // A second list of the main window meets the first (kMsgQuit is
      // WM_USER + 16, kMsgRedrawDesktop 17). A template instantiated twice
      // with the same arguments is refused once, so each plant of the
      // numbering has a fault of its own.
      {"window: a second list of one window",
       WindowListOf(own, "X(kPlantA, pf::UserMessageNumber(900))", "::kMainWindowMessages"),
       WindowListOf(own, "X(kPlantA, pf::UserMessageNumber(16))", "::kMainWindowMessages")},
      {"window: an entry named WM_USER",
       WindowListOf(own, "X(kPlantUser, pf::UserMessageNumber(900))", "::kMainWindowMessages"),
       WindowListOf(own, "X(WM_USER, pf::UserMessageNumber(17))", "::kMainWindowMessages")},
      {"window: a list the registry does not name", WindowListOf(own, "X(kPlantA, pf::UserMessageNumber(900))"),
       WindowListOf("kPlantWindowMessages", "X(kPlantA, pf::UserMessageNumber(900))")},
  };
}

// `code` with $ and NUM made the case's own, in its namespace unless global.
std::string CaseCode(const PlantCase& c, const std::string& code, size_t index) {
  std::string text = code;
  const std::string number = std::to_string(20000 + 100 * index);
  for (size_t at = text.find("NUM"); at != std::string::npos; at = text.find("NUM", at)) text.replace(at, 3, number);
  for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at))
    text.replace(at, 1, std::to_string(index));
  if (c.global) return text;
  return "namespace plant_case_" + std::to_string(index) + " {\n" + text + "}\n";
}

// The #line name of a case's piece: what the compiler's words name it by.
std::string PieceName(const char* kind, size_t index) { return std::string(kind) + "_" + std::to_string(index); }

struct Compile {
  std::string source;
  std::string output_path;
  qvrtest::ChildProcess compiler;
  bool done = false;
  bool compiled = false;
  std::string output;
};

bool Clang() {
#if defined(__clang__)
  return true;
#else
  return false;
#endif
}

// Compiles every source at once (each is a few seconds of the compiler's
// work); each one's `compiled` is the compiler's exit status 0.
void CompileAll(const qvrtest::TempDir& dir, std::vector<Compile>& all) {
  for (size_t i = 0; i < all.size(); ++i) {
    qvrtest::ChildOptions options;
    options.argv = {QVR_CXX_COMPILER, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra",
                    "-Werror",        "-I",         QVR_SOURCE_DIR};
    if (Clang()) {
      options.argv.insert(options.argv.end(), {"-ferror-limit=0", "-fno-caret-diagnostics"});
    } else {
      options.argv.insert(options.argv.end(), {"-fmax-errors=0", "-fno-diagnostics-show-caret"});
    }
    options.argv.push_back(dir.WriteFile("pieces" + std::to_string(i) + ".cpp", all[i].source));
    all[i].output_path = options.output_path = dir.Join("pieces" + std::to_string(i) + ".txt");
    std::string error;
    if (!all[i].compiler.Start(options, &error)) {
      ADD_FAILURE() << "the compiler did not start: " << error;
      all[i].done = true;
    }
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  for (;;) {
    bool waiting = false;
    for (Compile& c : all) {
      int status = 0;
      if (c.done) continue;
      if (c.compiler.Running(&status)) {
        waiting = true;
        continue;
      }
      c.done = true;
      c.compiled = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      c.output = qvrtest::TempDir::ReadFile(c.output_path);
    }
    if (!waiting) return;
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the compiler did not finish within five minutes";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The pieces (by #line name) that an error of the compiler's output is
// for: the place of the error itself; else of a note after it (a macro's
// expansion, a template's instantiation, as clang gives them); else of the
// context before it (g++'s "required from here").
std::set<std::string> PiecesRefused(const std::string& output) {
  static const std::regex kPiece(R"(^((ordinary|plant|numbering)_\d+)\.cpp:)");
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto piece_of = [&](const std::string& line) {
    std::smatch m;
    return std::regex_search(line, m, kPiece) ? m[1].str() : std::string();
  };
  auto is_error = [](const std::string& line) { return line.find(": error:") != std::string::npos; };
  auto is_note = [](const std::string& line) { return line.find(": note:") != std::string::npos; };
  std::set<std::string> refused;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!is_error(lines[i])) continue;
    std::string piece = piece_of(lines[i]);
    for (size_t j = i + 1; piece.empty() && j < lines.size() && !is_error(lines[j]); ++j) {
      if (is_note(lines[j])) piece = piece_of(lines[j]);
    }
    for (size_t j = i; piece.empty() && j-- > 0 && !is_error(lines[j]);) {
      if (!is_note(lines[j])) piece = piece_of(lines[j]);
    }
    if (!piece.empty()) refused.insert(piece);
  }
  return refused;
}

TEST(TaskMessagePlants, OrdinaryCodeCompilesAndEachPlantDoesNot) {
  std::vector<PlantCase> cases = TaskPlantCases();
  for (std::vector<PlantCase> more : {TaskListPlantCases(), WindowPlantCases()}) {
    for (PlantCase& c : more) cases.push_back(std::move(c));
  }
  std::vector<Compile> all(2);
  all[0].source = all[1].source = kPlantPrelude;
  std::set<std::string> expected;
  for (size_t i = 0; i < cases.size(); ++i) {
    all[0].source += "#line 1 \"" + PieceName("ordinary", i) + ".cpp\"\n" + CaseCode(cases[i], cases[i].ordinary, i);
    if (cases[i].planted.empty() || (cases[i].refused_by == RefusedBy::kGnu && Clang())) continue;
    all[1].source += "#line 1 \"" + PieceName("plant", i) + ".cpp\"\n" + CaseCode(cases[i], cases[i].planted, i);
    expected.insert(PieceName("plant", i));
  }
  qvrtest::TempDir dir;
  CompileAll(dir, all);
  EXPECT_TRUE(all[0].compiled) << "the ordinary pieces did not compile (ordinary_N is case N):\n" << all[0].output;
  EXPECT_FALSE(all[1].compiled);
  const std::set<std::string> refused = PiecesRefused(all[1].output);
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!expected.count(PieceName("plant", i))) continue;
    EXPECT_TRUE(refused.count(PieceName("plant", i))) << "plant " << i << " (" << cases[i].name << ") compiled:\n"
                                                      << cases[i].planted << "\nthe compiler's words for all plants:\n"
                                                      << all[1].output;
  }
  for (const std::string& piece : refused) {
    EXPECT_TRUE(expected.count(piece)) << piece << " has an error it is not a plant of:\n" << all[1].output;
  }
}

// The program's numberings, each with one list's header left out: the build
// fails, naming that list. Read from the tree, so the plant is the files
// the build compiles less one line.
TEST(TaskMessagePlants, TheNumberingRefusesToBuildWithoutAListsHeader) {
  struct Numbering {
    const char* file;
    const char* include_left_out;
    const char* list;
  };
  const Numbering numberings[] = {
      {"app/task_message_numbers.cpp", "#include \"task/view3d_messages.h\"\n", "kView3DMessages"},
      {"app/window_message_numbers.cpp", "#include \"tools/settings_page.h\"\n", "kSettingsPageMessages"},
  };
  std::vector<Compile> all(std::size(numberings));
  for (size_t i = 0; i < all.size(); ++i) {
    std::string text = qvrtest::TempDir::ReadFile(std::string(QVR_SOURCE_DIR) + "/" + numberings[i].file);
    const size_t at = text.find(numberings[i].include_left_out);
    ASSERT_NE(at, std::string::npos) << numberings[i].file << " no longer includes " << numberings[i].include_left_out;
    text.erase(at, std::string(numberings[i].include_left_out).size());
    all[i].source = "#line 1 \"" + PieceName("numbering", i) + ".cpp\"\n" + text;
  }
  qvrtest::TempDir dir;
  CompileAll(dir, all);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_FALSE(all[i].compiled) << numberings[i].file << " built without " << numberings[i].include_left_out;
    EXPECT_TRUE(PiecesRefused(all[i].output).count(PieceName("numbering", i))) << all[i].output;
    EXPECT_NE(all[i].output.find(numberings[i].list), std::string::npos)
        << "the refusal does not name " << numberings[i].list << ":\n"
        << all[i].output;
  }
}

}  // namespace
