// One motion script in its own machine: the script reads its parameters and
// local time from a fixed host block and writes a qnMotionState there.
//
// A motion script is not a coroutine: every run rewinds its machine and runs
// it from the first instruction, until it ends, yields or calls native 38.
// Its globals keep their values from run to run; its stack does not.
// Everything here runs on the game thread.
#pragma once

#include <cstdint>
#include <memory>

#include "script/script_native.h"

class qnScriptHolder;

// The state a motion chain computes, exchanged byte for byte (140 bytes,
// little-endian) between UI-script objects, motion sets and the natives.
struct qnMotionState {
  float vector0[3];  // free for scripts
  float base[3];     // base point x, y; z: display priority
  float position[3];
  float matrix[16];
  float scale[3];
  uint32_t colour;  // ARGB; the alpha byte (offset 115) is also a sound's level
  float rotation[3];
  float vector1[3];  // free for scripts
};
static_assert(sizeof(qnMotionState) == 140);

namespace qn {

// Byte offsets of the parts, as motion scripts address them.
inline constexpr uint32_t kMotionStateVector0 = 0;
inline constexpr uint32_t kMotionStateBase = 12;
inline constexpr uint32_t kMotionStatePosition = 24;
inline constexpr uint32_t kMotionStateMatrix = 36;
inline constexpr uint32_t kMotionStateScale = 100;
inline constexpr uint32_t kMotionStateColour = 112;
inline constexpr uint32_t kMotionStateRotation = 116;
inline constexpr uint32_t kMotionStateVector1 = 128;

// The host block of a motion script (addressed with bit 31 set).
inline constexpr uint32_t kMotionHostSize = 1188;
inline constexpr uint32_t kMotionHostState = 0;
inline constexpr uint32_t kMotionHostLocalTime = 140;  // -1 during a finish run
inline constexpr uint32_t kMotionHostActive = 144;     // cleared only by native 38
inline constexpr uint32_t kMotionHostFinish = 148;     // 1 after a stop request and during a finish run
inline constexpr uint32_t kMotionHostParams = 152;
inline constexpr int32_t kMotionParamCount = 256;
inline constexpr uint32_t kMotionHostDataAddress = 1176;
inline constexpr uint32_t kMotionHostDataSize = 1180;
inline constexpr uint32_t kMotionHostUserWord = 1184;
static_assert(kMotionHostParams + 4 * kMotionParamCount == kMotionHostDataAddress);

// Instructions one run of a motion script may take: a script that loops
// without end stops there instead of holding up the frame.
inline constexpr uint64_t kMotionRunBudget = 1000000;

// The natives motion scripts call (43 entries, numbered as the scripts
// call them): maths, points, vectors and matrices, the end of a motion
// (38), random numbers, clamped interpolation and the triangle wave.
inline constexpr uint32_t kScriptObjectNativeCount = 43;
inline constexpr uint32_t kScriptObjectNativeEndMotion = 38;
ScriptNatives ScriptObjectNatives();

}  // namespace qn

class qnScriptObject {
 public:
  // Without a loadable image the object has no machine: its runs do nothing
  // and the state passes through it unchanged.
  qnScriptObject(const uint8_t* image, uint64_t size);
  ~qnScriptObject();
  qnScriptObject(const qnScriptObject&) = delete;
  qnScriptObject& operator=(const qnScriptObject&) = delete;

  bool HasMachine() const;
  // Copies up to 256 words, zeroes the rest, and makes the object active.
  int SetParams(int32_t count, const int32_t* values);
  // The 256 parameter words.
  int GetParams(int32_t* destination) const;
  // A zeroed block of size bytes in the machine holding the bytes; 0 when
  // there is no machine or a block is attached already.
  int AttachData(int32_t size, const uint8_t* bytes);
  // The attached block's bytes as they stand in the machine now, or null
  // (with *size 0) when there is none or the host block no longer names one
  // that lies wholly in the machine's memory (scripts can write those words).
  const uint8_t* DataBlock(int32_t* size) const;

  int32_t Word(uint32_t offset) const;
  void SetWord(uint32_t offset, int32_t value);
  void ReadState(qnMotionState* state) const;
  void WriteState(const qnMotionState& state);

  // Rewinds the machine and runs it with the local time in the host block.
  void RunAt(int32_t local_time);
  // The finish run: the script sees local time -1 and a finish request of
  // 1 and must produce its final state at once; the active flag, local time
  // and finish request are put back afterwards. 1 when the run yielded (the
  // script still runs), 0 when it ended or there is no machine.
  int RunFromStart();

  uint32_t start_time = 0;  // local times below it do not run the script

 private:
  // The run itself: 1 when the script yielded, 0 when it ended.
  int RunRewound();

  alignas(8) uint8_t host_[qn::kMotionHostSize] = {};
  std::unique_ptr<qnScriptHolder> holder_;
};
