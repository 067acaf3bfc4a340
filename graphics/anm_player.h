// The ANM animation player: a small program of numbered commands that picks
// which frame of a multi-frame picture an image-list layer shows, for how
// long, and the layer's alpha, visibility and offset. Every Step runs the
// commands that have become due on the frame clock since the last one.
//
// File layout (32-bit little-endian words, signed):
//   0   "ANM" and a NUL
//   4   a word kept with the player, not interpreted
//   8   command count N (at least 1)
//   12  20 bytes not read
//   32  N commands of 68 bytes: the type, then eight (kind, value) operands,
//       of which only the first three are used
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kAnmHeaderBytes = 32;
inline constexpr uint32_t kAnmCommandBytes = 68;
inline constexpr int32_t kAnmOperandSlots = 8;
inline constexpr int32_t kAnmVariableCount = 64;
// A program whose loop holds no wait (or only waits of 0 or less) would keep
// one step running for ever: a step runs at most this many commands and goes
// on from there at the next step.
inline constexpr int32_t kAnmMaxCommandsPerStep = 10000;

enum qnAnmCommandType : int32_t {
  kAnmShowAndWait = 0,     // frame = V1; wait = random(V2, V3)
  kAnmRandom = 1,          // D1 = random(V2, V3)
  kAnmCountedLoop = 2,     // variable V1 > 0: decrement it and go on; else jump to V2
  kAnmJump = 3,            // jump to V1
  kAnmJumpIfPositive = 4,  // jump to V2 when V1 > 0
  kAnmJumpIfEqual = 5,     // the comparisons of V1 with V2 jump to V3
  kAnmJumpIfNotEqual = 6,
  kAnmJumpIfGreater = 7,
  kAnmJumpIfLess = 8,
  kAnmJumpIfGreaterEqual = 9,
  kAnmJumpIfLessEqual = 10,
  kAnmGetParameter = 11,  // D1 = the owner's parameter
  kAnmSetAlpha = 12,      // alpha = V1
  kAnmSetVisible = 13,    // visible = V1
  kAnmSetOffset = 14,     // x offset = V1, y offset = V2
  kAnmWait = 15,          // wait = random(V1, V2), the frame stays
};

// Operand kinds: 0 and 2 are the value itself, 1 the variable numbered by
// the value; any other kind reads 0.
enum qnAnmOperandKind : int32_t {
  kAnmOperandValue = 0,
  kAnmOperandVariable = 1,
  kAnmOperandValueToo = 2,
};

struct qnAnmOperand {
  int32_t kind = 0;
  int32_t value = 0;
};

struct qnAnmCommand {
  int32_t type = 0;
  qnAnmOperand operands[kAnmOperandSlots] = {};
};
static_assert(sizeof(qnAnmCommand) == kAnmCommandBytes);

// What the program shows: five words in this order.
struct qnAnmOutput {
  int32_t frame = 0;
  int32_t alpha = 255;
  int32_t visible = 1;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
};
static_assert(sizeof(qnAnmOutput) == 20);

class qnAnmPlayer {
 public:
  qnAnmPlayer() = default;

  // Resets the player, then loads a program: 1, or 0 (the player left empty)
  // for a wrong magic, a count below 1, or fewer bytes than the count needs.
  int Load(const uint8_t* data, size_t size);
  // Drops the program; the program counter and the parameter keep their values.
  void Reset();
  void SetParameter(int32_t value) { parameter_ = value; }
  // Runs the commands due at `time` (the owner's frame clock): 1 when the
  // frame to show changed, else 0 (also for changes of alpha, visibility or offset).
  int Step(int32_t time);
  // Step, and on a change a copy of the output block.
  int StepAndGet(int32_t time, qnAnmOutput* output);
  void GetOutputs(qnAnmOutput* output) const { *output = output_; }
  const qnAnmOutput& outputs() const { return output_; }

  int32_t command_count() const { return count_; }
  int32_t pc() const { return pc_; }
  int32_t header_word() const { return header_word_; }
  int32_t parameter() const { return parameter_; }
  // Out-of-range numbers read 0.
  int32_t variable(int32_t index) const;
  void set_speed(float speed) { speed_ = speed; }

 private:
  int32_t Value(const qnAnmCommand& c, int n) const;
  // The variable a destination operand names; null when its number is out of range.
  int32_t* Destination(const qnAnmCommand& c, int n);
  void JumpTo(int32_t target);
  // Runs the waiting command types: the clock advances by the wait that ran out.
  void EndWait(int64_t* elapsed, int32_t next_wait);
  void Execute(const qnAnmCommand& c, int64_t* elapsed, int32_t* frame);

  std::vector<qnAnmCommand> commands_;
  int32_t count_ = 0;
  int32_t header_word_ = 0;
  int32_t wait_ = 0;
  int32_t pc_ = 0;
  int32_t base_time_ = 0;
  int32_t parameter_ = 0;
  int32_t variables_[kAnmVariableCount] = {};
  float speed_ = 1.0f;
  qnAnmOutput output_;
};

// random(lo, hi) of the programs: lo when hi = lo, else lo plus the next
// integer of the engine's random source modulo (hi - lo) as unsigned.
int32_t AnmRandom(int32_t lo, int32_t hi);
