// The engine's process-wide services, made in a fixed order at start-up and
// unmade in another fixed order at shut-down. The core's own services are
// registered here; a service of a layer above the core registers how it is
// made and unmade from there, and a slot with nothing registered is skipped.
#pragma once

enum class qnEngineGlobal {
  kComponentServices,  // the desktop's component services (nothing to start here)
  kDdeLink,
  kSysInfo,
  kPrivateHeap,
  kFileManager,
  kRandom,
  kSineTable,
  kHookRegistry,  // made with the first window, unmade with the others
  kCount,
};

struct qnEngineGlobalProvider {
  // Makes the service unless it exists.
  void (*create)() = nullptr;
  // Unmakes it and clears its pointer; nothing when it does not exist.
  void (*destroy)() = nullptr;
};

void qnSetEngineGlobalProvider(qnEngineGlobal global, qnEngineGlobalProvider provider);
qnEngineGlobalProvider qnGetEngineGlobalProvider(qnEngineGlobal global);

// Creation order: component services, DDE link, system information, private
// heap, file manager, random generator (seeded from the local time), sine
// table. Returns 1.
int CreateEngineGlobals();
// Destruction order: random generator, DDE link, file manager, callback
// registry, private heap, system information, component services.
void DestroyEngineGlobals();
