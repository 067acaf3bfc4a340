// The mapping between a pixel position along a control and a whole value
// 0..n, shared by the slider and the scroll bar. Positions are compared in
// hundredths of a pixel so that a value is reached half a step before its
// exact place; everything is 64-bit because ranges come from scripts.
#pragma once

#include <cstdint>

// How many thresholds step/2, step/2 + step, ... (at most n of them) the
// position has reached, with step = span * 100 / n: the value under the
// position. 0 when n <= 0. Closed form of counting the thresholds one by one,
// which would take n rounds for a range of billions.
int64_t ControlPositionToValue(int64_t position, int64_t span, int64_t n);

// The position of a value 0 < value < n: (span * value * 100 / n) / 100 for the
// slider, whose step keeps its remainder.
int64_t ControlValueToPositionExact(int64_t value, int64_t span, int64_t n);

// The position of a value with a whole step first: (span * 100 / n) * value / 100,
// as the scroll bar places its thumb.
int64_t ControlValueToPositionStepped(int64_t value, int64_t span, int64_t n);
