// Motions: small compiled scripts ("mot" files) that compute an object's
// position, scale, rotation and colour over time. A qnScriptObject runs one
// motion script in its own machine around a fixed host block; a
// qnScriptObjectSet chains several of them over one shared motion state, each
// seeing the state the one before it left.
//
// A motion script is not a coroutine: every run rewinds its machine and runs
// it from the first instruction with the current local time, until it ends
// or yields. Its globals keep their values from run to run; its stack does
// not. Everything here runs on the game thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class qnScriptHolder;

// The state a motion chain computes, exchanged byte for byte (140 bytes).
struct qnMotionState {
  float vector0[3];  // free for scripts
  float base[3];     // base point x, y; z: display priority
  float position[3];
  float matrix[16];
  float scale[3];
  uint32_t colour;  // ARGB; the alpha byte is also a sound's level
  float rotation[3];
  float vector1[3];  // free for scripts
};
static_assert(sizeof(qnMotionState) == 140);

namespace qn {

// The host block of a motion script (addressed with bit 31 set).
inline constexpr uint32_t kMotionHostSize = 1188;
inline constexpr uint32_t kMotionHostState = 0;
inline constexpr uint32_t kMotionHostLocalTime = 140;  // -1 during a finish run
inline constexpr uint32_t kMotionHostActive = 144;
inline constexpr uint32_t kMotionHostFinish = 148;
inline constexpr uint32_t kMotionHostParams = 152;
inline constexpr int32_t kMotionParamCount = 256;
inline constexpr uint32_t kMotionHostDataAddress = 1176;
inline constexpr uint32_t kMotionHostDataSize = 1180;
inline constexpr uint32_t kMotionHostUserWord = 1184;
// Instructions one run of a motion script may take: a script that loops
// without end stops there instead of holding up the frame.
inline constexpr uint64_t kMotionRunBudget = 1000000;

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
  // A zeroed block of size bytes in the machine holding the bytes; 0 when
  // there is no machine or a block is attached already.
  int AttachData(int32_t size, const uint8_t* bytes);

  int32_t Word(uint32_t offset) const;
  void SetWord(uint32_t offset, int32_t value);
  void ReadState(qnMotionState* state) const;
  void WriteState(const qnMotionState& state);

  // Rewinds the machine and runs it with the local time in the host block.
  void RunAt(int32_t local_time);

  uint32_t start_time = 0;

 private:
  alignas(8) uint8_t host_[qn::kMotionHostSize] = {};
  std::unique_ptr<qnScriptHolder> holder_;
};

class qnScriptObjectSet {
 public:
  qnScriptObjectSet();
  ~qnScriptObjectSet();
  qnScriptObjectSet(const qnScriptObjectSet&) = delete;
  qnScriptObjectSet& operator=(const qnScriptObjectSet&) = delete;

  // Adds a motion script by its resolved name (read once per process and
  // kept in the motion-script cache) with its parameters and, when data is
  // given, a data block. The id, or 0 when the name is empty or the file
  // cannot be read.
  int32_t Add(const int32_t* params, const uint8_t* data, const char* name, int32_t count, int32_t data_size,
              int32_t group, int32_t start, uint32_t object_start);
  // Removes every entry.
  int Clear();
  // Asks every motion to finish.
  int StopAll();
  // The OR of every object's active flag.
  int32_t IsAnyActive() const;
  // One timed run of the chain (see the class comment); 1 when an entry
  // with an object was visited.
  int Advance(int32_t time, int32_t started_only);

  void SetBaseState(const qnMotionState& state) { base_ = state; }
  const qnMotionState& base_state() const { return base_; }
  const qnMotionState& working_state() const { return working_; }
  void SetTimeFactor(float factor) { time_factor_ = factor; }
  void SetUserWord(int32_t word) { user_word_ = word; }
  size_t size() const { return entries_.size(); }

  // Deletes every object and empties the process-wide motion-script cache.
  void Destroy();

 private:
  struct Entry {
    std::string name;  // file-name part of the name it was added by
    std::unique_ptr<qnScriptObject> object;
    int32_t start = 0;  // 0: not started
    int32_t group = 0;
  };

  std::map<int32_t, Entry> entries_;
  qnMotionState base_{};
  qnMotionState working_{};
  int32_t next_id_ = 1;
  float time_factor_ = 1.0f;
  int32_t user_word_ = 0;
};

namespace qn {

// Files in the motion-script cache (for tests and the debug view).
size_t MotionScriptCacheSize();

}  // namespace qn
