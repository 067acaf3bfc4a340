// A task message (task/task_message_type.h) and a window message
// (platform/ui/window_message.h) are values of types that only their lists
// make from a number, so the compiler refuses a number where a message goes,
// however it is spelt (tests/task/task_message_plants_test.cpp). What the
// compiler cannot refuse is code that names the lists' own means, and a
// union, which reads one object's bytes as another's and whose members no
// type can refuse to be. This check reads the tree's code for those words:
//
// - the one way from a number to a message (qn::TaskMessageFromNumber,
//   pf::WindowMessageFromNumber), outside the list macros' header, the
//   queue that hands out registered window messages and the tests' wire
//   helpers;
// - the member that holds a message's number (listed_number: public
//   because a template argument's members must be, const so that only a
//   const_cast could write it), outside the types' headers;
// - the macros that make one constant or entry of a list, and the
//   templates each list and each entry defines for the numbering, outside
//   the headers that define them (a hand-made one would stand for a list
//   or a number the numbering never saw);
// - a union with a body, anywhere: the tree has none.
//
// It reads text, so a word pasted together by the preprocessor
// (TaskMessage##FromNumber) escapes it, and so does a pointer cast that
// writes a message's bytes (reinterpret_cast); g++ refuses a memcpy into a
// message (-Wclass-memaccess), clang does not.
#pragma once

#include <string>
#include <vector>

namespace qvrtest {

struct MessageCodeFile {
  std::string path;  // relative to the repository root (or the build folder's, for a generated file)
  std::string text;
};

// "path:line: what" for every word the check refuses in the files.
std::vector<std::string> MessageConversionFindings(const std::vector<MessageCodeFile>& files);

// Whether a file of the tree's folders is code the check reads by its name
// (any C or C++ source or header extension); the build's own record of the
// files the compiler read adds any other.
bool IsMessageCheckedCode(const std::string& path);

}  // namespace qvrtest
