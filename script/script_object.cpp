/*
 * Runs one motion script against a host block that C++ and the script share. Callers put
 * parameters, state and local time into the block, a run rewinds the machine and executes the
 * script, and the new state is read back from the same bytes. When no image could be loaded there
 * is no holder, and the methods that need a machine return early.
 */
#include "script/script_object.h"

#include <cstring>

#include "script/script_holder.h"

qnScriptObject::qnScriptObject(const uint8_t* image, uint64_t size) {
  if (!image) return;
  holder_ = std::make_unique<qnScriptHolder>(host_, qn::kMotionHostSize);
  // Passing this as the host is what lets native 38 cast it back and clear the active word.
  holder_->SetNatives(qn::ScriptObjectNatives(), this);
  if (!holder_->LoadMemory(image, size)) {
    holder_.reset();
    return;
  }
  SetWord(qn::kMotionHostActive, 1);
}

// Defined here because the holder's type is complete only in this file, and unique_ptr needs that
// to delete it.
qnScriptObject::~qnScriptObject() = default;

bool qnScriptObject::HasMachine() const { return holder_ && holder_->machine(); }

// memcpy avoids reading raw bytes through an int pointer. The offset is not checked: offset + 4
// must stay within kMotionHostSize.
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
  // The clamp protects what follows: 256 words from offset 152 end at 1176, where the data address
  // is kept.
  if (count > qn::kMotionParamCount) count = qn::kMotionParamCount;
  uint8_t* params = host_ + qn::kMotionHostParams;
  std::memset(params, 0, sizeof(int32_t) * qn::kMotionParamCount);
  if (count > 0) std::memcpy(params, values, sizeof(int32_t) * static_cast<size_t>(count));
  SetWord(qn::kMotionHostActive, 1);
  return 1;
}

int qnScriptObject::GetParams(int32_t* destination) const {
  std::memcpy(destination, host_ + qn::kMotionHostParams, sizeof(int32_t) * qn::kMotionParamCount);
  return 1;
}

int qnScriptObject::AttachData(int32_t size, const uint8_t* bytes) {
  if (!HasMachine() || Word(qn::kMotionHostDataAddress) != 0 || size < 0) return 0;
  qnScriptVm* vm = holder_->machine();
  const uint32_t address = vm->AllocHeapBlock(static_cast<uint32_t>(size));
  // Both host words are still unset here, so a failed allocation leaves the object free to attach
  // later.
  if (address == qn::kScriptNoAddress) return 0;
  if (bytes && size > 0) vm->WriteRange(address, bytes, static_cast<uint64_t>(size));
  SetWord(qn::kMotionHostDataAddress, static_cast<int32_t>(address));
  SetWord(qn::kMotionHostDataSize, size);
  return 1;
}

const uint8_t* qnScriptObject::DataBlock(int32_t* size) const {
  *size = 0;
  const uint32_t address = static_cast<uint32_t>(Word(qn::kMotionHostDataAddress));
  const int32_t bytes = Word(qn::kMotionHostDataSize);
  if (!HasMachine() || address == 0 || bytes <= 0) return nullptr;
  const uint8_t* block = holder_->machine()->ResolveRange(address, static_cast<uint64_t>(bytes));
  if (block) *size = bytes;
  return block;
}

// Callers check HasMachine first, as the holder is used without a test.
int qnScriptObject::RunRewound() {
  qnScriptVm* vm = holder_->machine();
  vm->Rewind();
  // A slice that runs off the end of the code answers 1 and notes the end
  // only at the next call; a motion that has nothing left to run has ended.
  const int32_t result = vm->RunBounded(qn::kMotionRunBudget);
  return result != 0 && vm->stop_reason() == qn::ScriptStop::kNone && vm->pc() < vm->code_length() ? 1 : 0;
}

// The outcome of the run is dropped; a script reports its end by clearing the active word through
// native 38.
void qnScriptObject::RunAt(int32_t local_time) {
  if (!HasMachine()) return;
  // A held machine (run state 0) is not run, as for any other host.
  if (holder_->machine()->run_state() == 0) return;
  SetWord(qn::kMotionHostLocalTime, local_time);
  RunRewound();
}

int qnScriptObject::RunFromStart() {
  if (!HasMachine()) return 0;
  const int32_t active = Word(qn::kMotionHostActive);
  const int32_t local_time = Word(qn::kMotionHostLocalTime);
  const int32_t finish = Word(qn::kMotionHostFinish);
  SetWord(qn::kMotionHostLocalTime, -1);
  SetWord(qn::kMotionHostFinish, 1);
  // A held machine is not run but counts as yielded, since its script has not ended.
  const int yielded = holder_->machine()->run_state() == 0 ? 1 : RunRewound();
  // This also undoes a native 38 called during the finish run. The state the script wrote is kept.
  SetWord(qn::kMotionHostActive, active);
  SetWord(qn::kMotionHostLocalTime, local_time);
  SetWord(qn::kMotionHostFinish, finish);
  return yielded;
}
