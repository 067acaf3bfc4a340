// The fast Adler-32 gives the library's check value for every length around
// its 32-byte blocks and its modulo runs, from any starting value.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/adler32.h"

namespace {

TEST(Adler32, MatchesTheLibraryOverBlockAndRunEdges) {
  std::vector<uint8_t> bytes(70000);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) b = uint8_t((x = x * 1103515245u + 12345u) >> 23);
  const std::vector<uint8_t> full(70000, 0xFF);  // the largest sums the runs must hold
  const size_t lengths[] = {0, 1, 31, 32, 33, 63, 64, 5535, 5536, 5537, 5551, 5552, 5553, 11104, 11105, 70000};
  const uint32_t starts[] = {1, 0xFFF0FFF0u, 0x00010000u, 0x1234ABCDu & 0xFFF0FFF0u};
  for (const std::vector<uint8_t>* data : {&std::as_const(bytes), &full}) {
    for (size_t n : lengths) {
      for (size_t offset : {size_t(0), size_t(3)}) {
        if (offset + n > data->size()) continue;
        for (uint32_t start : starts) {
          const uint8_t* p = data->data() + offset;
          const uint32_t want = uint32_t(adler32(start, p, uInt(n)));
          EXPECT_EQ(Adler32(start, p, n), want) << "n " << n << " offset " << offset << " start " << start;
          EXPECT_EQ(Adler32Bytewise(start, p, n), want) << "n " << n;
        }
      }
    }
  }
}

TEST(Adler32, PiecesChainToTheWholeValue) {
  std::vector<uint8_t> bytes(40000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + (i >> 9));
  uint32_t chained = 1;
  for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1) {
    const size_t n = std::min(piece, bytes.size() - at);
    chained = Adler32(chained, bytes.data() + at, n);
  }
  EXPECT_EQ(chained, uint32_t(adler32(1, bytes.data(), uInt(bytes.size()))));
}

}  // namespace
