/*
 * Stores one hook table under a mutex and hands out copies, so entries run without this lock held.
 */
#include "core/start_script_hooks.h"

#include <mutex>

namespace {

std::mutex g_hooks_mutex;
qnStartScriptHooks g_hooks;

}  // namespace

void qn::SetStartScriptHooks(const qnStartScriptHooks* hooks) {
  std::lock_guard<std::mutex> hold(g_hooks_mutex);
  g_hooks = hooks ? *hooks : qnStartScriptHooks{};
}

qnStartScriptHooks qn::GetStartScriptHooks() {
  std::lock_guard<std::mutex> hold(g_hooks_mutex);
  return g_hooks;
}
