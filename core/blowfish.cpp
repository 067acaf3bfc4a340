/*
 * Builds a key schedule and runs single blocks through it in either direction. SetKey must come
 * first, as both directions use the tables it fills.
 */
#include "core/blowfish.h"

#include <cstring>
#include <utility>

void qnBlowfish::SetKey(const uint8_t* key, size_t length) {
  std::memcpy(p_, kInitialP, sizeof(p_));
  std::memcpy(s_, kInitialS, sizeof(s_));
  if (key && length) {
    size_t j = 0;
    for (uint32_t& word : p_) {
      uint32_t data = 0;
      for (int k = 0; k < 4; ++k) {
        // A key of 4 bytes puts the same word into all 18 P words.
        data = (data << 8) | key[j];
        j = (j + 1) % length;
      }
      word ^= data;
    }
  }
  uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    // Each result is the next input, and the tables change as they are used, so the order is
    // fixed.
    Encipher(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      Encipher(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

void qnBlowfish::Encipher(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  for (int i = 0; i < 16; ++i) {
    l ^= p_[i];
    r ^= F(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p_[16];
  l ^= p_[17];
  left = l;
  right = r;
}

void qnBlowfish::Decipher(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  // The same rounds with the P words taken backwards undo Encipher.
  for (int i = 17; i > 1; --i) {
    l ^= p_[i];
    r ^= F(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p_[1];
  l ^= p_[0];
  left = l;
  right = r;
}
