// The byte-code machine: runs one compiled script as a stack machine over a
// flat, byte-addressed data area, one slice per call.
//
// Script addresses are 32-bit values:
//   bit 31 set            the host's block (low 31 bits: offset)
//   below the data size   the data area (globals, then the stack)
//   from the data size    heap blocks laid end to end in list order; freeing a
//                         block moves every later block down by its size
//                         (scripts recompute heap addresses, they rely on it).
// Every access through an address is checked to lie wholly inside the space
// it names; the machine never reads or writes outside its own memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "script/script_decoded.h"
#include "script/script_file.h"
#include "script/script_native.h"

// The record a waiting script receives (sender task id, event code, p1, p2).
struct qnScriptEvent {
  int32_t sender;
  int32_t code;
  int32_t p1;
  int32_t p2;
};
static_assert(sizeof(qnScriptEvent) == 16);

// Machine registers for the external debugger.
struct qnScriptSnapshot {
  int32_t pc;
  int32_t data_size;
  int32_t reserved;
  int32_t sp;
  int32_t frame_base;
  int32_t arg_base;
  int32_t switch_value;
};

namespace qn {

// A resolved script address: the bytes from it to the end of its space.
struct ScriptSpan {
  uint8_t* ptr = nullptr;
  uint32_t size = 0;
};

inline constexpr uint32_t kScriptNoAddress = 0xFFFFFFFFu;
inline constexpr uint32_t kScriptHostBit = 0x80000000u;
inline constexpr size_t kScriptSourceNameSize = 260;

// Why a script stopped; kNone while it can run.
enum class ScriptStop {
  kNone,
  kEnded,          // the end opcode or the end of the code
  kBadOpcode,      // a number without a row in the opcode table
  kTruncatedCode,  // an instruction runs past the code
  kStackOverflow,  // a push past the data area
  kBadFrame,       // a frame or stack range outside the data area
  kBadNativeCall,  // an argument block that is not a multiple of 4, too large, or below the stack
  kStopRequested,  // the program is closing (see core/script_stop_request.h)
};

// A stop other than the script's own end.
inline bool IsScriptFault(ScriptStop stop) { return stop != ScriptStop::kNone && stop != ScriptStop::kEnded; }
// The stop in words, for an author reading the log.
const char* ScriptStopText(ScriptStop stop);
// How many code bytes (at least as many instructions) a slice passes between
// two looks at the stop request: about a millisecond, so a closing program
// waits a frame at most. Counted only at jumps that do not go forward, so
// straight code pays nothing.
inline constexpr uint32_t kScriptStopCheckInterval = 1u << 16;

}  // namespace qn

class qnScriptVm {
 public:
  qnScriptVm(uint8_t* host_block, uint32_t host_size);
  ~qnScriptVm();
  qnScriptVm(const qnScriptVm&) = delete;
  qnScriptVm& operator=(const qnScriptVm&) = delete;

  // Loading. Replaces image, data area and heap. On failure the machine keeps
  // no image (Run answers 0) and LastLoadError says why.
  bool Load(const uint8_t* file, uint64_t size);
  qn::ScriptLoadError LastLoadError() const { return load_error_; }
  // Releases the data area, the image and every heap block.
  void Destroy();
  bool HasImage() const { return image_.bytes != nullptr; }

  // Back to the first instruction with an empty stack, for hosts that run a
  // script from its start every time. The data area (the script's globals)
  // and the heap keep their contents; a pending event wait is dropped.
  void Rewind();

  // One slice: 0 = the script has ended, 1 = it yielded and can run again.
  // A raised stop request (core/script_stop_request.h) ends the script within
  // kScriptStopCheckInterval code bytes, with stop reason kStopRequested.
  int32_t Run();
  // As Run, but also yields after max_instructions (for hosts and tools that
  // must bound a slice, such as fuzzing random code).
  int32_t RunBounded(uint64_t max_instructions);
  // Answers a pending wait with the event: copies it into the script's
  // record, pushes 1, runs a slice and copies the event code back into
  // *event (a script may change it to answer the sender). 0 when no wait.
  // max_instructions bounds that slice as RunBounded does.
  int32_t DeliverEvent(qnScriptEvent* event, uint64_t max_instructions = UINT64_MAX);

  // Natives call this to make the script wait for an event; record_address is
  // a 16-byte qnScriptEvent in script memory. False when it does not fit there.
  bool BeginEventWait(uint32_t record_address);
  bool IsWaitingForEvent() const { return wait_flag_; }
  // The host's answer when no event came this frame: push 0, end the wait.
  void AnswerWaitWithNothing();

  void SetNatives(qn::ScriptNatives natives, void* host) {
    natives_ = natives;
    native_host_ = host;
  }
  void* native_host() const { return native_host_; }
  // A new host block (the game's variable block handed over again); host
  // addresses resolve into it from the next access on.
  void SetHostBlock(uint8_t* block, uint32_t size) {
    host_ = block;
    host_size_ = block ? size : 0;
  }

  // Memory: one checked interface for natives and the machine itself.
  qn::ScriptSpan Resolve(uint32_t address) const;
  // The host pointer of one byte, or null.
  uint8_t* ResolveAddress(uint32_t address) const { return Resolve(address).ptr; }
  // The host pointer when all n bytes lie inside one space, else null.
  uint8_t* ResolveRange(uint32_t address, uint64_t n) const;
  bool ReadRange(uint32_t address, void* out, uint64_t n) const;
  bool WriteRange(uint32_t address, const void* in, uint64_t n);
  // The text at an address, up to its NUL or the end of its space; a null
  // data() when the address resolves to nothing.
  std::string_view ReadText(uint32_t address) const;
  // Writes text followed by two NULs, cut to fit the space; false when cut
  // or when there is no room even for the NULs.
  bool WriteText(uint32_t address, std::string_view text);
  // The script address of a host pointer; kScriptNoAddress outside.
  uint32_t MakeAddress(const void* p) const;

  // A zero-filled heap block; kScriptNoAddress when it cannot be made.
  uint32_t AllocHeapBlock(uint32_t size);
  // 1 when a block started at the address and is freed, else 0.
  int32_t FreeHeapBlock(uint32_t address);
  size_t HeapBlockCount() const { return heap_.size(); }

  // Expands a script text into out (capacity bytes, NUL included): "%%" is a
  // percent sign, "%<conversion>[G|L|H<digits>]" formats the datum at that
  // data, local or host address. Returns the length written.
  size_t FormatText(std::string_view text, char* out, size_t capacity) const;

  // A push past the data area stops the script (and returns false).
  bool Push(uint32_t value) {
    if (data_size_ - sp_ < 4) [[unlikely]] {
      Halt(qn::ScriptStop::kStackOverflow);
      return false;
    }
    std::memcpy(data_ + sp_, &value, 4);
    sp_ += 4;
    return true;
  }
  // An empty stack re-reads offset 0 and stays at 0; scripts never rely on
  // the value, but the machine must not fault on it.
  uint32_t Pop() {
    sp_ = sp_ >= 4 ? sp_ - 4 : 0;
    uint32_t value = 0;
    if (data_size_ - sp_ >= 4) [[likely]] {
      std::memcpy(&value, data_ + sp_, 4);
    }
    return value;
  }

  bool Snapshot(qnScriptSnapshot* out) const;
  // hi * 65536 + lo from the header (the state file's version word).
  uint32_t Version() const;

  uint32_t pc() const { return pc_; }
  uint32_t sp() const { return sp_; }
  uint32_t frame_base() const { return frame_base_; }
  uint32_t arg_base() const { return arg_base_; }
  uint32_t switch_value() const { return switch_value_; }
  uint32_t data_size() const { return data_size_; }
  // The globals at the start of the data area; the stack lies above them.
  uint32_t global_size() const { return static_cast<uint32_t>(image_.header.global_size); }
  uint32_t code_length() const { return code_length_; }
  uint8_t* data() const { return data_; }
  uint8_t* host_block() const { return host_; }
  uint32_t host_size() const { return host_size_; }
  int32_t run_state() const { return run_state_; }
  void set_run_state(int32_t state) { run_state_ = state; }
  int32_t source_line() const { return source_line_; }
  const char* source_name() const { return source_name_; }
  qn::ScriptStop stop_reason() const { return stop_; }
  // Where in the code a fault stopped the script: the offset of the
  // instruction that ran into it (kScriptNoAddress before any fault).
  uint32_t fault_offset() const { return fault_offset_; }

 private:
  struct HeapBlock {
    uint8_t* bytes;
    uint32_t size;
  };
  // kStepLookForStop: go on unless the stop request is raised.
  enum Step { kStepContinue, kStepYield, kStepEnd, kStepLookForStop };

  struct Regs;  // the registers while the dispatch loop runs
  template <bool kBounded>
  int32_t RunSlice(uint64_t budget);
  Step Execute(Regs& r, uint8_t opcode, uint32_t opcode_pc);
  Step CallNative(uint32_t number, uint32_t bytes, uint32_t opcode_pc);
  Step JumpTo(Regs& r, uint32_t at, uint32_t target);
  void Halt(qn::ScriptStop why);
  void Fault(Regs& r, qn::ScriptStop why);
  void LoadRegs(Regs& r) const;
  void StoreRegs(const Regs& r);

  // Operand decoding (flag byte and int32) and variables, on the registers.
  bool PushR(Regs& r, uint32_t value);
  uint32_t PopR(Regs& r);
  bool FetchRaw(Regs& r, uint8_t* flag, uint32_t* raw);
  uint32_t Operand(Regs& r, uint8_t* flag);
  uint32_t Target(Regs& r, uint8_t* flag);
  uint32_t ReadVariable(const Regs& r, uint32_t address, uint8_t flag, bool* found) const;
  bool StoreVariable(const Regs& r, uint32_t address, uint8_t flag, uint32_t value);
  bool SetFrameBase(Regs& r, int64_t frame_base);

  qn::ScriptImage image_{};
  // The code decoded at load; the generation changes whenever it is replaced,
  // so a slice notices a native that loaded another script.
  qn::DecodedScript decoded_;
  uint64_t decode_generation_ = 0;
  const uint8_t* code_ = nullptr;
  uint32_t code_length_ = 0;
  uint32_t pc_ = 0;
  uint8_t* data_ = nullptr;
  uint32_t sp_ = 0;
  uint32_t frame_base_ = 0;
  uint32_t arg_base_ = 0;
  uint32_t data_size_ = 0;
  uint8_t* host_ = nullptr;
  uint32_t host_size_ = 0;
  std::vector<HeapBlock> heap_;
  uint64_t heap_total_ = 0;
  uint32_t switch_value_ = 0;
  qn::ScriptNatives natives_{};
  void* native_host_ = nullptr;
  bool wait_flag_ = false;
  uint32_t wait_record_ = 0;
  int32_t source_line_ = 0;
  char source_name_[qn::kScriptSourceNameSize] = {};
  int32_t run_state_ = 1;
  qn::ScriptStop stop_ = qn::ScriptStop::kNone;
  uint32_t fault_offset_ = qn::kScriptNoAddress;
  qn::ScriptLoadError load_error_ = qn::ScriptLoadError::kNone;
};
