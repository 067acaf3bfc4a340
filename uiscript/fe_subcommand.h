// Definitions the parser reads once from a UI script: named motions
// (#SUBCOMMAND) and key-navigation grids (#KEYBLOCK).
#pragma once

#include <cstdint>

#include "uiscript/fe_fixed_text.h"

namespace qn {

inline constexpr int kFEMaxSubcommandSlots = 16;
// Grids one #KEYBLOCK may declare.
inline constexpr int32_t kFEMaxKeyBlocks = 1024;

}  // namespace qn

// Value kinds of a subcommand.
enum : int32_t {
  kFEValueArgument = 0,   // computed by the rules of a channel slot from the call's argument
  kFEValueAlpha = 37,     // "CA"
  kFEValueBlue = 41,      // "cxb"
  kFEValueGreen = 42,     // "cxg"
  kFEValueRed = 43,       // "cxr"
  kFEValueAlphaKey = 44,  // "cxa"
  kFEValueLiteral = 45,
};

// One named motion: the motion script and how each of its parameters is
// computed when the subcommand is applied to an object.
struct qnFESubcommand {
  qnFEFixedText<32> motion_file;  // resolved in the "mot" category
  int32_t continue_flag;          // 1 "continue", 0 "oneshot"
  int32_t channel_count;
  int32_t channel_ids[qn::kFEMaxSubcommandSlots];
  qnFEFixedText<16> default_texts[qn::kFEMaxSubcommandSlots];  // the slot's bracket text, "-1" without
  int32_t value_count;
  int32_t value_kinds[qn::kFEMaxSubcommandSlots];
  int32_t value_numbers[qn::kFEMaxSubcommandSlots];  // argument: the channel slot; literal: the value
};

// One key-navigation grid and the grids it leads to (-1 = none).
struct qnFEKeyBlock {
  int32_t columns;
  int32_t rows;
  int32_t up;
  int32_t down;
  int32_t left;
  int32_t right;
};
