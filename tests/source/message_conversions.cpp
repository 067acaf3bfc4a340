/*
 * Searches each file's text for a table of refused words, for the two list macros and for unions
 * with a body, and reports each hit as a path, a line and a reason. The text first has its
 * continued lines joined, then is cut down to code, so comments and strings give no hits. Hits are
 * kept as offsets into that text and turned back into lines of the file at the end. The table
 * names the files exempt from each word, while the caller says where lists may be made. Choosing
 * which files to pass in is left to the caller, helped by a test on the file's extension.
 */
#include "tests/source/message_conversions.h"

#include <cctype>
#include <set>
#include <string_view>
#include <utility>

#include "tests/source/code_text.h"

namespace qvrtest {
namespace {

// A word the check refuses outside the files whose work it is.
struct RefusedWord {
  const char* word;
  const char* what;
  // Compared whole with MessageCodeFile::path, so an entry exempts one file, not a folder, and
  // must change when that file moves.
  std::set<std::string> allowed;
};

const std::vector<RefusedWord>& RefusedWords() {
  static const std::vector<RefusedWord> kWords = {
      {"TaskMessageFromNumber",
       "a task message made from a number",
       {"task/task_message_type.h", "tests/support/wire_message.h"}},
      {"WindowMessageFromNumber",
       "a window message made from a number",
       {"platform/ui/window_message.h", "platform/ui/message.cpp", "tests/support/wire_window_message.h"}},
      {"listed_number",
       "a message's number reached past its type",
       {"task/task_message_type.h", "platform/ui/window_message.h"}},
      {"QN_TASK_MESSAGE_OF_A_LIST", "a task message constant made by hand", {"task/task_message_type.h"}},
      {"PF_WINDOW_MESSAGE_CONSTANT", "a window message constant made by hand", {"platform/ui/window_message.h"}},
      {"PF_WINDOW_MESSAGE_LIST_ENTRY", "a window message list entry made by hand", {"platform/ui/window_message.h"}},
      {"TaskMessageNumberNamed",
       "a task message number claimed by hand",
       {"task/task_message_type.h", "task/task_message_numbering.h"}},
      {"TaskMessageListDefined",
       "a task message list claimed by hand",
       {"task/task_message_type.h", "task/task_message_numbering.h"}},
  };
  return kWords;
}

// Keeps a longer name from matching: my_listed_number fails on the character before the word,
// TaskMessageFromNumberCount on the one after. A colon is no identifier character, so the word is
// still found behind qn::.
bool IsWordAt(std::string_view code, size_t at, size_t length) {
  return (at == 0 || !IsIdentifierChar(code[at - 1])) &&
         (at + length == code.size() || !IsIdentifierChar(code[at + length]));
}

// Whether the keyword union at `at` opens a body: a name, attributes or
// alignas(...) may stand between it and the brace; a declaration without a
// body (a library's union named ahead, union U*) has none.
bool UnionHasBody(std::string_view code, size_t at) {
  // Starts past the five letters of the keyword.
  size_t i = at + 5;
  int parentheses = 0;
  for (; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '(') {
      ++parentheses;
    } else if (c == ')') {
      // A parenthesis closed but never opened here means the keyword stood inside someone else's
      // list, such as a function's parameters.
      if (--parentheses < 0) return false;
    } else if (parentheses == 0) {
      if (c == '{') return true;
      // In "union SDL_Event;" the scan stops at the semicolon, in "union U*" at the star; "union
      // alignas(8) Pun {" goes on to the brace, as the 8 lies inside parentheses.
      if (!IsIdentifierChar(c) && c != '[' && c != ']' && c != ':' && !std::isspace(static_cast<unsigned char>(c)))
        return false;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> MessageConversionFindings(const std::vector<MessageCodeFile>& files,
                                                   const MessageListHomes& homes) {
  std::vector<std::string> found;
  for (const MessageCodeFile& file : files) {
    const JoinedLines joined = JoinLines(file.text);
    // Offsets found in this string are handed to joined.LineOf below, so CodeOnly has to leave
    // each character at its place.
    const std::string code = CodeOnly(joined.text);
    // The words are searched one after another; the set puts their hits back into the order of the
    // file.
    std::set<std::pair<size_t, std::string>> at;
    const auto find = [&](std::string_view name, const char* what) {
      for (size_t hit = code.find(name); hit != std::string::npos; hit = code.find(name, hit + 1)) {
        if (IsWordAt(code, hit, name.size())) at.insert({hit, what});
      }
    };
    for (const RefusedWord& word : RefusedWords()) {
      if (word.allowed.count(file.path) == 0) find(word.word, word.what);
    }
    if (homes.task.count(file.path) == 0) {
      find("QN_DEFINE_TASK_MESSAGES",
           "a task message list made where the program's numbering does not read it (app/task_message_numbers.cpp)");
    }
    if (homes.window.count(file.path) == 0) {
      find("PF_DEFINE_WINDOW_MESSAGES",
           "a window message list made where the program's numbering does not read it "
           "(app/window_message_numbers.cpp)");
    }
    for (size_t hit = code.find("union"); hit != std::string::npos; hit = code.find("union", hit + 1)) {
      // Unlike the words above, a union has no list of exempt files.
      if (IsWordAt(code, hit, 5) && UnionHasBody(code, hit))
        at.insert({hit, "a union, which reads a number's bytes as a message's"});
    }
    for (const auto& [offset, what] : at)
      found.push_back(file.path + ":" + std::to_string(joined.LineOf(offset)) + ": " + what);
  }
  return found;
}

bool IsMessageCheckedCode(const std::string& path) {
  static const std::set<std::string> kExtensions = {".h",   ".hh", ".hpp", ".hxx", ".h++", ".inc", ".inl",  ".ipp",
                                                    ".tcc", ".c",  ".cc",  ".cpp", ".cxx", ".c++", ".cppm", ".ixx"};
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so core/a.h.d/readme has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return kExtensions.count(path.substr(dot)) > 0;
}

}  // namespace qvrtest
