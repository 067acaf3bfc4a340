// Natives of rectangles, task variables, matrices and effect control.
#pragma once

#include <cstdint>

#include "script/script_native.h"

namespace qn {

inline constexpr uint32_t kEffectBlockMaxSize = 64;

// The bytes of the block an effect message carries, as its receiving class
// reads them (0 for the classes that read none).
uint32_t EffectBlockSize(int32_t message);

// Fills natives 196-207, 209-218, 350, 351, 609 and 610.
void RegisterRectTaskVarNatives(qnScriptNative* table);
// Fills natives 276-278 and gives every new script task its own table.
void RegisterStringVarNatives(qnScriptNative* table);

}  // namespace qn
