// Compiled effects: the interface the engine calls, and the entry point that
// compiles effect text for a device (the language: effect_parser.h).
//
// The adapter description may supply a compiler of its own in place of ours
// (tests do). A text that does not compile gives no effect and InvalidCall.
#pragma once

#include <cstdint>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"

namespace pf {

class Device8;

class Effect : public Unknown {
 public:
  // State is captured at Begin and restored at End.
  virtual HResult Begin(uint32_t* passes, uint32_t flags) = 0;
  virtual HResult Pass(uint32_t index) = 0;
  virtual HResult End() = 0;
  // Parameter names are compared on their first 4 characters.
  virtual HResult SetTexture(const char* name, Texture8* texture) = 0;
  virtual HResult SetDword(const char* name, uint32_t value) = 0;
};

HResult CreateEffect(Device8* device, const void* text, uint32_t length, Effect** out);

}  // namespace pf
