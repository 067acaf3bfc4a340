/*
 * Deciphers and enciphers archive data in 8-byte blocks and restores scrambled entry names. SetKey
 * must come before either block call, which otherwise returns 0. The name path needs no key: it is
 * static and depends on the seed alone.
 */
#include "core/cipher_key.h"

#include "core/random.h"

const char qnCipherKey::kPlainAlphabet[53] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char qnCipherKey::kScrambledAlphabet[53] = "qWxEcRvTbYnUmIoPlKjHgFdSaZpOiMuNyBtVrCeXwQzLkJhGfDsA";

namespace {

template <bool kEncipher>
uint32_t RunBlocks(const qnBlowfish* cipher, const uint8_t* input, uint8_t* output, uint32_t length) {
  if (!cipher || !input || !output || length == 0 || length % 8 != 0) return 0;
  for (uint32_t i = 0; i < length; i += 8) {
    // Both halves are loaded before either is stored, which is what lets a buffer be processed in
    // place.
    uint32_t left = LoadLe32(input + i), right = LoadLe32(input + i + 4);
    if (kEncipher) {
      cipher->Encipher(left, right);
    } else {
      cipher->Decipher(left, right);
    }
    StoreLe32(output + i, left);
    StoreLe32(output + i + 4, right);
  }
  return length;
}

}  // namespace

void qnCipherKey::SetKey(const uint8_t* key, size_t length) {
  if (!cipher_) cipher_ = std::make_unique<qnBlowfish>();
  cipher_->SetKey(key, length);
}

uint32_t qnCipherKey::Decipher(const uint8_t* input, uint8_t* output, uint32_t length) const {
  return RunBlocks<false>(cipher_.get(), input, output, length);
}

uint32_t qnCipherKey::Encipher(const uint8_t* input, uint8_t* output, uint32_t length) const {
  return RunBlocks<true>(cipher_.get(), input, output, length);
}

uint32_t qnCipherKey::NameStart(uint32_t seed) {
  // A private generator: the process-wide one is neither disturbed nor raced.
  qn::MersenneTwister generator;
  generator.Seed(seed);
  uint32_t v = generator.Next();
  // The sum wraps to one byte: 0x01020304 gives 10, and 0xFFFFFFFF gives 1020 & 0xFF = 252.
  return ((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + (v >> 24)) & 0xFF;
}

void qnCipherKey::UnscrambleName(const char* input, char* output, size_t capacity, uint32_t seed) {
  if (!input || !output) return;
  uint32_t start = NameStart(seed);
  size_t j = 0;
  for (; j < capacity && input[j] != '\0'; ++j) {
    char c = input[j];
    for (uint32_t i = 0; i < 52; ++i) {
      // With start 0, 'x' (scrambled index 2) becomes 'C' at j = 0 but 'B' at j = 1. Characters
      // outside the alphabet stay, yet still advance j.
      if (kScrambledAlphabet[(j + start + i) % 52] == c) {
        c = kPlainAlphabet[i];
        break;
      }
    }
    output[j] = c;
  }
  // A name that fills the whole capacity gets no terminator.
  if (j < capacity) output[j] = '\0';
}

uint32_t StringHash(const char* text) {
  uint32_t crc = 0xFFFFFFFFu;
  if (!text) return crc;
  // Unsigned bytes keep values above 0x7F from sign-extending into the shift.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    crc ^= static_cast<uint32_t>(*p) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}
