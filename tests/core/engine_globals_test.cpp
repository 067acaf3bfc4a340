/*
 * Checks the order in which the engine's global services are made and unmade, and who owns them.
 * CreateEngineGlobals and DestroyEngineGlobals go through a table of providers, one for each
 * qnEngineGlobal; the first test swaps in providers that only log, the others use the real ones.
 * Table and instances are shared by the process, so each test has to leave them as it found them.
 */
#include "core/engine_globals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/hook_registry.h"
#include "core/random.h"

namespace {

std::vector<std::string> g_global_log;

// The entry name is picked by template argument and the table is static, so the lambdas need no
// capture.
template <int N>
qnEngineGlobalProvider Logging() {
  static const char* const names[] = {"com", "dde", "sysinfo", "heap", "files", "random", "sine", "hooks"};
  return {[] { g_global_log.push_back(std::string("+") + names[N]); },
          [] { g_global_log.push_back(std::string("-") + names[N]); }};
}

TEST(EngineGlobals, CreatedAndDestroyedInTheirOrders) {
  // The real providers are kept here and put back at the end, since the later tests need them.
  std::vector<qnEngineGlobalProvider> saved;
  for (int i = 0; i < static_cast<int>(qnEngineGlobal::kCount); ++i) {
    saved.push_back(qnGetEngineGlobalProvider(static_cast<qnEngineGlobal>(i)));
  }
  qnSetEngineGlobalProvider(qnEngineGlobal::kComponentServices, Logging<0>());
  qnSetEngineGlobalProvider(qnEngineGlobal::kDdeLink, Logging<1>());
  qnSetEngineGlobalProvider(qnEngineGlobal::kSysInfo, Logging<2>());
  qnSetEngineGlobalProvider(qnEngineGlobal::kPrivateHeap, Logging<3>());
  qnSetEngineGlobalProvider(qnEngineGlobal::kFileManager, Logging<4>());
  qnSetEngineGlobalProvider(qnEngineGlobal::kRandom, Logging<5>());
  qnSetEngineGlobalProvider(qnEngineGlobal::kSineTable, Logging<6>());
  qnSetEngineGlobalProvider(qnEngineGlobal::kHookRegistry, Logging<7>());
  g_global_log.clear();
  EXPECT_EQ(CreateEngineGlobals(), 1);
  DestroyEngineGlobals();
  // Teardown is not creation reversed: the link goes before the files, and the heap outlives the
  // files and hooks. The sine table logs no removal, and the hook registry is removed though
  // creation never made it.
  EXPECT_EQ(g_global_log,
            (std::vector<std::string>{"+com", "+dde", "+sysinfo", "+heap", "+files", "+random", "+sine", "-random",
                                      "-dde", "-files", "-hooks", "-heap", "-sysinfo", "-com"}));
  for (int i = 0; i < static_cast<int>(qnEngineGlobal::kCount); ++i) {
    qnSetEngineGlobalProvider(static_cast<qnEngineGlobal>(i), saved[i]);
  }
}

TEST(EngineGlobals, TheCoreOwnServicesAreMadeOnceAndUnmade) {
  CreateEngineGlobals();
  qnRandom* random = qnRandom::Instance();
  qnFileManager* files = qnFileManager::Instance();
  ASSERT_NE(random, nullptr);
  ASSERT_NE(files, nullptr);
  CreateEngineGlobals();  // a global that exists is not made again
  EXPECT_EQ(qnRandom::Instance(), random);
  EXPECT_EQ(qnFileManager::Instance(), files);
  // Creation leaves the registry out, so it is made by hand to show that teardown removes it.
  qnHookRegistry::CreateInstance();
  DestroyEngineGlobals();
  EXPECT_EQ(qnRandom::Instance(), nullptr);
  EXPECT_EQ(qnFileManager::Instance(), nullptr);
  EXPECT_EQ(qnHookRegistry::Instance(), nullptr);
}

}  // namespace

TEST(EngineGlobals, AFileManagerMadeElsewhereIsLeftToItsOwner) {
  // This manager lives on the stack and becomes the instance when constructed. Creation must keep
  // it and teardown must not delete it.
  qnFileManager own;
  CreateEngineGlobals();
  EXPECT_EQ(qnFileManager::Instance(), &own);
  DestroyEngineGlobals();
  EXPECT_EQ(qnFileManager::Instance(), &own);
}
