// The words that make a message from a number, and a union, kept out of the
// tree's code (tests/source/message_conversions.h says why and what it
// cannot see).
#include "tests/source/message_conversions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source/build_records.h"
#include "tests/source/source_tree.h"
#include "tests/source/this_build.h"

namespace qvrtest {
namespace {

std::string MessageCheckText(const std::string& path) {
  // Binary mode keeps a carriage return before a line's end as it stands in the file, so the check
  // sees the same bytes on every platform.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file as the check names it: relative to the tree, or "(build)/..." for
// one generated into the build folder; "" for neither.
std::string MessageCheckName(const ThisBuild& build, const std::string& file) {
  // The build folder is tried first because it may lie inside the source tree; a generated file
  // there would otherwise take a name relative to the tree.
  const std::string generated = PathBelow(file, build.records.build_root);
  return !generated.empty() ? "(build)/" + generated : PathBelow(file, QVR_SOURCE_DIR);
}

// Every file of the tree's folders that is code by its name, and every file
// in the tree or the build folder that an object of the build read, however
// it is named (ninja's dependency log): relative path -> absolute path.
std::map<std::string, std::string> MessageCheckedPaths(const ThisBuild& build) {
  namespace fs = std::filesystem;
  // Keyed by the checked name, so a file met both in the walk and in the build's record is checked
  // once.
  std::map<std::string, std::string> paths;
  for (const std::string& folder : SourceFolders()) {
    const fs::path root = fs::path(QVR_SOURCE_DIR) / folder;
    // A listed folder that is absent is passed over, since the directory iterator would throw on
    // it.
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      // The generic form has forward slashes on every platform, as the exempt paths in the check's
      // table and the numbering sources' names do.
      const std::string relative = fs::relative(entry.path(), QVR_SOURCE_DIR).generic_string();
      if (entry.is_regular_file() && IsMessageCheckedCode(relative)) paths[relative] = entry.path().string();
    }
  }
  // No test of the extension here: a file that the compiler read is code whatever its name. System
  // headers and others outside both roots get an empty name and are dropped.
  for (const auto& [object, files] : build.files_read) {
    for (const std::string& file : files) {
      const std::string relative = MessageCheckName(build, file);
      if (!relative.empty()) paths[relative] = file;
    }
  }
  return paths;
}

// The files the program's numberings read, by the build's record of what
// their objects read.
MessageListHomes MessageListHomesOf(const ThisBuild& build) {
  // Both sets stay empty when no object was built from the numbering sources. The check would then
  // refuse every list macro, which is why the test asserts on the sets before it runs the check.
  MessageListHomes homes;
  for (const auto& [path, object] : build.records.objects) {
    for (const std::string& source : object.sources) {
      // Points at the set that this source fills, or at nothing for any other source of the
      // program.
      std::set<std::string>* home = source == "app/task_message_numbers.cpp"     ? &homes.task
                                    : source == "app/window_message_numbers.cpp" ? &homes.window
                                                                                 : nullptr;
      // The two records are joined by the object's path: one says what the object was made from,
      // the other which files were read to make it.
      const auto read = build.files_read.find(path);
      if (home == nullptr || read == build.files_read.end()) continue;
      // Files outside the tree and the build folder all go in as one empty name. It does no harm,
      // because no checked file has an empty name.
      for (const std::string& file : read->second) home->insert(MessageCheckName(build, file));
    }
  }
  return homes;
}

// Gives one string, so that a comparison with "" passes when nothing was found and otherwise
// prints every finding at once.
std::string MessageCheckLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Runs the check over the real tree. It needs a finished build, since both the list of files and
// the homes of the lists come partly from what the build recorded.
TEST(MessageConversions, OnlyTheListsAndTheirDoorsMakeMessagesFromNumbers) {
  const ThisBuild& build = ReadThisBuild();
  // Without the build's records nothing below means anything, so the test stops here.
  ASSERT_EQ(build.error, "");
  std::vector<MessageCodeFile> files;
  for (const auto& [relative, absolute] : MessageCheckedPaths(build))
    files.push_back({relative, MessageCheckText(absolute)});
  // A wrong root would give few files or none, and a check of no files finds nothing and would
  // pass. The floor only has to be far above what such a mistake yields; it is no count of the
  // tree.
  ASSERT_GT(files.size(), 1000u) << "the tree was not found at " << QVR_SOURCE_DIR;
  const MessageListHomes homes = MessageListHomesOf(build);
  // The numberings were found, and each read the lists' own header.
  ASSERT_EQ(homes.task.count("task/task_message_type.h"), 1u) << "no object of app/task_message_numbers.cpp";
  ASSERT_EQ(homes.window.count("platform/ui/window_message.h"), 1u) << "no object of app/window_message_numbers.cpp";
  EXPECT_EQ(MessageCheckLines(MessageConversionFindings(files, homes)), "");
}

// Each word the check claims, planted once, and the harmless code beside it
// that it must leave alone.
TEST(MessageConversions, PlantsOfEachKindAreFoundAndHarmlessCodeIsNot) {
  // One snippet, checked as if it were the whole text of the file at the given path.
  struct Case {
    const char* name;
    // Part of the case, not a label: the same code may be refused at one path and allowed at
    // another, as the task door is in core/a.cpp and in task/task_message_type.h.
    std::string path;
    std::string code;
    // Whether there is at least one finding; which word gave it is not compared.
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
      // A word the compiler joins over a backslash that ends a line.
      {"the task door split over two lines", "core/a.cpp", "auto m = qn::TaskMessage\\\nFromNumber::Message(113);",
       true},
      {"the number's member split over two lines", "core/a.cpp", "m.listed_\\\r\nnumber = 113;", true},
      {"a union split over two lines", "core/a.cpp", "uni\\\non Pun { int32_t n; };", true},
      // A list where the numbering does not read it.
      {"a task list in a source", "core/a.cpp", "QN_DEFINE_TASK_MESSAGES(kFooMessages, QN_FOO_MESSAGES)", true},
      {"a task list in a header the numbering does not read", "task/bar_messages.h",
       "QN_DEFINE_TASK_MESSAGES(kFooMessages, QN_FOO_MESSAGES)", true},
      {"a window list in a source", "tools/a.cpp", "PF_DEFINE_WINDOW_MESSAGES(kFooWindowMessages, FOO_MESSAGES)", true},
      {"a window list in the task lists' home", "task/foo_messages.h",
       "PF_DEFINE_WINDOW_MESSAGES(kFooWindowMessages, FOO_MESSAGES)", true},
      {"a task list's macro split over two lines", "core/a.cpp", "QN_DEFINE_TASK\\\n_MESSAGES(kFooMessages, L)", true},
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
      {"a window list made by its macro", "tools/foo_dialog.h",
       "PF_DEFINE_WINDOW_MESSAGES(kFooWindowMessages, FOO_MESSAGES)", false},
      {"a backslash that ends a line between words", "core/a.cpp", "#define QN_PLANT(x) \\\n  Send(x)\nint y;", false},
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
  // The task homes come first, then the window homes. The task list macro is allowed in
  // task/foo_messages.h but refused in task/bar_messages.h, which is in neither set. The window
  // macro is refused in task/foo_messages.h too, because a home of one kind does not serve the
  // other.
  const MessageListHomes homes = {{"task/foo_messages.h", "task/task_message_type.h"},
                                  {"tools/foo_dialog.h", "platform/ui/window_message.h"}};
  for (const Case& c : cases) {
    // Each case goes in alone, so a finding can come only from its own snippet.
    const std::vector<std::string> found = MessageConversionFindings({{c.path, c.code}}, homes);
    EXPECT_EQ(!found.empty(), c.found) << c.name << ":\n" << MessageCheckLines(found);
  }
}

TEST(MessageConversions, AFindingNamesTheLineOfTheWord) {
  // Lines joined over a backslash count as they stand in the file.
  const std::vector<MessageCodeFile> files = {
      {"core/a.cpp",
       "int a;\n// qn::TaskMessageFromNumber in a comment\nint b = \\\n0;\n"
       "auto m = qn::TaskMessageFromNumber::Message(1);\n"
       "union\nU { int n; };\nauto n = qn::TaskMessage\\\nFromNumber::Message(2);\n"}};
  // Empty homes will do, as the snippet has no list macro. The union is searched for after the
  // words, yet is expected between the two messages: findings come in the order of the file.
  EXPECT_EQ(MessageCheckLines(MessageConversionFindings(files, {})),
            "core/a.cpp:5: a task message made from a number\n"
            "core/a.cpp:6: a union, which reads a number's bytes as a message's\n"
            "core/a.cpp:8: a task message made from a number\n");
}

// Covers the choice by name alone; no file is opened, so the paths need not exist.
TEST(MessageConversions, EveryCodeFileIsReadWhateverItsExtension) {
  // The refused paths fail in different ways: .txt and .md are not in the set, fuzz/corpus/a/seed
  // has no dot, and in the last two the last dot stands in a folder's name.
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
  // The path is added to the message because the two booleans alone would not tell which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(IsMessageCheckedCode(c.path), c.code) << c.path;
}

}  // namespace
}  // namespace qvrtest
