/*
 * Holds the byte-code machine's memory, its loading and its event waits; the instruction loop is
 * not among them. Load builds the image, the data area and the decoded code, and Resolve then maps
 * script addresses onto the data area, the host block or the heap. The range and text functions go
 * through Resolve, so its bounds hold for them too. An event wait starts with BeginEventWait and
 * ends with DeliverEvent or AnswerWaitWithNothing, which push the answer onto the script's stack.
 */
#include "script/script_vm.h"

#include <cstring>

#include "core/shared_buffer.h"

namespace qn {

const char* ScriptStopText(ScriptStop stop) {
  switch (stop) {
    case ScriptStop::kNone: return "running";
    case ScriptStop::kEnded: return "ended";
    case ScriptStop::kBadOpcode: return "an opcode that does not exist";
    case ScriptStop::kTruncatedCode: return "an instruction cut off by the end of the code";
    case ScriptStop::kStackOverflow: return "stack overflow";
    case ScriptStop::kBadFrame: return "a call frame or stack range outside the data area";
    case ScriptStop::kBadNativeCall: return "a native call with a bad argument block";
    case ScriptStop::kStopRequested: return "the program closed while the script ran without yielding";
  }
  // The switch has no default, so a compiler can warn about a stop without a text; only a value
  // outside the enum gets here.
  return "an unknown stop";
}

}  // namespace qn

// A null block counts as size 0, so Resolve refuses every host address instead of adding an offset
// to null.
qnScriptVm::qnScriptVm(uint8_t* host_block, uint32_t host_size)
    : host_(host_block), host_size_(host_block ? host_size : 0) {}

qnScriptVm::~qnScriptVm() { Destroy(); }

// The host block, the natives and the stop reason are kept. The generation goes up because the
// decoded code is gone, and a slice still running must not go on with it.
void qnScriptVm::Destroy() {
  qn::ReleaseSharedBuffer(data_);
  qn::ReleaseSharedBuffer(image_.bytes);
  for (const HeapBlock& block : heap_) qn::ReleaseSharedBuffer(block.bytes);
  heap_.clear();
  heap_total_ = 0;
  decoded_.Clear();
  ++decode_generation_;
  image_ = qn::ScriptImage{};
  data_ = nullptr;
  code_ = nullptr;
  code_length_ = 0;
  data_size_ = 0;
  pc_ = sp_ = frame_base_ = arg_base_ = switch_value_ = 0;
  wait_flag_ = false;
  wait_record_ = 0;
}

// The old script is gone even when the new one fails to load. The stop reason stays kEnded until
// the last step, so a failed load never looks like a script that can run.
bool qnScriptVm::Load(const uint8_t* file, uint64_t size) {
  Destroy();
  stop_ = qn::ScriptStop::kEnded;
  fault_offset_ = qn::kScriptNoAddress;
  source_line_ = 0;
  source_name_[0] = 0;
  qn::ScriptImage image;
  load_error_ = qn::ParseScriptFile(file, size, &image);
  if (load_error_ != qn::ScriptLoadError::kNone) return false;
  auto* data = static_cast<uint8_t*>(qn::AllocSharedBuffer(image.data_size));
  if (!data) {
    // The image is still only in the local variable here, so Destroy would not find its bytes
    // later.
    qn::ReleaseSharedBuffer(image.bytes);
    load_error_ = qn::ScriptLoadError::kNoMemory;
    return false;
  }
  std::memset(data, 0, image.data_size);
  qn::InitScriptStrings(image, data);
  image_ = image;
  code_ = image.bytes + image.header.code_offset;
  code_length_ = static_cast<uint32_t>(image.header.code_length);
  data_ = data;
  data_size_ = image.data_size;
  // The stack starts right above the globals: with a global size of 400, the first push lands at
  // offset 400.
  sp_ = frame_base_ = arg_base_ = static_cast<uint32_t>(image.header.global_size);
  qn::DecodeScript(code_, code_length_, data_, data_size_, &decoded_);
  ++decode_generation_;
  stop_ = qn::ScriptStop::kNone;
  return true;
}

void qnScriptVm::Rewind() {
  if (!code_) return;
  pc_ = 0;
  sp_ = frame_base_ = arg_base_ = static_cast<uint32_t>(image_.header.global_size);
  switch_value_ = 0;
  wait_flag_ = false;
  stop_ = qn::ScriptStop::kNone;
}

// Keeps the first fault offset noted since the load and moves pc to the end of the code, so no
// instruction is left to go on with.
void qnScriptVm::Halt(qn::ScriptStop why) {
  // Inside a slice the registers are the loop's, and the slice itself notes
  // the instruction; outside one (a delivery's push) the stored pc is it.
  if (fault_offset_ == qn::kScriptNoAddress) fault_offset_ = pc_;
  stop_ = why;
  pc_ = code_length_;
}

// --- memory ---------------------------------------------------------------

qn::ScriptSpan qnScriptVm::Resolve(uint32_t address) const {
  // For example, 0x80000010 is byte 16 of the host block.
  if (address & qn::kScriptHostBit) {
    uint32_t offset = address & ~qn::kScriptHostBit;
    if (offset < host_size_) return {host_ + offset, host_size_ - offset};
    return {};
  }
  if (address < data_size_) return {data_ + address, data_size_ - address};
  // With a data size of 1000 and heap blocks of 16 and 32 bytes, address 1020 gives offset 20,
  // passes the first block and lands on byte 4 of the second, with 28 bytes left.
  uint64_t offset = uint64_t{address} - data_size_;
  for (const HeapBlock& block : heap_) {
    if (offset < block.size) return {block.bytes + offset, static_cast<uint32_t>(block.size - offset)};
    offset -= block.size;
  }
  return {};
}

// A range may not run from one heap block into the next: their script addresses touch, but their
// host memory does not.
uint8_t* qnScriptVm::ResolveRange(uint32_t address, uint64_t n) const {
  qn::ScriptSpan span = Resolve(address);
  return span.ptr && n <= span.size ? span.ptr : nullptr;
}

bool qnScriptVm::ReadRange(uint32_t address, void* out, uint64_t n) const {
  const uint8_t* p = ResolveRange(address, n);
  if (!p) return false;
  // The buffer may itself lie in script memory and overlap the range, which memcpy would not
  // allow.
  std::memmove(out, p, n);
  return true;
}

bool qnScriptVm::WriteRange(uint32_t address, const void* in, uint64_t n) {
  uint8_t* p = ResolveRange(address, n);
  if (!p) return false;
  std::memmove(p, in, n);
  return true;
}

std::string_view qnScriptVm::ReadText(uint32_t address) const {
  qn::ScriptSpan span = Resolve(address);
  if (!span.ptr) return {};
  const char* text = reinterpret_cast<const char*>(span.ptr);
  const void* nul = std::memchr(text, 0, span.size);
  return {text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : span.size};
}

// Two bytes are kept back for the NULs: a 12-byte text in a space of 10 is cut to 8 bytes and the
// answer is false. The cut counts bytes, not characters.
bool qnScriptVm::WriteText(uint32_t address, std::string_view text) {
  qn::ScriptSpan span = Resolve(address);
  if (!span.ptr) return false;
  if (span.size < 2) {
    span.ptr[0] = 0;
    return false;
  }
  const size_t room = span.size - 2;
  const size_t n = text.size() < room ? text.size() : room;
  std::memmove(span.ptr, text.data(), n);
  span.ptr[n] = 0;
  span.ptr[n + 1] = 0;
  return n == text.size();
}

// The reverse of Resolve. Pointers are compared as integers because the blocks are unrelated
// allocations; a pointer just past a block's end counts as outside it.
uint32_t qnScriptVm::MakeAddress(const void* p) const {
  auto inside = [p](const uint8_t* base, uint32_t size) {
    auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
    return base && a >= b && a - b < size;
  };
  auto offset = [p](const uint8_t* base) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(base));
  };
  if (inside(data_, data_size_)) return offset(data_);
  if (inside(host_, host_size_)) return qn::kScriptHostBit | offset(host_);
  uint64_t start = data_size_;
  for (const HeapBlock& block : heap_) {
    if (inside(block.bytes, block.size)) return static_cast<uint32_t>(start + offset(block.bytes));
    start += block.size;
  }
  return qn::kScriptNoAddress;
}

uint32_t qnScriptVm::AllocHeapBlock(uint32_t size) {
  // Heap addresses must stay below bit 31, which marks host-block addresses.
  const uint64_t start = uint64_t{data_size_} + heap_total_;
  // The sum is taken in 64 bits, so a huge size cannot wrap around and pass the check.
  if (start + size >= qn::kScriptHostBit) return qn::kScriptNoAddress;
  auto* bytes = static_cast<uint8_t*>(qn::AllocSharedBuffer(size));
  if (!bytes) return qn::kScriptNoAddress;
  std::memset(bytes, 0, size);
  heap_.push_back({bytes, size});
  heap_total_ += size;
  return static_cast<uint32_t>(start);
}

// Only a block's exact start frees it. With a data size of 1000 and blocks of 16, 32 and 8 bytes,
// freeing 1016 moves the last block from 1048 to 1016.
int32_t qnScriptVm::FreeHeapBlock(uint32_t address) {
  if (address & qn::kScriptHostBit) return 0;
  uint64_t start = data_size_;
  for (size_t i = 0; i < heap_.size(); ++i) {
    if (start == address) {
      qn::ReleaseSharedBuffer(heap_[i].bytes);
      heap_total_ -= heap_[i].size;
      heap_.erase(heap_.begin() + static_cast<ptrdiff_t>(i));
      return 1;
    }
    start += heap_[i].size;
    // Starts only grow, so once past the address no later block can match.
    if (start > address) break;
  }
  return 0;
}

// --- events and host services ---------------------------------------------

bool qnScriptVm::BeginEventWait(uint32_t record_address) {
  // Checked now so that the script cannot wait on a record that does not fit; DeliverEvent checks
  // again, since the heap may change in between.
  if (!ResolveRange(record_address, sizeof(qnScriptEvent))) return false;
  wait_flag_ = true;
  wait_record_ = record_address;
  return true;
}

// Only pushes the 0; the script reads it when the host runs its next slice.
void qnScriptVm::AnswerWaitWithNothing() {
  if (!wait_flag_) return;
  wait_flag_ = false;
  Push(0);
}

int32_t qnScriptVm::DeliverEvent(qnScriptEvent* event, uint64_t max_instructions) {
  if (!wait_flag_ || !event) return 0;
  // Heap records move when earlier blocks are freed, so the record is found
  // again by its address at each step.
  if (!WriteRange(wait_record_, event, sizeof *event)) return 0;
  // Cleared before the slice, so that a wait the script begins during it is not lost.
  wait_flag_ = false;
  Push(1);
  const int32_t result = max_instructions == UINT64_MAX ? Run() : RunBounded(max_instructions);
  qnScriptEvent after;
  // When the record no longer resolves after the slice, the event keeps the code it was sent with.
  if (ReadRange(wait_record_, &after, sizeof after)) event->code = after.code;
  return result;
}

bool qnScriptVm::Snapshot(qnScriptSnapshot* out) const {
  if (!HasImage()) return false;
  *out = {static_cast<int32_t>(pc_),          static_cast<int32_t>(data_size_),  0,
          static_cast<int32_t>(sp_),          static_cast<int32_t>(frame_base_), static_cast<int32_t>(arg_base_),
          static_cast<int32_t>(switch_value_)};
  return true;
}

// The high half goes into the upper 16 bits: 1 and 2 give 0x00010002, or 65538.
uint32_t qnScriptVm::Version() const {
  return HasImage() ? (uint32_t{image_.header.version_high} << 16) | image_.header.version_low : 0;
}
