// The window-callback registry: the engine's own list of message handlers per
// window. The main window's procedure offers every message to the window's
// callbacks in the order they were added; the first nonzero result ends the
// message. Once disabled (at the start of the quit sequence) no callback runs
// again, while the window procedure's own handling and the default go on.
//
// The list is changed from several threads (the screen and the movie player
// add and remove their callbacks on the game thread) and from inside callbacks
// (the menu is detached and attached again while a message is dispatched), so
// a mutex guards it and a dispatch walks a snapshot taken under it. The mutex
// is never held while a callback runs: callbacks take the engine lock, and the
// game thread holds the engine lock while it adds or removes its callbacks.
// A removed callback is never called by a dispatch that reaches it afterwards;
// one already running on the user-interface thread finishes, so an object
// removed from another thread is released through the user-interface thread
// (a posted message) rather than at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/ui_types.h"

using qnHookCallback = pf::LRESULT (*)(void* object, pf::HWND hwnd, pf::UINT message, pf::WPARAM wParam,
                                       pf::LPARAM lParam);

class qnHookRegistry {
 public:
  qnHookRegistry() = default;
  qnHookRegistry(const qnHookRegistry&) = delete;
  qnHookRegistry& operator=(const qnHookRegistry&) = delete;

  // The process-wide registry; null until created.
  static qnHookRegistry* Instance();
  // Creates it unless it exists.
  static qnHookRegistry* CreateInstance();
  static void DestroyInstance();

  // 1, or 0 when the window is not a window or the callback is null.
  static int AddHook(pf::HWND hwnd, void* object, qnHookCallback callback);
  // 1 when the pair was there and is removed, else 0.
  static int RemoveHook(pf::HWND hwnd, void* object, qnHookCallback callback);
  // 0, or the first nonzero callback result. 0 without a registry.
  static pf::LRESULT Dispatch(pf::HWND hwnd, pf::UINT message, pf::WPARAM wParam, pf::LPARAM lParam);
  // Sets the disabled flag for good.
  static void Disable();
  static bool IsDisabled();

  int Add(pf::HWND hwnd, void* object, qnHookCallback callback);
  int Remove(pf::HWND hwnd, void* object, qnHookCallback callback);
  pf::LRESULT Run(pf::HWND hwnd, pf::UINT message, pf::WPARAM wParam, pf::LPARAM lParam);
  void SetDisabled() {
    std::lock_guard<std::mutex> lock(mutex_);
    disabled_ = true;
  }
  bool disabled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return disabled_;
  }
  size_t CountFor(pf::HWND hwnd);

 private:
  struct Pair {
    void* object;
    qnHookCallback callback;
    bool removed = false;  // guarded by the registry mutex
  };
  std::mutex mutex_;
  std::map<pf::HWND, std::vector<std::shared_ptr<Pair>>> entries_;
  bool disabled_ = false;
};
