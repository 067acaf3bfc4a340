/*
 * Keeps the latest chat records in a ring and renders them as one text, built anew on each Append.
 */
#include "net/chat_log.h"

#include <cstring>

namespace qn {
namespace {

// The full-width space that indents a message's lines (Shift-JIS).
constexpr char kIndent[] = "\x81\x40\x81\x40";

std::string Field(const char* field) { return std::string(field, strnlen(field, qnNetChatRecord::kFieldSize - 1)); }

}  // namespace

ChatLog::ChatLog() : ring_(kRingSize) {}

void ChatLog::Append(const qnNetChatRecord& record) {
  ring_[next_] = record;
  next_ = (next_ + 1) % kRingSize;
  // Equal indices mean an empty ring, so the oldest record gives way. The 100th Append moves next_
  // to 0 and oldest_ to 1, leaving 99 records.
  if (next_ == oldest_) oldest_ = (oldest_ + 1) % kRingSize;
  Rebuild();
}

size_t ChatLog::size() const { return (next_ + kRingSize - oldest_) % kRingSize; }

void ChatLog::Rebuild() {
  text_.clear();
  lines_ = 0;
  for (size_t i = oldest_; i != next_; i = (i + 1) % kRingSize) {
    const qnNetChatRecord& r = ring_[i];
    text_ += Field(r.name) + " >\r\n" + kIndent + Field(r.line1) + "\r\n";
    lines_ += 3;
    if (r.line2[0]) {
      text_ += kIndent + Field(r.line2) + "\r\n";
      ++lines_;
    }
    text_ += "\r\n";
  }
}

}  // namespace qn
