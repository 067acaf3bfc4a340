// The Blowfish block cipher as published (16 rounds), used by enciphered
// archives. A block is two 32-bit words, left half first.
#pragma once

#include <cstddef>
#include <cstdint>

class qnBlowfish {
 public:
  // Key bytes are cycled into the 18 P words four at a time (big-endian),
  // then a zero block is enciphered over and over to refill P and the S-boxes.
  void SetKey(const uint8_t* key, size_t length);
  void Encipher(uint32_t& left, uint32_t& right) const;
  void Decipher(uint32_t& left, uint32_t& right) const;

  static const uint32_t kInitialP[18];
  static const uint32_t kInitialS[4][256];

 private:
  uint32_t F(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }
  uint32_t p_[18];
  uint32_t s_[4][256];
};
