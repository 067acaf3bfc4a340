/*
 * Checks the block cipher against known answers, the input that deciphering refuses, the restoring
 * of scrambled names and the hash used for name seeds. Scrambled names come from the archive
 * writer and are turned back by qnCipherKey, so the two sides must agree on the seed and the
 * alphabet.
 */
#include "core/cipher_key.h"

#include <gtest/gtest.h>

#include <cstring>

#include "authoring/archive_writer.h"
#include "core/random.h"

namespace {

struct KnownAnswer {
  uint8_t key_byte;
  uint8_t plain_byte;
  uint8_t cipher[8];
};

TEST(CipherKeyTest, BlowfishKnownAnswersInLittleEndianWordOrder) {
  // Four key bytes cycled over 72 give the published all-zero and all-FF keys.
  const KnownAnswer cases[] = {
      {0x00, 0x00, {0x45, 0x97, 0xF9, 0x4E, 0x78, 0xDD, 0x98, 0x61}},
      {0xFF, 0xFF, {0xD5, 0x6F, 0x86, 0x51, 0x8A, 0xCB, 0x5E, 0xB8}},
  };
  for (const KnownAnswer& c : cases) {
    qnCipherKey key;
    uint8_t key_bytes[4];
    std::memset(key_bytes, c.key_byte, 4);
    key.SetKey(key_bytes, 4);
    uint8_t block[8];
    std::memset(block, c.plain_byte, 8);
    // Source and target are the same buffer, so working in place is tested in both directions.
    ASSERT_EQ(key.Encipher(block, block, 8), 8u);
    EXPECT_EQ(0, std::memcmp(block, c.cipher, 8));
    ASSERT_EQ(key.Decipher(block, block, 8), 8u);
    for (uint8_t b : block) EXPECT_EQ(b, c.plain_byte);
  }
}

TEST(CipherKeyTest, DecipherRefusesWhatIsNotWholeBlocks) {
  uint8_t buffer[16] = {};
  qnCipherKey no_key;
  EXPECT_EQ(no_key.Decipher(buffer, buffer, 8), 0u);
  qnCipherKey key;
  const uint8_t k[4] = {1, 2, 3, 4};
  key.SetKey(k, 4);
  // The return value is the number of bytes deciphered: 0 without a key, for a null source, for no
  // bytes and for 12, which is not a multiple of 8.
  EXPECT_EQ(key.Decipher(buffer, buffer, 0), 0u);
  EXPECT_EQ(key.Decipher(buffer, buffer, 12), 0u);
  EXPECT_EQ(key.Decipher(nullptr, buffer, 8), 0u);
  EXPECT_EQ(key.Decipher(buffer, buffer, 16), 16u);
}

TEST(CipherKeyTest, UnscrambleRestoresScrambledNamesAndKeepsOtherBytes) {
  const char* names[] = {"BG01.HG3", "start.qns",
                         ("ev_\x95\x5c"
                          "A.ogg"),
                         ""};
  for (uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
    for (const char* name : names) {
      std::string scrambled = qvrauthor::ScrambleArchiveName(name, seed);
      char out[32] = {};
      qnCipherKey::UnscrambleName(scrambled.c_str(), out, sizeof(out) - 1, seed);
      EXPECT_STREQ(out, name) << "seed " << seed;
      for (size_t j = 0; j < scrambled.size(); ++j) {
        // Bytes outside the alphabet, such as 0x95, must pass unchanged, or double-byte names
        // would break.
        if (!std::strchr(qnCipherKey::kPlainAlphabet, name[j])) {
          EXPECT_EQ(scrambled[j], name[j]);
        }
      }
    }
  }
}

TEST(CipherKeyTest, NameRestoringLeavesTheProcessGeneratorAlone) {
  qnRandom random;
  random.Seed(1234);
  uint32_t expected = random.NextInt();
  random.Seed(1234);
  char name[] = "ABCDEF";
  qnCipherKey::UnscrambleName(name, name, 6, 99);
  EXPECT_EQ(random.NextInt(), expected);
}

TEST(CipherKeyTest, StringHashIsMsbFirstCrc32WithoutFinalInversion) {
  EXPECT_EQ(StringHash(""), kDefaultArchiveNameSeed);
  EXPECT_EQ(StringHash(nullptr), kDefaultArchiveNameSeed);
  // The check value of this CRC (initial all ones, not reflected, no final XOR).
  EXPECT_EQ(StringHash("123456789"), 0x0376E6E7u);
}

}  // namespace
