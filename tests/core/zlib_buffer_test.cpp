/*
 * Round trips texts through qn::DeflateBuffer and qn::InflateBuffer and pins down what the byte
 * count and the complete flag each report. Pack compresses a text into a vector of the exact
 * packed size, and Sample supplies repetitive input. The tests then shorten the destination or
 * damage the packed bytes and look at both results, because a stream can deliver output and still
 * be incomplete.
 */
#include "core/zlib_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Pack(const std::string& text) {
  std::vector<uint8_t> packed(qn::DeflateBound(text.size()));
  const int64_t n = qn::DeflateBuffer(packed.data(), packed.size(), text.data(), text.size());
  EXPECT_GT(n, 0);
  packed.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return packed;
}

std::string Sample() {
  std::string s;
  // 7919 shares no factor with 1000, so the numbers run through all 1000 values and then repeat;
  // the repetition lets the packed size fall under half.
  for (int i = 0; i < 5000; ++i) s += "line " + std::to_string(i * 7919 % 1000) + "\n";
  return s;
}

TEST(ZlibBuffer, RoundTripReportsACompleteStream) {
  const std::string text = Sample();
  const auto packed = Pack(text);
  EXPECT_LT(packed.size(), text.size() / 2);
  std::string out(text.size(), '\0');
  bool complete = false;
  EXPECT_EQ(qn::InflateBuffer(out.data(), out.size(), packed.data(), packed.size(), &complete),
            static_cast<int64_t>(text.size()));
  EXPECT_TRUE(complete);
  EXPECT_EQ(out, text);
}

TEST(ZlibBuffer, ShortDestinationCutsTheOutput) {
  const std::string text = Sample();
  const auto packed = Pack(text);
  std::string out(100, '\0');
  bool complete = true;
  EXPECT_EQ(qn::InflateBuffer(out.data(), out.size(), packed.data(), packed.size(), &complete), 100);
  EXPECT_FALSE(complete);
  EXPECT_EQ(out, text.substr(0, 100));
}

TEST(ZlibBuffer, DamagedStreamsAreNotComplete) {
  const std::string text = Sample();
  const auto packed = Pack(text);
  std::string out(text.size(), '\0');
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
  };
  auto truncated = packed;
  truncated.resize(packed.size() / 2);
  auto no_checksum = packed;
  // The last four bytes of a zlib stream are its Adler-32, so all the data is still there and only
  // the check is missing.
  no_checksum.resize(packed.size() - 4);
  auto bad_checksum = packed;
  bad_checksum.back() ^= 1;
  auto bad_header = packed;
  bad_header[0] = 0x00;
  for (const Case& c : {Case{"truncated", truncated}, Case{"no checksum", no_checksum},
                        Case{"bad checksum", bad_checksum}, Case{"bad header", bad_header}, Case{"empty", {}}}) {
    bool complete = true;
    const int64_t n = qn::InflateBuffer(out.data(), out.size(), c.stream.data(), c.stream.size(), &complete);
    EXPECT_FALSE(complete) << c.name;
    // Output made before the damage may stay counted, so a partial count is accepted and only
    // complete tells it from success.
    EXPECT_GE(n, 0) << c.name;
    EXPECT_LE(n, static_cast<int64_t>(text.size())) << c.name;
  }
}

TEST(ZlibBuffer, EmptyInputAndTooSmallDestination) {
  const auto packed = Pack("");
  bool complete = false;
  EXPECT_EQ(qn::InflateBuffer(nullptr, 0, packed.data(), packed.size(), &complete), 0);
  EXPECT_TRUE(complete);
  const std::string text = Sample();
  std::vector<uint8_t> small(16);
  EXPECT_EQ(qn::DeflateBuffer(small.data(), small.size(), text.data(), text.size()), -1);
  EXPECT_EQ(qn::InflateBuffer(nullptr, 10, packed.data(), packed.size()), -1);
}

}  // namespace
