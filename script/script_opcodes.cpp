/*
 * Looks up rows of the opcode table by number or exact mnemonic with a linear scan; null means no
 * match.
 */
#include "script/script_opcodes.h"

namespace qn {

const ScriptOpcodeInfo* FindScriptOpcode(uint8_t number) {
  for (const ScriptOpcodeInfo& row : kScriptOpcodes) {
    if (row.number == number) return &row;
  }
  return nullptr;
}

const ScriptOpcodeInfo* FindScriptMnemonic(std::string_view mnemonic) {
  for (const ScriptOpcodeInfo& row : kScriptOpcodes) {
    if (mnemonic == row.mnemonic) return &row;
  }
  return nullptr;
}

}  // namespace qn
