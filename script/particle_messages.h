// qnTaskParticle's messages (265 to 272) and its setup block.
#pragma once

#include <cstdint>

enum qnParticleMessage : int32_t {
  kParticleMsgLoad = 265,       // p2 -> qnParticleBlock, or 0 (nothing)
  kParticleMsgStart = 266,      // running; the plane draws the particles
  kParticleMsgStop = 267,       // not running; the plane is hidden
  kParticleMsgRelease = 268,    // not running; script, picture, particles and plane go
  kParticleMsgRunning = 269,    // out = running
  kParticleMsgUserWords = 270,  // p2 -> 32 words for the script
  kParticleMsgAlpha = 271,      // p2 = alpha 0 ... 256 (255 and above: 256)
  kParticleMsgTarget = 272,     // p2 = the plane task the script may ask about; 0 for none
};

// The setup block, copied whole from the script's memory.
struct qnParticleBlock {
  char script_name[128];   // the compiled particle script
  char picture_name[128];  // the particles' picture; empty for none
  uint32_t count;          // particles
  float depth;             // the plane's depth and every particle's z bias
  uint32_t user_words[32];
};
static_assert(sizeof(qnParticleBlock) == 392);
