#include "platform/os/text_codec.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* sjis;
  const char* utf8;
};

// Code page 932 specifics: '\' and '~' stay ASCII, 0x8160 is the full-width
// tilde, and the NEC row 13 (circled digits) converts.
const Case kCases[] = {
    {"a\\b~c", "a\\b~c"},
    {"\x81\x60", "\xEF\xBD\x9E"},                      // ～ U+FF5E
    {"\x87\x40", "\xE2\x91\xA0"},                      // ① U+2460
    {"\x83\x5C", "\xE3\x82\xBD"},                      // ソ: trail byte 0x5C
    {"\x95\x5C\x8E\xA6", "\xE8\xA1\xA8\xE7\xA4\xBA"},  // 表示
    {"", ""},
};

TEST(TextCodec, Cp932RoundTrips) {
  for (const Case& c : kCases) {
    std::string utf8, back;
    ASSERT_TRUE(pf::SjisToUtf8(c.sjis, utf8)) << c.utf8;
    EXPECT_EQ(utf8, c.utf8);
    ASSERT_TRUE(pf::Utf8ToSjis(utf8, back));
    EXPECT_EQ(back, c.sjis);
    std::u16string wide;
    ASSERT_TRUE(pf::SjisToUtf16(c.sjis, wide));
    ASSERT_TRUE(pf::Utf16ToSjis(wide, back));
    EXPECT_EQ(back, c.sjis);
  }
}

TEST(TextCodec, RejectsBadBytesOrReplacesThemWhenLossy) {
  std::string out = "stale";
  EXPECT_FALSE(pf::SjisToUtf8("ok\x81", out));  // a lead byte with no trail
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(pf::Utf8ToSjis("\xF0\x9F\x98\x80", out));  // no such character in CP932
  EXPECT_EQ(pf::SjisToUtf8Lossy("ok\x81"), "ok?");
  EXPECT_EQ(pf::Utf8ToSjisLossy("a\xE2\x98\x83"
                                "b")
                .front(),
            'a');
}

}  // namespace
