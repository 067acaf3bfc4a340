// Motions: small compiled scripts ("mot" files) that compute an object's
// position, scale, rotation and colour over time. A qnScriptObjectSet chains
// several motion scripts (qnScriptObject, script/script_object.h) over one
// shared motion state, each seeing the state the one before it left.
//
// Ids are the values Add returns; an id that names no entry makes each
// operation do nothing and answer 0. Everything here runs on the game thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "script/motion_script_cache.h"
#include "script/script_object.h"

namespace qn {

// The saved form of a set (little-endian): a header, then one record per
// entry in id order, each followed by the entry's data block.
inline constexpr uint32_t kMotionSavedTotalSize = 0;  // int32: bytes of the whole form
inline constexpr uint32_t kMotionSavedCount = 4;      // int32: records
inline constexpr uint32_t kMotionSavedHeaderSize = 8;
// A record; its size word is 0 for an entry without an object, which still
// takes kMotionRecordSize bytes.
inline constexpr uint32_t kMotionRecordSizeWord = 0;  // int32: kMotionRecordSize + data size
inline constexpr uint32_t kMotionRecordName = 4;      // char[32], NUL-terminated file-name part
inline constexpr uint32_t kMotionRecordNameSize = 32;
inline constexpr uint32_t kMotionRecordGroup = 36;
inline constexpr uint32_t kMotionRecordParams = 40;        // 256 x int32
inline constexpr uint32_t kMotionRecordDataSize = 1064;    // int32, 0 = no data block
inline constexpr uint32_t kMotionRecordSinceStart = 1068;  // int32: `now` minus the entry's start
inline constexpr uint32_t kMotionRecordObjectStart = 1072;
inline constexpr uint32_t kMotionRecordSize = 1076;  // the data block follows
static_assert(kMotionRecordParams + 4 * kMotionParamCount == kMotionRecordDataSize);

// The resource category motion scripts live in.
inline constexpr const char* kMotionCategory = "mot";

}  // namespace qn

class qnScriptObjectSet {
 public:
  qnScriptObjectSet();
  ~qnScriptObjectSet();
  qnScriptObjectSet(const qnScriptObjectSet&) = delete;
  qnScriptObjectSet& operator=(const qnScriptObjectSet&) = delete;

  // Adds a motion script by its resolved name (read once per process and
  // kept in the motion-script cache) with its parameters and, when data is
  // given, a data block; the entry starts at `start` (0: at its first timed
  // run) and its script runs from the scaled time object_start on. The id,
  // or 0 when the name is empty, its file-name part does not fit an entry's
  // 31 characters, or the file cannot be read.
  int32_t Add(const int32_t* params, const uint8_t* data, const char* name, int32_t count, int32_t data_size,
              int32_t group, int32_t start, uint32_t object_start);
  // Remove answers 0 for an id without entry; the others 1.
  int Remove(int32_t id);
  int RemoveGroup(int32_t group);
  int Clear();

  int SetParams(int32_t id, int32_t count, const int32_t* values);
  // Id 0 sets every entry's start time.
  int SetStartTime(int32_t id, int32_t time);
  // Ask motions to finish (their finish request becomes 1).
  int Stop(int32_t id);
  int StopGroup(int32_t group);
  int StopAll();
  // Active flags: of one entry, and ORed over a group or the whole set.
  int32_t IsActive(int32_t id) const;
  int32_t IsGroupActive(int32_t group) const;
  int32_t IsAnyActive() const;
  // 1 when an entry's name equals the file-name part of `name`, letter case ignored.
  int HasName(const char* name) const;

  // One timed run of the chain from the base state; the result is the
  // working state. A time of -1 starts no entry. With started_only set, a
  // fresh entry (start 0) neither starts nor takes part. 1 when an entry
  // with an object was visited.
  int Advance(int32_t time, int32_t started_only);
  // Every object's finish run, chained from the base state; 1 when the set
  // has an object.
  int FinishAll();

  void SetBaseState(const qnMotionState& state) { base_ = state; }
  void GetBaseState(qnMotionState* state) const { *state = base_; }
  void SetWorkingState(const qnMotionState& state) { working_ = state; }
  void GetWorkingState(qnMotionState* state) const { *state = working_; }
  void CommitWorkingState() { base_ = working_; }
  const qnMotionState& base_state() const { return base_; }
  const qnMotionState& working_state() const { return working_; }
  void SetTimeFactor(float factor) { time_factor_ = factor; }
  // Given to objects added afterwards.
  void SetUserWord(int32_t word) { user_word_ = word; }
  size_t size() const { return entries_.size(); }

  // Writes the saved form into destination (when not null) with start times
  // taken relative to `now`; the form's size in bytes either way, the same
  // for both calls, or 0 when the form would not fit an int32 size.
  int32_t Serialize(uint8_t* destination, int32_t now) const;
  // Clears the set and adds the saved entries again, by their stored names
  // (first as they stand, then resolved in the "mot" category), with start
  // times re-based on `now`. A form that does not hold together (a size or
  // count that runs past `size` bytes) is refused whole, the set unchanged:
  // 0. An entry whose file is not found is left out.
  int Restore(const uint8_t* saved, uint64_t size, int32_t now);

  // Deletes every object and empties the process-wide motion-script cache.
  void Destroy();

 private:
  struct Entry {
    std::string name;  // file-name part of the name it was added by
    std::unique_ptr<qnScriptObject> object;
    int32_t start = 0;  // 0: not started
    int32_t group = 0;
  };
  qnScriptObject* ObjectOf(int32_t id) const;

  std::map<int32_t, Entry> entries_;
  qnMotionState base_{};
  qnMotionState working_{};
  int32_t next_id_ = 1;
  float time_factor_ = 1.0f;
  int32_t user_word_ = 0;
};
