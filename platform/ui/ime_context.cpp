#include "platform/ui/ime_context.h"

#include <atomic>

namespace pf {

namespace {

class NoContexts : public ImeBackend {
 public:
  uintptr_t GetContext(HWND) override { return 0; }
  bool GetOpenStatus(uintptr_t) override { return false; }
  void SetOpenStatus(uintptr_t, bool) override {}
  bool GetStatusWindowPos(uintptr_t, POINT&) override { return false; }
  void SetStatusWindowPos(uintptr_t, const POINT&) override {}
  void ReleaseContext(HWND, uintptr_t) override {}
};

std::atomic<ImeBackend*> g_ime_backend{nullptr};

}  // namespace

ImeBackend& CurrentImeBackend() {
  static NoContexts none;
  ImeBackend* installed = g_ime_backend.load();
  return installed ? *installed : none;
}

void SetImeBackend(ImeBackend* backend) { g_ime_backend.store(backend); }

}  // namespace pf
