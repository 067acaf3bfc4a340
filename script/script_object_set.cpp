#include "script/script_object_set.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/util_path.h"
#include "script/script_holder.h"

namespace {

// Motion-script files by the name they were added with (letter case
// ignored), so each is read from the archives once however many objects run it.
struct CachedScript {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<CachedScript>& Cache() {
  static std::vector<CachedScript> cache;
  return cache;
}

bool SameNameNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

const CachedScript* FindOrRead(const char* name) {
  for (const CachedScript& cached : Cache()) {
    if (SameNameNoCase(cached.name, name)) return &cached;
  }
  std::vector<uint8_t> bytes;
  if (!qn::ReadScriptFile(name, &bytes) || bytes.empty()) return nullptr;
  Cache().push_back({name, std::move(bytes)});
  return &Cache().back();
}

// The scaled time: elapsed x factor, plus 0.5, truncated toward zero; its
// low 32 bits. A factor that gives no finite value in range counts as 0.
uint32_t ScaledTime(uint32_t elapsed, float factor) {
  const double scaled = static_cast<double>(elapsed) * static_cast<double>(factor) + 0.5;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(scaled));
}

}  // namespace

namespace qn {

size_t MotionScriptCacheSize() { return Cache().size(); }

}  // namespace qn

qnScriptObject::qnScriptObject(const uint8_t* image, uint64_t size) {
  if (!image) return;
  holder_ = std::make_unique<qnScriptHolder>(host_, qn::kMotionHostSize);
  if (!holder_->LoadMemory(image, size)) {
    holder_.reset();
    return;
  }
  SetWord(qn::kMotionHostActive, 1);
}

qnScriptObject::~qnScriptObject() = default;

bool qnScriptObject::HasMachine() const { return holder_ && holder_->machine(); }

int32_t qnScriptObject::Word(uint32_t offset) const {
  int32_t value = 0;
  std::memcpy(&value, host_ + offset, sizeof value);
  return value;
}

void qnScriptObject::SetWord(uint32_t offset, int32_t value) { std::memcpy(host_ + offset, &value, sizeof value); }

void qnScriptObject::ReadState(qnMotionState* state) const {
  std::memcpy(state, host_ + qn::kMotionHostState, sizeof *state);
}

void qnScriptObject::WriteState(const qnMotionState& state) {
  std::memcpy(host_ + qn::kMotionHostState, &state, sizeof state);
}

int qnScriptObject::SetParams(int32_t count, const int32_t* values) {
  if (count < 0 || !values) count = 0;
  if (count > qn::kMotionParamCount) count = qn::kMotionParamCount;
  uint8_t* params = host_ + qn::kMotionHostParams;
  std::memset(params, 0, sizeof(int32_t) * qn::kMotionParamCount);
  if (count > 0) std::memcpy(params, values, sizeof(int32_t) * static_cast<size_t>(count));
  SetWord(qn::kMotionHostActive, 1);
  return 1;
}

int qnScriptObject::AttachData(int32_t size, const uint8_t* bytes) {
  if (!HasMachine() || Word(qn::kMotionHostDataAddress) != 0 || size < 0) return 0;
  qnScriptVm* vm = holder_->machine();
  const uint32_t address = vm->AllocHeapBlock(static_cast<uint32_t>(size));
  if (address == qn::kScriptNoAddress) return 0;
  if (bytes && size > 0) vm->WriteRange(address, bytes, static_cast<uint64_t>(size));
  SetWord(qn::kMotionHostDataAddress, static_cast<int32_t>(address));
  SetWord(qn::kMotionHostDataSize, size);
  return 1;
}

void qnScriptObject::RunAt(int32_t local_time) {
  if (!HasMachine()) return;
  qnScriptVm* vm = holder_->machine();
  // A held machine (run state 0) is not run, as for any other host.
  if (vm->run_state() == 0) return;
  SetWord(qn::kMotionHostLocalTime, local_time);
  vm->Rewind();
  vm->RunBounded(qn::kMotionRunBudget);
}

qnScriptObjectSet::qnScriptObjectSet() = default;

qnScriptObjectSet::~qnScriptObjectSet() { entries_.clear(); }

int32_t qnScriptObjectSet::Add(const int32_t* params, const uint8_t* data, const char* name, int32_t count,
                               int32_t data_size, int32_t group, int32_t start, uint32_t object_start) {
  if (!name || !*name || next_id_ == INT32_MAX) return 0;
  const CachedScript* script = FindOrRead(name);
  if (!script) return 0;
  auto object = std::make_unique<qnScriptObject>(script->bytes.data(), script->bytes.size());
  object->start_time = object_start;
  object->SetWord(qn::kMotionHostUserWord, user_word_);
  object->SetParams(count, params);
  if (data) object->AttachData(data_size, data);
  char part[260] = {};
  qn::GetFileNamePart(part, sizeof part, name);
  const int32_t id = next_id_++;
  entries_[id] = Entry{part, std::move(object), start, group};
  return id;
}

int qnScriptObjectSet::Clear() {
  entries_.clear();
  return 1;
}

int qnScriptObjectSet::StopAll() {
  for (auto& [id, entry] : entries_) {
    if (entry.object) entry.object->SetWord(qn::kMotionHostFinish, 1);
  }
  return 1;
}

int32_t qnScriptObjectSet::IsAnyActive() const {
  int32_t active = 0;
  for (const auto& [id, entry] : entries_) {
    if (entry.object) active |= entry.object->Word(qn::kMotionHostActive);
  }
  return active;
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
    const uint32_t elapsed = static_cast<uint32_t>(time) - static_cast<uint32_t>(entry.start);
    const uint32_t scaled = ScaledTime(elapsed, time_factor_);
    if (object.HasMachine() && object.start_time <= scaled) {
      object.RunAt(static_cast<int32_t>(scaled - object.start_time));
    }
    object.ReadState(&working_);
    visited = 1;
  }
  return visited;
}

void qnScriptObjectSet::Destroy() {
  entries_.clear();
  Cache().clear();
}
