#include "tools/dialog_thread.h"

#include "platform/ui/accelerator.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace qn {

DialogThread::~DialogThread() { Close(pf::WM_NULL); }

void DialogThread::Open(std::function<pf::HWND()> make) {
  if (thread_.joinable()) return;
  thread_ = std::thread([this, make = std::move(make)]() mutable { Run(std::move(make)); });
  pf::WaitForOne(ready_, pf::kInfinite);
}

void DialogThread::Run(std::function<pf::HWND()> make) {
  const pf::HWND dialog = make();
  dialog_.store(dialog, std::memory_order_release);
  ready_.Set();
  while (dialog != 0 && pf::IsWindow(dialog)) {
    pf::MSG msg;
    if (!pf::GetMessage(msg)) break;
    if (!pf::IsDialogMessage(dialog, msg)) {
      pf::TranslateMessage(msg);
      pf::DispatchMessage(msg);
    }
    // Once closing, the loop ends whether or not the close message came
    // through: the dialog is destroyed below on its own thread either way.
    if (stop_.load(std::memory_order_acquire)) break;
  }
  if (dialog != 0 && pf::IsWindow(dialog)) pf::DestroyWindow(dialog);
  dialog_.store(0, std::memory_order_release);
}

void DialogThread::Close(pf::WindowMessage close_message) {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  if (const pf::HWND d = dialog()) pf::PostMessage(d, close_message, 0, 0);
  thread_.join();
}

}  // namespace qn
