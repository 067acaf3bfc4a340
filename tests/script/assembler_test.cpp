// The assembler writes the layout the loader reads: checked byte for byte on
// a small program with a native call and a string initialiser.
#include <gtest/gtest.h>

#include <cstring>

#include "authoring/qns_assembler.h"
#include "core/zlib_buffer.h"

namespace {

TEST(QnsAssembler, WritesHeaderCodeStringTableAndZlibBody) {
  const char* source = R"(
    .globals 64
    .stack 256
    .string 16 "abc"
    set G0 5            ; G0 = 5 (pushes 5)
    eos
    push 16             ; address of "abc"
    native 17 4         ; text length, one argument word
    popto G4
    eos
    end
  )";
  qvrauthor::QnsBuilder builder;
  std::string error;
  ASSERT_TRUE(builder.Assemble(source, &error)) << error;
  // An instruction is a one-byte opcode, then for each operand a tag byte and a 32-bit
  // little-endian value: set G0 5 becomes 0x15, then 0x13 with 0, then 0x03 with 5.
  const std::vector<uint8_t> code = {
      0x15, 0x13, 0x00, 0x00, 0x00, 0x00, 0x03, 0x05, 0x00, 0x00, 0x00,  // set G0 5
      0x3C,                                                              // eos
      0x25, 0x03, 0x10, 0x00, 0x00, 0x00,                                // push 16
      0x2B, 0x03, 0x11, 0x00, 0x00, 0x00, 0x03, 0x04, 0x00, 0x00, 0x00,  // native 17 4
      0x26, 0x13, 0x04, 0x00, 0x00, 0x00,                                // popto G4
      0x3C, 0x3B,                                                        // eos, end
  };
  EXPECT_EQ(builder.Code(), code);

  const std::vector<uint8_t> image = builder.Image();
  // Header 52, code padded from 37 to 40, one string entry of 8, and 4 for abc with its
  // terminator: 104 bytes in all.
  ASSERT_EQ(image.size(), 52u + 40 + 8 + 4);
  auto word = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, image.data() + at, 4);
    return v;
  };
  EXPECT_EQ(std::memcmp(image.data(), "QNS\0", 4), 0);
  EXPECT_EQ(word(12), 52u);
  EXPECT_EQ(word(16), 37u);
  EXPECT_EQ(word(20), 92u);  // code rounded up to 40
  EXPECT_EQ(word(24), 1u);
  EXPECT_EQ(word(32), 64u);
  EXPECT_EQ(word(36), 256u);
  EXPECT_EQ(word(48), image.size() - 52);
  // The text offset counts from the start of the string table at 92, so 8 leads to byte 100.
  EXPECT_EQ(word(92), 8u);   // text right after the one entry
  EXPECT_EQ(word(96), 16u);  // data offset
  EXPECT_EQ(std::memcmp(image.data() + 100, "abc", 4), 0);

  const std::vector<uint8_t> file = builder.File();
  ASSERT_GT(file.size(), 52u);
  // The header stays uncompressed in the file form; the zlib stream starts at byte 52.
  EXPECT_EQ(std::memcmp(file.data(), image.data(), 52), 0);
  std::vector<uint8_t> body(image.size() - 52 + 1);  // a spare byte: the stream must end exactly
  EXPECT_EQ(InflateBuffer(body.data(), static_cast<uint32_t>(body.size()), file.data() + 52,
                          static_cast<uint32_t>(file.size() - 52)),
            static_cast<int32_t>(image.size() - 52));
  EXPECT_EQ(std::memcmp(body.data(), image.data() + 52, image.size() - 52), 0);
}

TEST(QnsAssembler, OperandFormsAndLabels) {
  qvrauthor::QnsBuilder builder;
  ASSERT_TRUE(builder.Assemble(R"(
    top:
    add s:-1 f:1.0
    add G4.sb H8.w
    add pop.f *pop.b
    jmp @top
    jmp @later
    later:
    op 200 raw:0x99:7
  )"));
  const auto code = builder.Code();
  // Three adds of 11 bytes, two jumps of 6 and the final op of 6 make 51; labels take no space.
  ASSERT_EQ(code.size(), 3u * 11 + 2u * 6 + 6);
  // Takes the offset of the tag byte; the value sits in the four bytes after it.
  auto operand = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, code.data() + at + 1, 4);
    return std::make_pair(code[at], v);
  };
  EXPECT_EQ(operand(1), std::make_pair(uint8_t{0x23}, -1));
  EXPECT_EQ(operand(6), std::make_pair(uint8_t{0x04}, 0x3F800000));
  EXPECT_EQ(operand(12), std::make_pair(uint8_t{0x31}, 4));
  // An H operand keeps its offset, 8, in the low bits and sets the top bit of the value.
  EXPECT_EQ(operand(17), std::make_pair(uint8_t{0x12}, static_cast<int32_t>(0x80000008u)));
  EXPECT_EQ(operand(23), std::make_pair(uint8_t{0x44}, 0));
  EXPECT_EQ(operand(28), std::make_pair(uint8_t{0x51}, 0));
  EXPECT_EQ(operand(34), std::make_pair(uint8_t{0x03}, 0));   // @top
  // 33 bytes of adds plus 12 of jumps put the label at 45, where the last op begins.
  EXPECT_EQ(operand(40), std::make_pair(uint8_t{0x03}, 45));  // @later, a forward label
  EXPECT_EQ(code[45], 200);
  EXPECT_EQ(operand(46), std::make_pair(uint8_t{0x99}, 7));
}

TEST(QnsAssembler, ReportsTheLineOfAnError) {
  for (const char* bad : {"add 1", "frobnicate", "push G4.q", ".string 4 abc", ".globals", "op 300"}) {
    qvrauthor::QnsBuilder builder;
    std::string error;
    EXPECT_FALSE(builder.Assemble(std::string("nop\n") + bad, &error)) << bad;
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

}  // namespace
