// A task message is a value of its own type (task/task_message_type.h), so
// the compiler refuses a number where a message goes. What it cannot refuse
// is a conversion written out: a cast to the type, a second name for the
// type, a message constant made outside its class's list, or a list the
// program's uniqueness check does not hold. This check reads the sources for
// those spellings and keeps them to the two files whose work they are: the
// header that defines the type and its lists, and the tests' wire helper.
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

// A spelling the check refuses outside the files given for it.
struct ConversionSpelling {
  const char* what;
  std::regex pattern;
  std::set<std::string> allowed;  // files where it is the file's work
};

const std::vector<ConversionSpelling>& ConversionSpellings() {
  static const std::set<std::string> kDefinition = {"task/task_message_type.h"};
  static const std::set<std::string> kConverters = {"task/task_message_type.h", "tests/support/wire_message.h"};
  static const std::vector<ConversionSpelling> spellings = {
      {"a number cast to a message", std::regex(R"(_cast\s*<\s*(const\s+)?qnTaskMessageType\b)"), kConverters},
      {"a number cast to a message",
       std::regex(R"(\(\s*qnTaskMessageType\s*\)\s*(?!const\b|override\b|noexcept\b|final\b|->)[-+~!(\w])"),
       kConverters},
      {"a message made from a number", std::regex(R"(\bqnTaskMessageType\s*[({])"), kConverters},
      {"a message made from a number", std::regex(R"(integral_constant\s*<\s*qnTaskMessageType\b)"), kConverters},
      {"a second name for the message type",
       std::regex(R"((\busing\s+\w+\s*=\s*(::)?qnTaskMessageType\b)|(\btypedef\s+(::)?qnTaskMessageType\b))"),
       {}},
      {"a message constant outside its class's list",
       std::regex(R"(\bconstexpr\s+(const\s+)?qnTaskMessageType\s+\w+\s*[={])"), kDefinition},
      {"a second name for a message",
       std::regex(R"(\bconst\s+qnTaskMessageType\s+\w+\s*(=|\{)\s*k[A-Z]\w*\s*[;}])"),
       {}},
      {"a message constant outside its class's list", std::regex(R"(\bQN_TASK_MESSAGE_CONSTANT\b)"), kDefinition},
  };
  return spellings;
}

// A message list is defined in a header of messages (task/<class>_messages.h,
// script/..._messages.h, task/task_numbers.h) and held by the program's check.
bool IsConversionMessagesHeader(const std::string& path) {
  return path == "task/task_numbers.h" || path.ends_with("_messages.h");
}

std::vector<std::string> ConversionFindings(const std::vector<ConversionSource>& sources) {
  std::vector<std::string> found;
  for (const ConversionSource& source : sources) {
    // Every spelling names the type or the constant macro within a few words:
    // the regular expressions read a window around each of those names only.
    std::set<std::pair<size_t, const char*>> at;  // a spelling seen from two windows counts once
    for (const char* name : {"qnTaskMessageType", "QN_TASK_MESSAGE_CONSTANT"}) {
      for (size_t hit = source.code.find(name); hit != std::string::npos; hit = source.code.find(name, hit + 1)) {
        const size_t from = hit > kConversionWindow ? hit - kConversionWindow : 0;
        const std::string window = source.code.substr(from, 2 * kConversionWindow);
        for (const ConversionSpelling& spelling : ConversionSpellings()) {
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
  // Every list made by QN_DEFINE_TASK_MESSAGES, where it may be made, and
  // named in the program's uniqueness check.
  std::string numbering;
  for (const ConversionSource& source : sources)
    if (source.path == "app/task_message_numbers.cpp") numbering = source.code;
  static const std::regex kList(R"(\bQN_DEFINE_TASK_MESSAGES\s*\(\s*(\w+))");
  for (const ConversionSource& source : sources) {
    if (source.path == "task/task_message_type.h" || source.code.find("QN_DEFINE_TASK_MESSAGES") == std::string::npos)
      continue;
    for (auto it = std::sregex_iterator(source.code.begin(), source.code.end(), kList); it != std::sregex_iterator();
         ++it) {
      const std::string where =
          source.path + ":" + std::to_string(ConversionLineOf(source.code, static_cast<size_t>(it->position())));
      if (!IsConversionMessagesHeader(source.path))
        found.push_back(where + ": a message list outside a header of messages");
      if (!std::regex_search(numbering, std::regex("\\bqn::ViewOf\\(qn::" + (*it)[1].str() + "\\)")))
        found.push_back(where + ": a message list app/task_message_numbers.cpp does not hold");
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
  };
  for (const Case& c : cases) {
    const std::vector<ConversionSource> sources = {{"app/task_message_numbers.cpp", ConversionCheckCode(numbering)},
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
