// Test-side ANM programs: commands written word by word into the file
// layout the player reads, with helpers for the common commands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graphics/anm_player.h"

namespace qvrtest {

inline qnAnmOperand AnmValue(int32_t v) { return {kAnmOperandValue, v}; }
inline qnAnmOperand AnmVariable(int32_t n) { return {kAnmOperandVariable, n}; }

// A command of `type` with its first operands (the rest stay kind 0, value 0).
qnAnmCommand AnmCommand(int32_t type, std::initializer_list<qnAnmOperand> operands);

inline qnAnmCommand AnmShow(int32_t frame, int32_t wait) {
  return AnmCommand(kAnmShowAndWait, {AnmValue(frame), AnmValue(wait), AnmValue(wait)});
}
inline qnAnmCommand AnmJump(int32_t target) { return AnmCommand(kAnmJump, {AnmValue(target)}); }

// The file: magic, the kept word, the count, 20 unused bytes, the commands.
// `count` overrides the number of commands written into the header.
std::vector<uint8_t> WriteAnm(const std::vector<qnAnmCommand>& commands, int32_t header_word = 0);
std::vector<uint8_t> WriteAnmWithCount(const std::vector<qnAnmCommand>& commands, int32_t count);

}  // namespace qvrtest
