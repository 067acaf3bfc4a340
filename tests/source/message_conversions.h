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
// - a union with a body, anywhere: the tree has none;
// - a list made (QN_DEFINE_TASK_MESSAGES, PF_DEFINE_WINDOW_MESSAGES) in a
//   file the program's numbering does not read (app/task_message_numbers.cpp,
//   app/window_message_numbers.cpp, by the build's record of what their
//   objects read): a list in a source, or in a header the numbering does
//   not include, would never meet the others.
//
// It reads the text as the compiler joins its lines (a backslash that ends
// a line), so a word split over two lines is found; a word pasted together
// by the preprocessor (TaskMessage##FromNumber) escapes it, and so does a
// number's bytes copied into a message through a pointer cast
// (reinterpret_cast, static_cast<void*>, memcpy or a stream's read into
// it): g++ refuses a memcpy into a message (-Wclass-memaccess) only where
// the pointer is still the message's, clang not at all.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace qvrtest {

struct MessageCodeFile {
  std::string path;  // relative to the repository root (or the build folder's, for a generated file)
  std::string text;
};

// The files (as MessageCodeFile names them) in which a list of each kind
// may be made: those the program's numbering of its kind read.
struct MessageListHomes {
  std::set<std::string> task, window;
};

// "path:line: what" for every word the check refuses in the files.
std::vector<std::string> MessageConversionFindings(const std::vector<MessageCodeFile>& files,
                                                   const MessageListHomes& homes);

// Whether a file of the tree's folders is code the check reads by its name
// (any C or C++ source or header extension); the build's own record of the
// files the compiler read adds any other.
bool IsMessageCheckedCode(const std::string& path);

}  // namespace qvrtest
