// The particle native table: what a particle script (run by qnTaskParticle)
// can call. Version 0x20000 scripts get 51 natives, every other version the
// first 44; numbers past the table do nothing.
#pragma once

#include <cstdint>

#include "script/script_native.h"

namespace qn {

inline constexpr uint32_t kParticleScriptVersion2 = 0x20000;
inline constexpr uint32_t kParticleNativeCount = 44;
inline constexpr uint32_t kParticleNativeCountVersion2 = 51;

// The table for a script of that version; the host is the qnTaskParticle.
ScriptNatives ParticleNatives(uint32_t script_version);

}  // namespace qn
