// The words that make a message from a number, and a union, kept out of the
// tree's code (tests/source/message_conversions.h says why and what it
// cannot see).
#include "tests/source/message_conversions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source/build_records.h"
#include "tests/source/source_tree.h"
#include "tests/source/this_build.h"

namespace qvrtest {
namespace {

std::string MessageCheckText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file of the tree's folders that is code by its name, and every file
// in the tree or the build folder that an object of the build read, however
// it is named (ninja's dependency log): relative path -> absolute path.
std::map<std::string, std::string> MessageCheckedPaths(const ThisBuild& build) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> paths;
  for (const std::string& folder : SourceFolders()) {
    const fs::path root = fs::path(QVR_SOURCE_DIR) / folder;
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string relative = fs::relative(entry.path(), QVR_SOURCE_DIR).generic_string();
      if (entry.is_regular_file() && IsMessageCheckedCode(relative)) paths[relative] = entry.path().string();
    }
  }
  for (const auto& [object, files] : build.files_read) {
    for (const std::string& file : files) {
      std::string relative = PathBelow(file, build.records.build_root);
      if (!relative.empty()) {
        relative = "(build)/" + relative;
      } else {
        relative = PathBelow(file, QVR_SOURCE_DIR);
      }
      if (!relative.empty()) paths[relative] = file;
    }
  }
  return paths;
}

std::string MessageCheckLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST(MessageConversions, OnlyTheListsAndTheirDoorsMakeMessagesFromNumbers) {
  const ThisBuild& build = ReadThisBuild();
  ASSERT_EQ(build.error, "");
  std::vector<MessageCodeFile> files;
  for (const auto& [relative, absolute] : MessageCheckedPaths(build))
    files.push_back({relative, MessageCheckText(absolute)});
  ASSERT_GT(files.size(), 1000u) << "the tree was not found at " << QVR_SOURCE_DIR;
  EXPECT_EQ(MessageCheckLines(MessageConversionFindings(files)), "");
}

// Each word the check claims, planted once, and the harmless code beside it
// that it must leave alone.
TEST(MessageConversions, PlantsOfEachKindAreFoundAndHarmlessCodeIsNot) {
  struct Case {
    const char* name;
    std::string path;
    std::string code;
    bool found;
  };
  const std::vector<Case> cases = {
      {"the task door", "core/a.cpp", "Send(0, 1, qn::TaskMessageFromNumber::Message(113), 0);", true},
      {"the task door behind a using", "core/a.hpp", "using qn::TaskMessageFromNumber;", true},
      {"the window door", "core/a.cpp", "PostMessage(w, pf::WindowMessageFromNumber::Message(0x10), 0, 0);", true},
      {"the window door in a test", "tests/core/a_test.cpp", "auto m = pf::WindowMessageFromNumber::Message(1);", true},
      {"the number written past its const", "core/a.cpp", "const_cast<int32_t&>(m.listed_number) = 113;", true},
      {"a constant made by hand", "task/foo_messages.h", "QN_TASK_MESSAGE_OF_A_LIST(kFooMsgC, 114)", true},
      {"a window constant made by hand", "core/a.h", "PF_WINDOW_MESSAGE_CONSTANT(kMsgFoo, 1200)", true},
      {"a window list entry made by hand", "core/a.h",
       "constexpr pf::WindowMessageListEntry e[] = {PF_WINDOW_MESSAGE_LIST_ENTRY(kMsgFoo, 1200)};", true},
      {"a number claimed by hand", "core/a.h", "template <> struct qn::TaskMessageNumberNamed<9000> {};", true},
      {"a list claimed by hand", "app/task_message_numbers.cpp",
       "template <> struct qn::TaskMessageListDefined<qn::TaskMessageList::kView3DMessages> {};", true},
      {"a union", "core/a.cpp", "union Pun { int32_t n; qnTaskMessageType m; };", true},
      {"an anonymous union", "core/a.cpp", "struct S { union { int32_t n; decltype(kMsgQuit) m; }; };", true},
      {"a union over lines", "core/a.cpp", "union\n  Pun\n{\n  int32_t n;\n};", true},
      {"an aligned union", "core/a.cpp", "union alignas(8) Pun { int32_t n; };", true},
      // The files whose work the words are.
      {"the door where the lists are made", "task/task_message_type.h", "return qn::TaskMessageFromNumber::Message(n);",
       false},
      {"the window door where registered messages are made", "platform/ui/message.cpp",
       "return WindowMessageFromNumber::Message(kFirstRegisteredMessage + n);", false},
      {"the tests' wire helper", "tests/support/wire_message.h", "return qn::TaskMessageFromNumber::Message(number);",
       false},
      // Harmless code.
      {"a list made by its macro", "task/foo_messages.h", "QN_DEFINE_TASK_MESSAGES(kFooMessages, QN_FOO_MESSAGES)",
       false},
      {"a library's union named ahead", "platform/ui/a.h", "union SDL_Event;", false},
      {"words in a comment", "core/a.cpp", "// qn::TaskMessageFromNumber::Message(113), union { int n; }\nint x;",
       false},
      {"a raw string holding code", "core/a.cpp",
       "const char* s = R\"x(pf::WindowMessageFromNumber::Message(1); union U { int n; };)x\";", false},
      {"words in a string", "core/a.cpp", "const char* s = \"listed_number union {\";", false},
      {"a longer name", "core/a.cpp", "int TaskMessageFromNumberCount = 0; int my_listed_number = 1;", false},
      {"a local named like a message", "core/a.cpp", "const int32_t kMsgQuit = 3;", false},
      {"a lambda named raise", "core/a.cpp", "auto raise = [](int n) { return n + 1; };", false},
      {"a timer delay", "core/a.cpp", "pf::SetTimer(window, 1, 113);", false},
      {"std::filesystem::path used as a value", "core/a.cpp", "std::filesystem::path p = \"a/b\"; p /= \"c\";", false},
      {"the number read", "core/a.cpp", "Log(qn::TaskMessageNumber(msg.type), pf::WindowMessageNumber(m));", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> found = MessageConversionFindings({{c.path, c.code}});
    EXPECT_EQ(!found.empty(), c.found) << c.name << ":\n" << MessageCheckLines(found);
  }
}

TEST(MessageConversions, AFindingNamesTheLineOfTheWord) {
  const std::vector<MessageCodeFile> files = {{"core/a.cpp",
                                               "int a;\n// qn::TaskMessageFromNumber in a comment\nint b = 0;\nauto m "
                                               "= qn::TaskMessageFromNumber::Message(1);\n"
                                               "union\nU { int n; };\n"}};
  EXPECT_EQ(MessageCheckLines(MessageConversionFindings(files)),
            "core/a.cpp:4: a task message made from a number\n"
            "core/a.cpp:5: a union, which reads a number's bytes as a message's\n");
}

TEST(MessageConversions, EveryCodeFileIsReadWhateverItsExtension) {
  const struct {
    const char* path;
    bool code;
  } cases[] = {
      {"core/a.h", true},        {"core/a.hpp", true},
      {"core/a.hh", true},       {"core/a.inc", true},
      {"core/a.ipp", true},      {"core/a.cc", true},
      {"core/a.cxx", true},      {"core/a.cpp", true},
      {"core/a.c", true},        {"core/CMakeLists.txt", false},
      {"core/a.md", false},      {"fuzz/corpus/a/seed", false},
      {"core/.hidden/a", false}, {"core/a.h.d/readme", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMessageCheckedCode(c.path), c.code) << c.path;
}

}  // namespace
}  // namespace qvrtest
