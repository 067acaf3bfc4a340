// The blitter's two worker threads: with more than one processor and the
// dual-core setting on, each 1:1 blit of more than one row is split into two
// halves of rows that run at the same time. The picture is the same with or
// without them.
#pragma once

#include <cstdint>

#include "graphics/blit_request.h"

// Starts the two workers when processor_count (from the system information)
// is above 1 and the dual-core setting (APP/dualcore) is nonzero; 1 when they
// run. Called by the screen front end when it starts; a second call while they
// run changes nothing.
int StartBlitWorkers(uint32_t processor_count, int dualcore_setting);
// Stops and joins both workers; afterwards every request runs on the caller.
void StopBlitWorkers();
bool BlitWorkersRunning();
// Runs the kernel on both halves at once and returns the OR of the two results.
int RunOnBlitWorkers(qnBlitKernel kernel, const qnBlitRequest halves[2]);
