/*
 * Turns ANM commands into the bytes of a file, held in memory: a header padded to a fixed size,
 * then each command as its type and operand pairs.
 */
#include "tests/support/anm_writer.h"

namespace qvrtest {
namespace {

void PutWord(std::vector<uint8_t>& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  // Lowest byte first: 258 becomes 2, 1, 0, 0.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

std::vector<uint8_t> Write(const std::vector<qnAnmCommand>& commands, int32_t header_word, int32_t count) {
  std::vector<uint8_t> out = {'A', 'N', 'M', 0};
  PutWord(out, header_word);
  PutWord(out, count);
  out.resize(kAnmHeaderBytes, 0);
  for (const qnAnmCommand& c : commands) {
    PutWord(out, c.type);
    for (const qnAnmOperand& o : c.operands) {
      PutWord(out, o.kind);
      PutWord(out, o.value);
    }
  }
  return out;
}

}  // namespace

qnAnmCommand AnmCommand(int32_t type, std::initializer_list<qnAnmOperand> operands) {
  qnAnmCommand c;
  c.type = type;
  int i = 0;
  // Operands beyond kAnmOperandSlots are dropped.
  for (const qnAnmOperand& o : operands)
    if (i < kAnmOperandSlots) c.operands[i++] = o;
  return c;
}

std::vector<uint8_t> WriteAnm(const std::vector<qnAnmCommand>& commands, int32_t header_word) {
  return Write(commands, header_word, static_cast<int32_t>(commands.size()));
}

std::vector<uint8_t> WriteAnmWithCount(const std::vector<qnAnmCommand>& commands, int32_t count) {
  // The count is written unchecked, so the header can disagree with the commands that follow.
  return Write(commands, 0, count);
}

}  // namespace qvrtest
