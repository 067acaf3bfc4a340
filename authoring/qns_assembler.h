// Writes compiled script files for the demo game, the tests and the
// benchmarks: a C++ builder (QnsBuilder) and a small text front end for
// readable sources. Opcodes, mnemonics and operand counts come from the
// machine's own table (script/script_opcodes.h).
//
// File = 52-byte header | zlib stream of the rest of the image, where
// image = header | code | padding to 4 | string table | NUL-terminated texts.
// The header says: code at 52, string table right after the padded code.
//
// Text form, one statement per line, ';' starts a comment:
//   .globals 64          .stack 256          .version 1 2
//   .string 16 "abc"     (initialiser: text copied to data offset 16; \n \" \\ \xNN)
//   loop:                (label; operands "@loop" give its code offset)
//   lt G0 100            (mnemonic and operands; "op 63" emits any opcode byte)
//                        (mnemonics: the opcode table of script/script_opcodes.h)
// Operands:
//   5  -3  0x10         immediate integer (flag 0x03)
//   s:-3  f:1.5         signed immediate (0x23), float immediate (0x04)
//   G4  G4.s  G4.f      variable at data address 4: integer (0x13), signed (0x33), float (0x14)
//   G4.b G4.sb G4.w G4.sw   byte (0x11/0x31), 16-bit (0x12/0x32)
//   H8  H8.f ...        the same for host-block offset 8 (address 0x80000000 | 8)
//   pop  pop.s  pop.f   a value popped from the stack (0x43 / 0x63 / 0x44)
//   *pop *pop.b ...     pop an address and read the variable there (0x50 | width)
//   @label              the label's code offset as an immediate
//   raw:FLAG:VALUE      any flag byte and value
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_opcodes.h"

namespace qvrauthor {

struct QnsOperand {
  uint8_t flag = 0x03;
  int32_t value = 0;
  std::string label;  // when set, value becomes the label's code offset
};

QnsOperand Imm(int32_t v);
QnsOperand SignedImm(int32_t v);
QnsOperand FloatImm(float f);
// A variable at a script address: width 1, 2, 3 (integer) or 4 (float).
QnsOperand Var(uint32_t address, int width = 3, bool is_signed = false);
QnsOperand IntVar(uint32_t address);
QnsOperand SignedVar(uint32_t address);
QnsOperand FloatVar(uint32_t address);
QnsOperand ByteVar(uint32_t address, bool is_signed = false);
QnsOperand WordVar(uint32_t address, bool is_signed = false);
constexpr uint32_t HostAddress(uint32_t offset) { return 0x80000000u | offset; }
QnsOperand Pop(int width = 3, bool is_signed = false);
QnsOperand PopDeref(int width = 3);
QnsOperand LabelRef(std::string name);
QnsOperand Raw(uint8_t flag, int32_t value);

class QnsBuilder {
 public:
  QnsBuilder& Globals(int32_t bytes);
  QnsBuilder& Stack(int32_t bytes);
  QnsBuilder& Version(uint16_t high, uint16_t low);
  // A string initialiser: text (NUL added) copied to data_offset at load.
  QnsBuilder& String(int32_t data_offset, std::string text);

  QnsBuilder& Op(uint8_t opcode, std::vector<QnsOperand> operands = {});  // qn::kOp<Name> or any byte
  QnsBuilder& Label(const std::string& name);
  QnsBuilder& RawCode(const std::vector<uint8_t>& bytes);
  // Common sequences.
  QnsBuilder& Native(int32_t number, int32_t argument_words) {
    return Op(qn::kOpNative, {Imm(number), Imm(argument_words * 4)});
  }
  QnsBuilder& End() { return Op(qn::kOpEnd); }
  uint32_t Here() const { return static_cast<uint32_t>(code_.size()); }

  // Overrides for malformed files: the word at a header offset (0..48,
  // multiple of 4) in the file as written.
  QnsBuilder& OverrideHeaderWord(uint32_t offset, uint32_t value);

  // Appends the statements of the text form; false with a message naming the line on error.
  bool Assemble(std::string_view source, std::string* error = nullptr);

  std::vector<uint8_t> Code() const;   // labels resolved
  std::vector<uint8_t> Image() const;  // header and unpacked body
  std::vector<uint8_t> File() const;   // header and zlib body
  // Any image (header and body, perhaps edited) written as a file.
  static std::vector<uint8_t> Pack(const std::vector<uint8_t>& image);

 private:
  struct Fixup {
    size_t at;
    std::string label;
  };
  int32_t globals_ = 64;
  int32_t stack_ = 256;
  uint16_t version_high_ = 1;
  uint16_t version_low_ = 0;
  std::vector<std::pair<int32_t, std::string>> strings_;
  std::vector<uint8_t> code_;
  std::vector<Fixup> fixups_;
  std::vector<std::pair<std::string, uint32_t>> labels_;
  std::vector<std::pair<uint32_t, uint32_t>> overrides_;
};

}  // namespace qvrauthor
