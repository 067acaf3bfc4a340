// The key of an enciphered archive: Blowfish on the entries' data and
// directory words, and the letter substitution that hides entry names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/blowfish.h"
#include "core/util_bytes.h"

class qnCipherKey {
 public:
  // The two 52-letter alphabets of the name substitution: every letter of the
  // first appears once in the second, in another order.
  static const char kPlainAlphabet[53];
  static const char kScrambledAlphabet[53];

  // Blowfish key schedule on the bytes (the context is made on the first key).
  void SetKey(const uint8_t* key, size_t length);
  // ECB over `length` bytes (input may equal output): `length`, or 0 when no
  // key is set, a buffer is null or length is 0 or not a multiple of 8.
  uint32_t Decipher(const uint8_t* input, uint8_t* output, uint32_t length) const;
  // The same, enciphering (for the tools that build archives).
  uint32_t Encipher(const uint8_t* input, uint8_t* output, uint32_t length) const;

  // Restores a scrambled name of at most `capacity` bytes (it ends at its
  // first NUL): each letter at index j is shifted back by the name's start
  // value (drawn from `seed`) plus j; other bytes stay. Input may equal output.
  static void UnscrambleName(const char* input, char* output, size_t capacity, uint32_t seed);
  // The start value of a name: the low byte of the sum of the four bytes of
  // the first value that a Mersenne Twister seeded with `seed` draws.
  static uint32_t NameStart(uint32_t seed);

 private:
  std::unique_ptr<qnBlowfish> cipher_;
};

// 32-bit hash of a text, of the CRC-32 family: initial value all ones, each
// byte XORed into the top byte, then eight shift steps with the polynomial
// 0x04C11DB7; no final inversion.
uint32_t StringHash(const char* text);

// The name seed of an archive whose game code was never set.
inline constexpr uint32_t kDefaultArchiveNameSeed = 0xFFFFFFFFu;  // StringHash("")
