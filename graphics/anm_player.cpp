/*
 * Plays a small command program that chooses an animation frame along with its alpha, visibility
 * and offset. Load decodes the bytes into commands_, then Step runs as many commands as the
 * elapsed time allows, reading operands through Value and finding variables to write through
 * Destination. The program position, current wait, clock base and variables persist between steps,
 * so a program resumes where the last step stopped.
 */
#include "graphics/anm_player.h"

#include <cstring>

#include "core/random.h"

namespace {

constexpr char kAnmMagic[4] = {'A', 'N', 'M', '\0'};

// Assembles little-endian bytes whatever the host's byte order or the pointer's alignment: 01 02
// 00 00 gives 513.
int32_t AnmReadWord(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

bool AnmIsValueKind(int32_t kind) { return kind == kAnmOperandValue || kind == kAnmOperandValueToo; }

// Adds as unsigned because signed overflow is undefined: 2147483647 + 1 wraps to -2147483648.
int32_t AnmWrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

// hi is exclusive: lo 10, hi 13 and a draw of 8 give 10 + 8 % 3 = 12. Equal bounds return early,
// since the modulo would divide by zero; with no generator the result is lo.
int32_t AnmRandom(int32_t lo, int32_t hi) {
  if (hi == lo) return lo;
  const uint32_t range = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
  qnRandom* random = qnRandom::Instance();
  const uint32_t draw = random ? random->NextInt() : 0;
  return AnmWrapAdd(lo, static_cast<int32_t>(draw % range));
}

int qnAnmPlayer::Load(const uint8_t* data, size_t size) {
  Reset();
  if (!data || size < kAnmHeaderBytes || std::memcmp(data, kAnmMagic, sizeof kAnmMagic) != 0) return 0;
  // The count is a signed word from the file: a negative or oversized one must
  // not pass the size check by overflowing it.
  const int32_t count = AnmReadWord(data + 8);
  // The header check above keeps this subtraction from wrapping. Bytes after the last command are
  // accepted and ignored.
  if (count < 1 || uint64_t(count) > (size - kAnmHeaderBytes) / kAnmCommandBytes) return 0;
  commands_.resize(static_cast<size_t>(count));
  const uint8_t* p = data + kAnmHeaderBytes;
  for (qnAnmCommand& c : commands_) {
    c.type = AnmReadWord(p);
    for (int i = 0; i < kAnmOperandSlots; ++i) {
      c.operands[i].kind = AnmReadWord(p + 4 + 8 * i);
      c.operands[i].value = AnmReadWord(p + 8 + 8 * i);
    }
    p += kAnmCommandBytes;
  }
  count_ = count;
  header_word_ = AnmReadWord(data + 4);
  // Step increments before it fetches, so -1 makes command 0 the first to run.
  pc_ = -1;
  output_ = qnAnmOutput{};
  std::memset(variables_, 0, sizeof variables_);
  return 1;
}

// speed_ and parameter_ are left alone, so they carry over into the next Load.
void qnAnmPlayer::Reset() {
  commands_.clear();
  commands_.shrink_to_fit();
  count_ = 0;
  wait_ = 0;
  base_time_ = 0;
  std::memset(variables_, 0, sizeof variables_);
  output_ = qnAnmOutput{};
}

int32_t qnAnmPlayer::variable(int32_t index) const {
  return index >= 0 && index < kAnmVariableCount ? variables_[index] : 0;
}

// n counts from 1. An operand of an unknown kind, or a variable number out of range, reads as 0.
int32_t qnAnmPlayer::Value(const qnAnmCommand& c, int n) const {
  const qnAnmOperand& o = c.operands[n - 1];
  if (AnmIsValueKind(o.kind)) return o.value;
  if (o.kind == kAnmOperandVariable) return variable(o.value);
  return 0;
}

// A value operand is the variable's number itself; a variable operand is indirect: if variable 3
// holds 7, it selects variable 7. Any other kind selects variable 0. Callers must check for null.
int32_t* qnAnmPlayer::Destination(const qnAnmCommand& c, int n) {
  const qnAnmOperand& o = c.operands[n - 1];
  int32_t index = 0;
  if (AnmIsValueKind(o.kind))
    index = o.value;
  else if (o.kind == kAnmOperandVariable)
    index = variable(o.value);
  // A variable number outside the 64 names nothing: the write is dropped.
  return index >= 0 && index < kAnmVariableCount ? &variables_[index] : nullptr;
}

void qnAnmPlayer::JumpTo(int32_t target) {
  // The step's increment lands on the target. A negative target would land
  // before the first command: it ends the program, as a target past the
  // last one does.
  pc_ = target < 0 ? count_ : target - 1;
}

// Charges the wait that has just run out and starts the next. The base moves by the wait's length,
// not to the current time, so a late step does not delay later frames.
void qnAnmPlayer::EndWait(int64_t* elapsed, int32_t next_wait) {
  base_time_ = AnmWrapAdd(base_time_, wait_);
  *elapsed -= wait_;
  wait_ = next_wait;
}

void qnAnmPlayer::Execute(const qnAnmCommand& c, int64_t* elapsed, int32_t* frame) {
  switch (c.type) {
    case kAnmShowAndWait:
      *frame = Value(c, 1);
      EndWait(elapsed, AnmRandom(Value(c, 2), Value(c, 3)));
      break;
    case kAnmRandom:
      if (int32_t* d = Destination(c, 1)) *d = AnmRandom(Value(c, 2), Value(c, 3));
      break;
    // A positive counter is decremented and the next command runs; at zero or below, or with a bad
    // variable number, it jumps out to operand 2.
    case kAnmCountedLoop: {
      const int32_t index = Value(c, 1);
      if (index >= 0 && index < kAnmVariableCount && variables_[index] > 0)
        --variables_[index];
      else
        JumpTo(Value(c, 2));
      break;
    }
    case kAnmJump: JumpTo(Value(c, 1)); break;
    case kAnmJumpIfPositive:
      if ((AnmIsValueKind(c.operands[0].kind) || c.operands[0].kind == kAnmOperandVariable) && Value(c, 1) > 0)
        JumpTo(Value(c, 2));
      break;
    case kAnmJumpIfEqual:
      if (Value(c, 1) == Value(c, 2)) JumpTo(Value(c, 3));
      break;
    case kAnmJumpIfNotEqual:
      if (Value(c, 1) != Value(c, 2)) JumpTo(Value(c, 3));
      break;
    case kAnmJumpIfGreater:
      if (Value(c, 1) > Value(c, 2)) JumpTo(Value(c, 3));
      break;
    case kAnmJumpIfLess:
      if (Value(c, 1) < Value(c, 2)) JumpTo(Value(c, 3));
      break;
    case kAnmJumpIfGreaterEqual:
      if (Value(c, 1) >= Value(c, 2)) JumpTo(Value(c, 3));
      break;
    case kAnmJumpIfLessEqual:
      if (Value(c, 1) <= Value(c, 2)) JumpTo(Value(c, 3));
      break;
    case kAnmGetParameter:
      if (int32_t* d = Destination(c, 1)) *d = parameter_;
      break;
    case kAnmSetAlpha: output_.alpha = Value(c, 1); break;
    case kAnmSetVisible: output_.visible = Value(c, 1); break;
    case kAnmSetOffset:
      output_.x_offset = Value(c, 1);
      output_.y_offset = Value(c, 2);
      break;
    case kAnmWait: EndWait(elapsed, AnmRandom(Value(c, 1), Value(c, 2))); break;
    default: break;  // types past 15 have no effect of their own
  }
}

int qnAnmPlayer::Step(int32_t time) {
  if (pc_ >= count_) return 0;
  // The clock difference may span more than 32 bits' worth once scaled:
  // it is held wide and kept within what a 64-bit integer holds.
  double scaled = (double(time) - double(base_time_)) * double(speed_);
  if (!(scaled == scaled)) scaled = 0;  // a speed that is not a number stops the clock
  // Just under 2^63 (about 9.22e18), as converting a double beyond the integer's range is
  // undefined.
  constexpr double kLimit = 9.0e18;
  scaled = scaled > kLimit ? kLimit : (scaled < -kLimit ? -kLimit : scaled);
  int64_t elapsed = static_cast<int64_t>(scaled);
  int32_t frame = output_.frame;
  // At speed 1 with base 0, time 250 and waits of 100, two show commands take elapsed from 250 to
  // 150 to 50, and only the second frame is kept. Commands without a wait use no time, so the cap
  // is what stops a program that jumps in circles; the next step continues from there.
  for (int32_t run = 0; elapsed >= wait_ && run < kAnmMaxCommandsPerStep; ++run) {
    ++pc_;
    if (pc_ >= count_) break;
    Execute(commands_[static_cast<size_t>(pc_)], &elapsed, &frame);
  }
  if (frame == output_.frame) return 0;
  output_.frame = frame;
  return 1;
}

// output is written only when the frame changed; a change of alpha, visibility or offset alone
// returns 0 and is copied with the next new frame.
int qnAnmPlayer::StepAndGet(int32_t time, qnAnmOutput* output) {
  const int changed = Step(time);
  if (changed && output) *output = output_;
  return changed;
}
