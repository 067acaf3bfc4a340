// The chat log's ring and the text it shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/chat_log.h"

namespace {

qnNetChatRecord Record(const std::string& name, const std::string& line1, const std::string& line2 = "") {
  // The record starts as zeros and at most 31 bytes are copied into each field, so a longer text
  // is cut and the last byte stays NUL.
  qnNetChatRecord r{};
  std::memcpy(r.name, name.data(), std::min<size_t>(name.size(), 31));
  std::memcpy(r.line1, line1.data(), std::min<size_t>(line1.size(), 31));
  std::memcpy(r.line2, line2.data(), std::min<size_t>(line2.size(), 31));
  return r;
}

TEST(ChatLog, RecordsWithOneOrTwoLines) {
  qn::ChatLog log;
  log.Append(Record("aki", "hello"));
  log.Append(Record("mio", "first part", "second part"));
  const std::string indent = "\x81\x40\x81\x40";
  EXPECT_EQ(log.text(), "aki >\r\n" + indent + "hello\r\n\r\n" + "mio >\r\n" + indent + "first part\r\n" + indent +
                            "second part\r\n\r\n");
  // A record takes a name line, its text lines and a blank line: 3 for the first and 4 for the
  // second.
  EXPECT_EQ(log.line_count(), 3 + 4);
}

TEST(ChatLog, TheHundredthRecordPushesOutTheOldestLeaving99) {
  qn::ChatLog log;
  for (int i = 0; i < 99; ++i) log.Append(Record("p" + std::to_string(i), "x"));
  EXPECT_EQ(log.size(), 99u);
  EXPECT_EQ(log.text().rfind("p0 >", 0), 0u);
  log.Append(Record("p99", "x"));
  EXPECT_EQ(log.size(), 99u);
  // The search is limited to position 0, so it checks which record comes first, not just that it
  // is present.
  EXPECT_EQ(log.text().rfind("p1 >", 0), 0u);
  EXPECT_NE(log.text().find("p99 >"), std::string::npos);
  EXPECT_EQ(log.line_count(), 99 * 3);
}

TEST(ChatLog, FieldsWithoutTheirNulAreReadToTheir31stByte) {
  qnNetChatRecord r;
  // No field has a NUL, so a reader that looked for one would run on into the next field.
  std::memset(&r, 'A', sizeof r);
  qn::ChatLog log;
  for (int i = 0; i < 150; ++i) log.Append(r);
  const std::string field(31, 'A');
  const std::string indent = "\x81\x40\x81\x40";
  const std::string one = field + " >\r\n" + indent + field + "\r\n" + indent + field + "\r\n\r\n";
  EXPECT_EQ(log.text().substr(0, one.size()), one);
  // Each record gives 111 bytes, and of the 150 appended 99 remain, so the text is 10989 bytes
  // long.
  EXPECT_EQ(log.text().size(), 99 * one.size());
}

}  // namespace
