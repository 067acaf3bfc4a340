// The inflater reads the stream's header and check value itself: every
// stream the library refuses is refused, and sizes across its pieces come
// out whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "core/zlib_buffer.h"

namespace {

std::vector<uint8_t> ZlibPacked(const std::vector<uint8_t>& bytes) {
  uLongf n = compressBound(uLong(bytes.size()));
  std::vector<uint8_t> out(n);
  EXPECT_EQ(compress2(out.data(), &n, bytes.data(), uLong(bytes.size()), 6), Z_OK);
  out.resize(n);
  return out;
}

std::vector<uint8_t> PatternedBytes(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 99;
  // Each seventh byte is the top byte of a generator step, the others hold i / 100 for a hundred
  // positions, so the data has both runs and irregular bytes to pack.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i % 7 == 0 ? (x = x * 69069u + 1u) >> 24 : i / 100);
  return v;
}

int32_t InflateAll(std::vector<uint8_t>* out, const std::vector<uint8_t>& packed) {
  return InflateBuffer(out->data(), uint32_t(out->size()), packed.data(), uint32_t(packed.size()));
}

TEST(ZlibInflate, WholeStreamsAndCutsAcrossThePieces) {
  // Pieces are 64 KiB: sizes on and around their edges.
  for (size_t n : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(200000)}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> bytes = PatternedBytes(n);
    const std::vector<uint8_t> packed = ZlibPacked(bytes);
    // Eight spare bytes of 0xAB stand behind the data: the count must be the stream's size, not
    // the room given, and out[n] must stay untouched.
    std::vector<uint8_t> out(n + 8, 0xAB);
    ASSERT_EQ(InflateAll(&out, packed), int32_t(n));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin()));
    EXPECT_EQ(out[n], 0xAB);
    if (n > 0) {
      std::vector<uint8_t> cut(n - 1);
      // Too little room is no error here: the result is the count that fitted, such as 65536 for n
      // = 65537.
      EXPECT_EQ(InflateAll(&cut, packed), int32_t(n - 1));
      EXPECT_TRUE(std::equal(cut.begin(), cut.end(), bytes.begin()));
    }
    std::vector<uint8_t> exact(n);
    EXPECT_EQ(InflateAll(&exact, packed), int32_t(n));
  }
}

TEST(ZlibInflate, RefusesWhatTheLibraryRefuses) {
  const std::vector<uint8_t> bytes = PatternedBytes(100000);
  const std::vector<uint8_t> good = ZlibPacked(bytes);
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
  };
  std::vector<Case> cases;
  auto changed = [&](const char* name, auto&& change) {
    std::vector<uint8_t> s = good;
    change(s);
    cases.push_back({name, s});
  };
  changed("wrong check value", [](std::vector<uint8_t>& s) { s.back() ^= 1; });
  changed("check value cut", [](std::vector<uint8_t>& s) { s.resize(s.size() - 2); });
  changed("no check value", [](std::vector<uint8_t>& s) { s.resize(s.size() - 4); });
  changed("header check", [](std::vector<uint8_t>& s) { s[1] ^= 1; });
  changed("method 7", [](std::vector<uint8_t>& s) {
    s[0] = 0x77;
    // The first byte times 256 plus the second must divide by 31. 0x7700 leaves 22, so 9 makes the
    // header check pass and only the method is wrong.
    s[1] = uint8_t(31 - (0x77 * 256) % 31);
  });
  changed("window above 32 KiB", [](std::vector<uint8_t>& s) {
    s[0] = 0x88;
    // The high nibble 8 means a window of 2^(8+8) bytes; 0x8800 leaves 3, so 28 keeps the header
    // check valid.
    s[1] = uint8_t(31 - (0x88 * 256) % 31);
  });
  // 0x20 is the dictionary bit; 0x7820 divides by 31, so adding 31 gives 0x3F and a valid check.
  changed("preset dictionary", [](std::vector<uint8_t>& s) { s[1] = uint8_t(0x20 | (31 - (0x7800 + 0x20) % 31)); });
  changed("damaged data", [](std::vector<uint8_t>& s) { s[s.size() / 2] ^= 0x55; });
  changed("one byte", [](std::vector<uint8_t>& s) { s.resize(1); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uLongf n = uLongf(bytes.size());
    std::vector<uint8_t> reference(bytes.size());
    // The library's own verdict comes first, so a change that left the stream valid would fail the
    // test.
    EXPECT_NE(uncompress(reference.data(), &n, c.stream.data(), uLong(c.stream.size())), Z_OK);
    std::vector<uint8_t> out(bytes.size());
    EXPECT_EQ(InflateAll(&out, c.stream), -1);
  }
}

}  // namespace
