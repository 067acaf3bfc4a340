// qnTaskParticle's messages (265 to 272) and its setup block.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_PARTICLE_MESSAGES(X)                                                                 \
  X(kParticleMsgLoad, 265)       /* p2 -> qnParticleBlock, or 0 (nothing) */                    \
  X(kParticleMsgStart, 266)      /* running; the plane draws the particles */                   \
  X(kParticleMsgStop, 267)       /* not running; the plane is hidden */                         \
  X(kParticleMsgRelease, 268)    /* not running; script, picture, particles and plane go */     \
  X(kParticleMsgRunning, 269)    /* out = running */                                            \
  X(kParticleMsgUserWords, 270)  /* p2 -> 32 words for the script */                            \
  X(kParticleMsgAlpha, 271)      /* p2 = alpha 0 ... 256 (255 and above: 256) */                \
  X(kParticleMsgTarget, 272)     /* p2 = the plane task the script may ask about; 0 for none */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kParticleMessages, QN_PARTICLE_MESSAGES)

// The setup block, copied whole from the script's memory.
struct qnParticleBlock {
  char script_name[128];   // the compiled particle script
  char picture_name[128];  // the particles' picture; empty for none
  uint32_t count;          // particles
  float depth;             // the plane's depth and every particle's z bias
  uint32_t user_words[32];
};
static_assert(sizeof(qnParticleBlock) == 392);
