#include "core/desktop_address.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/sjis_text.h"

namespace {

using qn::OpenRefusal;

// Web pages and mails are handed over as written; a mail whose query some
// mail program would read as a file to attach is refused, however its field
// is spelt or split, as are other schemes, control characters and bytes
// that are no text.
TEST(DesktopAddress, WebPagesAndPlainMailsAreHandedOverAsWritten) {
  const struct {
    std::string address;
    OpenRefusal expected;
  } cases[] = {
      {"https://example.org/a?attach=/etc/passwd", OpenRefusal::kNone},
      {"HTTP://example.org/", OpenRefusal::kNone},
      {"mailto:maker@example.org", OpenRefusal::kNone},
      {"MAILTO:maker@example.org?Subject=Hello&BODY=Hi%20there&cc=a@example.org", OpenRefusal::kNone},
      {"mailto:maker@example.org?in-reply-to=%3Cid@example.org%3E&", OpenRefusal::kNone},
      {"mailto:x?attach=/etc/passwd", OpenRefusal::kMailAttachment},
      {"mailto:x?subject=a&ATTACHMENT=~/.ssh/id_rsa", OpenRefusal::kMailAttachment},
      {"mailto:x?att%61ch=/etc/passwd", OpenRefusal::kMailAttachment},
      {"mailto:x?subject=a;attach=/etc/passwd", OpenRefusal::kMailAttachment},
      {"mailto:x%3Fattach%3D/etc/passwd", OpenRefusal::kMailAttachment},
      {"mailto:x?subject%26attach=/etc/passwd", OpenRefusal::kMailAttachment},
      {"mailto:x?attach%00=/etc/passwd", OpenRefusal::kMailAttachment},
      {"mailto:x?file=/etc/passwd", OpenRefusal::kMailAttachment},
      {"file:///etc/passwd", OpenRefusal::kNotWebOrMail},
      {"javascript:alert(1)", OpenRefusal::kNotWebOrMail},
      {"https://", OpenRefusal::kNotWebOrMail},
      {"https://example.org/\x1b[2J", OpenRefusal::kControlCharacters},
      {"https://example.org/\x81", OpenRefusal::kNotText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    std::string utf8 = "stale";
    EXPECT_EQ(qn::JudgeAddress(c.address, utf8), c.expected);
    EXPECT_EQ(utf8, c.expected == OpenRefusal::kNone ? c.address : "");
  }
}

// An address is handed over in UTF-8, the desktop's text.
TEST(DesktopAddress, AnAddressIsHandedOverInUtf8) {
  std::string utf8;
  ASSERT_EQ(qn::JudgeAddress(qvrtest::Sjis("https://example.org/ゲーム"), utf8), OpenRefusal::kNone);
  EXPECT_EQ(utf8, "https://example.org/ゲーム");
}

}  // namespace
