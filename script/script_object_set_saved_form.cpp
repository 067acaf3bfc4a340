// The saved form of a motion set (layout in script/script_object_set.h):
// what save data keeps of a set, so that its motions go on after a load.
// The motion state, local times, active flags and finish requests are not
// kept: a restored motion is active and runs from its re-based start.
//
// A saved form comes back from a save file, which is outside input: its
// sizes and counts are checked against the bytes given before anything is
// read, and a form that does not hold together is refused whole.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/game_name_parts.h"
#include "script/natives_resource_path.h"
#include "script/script_object_set.h"

namespace {

int32_t SavedWord(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void PutSavedWord(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

// One record as read from a saved form.
struct SavedMotion {
  bool has_object = false;
  std::string name;
  int32_t group = 0;
  const uint8_t* params = nullptr;
  const uint8_t* data = nullptr;
  int32_t data_size = 0;
  int32_t since_start = 0;
  uint32_t object_start = 0;
};

// Reads every record of the form, checking each against the bytes left;
// false at the first that does not fit or does not agree with itself.
bool ReadSavedMotions(const uint8_t* saved, uint64_t size, std::vector<SavedMotion>* out) {
  if (!saved || size < qn::kMotionSavedHeaderSize) return false;
  const int32_t total = SavedWord(saved + qn::kMotionSavedTotalSize);
  const int32_t count = SavedWord(saved + qn::kMotionSavedCount);
  if (total < static_cast<int32_t>(qn::kMotionSavedHeaderSize) || static_cast<uint64_t>(total) > size || count < 0)
    return false;
  uint64_t at = qn::kMotionSavedHeaderSize;
  const uint64_t end = static_cast<uint64_t>(total);
  // Each record takes at least kMotionRecordSize bytes, so the count is
  // bounded by the size before the loop ends.
  for (int32_t i = 0; i < count; ++i) {
    if (end - at < qn::kMotionRecordSize) return false;
    const uint8_t* record = saved + at;
    const int32_t record_size = SavedWord(record + qn::kMotionRecordSizeWord);
    SavedMotion motion;
    if (record_size == 0) {
      at += qn::kMotionRecordSize;
      out->push_back(motion);
      continue;
    }
    motion.data_size = SavedWord(record + qn::kMotionRecordDataSize);
    if (motion.data_size < 0 ||
        static_cast<int64_t>(record_size) != int64_t{qn::kMotionRecordSize} + motion.data_size ||
        static_cast<uint64_t>(record_size) > end - at)
      return false;
    const char* name = reinterpret_cast<const char*>(record + qn::kMotionRecordName);
    const size_t name_length = strnlen(name, qn::kMotionRecordNameSize);
    if (name_length == qn::kMotionRecordNameSize) return false;
    motion.has_object = true;
    motion.name.assign(name, name_length);
    motion.group = SavedWord(record + qn::kMotionRecordGroup);
    motion.params = record + qn::kMotionRecordParams;
    motion.data = motion.data_size > 0 ? record + qn::kMotionRecordSize : nullptr;
    motion.since_start = SavedWord(record + qn::kMotionRecordSinceStart);
    motion.object_start = static_cast<uint32_t>(SavedWord(record + qn::kMotionRecordObjectStart));
    out->push_back(motion);
    at += static_cast<uint64_t>(record_size);
  }
  return true;
}

}  // namespace

int32_t qnScriptObjectSet::Serialize(uint8_t* destination, int32_t now) const {
  uint64_t total = qn::kMotionSavedHeaderSize;
  for (const auto& [id, entry] : entries_) {
    int32_t data_size = 0;
    if (entry.object) entry.object->DataBlock(&data_size);
    total += qn::kMotionRecordSize + static_cast<uint64_t>(data_size);
  }
  if (total > INT32_MAX) return 0;
  if (!destination) return static_cast<int32_t>(total);

  std::memset(destination, 0, qn::kMotionSavedHeaderSize);
  PutSavedWord(destination + qn::kMotionSavedTotalSize, static_cast<int32_t>(total));
  PutSavedWord(destination + qn::kMotionSavedCount, static_cast<int32_t>(entries_.size()));
  uint8_t* record = destination + qn::kMotionSavedHeaderSize;
  for (const auto& [id, entry] : entries_) {
    std::memset(record, 0, qn::kMotionRecordSize);
    if (!entry.object) {
      record += qn::kMotionRecordSize;
      continue;
    }
    int32_t data_size = 0;
    const uint8_t* data = entry.object->DataBlock(&data_size);
    PutSavedWord(record + qn::kMotionRecordSizeWord, static_cast<int32_t>(qn::kMotionRecordSize) + data_size);
    std::memcpy(record + qn::kMotionRecordName, entry.name.data(), entry.name.size());
    PutSavedWord(record + qn::kMotionRecordGroup, entry.group);
    int32_t params[qn::kMotionParamCount];
    entry.object->GetParams(params);
    std::memcpy(record + qn::kMotionRecordParams, params, sizeof params);
    PutSavedWord(record + qn::kMotionRecordDataSize, data_size);
    PutSavedWord(record + qn::kMotionRecordSinceStart,
                 static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(entry.start)));
    PutSavedWord(record + qn::kMotionRecordObjectStart, static_cast<int32_t>(entry.object->start_time));
    if (data_size > 0) std::memcpy(record + qn::kMotionRecordSize, data, static_cast<size_t>(data_size));
    record += qn::kMotionRecordSize + static_cast<uint32_t>(data_size);
  }
  return static_cast<int32_t>(total);
}

int qnScriptObjectSet::Restore(const uint8_t* saved, uint64_t size, int32_t now) {
  std::vector<SavedMotion> motions;
  if (!ReadSavedMotions(saved, size, &motions)) return 0;
  Clear();
  for (const SavedMotion& motion : motions) {
    if (!motion.has_object) continue;
    // The stored name is a file-name part; a saved name with a folder in it
    // is cut back to one, so a save file cannot reach elsewhere.
    const std::string bare(pf::GameNameLastPart(motion.name));
    if (bare.empty() || bare.size() >= qn::kMotionRecordNameSize) continue;
    int32_t params[qn::kMotionParamCount];
    std::memcpy(params, motion.params, sizeof params);
    const int32_t start = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(motion.since_start));
    auto add = [&](const char* name) {
      return Add(params, motion.data, name, qn::kMotionParamCount, motion.data_size, motion.group, start,
                 motion.object_start);
    };
    // The set was filled with names resolved in the motion category, which
    // a bare name does not find in an archive: that is the second try.
    if (add(bare.c_str()) != 0) continue;
    char resolved[260];
    if (qn::ResolveScriptResourcePath(bare.c_str(), qn::kMotionCategory, resolved, sizeof resolved)) add(resolved);
  }
  return 1;
}
