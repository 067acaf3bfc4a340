/*
 * Passes one failure text between threads under a mutex; a later failure overwrites one not yet
 * taken.
 */
#include "core/start_script_failure.h"

#include <mutex>

#include "core/private_messages.h"
#include "platform/ui/message.h"

namespace qn {

namespace {

std::mutex g_failure_mutex;
std::string* g_failure = nullptr;  // made on first use, kept to the end

}  // namespace

void TellPlayerStartScriptNotLoaded(pf::HWND main_window, std::string_view why) {
  if (main_window == 0) return;
  {
    std::lock_guard<std::mutex> hold(g_failure_mutex);
    if (!g_failure) g_failure = new std::string();
    g_failure->assign(why);
  }
  // Posted after the text is stored and the lock released, so the handler finds the reason
  // waiting.
  pf::PostMessage(main_window, kMsgStartScriptNotLoaded, 0, 0);
}

std::string TakeStartScriptFailure() {
  std::lock_guard<std::mutex> hold(g_failure_mutex);
  std::string why;
  if (g_failure) why.swap(*g_failure);
  return why;
}

}  // namespace qn
