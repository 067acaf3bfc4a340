#include "graphics/blit_workers.h"

// Single-threaded until the worker-thread wrapper is in the tree: every
// request runs on the calling thread.
int StartBlitWorkers(int) { return 0; }
void StopBlitWorkers() {}
bool BlitWorkersRunning() { return false; }
int RunOnBlitWorkers(qnBlitKernel kernel, const qnBlitRequest halves[2]) {
  return kernel(halves[0]) | kernel(halves[1]);
}
