// The effect object: the parsed passes of an effect's first technique
// applied to a device. Begin notes every state, stage state and texture the
// passes assign and End puts them back, so whatever the device showed before
// the effect is what it shows after.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/effect.h"
#include "platform/gfx/effect_parser.h"

namespace pf {

class EffectObject : public Effect {
 public:
  // Holds the device while it lives.
  EffectObject(Device8* device, EffectDesc desc);

  HResult Begin(uint32_t* passes, uint32_t flags) override;
  HResult Pass(uint32_t index) override;
  HResult End() override;
  HResult SetTexture(const char* name, Texture8* texture) override;
  HResult SetDword(const char* name, uint32_t value) override;

  // What the parser noted and left out (unknown states and the like).
  const std::vector<std::string>& Warnings() const { return desc_.warnings; }

 protected:
  ~EffectObject() override;

 private:
  struct Param {
    EffectParameter decl;
    Texture8* texture = nullptr;  // held
  };
  Param* FindParam(const std::string& name, bool texture);

  struct Saved {
    EffectAssignment::Target target;
    uint32_t state, stage, value;
    Texture8* texture;  // held
  };
  Device8* device_;
  EffectDesc desc_;
  std::vector<Param> params_;
  bool begun_ = false;
  std::vector<Saved> saved_;
};

}  // namespace pf
