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
// is never held while a callback runs.
//
// A removed callback is never called by a dispatch that reaches it afterwards,
// and RemoveHook from another thread returns only once a call of that callback
// already running on the dispatching thread has finished: the caller may free
// what the callback uses as soon as RemoveHook returns. A callback that removes
// itself (or is removed by another callback of the same dispatch) does not wait
// for its own call. So a thread must not hold, while it removes a callback, a
// lock that the callback takes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/ui_types.h"

using qnHookCallback = pf::LRESULT (*)(void* object, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam,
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
  // 1 when the pair was there and is removed, else 0. Waits for a call of the
  // pair that runs on another thread.
  static int RemoveHook(pf::HWND hwnd, void* object, qnHookCallback callback);
  // 0, or the first nonzero callback result. 0 without a registry.
  static pf::LRESULT Dispatch(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);
  // Sets the disabled flag for good.
  static void Disable();
  static bool IsDisabled();

  int Add(pf::HWND hwnd, void* object, qnHookCallback callback);
  int Remove(pf::HWND hwnd, void* object, qnHookCallback callback);
  pf::LRESULT Run(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);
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
    // Guarded by the registry mutex.
    bool removed = false;
    // The threads inside this pair's callback now, once per call (a callback
    // that dispatches again may be inside itself twice).
    std::vector<std::thread::id> running{};
  };
  // Runs one call of the pair unless it was removed; false when skipped.
  bool Call(Pair& pair, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam,
            pf::LRESULT* result);

  std::mutex mutex_;
  std::condition_variable call_ended_;
  std::map<pf::HWND, std::vector<std::shared_ptr<Pair>>> entries_;
  bool disabled_ = false;
};
