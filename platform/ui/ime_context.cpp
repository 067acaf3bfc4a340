#include "platform/ui/ime_context.h"

#include <atomic>

#include "platform/ui/window.h"
#include "platform/ui/window_server.h"

namespace pf {

namespace {

// A context is the window's handle; the open status is the server's input
// method, which is the program's, not a window's.
class ServerInputMethod : public ImeBackend {
 public:
  uintptr_t GetContext(HWND hwnd) override { return CurrentWindowServer() && IsWindow(hwnd) ? hwnd : 0; }
  bool GetOpenStatus(uintptr_t) override {
    WindowServer* server = CurrentWindowServer();
    return server && server->InputMethodOpen();
  }
  void SetOpenStatus(uintptr_t, bool open) override {
    if (WindowServer* server = CurrentWindowServer()) server->SetInputMethodOpen(open);
  }
  bool GetStatusWindowPos(uintptr_t, POINT&) override { return false; }
  void SetStatusWindowPos(uintptr_t, const POINT&) override {}
  void ReleaseContext(HWND, uintptr_t) override {}
};

std::atomic<ImeBackend*> g_ime_backend{nullptr};

}  // namespace

ImeBackend& CurrentImeBackend() {
  static ServerInputMethod server;
  ImeBackend* installed = g_ime_backend.load();
  return installed ? *installed : server;
}

void SetImeBackend(ImeBackend* backend) { g_ime_backend.store(backend); }

}  // namespace pf
