// Any bytes as an ANM program: loading stays inside the bytes, and stepping
// the program over a run of clock values always comes back (every command
// type, operand, variable number and jump target taken from the input).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/random.h"
#include "graphics/anm_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qnRandom* random = new qnRandom;
  random->Seed(1);
  qnAnmPlayer player;
  if (!player.Load(data, size)) {
    if (player.command_count() != 0 || player.Step(0) != 0) std::abort();
    return 0;
  }
  player.SetParameter(static_cast<int32_t>(size));
  const int32_t times[] = {0, 1, 10, 59, 60, 1000, -5, 2147483647, -2147483647 - 1, 3};
  for (int32_t t : times) {
    qnAnmOutput out;
    player.StepAndGet(t, &out);
  }
  if (player.variable(-1) != 0 || player.variable(kAnmVariableCount) != 0) std::abort();
  return 0;
}
