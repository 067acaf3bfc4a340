/*
 * Keeps a table of create and destroy functions indexed by qnEngineGlobal. CreateEngineGlobals and
 * DestroyEngineGlobals each walk their own fixed list and pass every entry to Run, which copies
 * the table's entry under the mutex and calls the wanted step after releasing it. Other layers
 * replace entries through qnSetEngineGlobalProvider, which has to happen before the walk reaches
 * that slot.
 */
#include "core/engine_globals.h"

#include <array>
#include <mutex>

#include "core/dde_link.h"
#include "core/file_manager.h"
#include "core/hook_registry.h"
#include "core/random.h"
#include "core/sine_table.h"
#include "core/sys_info.h"

namespace {

// The file manager the start-up made (a test may have made its own, which
// is never this one's to delete).
qnFileManager* g_own_file_manager = nullptr;

// The table is filled on first use, so a registration made during static initialisation finds the
// core's entries in place and is not overwritten by them later. The reference leads to shared
// data: callers hold g_providers_mutex while using it.
std::array<qnEngineGlobalProvider, static_cast<size_t>(qnEngineGlobal::kCount)>& Providers() {
  static std::array<qnEngineGlobalProvider, static_cast<size_t>(qnEngineGlobal::kCount)> providers = [] {
    // Value-initialised, so kComponentServices and kPrivateHeap have two null steps until another
    // layer registers them.
    std::array<qnEngineGlobalProvider, static_cast<size_t>(qnEngineGlobal::kCount)> p{};
    p[static_cast<size_t>(qnEngineGlobal::kDdeLink)] = {[] {
                                                          if (!qnDdeLink::Instance())
                                                            new qnDdeLink;  // registers itself
                                                        },
                                                        [] { delete qnDdeLink::Instance(); }};
    p[static_cast<size_t>(qnEngineGlobal::kSysInfo)] = {[] {
                                                          if (!qnSysInfo::Instance())
                                                            new qnSysInfo;  // registers itself
                                                        },
                                                        [] { delete qnSysInfo::Instance(); }};
    // The pointer is set only when this step made the manager. If an instance existed already, it
    // stays null and the destroy step deletes nothing.
    p[static_cast<size_t>(qnEngineGlobal::kFileManager)] = {[] {
                                                              if (!qnFileManager::Instance())
                                                                g_own_file_manager =
                                                                    new qnFileManager;  // registers itself
                                                            },
                                                            [] {
                                                              delete g_own_file_manager;
                                                              g_own_file_manager = nullptr;
                                                            }};
    p[static_cast<size_t>(qnEngineGlobal::kRandom)] = {
        [] {
          if (!qnRandom::Instance()) new qnRandom;  // registers itself, seeded from the local time
        },
        [] { delete qnRandom::Instance(); }};
    // No destroy step, and no check for an earlier build: each creation run calls BuildSineTable
    // again.
    p[static_cast<size_t>(qnEngineGlobal::kSineTable)] = {[] { qn::BuildSineTable(); }, nullptr};
    p[static_cast<size_t>(qnEngineGlobal::kHookRegistry)] = {nullptr, [] { qnHookRegistry::DestroyInstance(); }};
    return p;
  }();
  return providers;
}

std::mutex g_providers_mutex;

void Run(qnEngineGlobal global, bool create) {
  qnEngineGlobalProvider provider;
  {
    std::lock_guard<std::mutex> lock(g_providers_mutex);
    // A copy, so the lock is gone before the step runs. A step may then call the provider
    // functions itself; with the lock held, that would deadlock, as std::mutex is not recursive.
    provider = Providers()[static_cast<size_t>(global)];
  }
  void (*step)() = create ? provider.create : provider.destroy;
  if (step) step();
}

}  // namespace

void qnSetEngineGlobalProvider(qnEngineGlobal global, qnEngineGlobalProvider provider) {
  std::lock_guard<std::mutex> lock(g_providers_mutex);
  // Replaces both steps at once: a provider with only `create` set drops the former `destroy`. To
  // change one step, get the entry first and alter it. The index is unchecked, so kCount must not
  // be passed.
  Providers()[static_cast<size_t>(global)] = provider;
}

qnEngineGlobalProvider qnGetEngineGlobalProvider(qnEngineGlobal global) {
  std::lock_guard<std::mutex> lock(g_providers_mutex);
  return Providers()[static_cast<size_t>(global)];
}

// kHookRegistry is not in this list, so a create step registered for it would not run from here.
// The result is 1 whatever the steps do, as they return nothing.
int CreateEngineGlobals() {
  for (qnEngineGlobal g : {qnEngineGlobal::kComponentServices, qnEngineGlobal::kDdeLink, qnEngineGlobal::kSysInfo,
                           qnEngineGlobal::kPrivateHeap, qnEngineGlobal::kFileManager, qnEngineGlobal::kRandom,
                           qnEngineGlobal::kSineTable}) {
    Run(g, true);
  }
  return 1;
}

// Not the exact reverse of creation: the DDE link is made second, yet goes before the file manager
// and the private heap. kSineTable is absent, so a destroy step registered for it would not be
// called here.
void DestroyEngineGlobals() {
  for (qnEngineGlobal g :
       {qnEngineGlobal::kRandom, qnEngineGlobal::kDdeLink, qnEngineGlobal::kFileManager, qnEngineGlobal::kHookRegistry,
        qnEngineGlobal::kPrivateHeap, qnEngineGlobal::kSysInfo, qnEngineGlobal::kComponentServices}) {
    Run(g, false);
  }
}
