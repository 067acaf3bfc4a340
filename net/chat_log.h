// The chat log: a ring of 100 records of which at most 99 are kept (the
// slot before the oldest is always free), and the text shown for them,
// rebuilt from the oldest record on after every addition:
//   "<name> >\r\n　　<line 1>\r\n[　　<line 2>\r\n]\r\n"
// Text is Shift-JIS, as the engine holds it. Each field is read up to its
// NUL or its 31st byte, so the text never grows past 99 records of bounded
// length whatever a record holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "task/network_messages.h"

namespace qn {

class ChatLog {
 public:
  static constexpr size_t kRingSize = 100;

  ChatLog();
  void Append(const qnNetChatRecord& record);
  // Records kept, oldest first.
  size_t size() const;
  const std::string& text() const { return text_; }
  // Lines of the text (the edit scrolls down by this many).
  int line_count() const { return lines_; }

 private:
  void Rebuild();

  std::vector<qnNetChatRecord> ring_;
  size_t oldest_ = 0;
  size_t next_ = 0;
  std::string text_;
  int lines_ = 0;
};

}  // namespace qn
