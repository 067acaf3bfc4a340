// Every message number is named once, in the header of the class that owns
// it, and every sender takes it from there. Two names for one number are how
// a sender and its handler drift apart unseen, so this check reads the whole
// tree and fails on the second definition.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/source/source_tree.h"

namespace qvrtest {
namespace {

struct MessageDefinition {
  std::string where;  // path:line
  std::string name;
  long value;
  bool window;  // a private window message (pf::UINT); task messages otherwise
};

// Named constants of the two message numberings: a k...Msg... name given a
// number as an enumerator or a constant. First/Last names bound a class's
// range in task/task_numbers.h and share their number with a message.
std::vector<MessageDefinition> FindMessageDefinitions(const std::vector<SourceFile>& files) {
  static const std::regex kDefinition(R"(\b(k[A-Za-z0-9]*Msg[A-Za-z0-9_]*)[ \t]*=[ \t]*([0-9]+)\b)");
  std::vector<MessageDefinition> found;
  for (const SourceFile& file : files) {
    size_t line_start = 0;
    for (int line_number = 1; line_start < file.text.size(); ++line_number) {
      size_t line_end = file.text.find('\n', line_start);
      if (line_end == std::string::npos) line_end = file.text.size();
      const std::string line = file.text.substr(line_start, line_end - line_start);
      line_start = line_end + 1;
      if (line.find("Msg") == std::string::npos) continue;  // spares the slow matcher most lines
      for (auto it = std::sregex_iterator(line.begin(), line.end(), kDefinition); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (name.ends_with("First") || name.ends_with("Last")) continue;
        found.push_back({file.path + ":" + std::to_string(line_number), name, std::stol((*it)[2]),
                         line.find("pf::UINT") != std::string::npos});
      }
    }
  }
  return found;
}

bool IsMessageHeader(const std::string& where) {
  const std::string path = where.substr(0, where.find(':'));
  return path == "task/task_numbers.h" || path.ends_with("_messages.h");
}

// One line per fault: a number named twice, or a task message named outside
// a message header.
std::vector<std::string> MessageNumberFaults(const std::vector<MessageDefinition>& definitions) {
  std::vector<std::string> faults;
  std::map<std::pair<bool, long>, const MessageDefinition*> first;
  for (const MessageDefinition& d : definitions) {
    auto [it, fresh] = first.emplace(std::make_pair(d.window, d.value), &d);
    if (!fresh) {
      faults.push_back((d.window ? "window message " : "task message ") + std::to_string(d.value) + " is " + d.name +
                       " at " + d.where + " and " + it->second->name + " at " + it->second->where);
    }
    if (!d.window && !IsMessageHeader(d.where)) {
      faults.push_back(d.name + " at " + d.where + " belongs in its class's _messages.h header");
    }
  }
  return faults;
}

TEST(MessageNumbers, TheCheckFindsEachKindOfFault) {
  struct Case {
    const char* what;
    std::vector<SourceFile> files;
    size_t faults;
  };
  const Case cases[] = {
      {"one name per number", {{"task/a_messages.h", "enum : int32_t {\n  kAMsgGo = 40,\n  kAMsgStop = 41,\n};"}}, 0},
      {"a second name in another header",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"task/b_messages.h", "  kBMsgShow = 40,\n"}},
       1},
      {"a sender's own copy",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"script/natives_a.cpp", "constexpr int32_t kMsgGo = 40;\n"}},
       2},
      {"range bounds share their first message's number",
       {{"task/task_numbers.h", "  kTaskMsgPlaneFirst = 36,\n  kTaskMsgPlaneLast = 77,\n"},
        {"task/plane_messages.h", "  kPlaneMsgImageRect = 36,\n"}},
       0},
      {"window and task numbers are two numberings",
       {{"core/private_messages.h", "inline constexpr pf::UINT kMsgQuit = 40;\n"},
        {"task/a_messages.h", "  kAMsgGo = 40,\n"}},
       0},
      {"a window message named twice",
       {{"core/private_messages.h", "inline constexpr pf::UINT kMsgQuit = 1040;\n"},
        {"core/other.h", "inline constexpr pf::UINT kMsgLeave = 1040;\n"}},
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageNumberFaults(FindMessageDefinitions(c.files)).size(), c.faults) << c.what;
  }
}

TEST(MessageNumbers, EachNumberIsNamedOnceInItsClassHeader) {
  // The checks' own fixtures above are not definitions of the tree.
  std::vector<SourceFile> files = ReadSourceTree();
  std::erase_if(files, [](const SourceFile& f) { return f.path.starts_with("tests/source/"); });
  const std::vector<MessageDefinition> definitions = FindMessageDefinitions(files);
  // The scan sees the tree: a few messages it must find where they belong.
  const std::map<std::string, std::pair<std::string, long>> known = {
      {"kTaskMsgCreate", {"task/task_numbers.h", 1}},
      {"kPlaneMsgVisible", {"task/plane_messages.h", 40}},
      {"kInputMsgRegisterReceiver", {"task/input_messages.h", 110}},
      {"kScriptMsgEventNow", {"script/script_task_messages.h", 147}},
      {"kMsgQuit", {"core/private_messages.h", 1040}},
  };
  for (const auto& [name, place] : known) {
    bool seen = false;
    for (const MessageDefinition& d : definitions) {
      if (d.name == name) seen = seen || (d.where.starts_with(place.first + ":") && d.value == place.second);
    }
    EXPECT_TRUE(seen) << name << " not found in " << place.first;
  }
  for (const std::string& fault : MessageNumberFaults(definitions)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
