// A task message (task/task_message_type.h) and a window message
// (platform/ui/window_message.h) are values of their own types, so the
// compiler refuses a number where a message goes. What it cannot refuse is a
// conversion written out: a cast to the type, a second name for the type or
// for a message, a message constant made outside its owner's list, or a list
// the program's uniqueness check does not hold. This check reads the sources
// for those spellings and keeps them to the files whose work they are: the
// header that defines each type and its lists, the tests' wire helpers, and
// for window messages the queue that hands out registered messages.
//
// It reads text, so it cannot see a conversion it has no spelling for: a
// memcpy into a message, decltype(msg.type){113}, a template parameter
// standing for the type, a second constant declared with auto or returned by
// a function.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ConversionSource {
  std::string path;  // from the repository root
  std::string code;  // comments, strings and character literals blanked
};

// Blanks comments and the insides of string and character literals (raw
// strings too), keeping the line breaks so that line numbers hold.
std::string ConversionCheckCode(const std::string& text) {
  std::string out = text;
  size_t i = 0;
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < text.size()) {
    if (text.compare(i, 2, "//") == 0) {
      const size_t end = text.find('\n', i);
      blank(i, end == std::string::npos ? text.size() : end);
      i = end == std::string::npos ? text.size() : end;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? text.size() : end + 2;
      blank(i, stop);
      i = stop;
    } else if (text[i] == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
      const size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const size_t end = text.find(close, open);
      const size_t stop = end == std::string::npos ? text.size() : end + close.size();
      blank(i + 2, stop - 1);
      i = stop;
    } else if (text[i] == '"' ||
               (text[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      // A quote after a digit is a digit separator (1'000), not a literal.
      const char quote = text[i];
      size_t k = i + 1;
      while (k < text.size() && text[k] != quote && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
      blank(i + 1, k);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<ConversionSource> ReadConversionSources(const fs::path& root) {
  static const std::set<std::string> kFolders = {"app",      "authoring", "bench",   "core",  "demo",     "fuzz",
                                                 "graphics", "mahjong",   "model3d", "net",   "platform", "script",
                                                 "sound",    "task",      "tests",   "tools", "uiscript"};
  std::vector<ConversionSource> sources;
  for (const std::string& folder : kFolders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      sources.push_back({fs::relative(entry.path(), root).generic_string(), ConversionCheckCode(text.str())});
    }
  }
  return sources;
}

int ConversionLineOf(const std::string& code, size_t offset) {
  return 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// How far before and after a name of the type the spellings are looked for;
// the longest (a C cast's closing words, "using Message =") fits well inside.
constexpr size_t kConversionWindow = 96;

// One type of message and the files that own its conversions.
struct MessageKind {
  const char* type;                  // the type's name, as the sources spell it
  const char* constant_macro;        // makes one constant of a list
  const char* list_macro;            // makes a header's constants and list
  std::string definition;            // defines the type and the macros
  std::set<std::string> converters;  // make messages from numbers on purpose
  std::string numbering;             // holds every list against the others
  std::string held_list;             // how the numbering names a list (NAME for its name)
  bool (*is_list_header)(const std::string& path);
};

// A message list of task messages is defined in a header of messages
// (task/<class>_messages.h, script/..._messages.h, task/task_numbers.h).
bool IsTaskMessagesHeader(const std::string& path) {
  return path == "task/task_numbers.h" || path.ends_with("_messages.h");
}
// A window message list is defined in its owner's header.
bool IsWindowMessagesHeader(const std::string& path) { return path.ends_with(".h"); }

const std::vector<MessageKind>& MessageKinds() {
  static const std::vector<MessageKind> kinds = {
      {"qnTaskMessageType",
       "QN_TASK_MESSAGE_CONSTANT",
       "QN_DEFINE_TASK_MESSAGES",
       "task/task_message_type.h",
       {"task/task_message_type.h", "tests/support/wire_message.h"},
       "app/task_message_numbers.cpp",
       R"(\bqn::ViewOf\(qn::NAME\))",
       IsTaskMessagesHeader},
      {"WindowMessage",
       "PF_WINDOW_MESSAGE_CONSTANT",
       "PF_DEFINE_WINDOW_MESSAGES",
       "platform/ui/window_message.h",
       // message.cpp hands out the registered messages, numbers made at run time.
       {"platform/ui/window_message.h", "tests/support/wire_window_message.h", "platform/ui/message.cpp"},
       "app/window_message_numbers.cpp",
       R"(\bpf::ViewOf\((\w+::)?NAME\))",
       IsWindowMessagesHeader},
  };
  return kinds;
}

// A spelling the check refuses outside the files given for it.
struct ConversionSpelling {
  const char* what;
  std::regex pattern;
  std::set<std::string> allowed;  // files where it is the file's work
};

// The spellings of one kind; T! stands for the type's name, Q! for a
// qualifier before it (pf::, ::).
std::vector<ConversionSpelling> SpellingsOf(const MessageKind& kind) {
  auto re = [&](std::string text) {
    auto replace_all = [&](const std::string& from, const std::string& to) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    replace_all("T!", kind.type);
    replace_all("Q!", R"((\w*\s*::\s*)*)");
    return std::regex(text);
  };
  const std::set<std::string> definition = {kind.definition};
  return {
      {"a number cast to a message", re(R"(_cast\s*<\s*(const\s+)?Q!T!\b)"), kind.converters},
      {"a number cast to a message", re(R"(\(\s*Q!T!\s*\)\s*(?!const\b|override\b|noexcept\b|final\b|->)[-+~!(\w])"),
       kind.converters},
      {"a message made from a number", re(R"(\bT!\s*[({])"), kind.converters},
      {"a message made from a number", re(R"(\bT!\s+\w+\s*\{\s*[^\s}])"), kind.converters},
      {"a message made from a number", re(R"(integral_constant\s*<\s*Q!T!\b)"), kind.converters},
      {"a second name for the message type", re(R"((\busing\s+\w+\s*=\s*Q!T!\b)|(\btypedef\s+Q!T!\b))"), {}},
      {"a message constant outside its owner's list", re(R"(\bconstexpr\s+(const\s+)?Q!T!\s+\w+\s*[={])"), definition},
      {"a second name for a message",
       re(R"(\bconst\s+Q!T!\s+\w+\s*(=|\{)\s*Q!(k[A-Z]\w*|[A-Z]+_[A-Z0-9_]+)\s*[;}])"),
       {}},
      {"a message constant outside its owner's list", re(std::string("\\b") + kind.constant_macro + "\\b"), definition},
  };
}

std::vector<std::string> ConversionFindings(const std::vector<ConversionSource>& sources) {
  std::vector<std::string> found;
  // The regular expressions are built once: building them is most of the
  // check's time.
  static const std::vector<std::vector<ConversionSpelling>> kSpellings = [] {
    std::vector<std::vector<ConversionSpelling>> all;
    for (const MessageKind& kind : MessageKinds()) all.push_back(SpellingsOf(kind));
    return all;
  }();
  for (size_t k = 0; k < MessageKinds().size(); ++k) {
    const MessageKind& kind = MessageKinds()[k];
    const std::vector<ConversionSpelling>& spellings = kSpellings[k];
    for (const ConversionSource& source : sources) {
      // Every spelling names the type or the constant macro within a few
      // words: the regular expressions read a window around each of those
      // names only.
      std::set<std::pair<size_t, const char*>> at;  // a spelling seen from two windows counts once
      for (const char* name : {kind.type, kind.constant_macro}) {
        for (size_t hit = source.code.find(name); hit != std::string::npos; hit = source.code.find(name, hit + 1)) {
          const size_t from = hit > kConversionWindow ? hit - kConversionWindow : 0;
          const std::string window = source.code.substr(from, 2 * kConversionWindow);
          for (const ConversionSpelling& spelling : spellings) {
            if (spelling.allowed.count(source.path)) continue;
            for (auto it = std::sregex_iterator(window.begin(), window.end(), spelling.pattern);
                 it != std::sregex_iterator(); ++it) {
              at.insert({from + static_cast<size_t>(it->position()), spelling.what});
            }
          }
        }
      }
      for (const auto& [offset, what] : at)
        found.push_back(source.path + ":" + std::to_string(ConversionLineOf(source.code, offset)) + ": " + what);
    }
    // Every list the kind's macro makes, where it may be made, and named in
    // the program's uniqueness check.
    std::string numbering;
    for (const ConversionSource& source : sources)
      if (source.path == kind.numbering) numbering = source.code;
    const std::regex list(std::string("\\b") + kind.list_macro + R"(\s*\(\s*(\w+))");
    for (const ConversionSource& source : sources) {
      if (source.path == kind.definition || source.code.find(kind.list_macro) == std::string::npos) continue;
      for (auto it = std::sregex_iterator(source.code.begin(), source.code.end(), list); it != std::sregex_iterator();
           ++it) {
        const std::string where =
            source.path + ":" + std::to_string(ConversionLineOf(source.code, static_cast<size_t>(it->position())));
        if (!kind.is_list_header(source.path)) found.push_back(where + ": a message list outside its owner's header");
        std::string held = kind.held_list;
        held.replace(held.find("NAME"), 4, (*it)[1].str());
        if (!std::regex_search(numbering, std::regex(held)))
          found.push_back(where + ": a message list " + kind.numbering + " does not hold");
      }
    }
  }
  return found;
}

std::string ConversionLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST(MessageConversions, OnlyTheTypeAndTheTestsWireHelperMakeMessagesFromNumbers) {
  const std::vector<ConversionSource> sources = ReadConversionSources(QVR_SOURCE_DIR);
  ASSERT_GT(sources.size(), 100u) << "the tree was not found at " << QVR_SOURCE_DIR;
  EXPECT_EQ(ConversionLines(ConversionFindings(sources)), "");
}

// Each kind of spelling the check claims, planted once, and the ordinary
// code beside it that it must leave alone.
TEST(MessageConversions, PlantsOfEachKindAreFoundAndOrdinaryCodeIsNot) {
  const std::string numbering =
      "constexpr qn::TaskMessageListView kAllLists[] = {qn::ViewOf(qn::kTaskMessages), "
      "qn::ViewOf(qn::kFooMessages)};\n";
  const std::string window_numbering =
      "constexpr pf::WindowMessageListView kOwnLists[] = {pf::ViewOf(kFooWindowMessages)};\n";
  struct Case {
    const char* name;
    std::string path;
    std::string code;
    bool found;
  };
  const std::vector<Case> cases = {
      {"static_cast", "core/a.cpp", "Send(0, 1, static_cast<qnTaskMessageType>(113), 0);", true},
      {"std::bit_cast", "core/a.cpp", "auto m = std::bit_cast<qnTaskMessageType>(113);", true},
      {"C cast", "core/a.cpp", "Send(0, 1, (qnTaskMessageType)113, 0);", true},
      {"C cast of a sum", "core/a.cpp", "Send(0, 1, (qnTaskMessageType)(100 + 13), 0);", true},
      {"brace conversion", "core/a.cpp", "msg.type = qnTaskMessageType{113};", true},
      {"functional cast", "core/a.cpp", "msg.type = qnTaskMessageType(113);", true},
      {"integral_constant", "core/a.cpp", "using M = std::integral_constant<qnTaskMessageType, kFooMsgA>;", true},
      {"alias of the type", "core/a.cpp", "using Message = qnTaskMessageType;\nMessage m{113};", true},
      {"typedef of the type", "core/a.cpp", "typedef qnTaskMessageType Message;", true},
      {"second name kB = kA", "task/foo_messages.h", "inline constexpr qnTaskMessageType kFooMsgB = kFooMsgA;", true},
      {"local constant", "core/a.cpp", "const qnTaskMessageType set_receiver_rect = kInputMsgSetReceiverRect;", true},
      {"constant made by hand", "task/foo_messages.h", "QN_TASK_MESSAGE_CONSTANT(kFooMsgC, 114)", true},
      {"list outside a messages header", "core/a.cpp", "QN_DEFINE_TASK_MESSAGES(kTaskMessages, QN_X)", true},
      {"list the check does not hold", "task/bar_messages.h", "QN_DEFINE_TASK_MESSAGES(kBarMessages, QN_BAR)", true},
      // Ordinary code.
      {"list the check holds", "task/foo_messages.h", "QN_DEFINE_TASK_MESSAGES(kFooMessages, QN_FOO)", false},
      {"a parameter without a name", "task/a.h", "bool IsSetupMessage(qnTaskMessageType) const override;", false},
      {"a lambda's parameter without a name", "task/a.cpp", "auto f = [](qnTaskMessageType) -> int { return 1; };",
       false},
      {"a field", "task/a.h", "struct R { qnTaskMessageType type{}; };", false},
      {"an array of messages", "task/a.cpp", "constexpr qnTaskMessageType kSetup[] = {kFooMsgA, kFooMsgB};", false},
      {"a local copy", "task/a.cpp", "const qnTaskMessageType type = msg.type;", false},
      {"words in a comment", "task/a.cpp", "// static_cast<qnTaskMessageType>(113) is refused\nint x;", false},
      {"words in a string", "task/a.cpp", "const char* s = \"(qnTaskMessageType)113\";", false},
      {"words in a raw string", "task/a.cpp", "const char* s = R\"x(qnTaskMessageType{113})x\";", false},
      {"a task message given its number in braces", "core/a.cpp", "const qnTaskMessageType m{113};", true},
      // Window messages.
      {"window: static_cast", "core/a.cpp", "SendMessage(w, static_cast<pf::WindowMessage>(0x10), 0, 0);", true},
      {"window: C cast", "core/a.cpp", "case (pf::WindowMessage)0x0111: break;", true},
      {"window: brace conversion", "core/a.cpp", "PostMessage(w, pf::WindowMessage{0x10}, 0, 0);", true},
      {"window: a local constant", "core/a.cpp", "constexpr pf::WindowMessage kWmClose{0x10};", true},
      {"window: a local variable given a number", "core/a.cpp", "const pf::WindowMessage close{0x10};", true},
      {"window: a second name", "core/a.cpp", "const pf::WindowMessage kWmClose = pf::WM_CLOSE;", true},
      {"window: alias of the type", "core/a.h", "using Message = pf::WindowMessage;", true},
      {"window: constant made by hand", "core/a.h", "PF_WINDOW_MESSAGE_CONSTANT(kMsgFoo, 1200)", true},
      {"window: list in a source file", "core/a.cpp", "PF_DEFINE_WINDOW_MESSAGES(kFooWindowMessages, QN_FOO)", true},
      {"window: list the check does not hold", "core/a.h", "PF_DEFINE_WINDOW_MESSAGES(kBarWindowMessages, QN_BAR)",
       true},
      {"window: list the check holds", "core/a.h", "PF_DEFINE_WINDOW_MESSAGES(kFooWindowMessages, QN_FOO)", false},
      {"window: a procedure's parameters", "core/a.cpp",
       "LRESULT Proc(pf::HWND, pf::WindowMessage message, WPARAM, LPARAM);", false},
      {"window: a field", "core/a.h", "struct R { pf::WindowMessage message{}; };", false},
      {"window: a local copy", "core/a.cpp", "const pf::WindowMessage m = msg.message;", false},
      {"window: a registered message", "core/a.cpp", "const pf::WindowMessage id = pf::RegisterWindowMessage(\"X\");",
       false},
      {"window: its number for a log", "core/a.cpp", "Log(pf::WindowMessageNumber(message));", false},
  };
  for (const Case& c : cases) {
    const std::vector<ConversionSource> sources = {
        {"app/task_message_numbers.cpp", ConversionCheckCode(numbering)},
        {"app/window_message_numbers.cpp", ConversionCheckCode(window_numbering)},
        {c.path, ConversionCheckCode(c.code)}};
    const std::vector<std::string> found = ConversionFindings(sources);
    EXPECT_EQ(!found.empty(), c.found) << c.name << ":\n" << ConversionLines(found);
  }
}

TEST(MessageConversions, AFindingNamesTheLineOfTheSpelling) {
  const std::vector<ConversionSource> sources = {
      {"app/task_message_numbers.cpp", ""},
      {"core/a.cpp",
       ConversionCheckCode(
           "int a;\n// (qnTaskMessageType)1 in a comment\nint b = 0;\nauto m = (qnTaskMessageType)113;\n")}};
  EXPECT_EQ(ConversionLines(ConversionFindings(sources)), "core/a.cpp:4: a number cast to a message\n");
}

}  // namespace
