// The blitter's two worker threads: with more than one processor and the
// dual-core setting on, each large 1:1 blit is split into two halves of rows
// that run at the same time. The result is the same with or without them.
#pragma once

#include "graphics/blit_request.h"

// Starts the two workers when the machine has more than one processor and the
// dual-core setting (APP/dualcore) is nonzero; 1 when they run.
int StartBlitWorkers(int dualcore_setting);
void StopBlitWorkers();
bool BlitWorkersRunning();
// Runs the kernel on both halves at once and returns the OR of the two results.
int RunOnBlitWorkers(qnBlitKernel kernel, const qnBlitRequest halves[2]);
