#include "task/control_steps.h"

int64_t ControlPositionToValue(int64_t position, int64_t span, int64_t n) {
  if (n <= 0) return 0;
  const int64_t step = span * 100 / n;
  const int64_t first = step / 2;
  const int64_t scaled = position * 100;
  if (scaled < first) return 0;
  if (step <= 0) return n;  // every threshold is the first one
  const int64_t reached = (scaled - first) / step + 1;
  return reached < n ? reached : n;
}

int64_t ControlValueToPositionExact(int64_t value, int64_t span, int64_t n) {
  if (n <= 0) return 0;
  // span * value * 100 passes 64 bits for a span of thousands and a value of billions.
  return static_cast<int64_t>(static_cast<__int128>(span) * value * 100 / n / 100);
}

int64_t ControlValueToPositionStepped(int64_t value, int64_t span, int64_t n) {
  if (n <= 0) return 0;
  return span * 100 / n * value / 100;
}
