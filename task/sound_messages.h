// The messages of the sound task (type 13, "SOUND TASK"), 154 to 185, and
// the records some of them carry by address in p2. Scripts reach the task
// through the root's answer to message 30; p1 is a channel 0-31 unless said
// otherwise. Answers go to the out word.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_SOUND_MESSAGES(X)                                                                                         \
  X(kSoundMsgLoadStream, 154)       /* p2 = file name; out = 1 loaded, 0 failed */                                   \
  X(kSoundMsgLoadStatic, 155)       /* p2 = file name; out = 1 loaded, 0 failed */                                   \
  X(kSoundMsgUnload, 156)                                                                                            \
  X(kSoundMsgPlay, 157)             /* p2 = loop count (0 endless) */                                                \
  X(kSoundMsgPause, 158)                                                                                             \
  X(kSoundMsgStop, 159)             /* stop and rewind */                                                            \
  X(kSoundMsgIsPlaying, 160)        /* out = 1 while playing */                                                      \
  X(kSoundMsgSetVolume, 161)        /* p2 = percent */                                                               \
  X(kSoundMsgGetVolume, 162)        /* out = percent */                                                              \
  X(kSoundMsgFadeVolume, 163)       /* p2 = duration << 16 | target percent */                                       \
  X(kSoundMsgSetPan, 164)           /* p2 = pan -100..100 */                                                         \
  X(kSoundMsgGetPan, 165)           /* out = pan */                                                                  \
  X(kSoundMsgFadePan, 166)          /* p2 = duration << 16 | (target pan & 0xFFFF) */                                \
  X(kSoundMsgMaxDistance, 167)      /* p2 -> two floats, the second the maximum distance */                          \
  X(kSoundMsgPosition3D, 168)       /* p2 -> three floats x, y, z */                                                 \
  X(kSoundMsgStopAll, 169)          /* every playing channel stopped, rewound, unloaded */                           \
  X(kSoundMsgVelocity3D, 170)       /* p2 -> three floats */                                                         \
  X(kSoundMsgDopplerFactor, 171)    /* p2 -> one float */                                                            \
  X(kSoundMsgIsFading, 172)         /* p2 -> int: 1 while a volume fade runs */                                      \
  X(kSoundMsgLoopInfo, 173)         /* p2 -> qnSoundLoopInfo */                                                      \
  X(kSoundMsgMixerGroup, 174)       /* p2 = mixer group number */                                                    \
  X(kSoundMsgLengthMs, 175)         /* out = length in milliseconds */                                               \
  X(kSoundMsgPlayCount, 176)        /* out = ends reached since the last play or stop */                             \
  X(kSoundMsgNothing, 177)                                                                                           \
  X(kSoundMsgAddGroup, 178)         /* p1 = group id, p2 -> four ints: kind, first, end, volume */                   \
  X(kSoundMsgRemoveGroup, 179)      /* p1 = group id */                                                              \
  /* p1 = group id | 0 << 16 to use the loop record; p2 = name; out = channel or -1 */                               \
  X(kSoundMsgGroupLoadStream, 180)                                                                                   \
  X(kSoundMsgGroupLoadStatic, 181)  /* p1 = group id; p2 = name; out = channel or -1 */                              \
  X(kSoundMsgKindLoadStream, 182)   /* p1 = kind | 0 << 16 to use the loop record; p2 = name; out = channel or -1 */ \
  X(kSoundMsgKindLoadStatic, 183)   /* p1 = kind; p2 = name; out = channel or -1 */                                  \
  X(kSoundMsgKindOfName, 184)       /* p2 = kind name; out = qnSoundKind */                                          \
  X(kSoundMsgUnloadWhenDone, 185)
// clang-format on
QN_DEFINE_TASK_MESSAGES(kSoundMessages, QN_SOUND_MESSAGES)

// Fades carry the duration in ticks in the high 16 bits of p2 and the
// target in the low 16 bits.
inline constexpr intptr_t SoundFadeParam(int32_t target, int32_t duration) {
  return static_cast<intptr_t>((static_cast<uint32_t>(duration) << 16) | (static_cast<uint32_t>(target) & 0xFFFFu));
}

// The loop points of a file, by name (message 173): 48 bytes.
struct qnSoundLoopInfo {
  static constexpr int kNameSize = 32;
  char name[kNameSize];  // NUL-terminated, compared without regard to case
  int64_t loopStart;     // sample frame
  int64_t loopEnd;       // sample frame, -1 = the end of the sound
};
static_assert(sizeof(qnSoundLoopInfo) == 48);

// What a channel group holds: "bgm", "se", "pcm", anything else.
enum qnSoundKind : int32_t { kSoundKindBgm = 0, kSoundKindSe = 1, kSoundKindPcm = 2, kSoundKindOther = 3 };
