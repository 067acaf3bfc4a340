// The names effects use for device states and their values (internal to the
// effect parser).
#pragma once

#include <cstdint>
#include <string_view>

namespace pf::effect {

// How a state's value is written.
enum class ValueKind {
  Dword,
  Bool,
  Float,
  Blend,
  Cmp,
  Cull,
  Fill,
  Shade,
  FogMode,
  BlendOp,
  MaterialSource,
  ZBuffer,
  TexOp,
  TexArg,
  Address,
  Filter
};

struct StateName {
  const char* name;
  bool stage;       // a texture-stage state (written State[n])
  uint32_t number;  // render-state or texture-stage-state number
  ValueKind kind;
};

// The state of that name (case does not matter), or null.
const StateName* FindState(std::string_view name);

// The value of an enum name for a kind (case does not matter); false when
// the kind has no such name.
bool FindEnumValue(ValueKind kind, std::string_view name, uint32_t* value);

}  // namespace pf::effect
