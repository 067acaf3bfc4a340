// Shader definition files for tests: named blocks of text lines laid out as
// the engine reads them, and small program and effect texts to put in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrtest {

struct ShdBlock {
  std::string name;  // up to 15 characters
  std::vector<std::string> lines;
};

// Header, one record per block, then each block's lines with their NULs.
std::vector<uint8_t> MakeShd(const std::vector<ShdBlock>& blocks);

// A vertex program that transforms by c0-c3, colours by c8 and passes the
// first coordinate set on.
inline const std::vector<std::string> kShdBasicVs = {"vs.1.1", "m4x4 oPos, v0, c0", "mov oD0, c8", "mov oT0, v7"};

// An effect of one pass that modulates the first texture by the colour.
inline const std::vector<std::string> kShdBasicEffect = {
    "texture tex0;",
    "dword fogc = 0xFF000000;",
    "technique t {",
    "  pass p {",
    "    Texture[0] = <tex0>;",
    "    ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;",
    "    FogColor = <fogc>;",
    "  }",
    "}",
};

}  // namespace qvrtest
