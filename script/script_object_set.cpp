/*
 * Keeps motion scripts in a map ordered by id and runs them as a chain over one state. Each run
 * copies the base state to the working state, then passes it through the objects in id order, so a
 * later script builds on what an earlier one left. Ids count up from 1 and are not reused, even
 * after a clear, which makes id order the order of adding. The base state changes only when a
 * caller sets or commits it.
 */
#include "script/script_object_set.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "platform/os/game_name_parts.h"

namespace {

// The scaled time: elapsed x factor, plus 0.5, truncated toward zero; its
// low 32 bits. A factor that gives no finite value in range counts as 0.
uint32_t ScaledTime(uint32_t elapsed, float factor) {
  // Elapsed 3 at factor 0.5 gives 1.5 + 0.5 = 2; at factor -1 it gives -2.5, cut to -2, which
  // wraps to 4294967294.
  const double scaled = static_cast<double>(elapsed) * static_cast<double>(factor) + 0.5;
  // The bound lies just under 2^63, so the cast to int64_t below stays defined; NaN and infinity
  // are caught first.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(scaled));
}

// The file's name as the set keeps it: its last part, as the game wrote it.
std::string FileNamePart(const char* name) { return std::string(pf::GameNameLastPart(name)); }

}  // namespace

qnScriptObjectSet::qnScriptObjectSet() = default;

qnScriptObjectSet::~qnScriptObjectSet() { entries_.clear(); }

int32_t qnScriptObjectSet::Add(const int32_t* params, const uint8_t* data, const char* name, int32_t count,
                               int32_t data_size, int32_t group, int32_t start, uint32_t object_start) {
  // Stopping at INT32_MAX keeps next_id_++ from overflowing.
  if (!name || !*name || next_id_ == INT32_MAX) return 0;
  // The saved form keeps 31 characters of the name; a longer one could not
  // be found again after a restore.
  std::string part = FileNamePart(name);
  // Serialize copies the whole name into a zeroed 32-byte field and relies on this limit to leave
  // the closing NUL.
  if (part.empty() || part.size() >= qn::kMotionRecordNameSize) return 0;
  const std::vector<uint8_t>* script = qn::FindOrReadMotionScript(name);
  if (!script) return 0;
  auto object = std::make_unique<qnScriptObject>(script->data(), script->size());
  object->start_time = object_start;
  object->SetWord(qn::kMotionHostUserWord, user_word_);
  object->SetParams(count, params);
  if (data) object->AttachData(data_size, data);
  const int32_t id = next_id_++;
  entries_[id] = Entry{std::move(part), std::move(object), start, group};
  return id;
}

qnScriptObject* qnScriptObjectSet::ObjectOf(int32_t id) const {
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second.object.get();
}

int qnScriptObjectSet::Remove(int32_t id) { return entries_.erase(id) != 0 ? 1 : 0; }

int qnScriptObjectSet::RemoveGroup(int32_t group) {
  std::erase_if(entries_, [group](const auto& item) { return item.second.group == group; });
  return 1;
}

int qnScriptObjectSet::Clear() {
  entries_.clear();
  return 1;
}

int qnScriptObjectSet::SetParams(int32_t id, int32_t count, const int32_t* values) {
  qnScriptObject* object = ObjectOf(id);
  return object ? object->SetParams(count, values) : 0;
}

int qnScriptObjectSet::SetStartTime(int32_t id, int32_t time) {
  if (id == 0) {
    // Add hands out no id 0, so 0 can mean the whole set.
    for (auto& [key, entry] : entries_) entry.start = time;
    return 1;
  }
  const auto it = entries_.find(id);
  if (it == entries_.end()) return 0;
  it->second.start = time;
  return 1;
}

int qnScriptObjectSet::Stop(int32_t id) {
  qnScriptObject* object = ObjectOf(id);
  if (!object) return 0;
  object->SetWord(qn::kMotionHostFinish, 1);
  return 1;
}

int qnScriptObjectSet::StopGroup(int32_t group) {
  for (auto& [id, entry] : entries_) {
    if (entry.object && entry.group == group) entry.object->SetWord(qn::kMotionHostFinish, 1);
  }
  return 1;
}

int qnScriptObjectSet::StopAll() {
  for (auto& [id, entry] : entries_) {
    if (entry.object) entry.object->SetWord(qn::kMotionHostFinish, 1);
  }
  return 1;
}

int32_t qnScriptObjectSet::IsActive(int32_t id) const {
  const qnScriptObject* object = ObjectOf(id);
  return object ? object->Word(qn::kMotionHostActive) : 0;
}

int32_t qnScriptObjectSet::IsGroupActive(int32_t group) const {
  int32_t active = 0;
  for (const auto& [id, entry] : entries_) {
    // Flag words of 0 and 2 give 2, so callers should test for nonzero, not for 1.
    if (entry.object && entry.group == group) active |= entry.object->Word(qn::kMotionHostActive);
  }
  return active;
}

int32_t qnScriptObjectSet::IsAnyActive() const {
  int32_t active = 0;
  for (const auto& [id, entry] : entries_) {
    if (entry.object) active |= entry.object->Word(qn::kMotionHostActive);
  }
  return active;
}

int qnScriptObjectSet::HasName(const char* name) const {
  if (!name) return 0;
  const std::string key = pf::GameNameKey(FileNamePart(name));
  for (const auto& [id, entry] : entries_) {
    if (pf::GameNameKey(entry.name) == key) return 1;
  }
  return 0;
}

int qnScriptObjectSet::Advance(int32_t time, int32_t started_only) {
  working_ = base_;
  int visited = 0;
  for (auto& [id, entry] : entries_) {
    if (time != -1 && entry.start == 0) {
      // A fresh entry starts now, unless only started ones may run.
      if (started_only) continue;
      entry.start = time;
    }
    if (!entry.object) continue;
    qnScriptObject& object = *entry.object;
    object.WriteState(working_);
    // Unsigned subtraction survives a clock that wraps: start -5 and time 5 give 10.
    const uint32_t elapsed = static_cast<uint32_t>(time) - static_cast<uint32_t>(entry.start);
    const uint32_t scaled = ScaledTime(elapsed, time_factor_);
    // The check comes before the subtraction, which would otherwise wrap: with object_start 500, a
    // scaled time of 300 runs nothing and 700 runs the script at 200.
    if (object.HasMachine() && object.start_time <= scaled) {
      object.RunAt(static_cast<int32_t>(scaled - object.start_time));
    }
    object.ReadState(&working_);
    visited = 1;
  }
  return visited;
}

int qnScriptObjectSet::FinishAll() {
  working_ = base_;
  int any = 0;
  for (auto& [id, entry] : entries_) {
    if (!entry.object) continue;
    entry.object->WriteState(working_);
    // Start times, object_start and the time factor play no part here, so entries that have not
    // started are run too.
    entry.object->RunFromStart();
    entry.object->ReadState(&working_);
    any = 1;
  }
  return any;
}

void qnScriptObjectSet::Destroy() {
  entries_.clear();
  // The objects were built from bytes this cache holds, so they go first.
  qn::ClearMotionScriptCache();
}
