#include "graphics/qnlz.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/byte_reader.h"

namespace {

struct Row {
  uint32_t window_bits, length_bits;
};
constexpr Row kQnlzRows[kQnlzRowCount] = {{13, 3}, {12, 4}, {11, 5}, {10, 6}, {9, 7}};
constexpr uint16_t kNone = 0xFFFF;
// One 2-byte match word yields at most 130 bytes.
constexpr uint64_t kMaxBytesPerDataByte = 65;

// The match chains: a ring of 2^W slots, each a position linked into the list
// of its bucket, oldest first (a forward link is all the search needs); inserting into a full ring evicts the oldest
// position, which is always the head of its bucket.
class MatchChains {
 public:
  MatchChains(const uint8_t* in, uint64_t length, uint32_t window_bits)
      : in_(in),
        length_(length),
        window_(1u << window_bits),
        buckets_(2u << window_bits),
        position_(window_),
        next_(window_, kNone),
        head_(buckets_, kNone),
        tail_(buckets_, kNone) {}

  // The three bytes at p as a little-endian number (0 past the end), modulo the bucket count.
  uint32_t Key(uint64_t p) const {
    uint32_t v = in_[p];
    if (p + 1 < length_) v |= uint32_t(in_[p + 1]) << 8;
    if (p + 2 < length_) v |= uint32_t(in_[p + 2]) << 16;
    return v % buckets_;
  }

  void Insert(uint64_t p) {
    const uint32_t slot = uint32_t(inserted_ % window_);
    if (inserted_ >= window_) {
      const uint32_t old_key = Key(position_[slot]);
      const uint16_t successor = next_[slot];
      head_[old_key] = successor;
      if (successor == kNone) tail_[old_key] = kNone;
    }
    const uint32_t key = Key(p);
    position_[slot] = p;
    next_[slot] = kNone;
    if (tail_[key] == kNone) {
      head_[key] = uint16_t(slot);
    } else {
      next_[tail_[key]] = uint16_t(slot);
    }
    tail_[key] = uint16_t(slot);
    ++inserted_;
  }

  // The longest match for p, oldest first among equals; its length and position.
  uint32_t Longest(uint64_t p, uint32_t max_length, uint64_t* match) const {
    const uint64_t limit = std::min<uint64_t>(max_length, length_ - p);
    uint32_t best = 0;
    for (uint16_t s = head_[Key(p)]; s != kNone; s = next_[s]) {
      const uint64_t m = position_[s];
      if (in_[m] != in_[p]) continue;
      uint32_t count = 1;
      while (count < limit && in_[m + count] == in_[p + count]) ++count;
      if (count > best) {
        best = count;
        *match = m;
        if (count == limit) break;
      }
    }
    return best;
  }

 private:
  const uint8_t* in_;
  uint64_t length_;
  uint32_t window_, buckets_;
  std::vector<uint64_t> position_;
  std::vector<uint16_t> next_, head_, tail_;
  uint64_t inserted_ = 0;
};

}  // namespace

int64_t QnlzDecode(uint8_t* out, uint64_t capacity, const uint8_t* block, uint64_t block_size) {
  const qnByteReader r(block, block_size);
  uint32_t row = 0, length = 0, flag_count = 0, data_count = 0, flag_offset = 0, data_offset = 0;
  if (!r.Matches(0, "QNLZ", 4) || !r.U32(4, &row) || !r.U32(8, &length) || !r.U32(12, &flag_count) ||
      !r.U32(16, &data_count) || !r.U32(20, &flag_offset) || !r.U32(24, &data_offset)) {
    return -1;
  }
  const uint8_t* flags = r.At(flag_offset, flag_count);
  const uint8_t* data = r.At(data_offset, data_count);
  if (row >= kQnlzRowCount || !flags || !data) return -1;
  // A length the data area cannot produce is refused before anyone allocates it.
  if (length > uint64_t(data_count) * kMaxBytesPerDataByte) return -1;
  if (!out) return length;
  if (length > capacity) return -1;
  const uint32_t length_bits = kQnlzRows[row].length_bits;
  const uint32_t length_mask = (1u << length_bits) - 1;
  const uint64_t flag_bits = uint64_t(flag_count) * 8;
  uint64_t o = 0, bit = 0, d = 0;
  while (o < length) {
    if (bit >= flag_bits) return -1;
    const bool match = (flags[bit >> 3] >> (bit & 7)) & 1u;
    ++bit;
    if (!match) {
      if (d >= data_count) return -1;
      out[o++] = data[d++];
      continue;
    }
    if (data_count - d < 2) return -1;
    const uint32_t word = uint32_t(data[d]) | uint32_t(data[d + 1]) << 8;
    d += 2;
    const uint64_t distance = (word >> length_bits) + 1;
    if (distance > o) return -1;
    // A match that runs past the length stops there.
    const uint64_t n = std::min<uint64_t>((word & length_mask) + 3, length - o);
    const uint8_t* from = out + o - distance;
    for (uint64_t i = 0; i < n; ++i) out[o + i] = from[i];  // bytewise: overlaps repeat the pattern
    o += n;
  }
  return length;
}

uint64_t QnlzEncode(const uint8_t* in, uint64_t length, std::vector<uint8_t>* out, uint32_t row) {
  if (row >= kQnlzRowCount || length > UINT32_MAX || (!in && length)) return 0;
  const Row param = kQnlzRows[row];
  const uint32_t max_length = (1u << param.length_bits) + 2;
  try {
    MatchChains chains(in, length, param.window_bits);
    // Every token costs at most one data byte per input byte; one spare flag
    // byte and one trailing data byte keep empty input and the tail in bounds.
    std::vector<uint8_t> flags(length / 8 + 1, 0);
    std::vector<uint8_t> data;
    data.reserve(length + 1);
    uint64_t tokens = 0;
    for (uint64_t p = 0; p < length;) {
      uint64_t match = 0;
      const uint32_t best = chains.Longest(p, max_length, &match);
      uint64_t covered = 1;
      if (best >= 3) {
        flags[tokens >> 3] = uint8_t(flags[tokens >> 3] | 1u << (tokens & 7));
        const uint32_t word = (best - 3) | uint32_t(p - match - 1) << param.length_bits;
        data.push_back(uint8_t(word));
        data.push_back(uint8_t(word >> 8));
        covered = best;
      } else {
        data.push_back(in[p]);
      }
      ++tokens;
      for (uint64_t i = 0; i < covered; ++i) chains.Insert(p + i);
      p += covered;
    }
    const uint64_t flag_count = tokens == 0 ? 1 : (tokens + 7) / 8;
    const uint64_t data_count = data.size() + 1;
    const uint64_t total = kQnlzHeaderSize + flag_count + data_count;
    if (!out) return total;
    out->assign(total, 0);
    uint8_t* b = out->data();
    std::memcpy(b, "QNLZ", 4);
    StoreU32(b + 4, row);
    StoreU32(b + 8, uint32_t(length));
    StoreU32(b + 12, uint32_t(flag_count));
    StoreU32(b + 16, uint32_t(data_count));
    StoreU32(b + 20, uint32_t(kQnlzHeaderSize));
    StoreU32(b + 24, uint32_t(kQnlzHeaderSize + flag_count));
    std::memcpy(b + kQnlzHeaderSize, flags.data(), flag_count);
    if (!data.empty()) std::memcpy(b + kQnlzHeaderSize + flag_count, data.data(), data.size());
    return total;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
