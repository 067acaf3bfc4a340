/*
 * Runs the address dialog on one thread and the two chat dialogs on another, so their message
 * loops do not hold up the caller. The address dialog reports through address_ and address_result_
 * (0 open, 1 accepted, 2 cancelled), and address_done_ marks the end of its thread's work. The
 * chat thread creates its dialogs and lives until both windows are destroyed; other threads reach
 * them by posted messages. The log and the pending chat text are shared under chat_lock_. Shutdown
 * ends and joins both threads.
 */
#include "net/network_dialogs.h"

#include <cstdio>
#include <cstring>
#include <future>

#include "core/util_window.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ip_address.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace qn {
namespace {

// Gives the object only after WM_INITDIALOG has stored it. Some messages reach a dialog before
// that, so the procedures call this just in the cases that come later.
NetworkDialogs* DialogsOf(pf::HWND dialog) {
  return reinterpret_cast<NetworkDialogs*>(pf::GetWindowLongPtr(dialog, pf::GWLP_USERDATA));
}

// How often Shutdown asks the address dialog's thread again to end its
// dialog while the thread has not finished (it may be just opening it).
constexpr uint32_t kEndRetryMs = 5;

}  // namespace

std::string NetworkDialogs::AddressText() const {
  const uint32_t a = address_.load();
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", pf::FIRST_IPADDRESS(a), pf::SECOND_IPADDRESS(a),
                pf::THIRD_IPADDRESS(a), pf::FOURTH_IPADDRESS(a));
  return text;
}

void NetworkDialogs::StartAddressDialog() {
  if (address_thread_.joinable()) {
    // Still open: the one dialog stays. Answered: its thread is just ending.
    if (!address_done_.load() && address_result_.load() == 0) return;
    // A finished thread stays joinable until it is joined, and assigning to a joinable std::thread
    // would terminate the program.
    address_thread_.join();
  }
  // Both are reset before the new thread starts, so that the previous answer is not taken for the
  // new one.
  address_result_.store(0);
  address_done_.store(false);
  address_thread_ = std::thread([this] { RunAddressDialog(); });
}

void NetworkDialogs::RunAddressDialog() {
  // Published before the dialog opens, because Shutdown needs the id to end this thread's dialogs.
  address_thread_id_.store(pf::CurrentThreadId());
  if (!closing_.load()) {
    const intptr_t result =
        pf::DialogBoxParam(kAddressDialogId, owner_, AddressDialogProc, reinterpret_cast<pf::LPARAM>(this));
    // A dialog that could not open counts as cancelled, so a script waiting
    // for the answer goes on.
    if (result != pf::IDOK) address_result_.store(2);
  }
  // Comes last: Shutdown stops retrying and joins once it sees this.
  address_done_.store(true);
}

intptr_t NetworkDialogs::AddressDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam,
                                           pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_INITDIALOG: {
      pf::SetWindowLongPtr(dialog, pf::GWLP_USERDATA, lParam);
      NetworkDialogs* self = DialogsOf(dialog);
      CenterWindowOver(self->owner_, dialog);
      pf::SendDlgItemMessage(dialog, kAddressControlId, pf::IPM_SETADDRESS, 0,
                             static_cast<pf::LPARAM>(self->address_.load()));
      // Covers a shutdown that began after RunAddressDialog tested closing_ but before this dialog
      // existed.
      if (self->closing_.load()) pf::EndDialog(dialog, pf::IDCANCEL);
      return 1;
    }
    case pf::WM_COMMAND: {
      NetworkDialogs* self = DialogsOf(dialog);
      if (pf::LOWORD(wParam) == pf::IDOK) {
        uint32_t address = 0;
        pf::SendDlgItemMessage(dialog, kAddressControlId, pf::IPM_GETADDRESS, 0,
                               reinterpret_cast<pf::LPARAM>(&address));
        // The address is stored before the result, so whoever sees result 1 also finds the new
        // address.
        self->address_.store(address);
        self->address_result_.store(1);
        pf::EndDialog(dialog, pf::IDOK);
        return 1;
      }
      if (pf::LOWORD(wParam) == pf::IDCANCEL) {
        self->address_result_.store(2);
        pf::EndDialog(dialog, pf::IDCANCEL);
        return 1;
      }
      return 0;
    }
    default: return 0;
  }
}

void NetworkDialogs::StartChat() {
  if (chat_thread_.joinable()) {
    // RunChat sets both handles to 0 as it ends, so a nonzero one means the chat thread is still
    // in use.
    if (message_dialog_.load() || log_dialog_.load()) return;
    chat_thread_.join();
  }
  std::promise<void> ready;
  // The dialogs are created on the thread that runs their loop, because a window's messages go to
  // the thread that created it.
  chat_thread_ = std::thread([this, &ready] {
    message_dialog_.store(
        pf::CreateDialogParam(kChatMessageDialogId, owner_, ChatMessageProc, reinterpret_cast<pf::LPARAM>(this)));
    log_dialog_.store(pf::CreateDialogParam(kChatLogDialogId, owner_, ChatLogProc, reinterpret_cast<pf::LPARAM>(this)));
    if (owner_) pf::SetForegroundWindow(owner_);
    ready.set_value();
    RunChat();
  });
  // Once this returns both handles are stored, so a ShowChatMessage or ShowChatLog that follows at
  // once finds its dialog, unless creating it failed.
  ready.get_future().wait();
}

void NetworkDialogs::RunChat() {
  // Each thread that owns windows runs its own loop, dialog keys first.
  for (;;) {
    const pf::HWND message_dialog = message_dialog_.load();
    const pf::HWND log_dialog = log_dialog_.load();
    // A stored handle stays nonzero after its window is destroyed, so IsWindow decides. The test
    // precedes GetMessage, which could otherwise wait for messages that no longer come.
    if (!pf::IsWindow(message_dialog) && !pf::IsWindow(log_dialog)) break;
    pf::MSG msg;
    if (!pf::GetMessage(msg)) break;
    // IsDialogMessage has already processed a message it accepts, so that message must not be
    // dispatched a second time.
    if (pf::IsWindow(message_dialog) && pf::IsDialogMessage(message_dialog, msg)) continue;
    if (pf::IsWindow(log_dialog) && pf::IsDialogMessage(log_dialog, msg)) continue;
    pf::TranslateMessage(msg);
    pf::DispatchMessage(msg);
  }
  message_dialog_.store(0);
  log_dialog_.store(0);
}

void NetworkDialogs::ShowDialog(pf::HWND dialog, bool show) {
  // Posted, so the window is shown or hidden on the chat thread and the caller does not wait for
  // it.
  if (dialog) pf::PostMessage(dialog, kChatDialogShow, show ? 1 : 0, 0);
}

void NetworkDialogs::ShowChatMessage(bool show) { ShowDialog(message_dialog_.load(), show); }
void NetworkDialogs::ShowChatLog(bool show) { ShowDialog(log_dialog_.load(), show); }

void NetworkDialogs::AppendChatLog(const qnNetChatRecord& record) {
  {
    std::lock_guard<std::mutex> lock(chat_lock_);
    log_.Append(record);
  }
  // The message carries no text. The chat thread fetches the whole log when it handles it, so a
  // late one still shows the latest state.
  if (const pf::HWND dialog = log_dialog_.load()) pf::PostMessage(dialog, kChatDialogAppend, 0, 0);
}

std::string NetworkDialogs::ChatLogText(int* lines, size_t* records) {
  // One lock covers the text and both counts, so they describe the same state of the log. The text
  // is returned as a copy because the next Append rewrites it.
  std::lock_guard<std::mutex> lock(chat_lock_);
  if (lines) *lines = log_.line_count();
  if (records) *records = log_.size();
  return log_.text();
}

bool NetworkDialogs::TakePendingChat(char (&text)[kChatTextSize]) {
  std::lock_guard<std::mutex> lock(chat_lock_);
  if (!chat_pending_) return false;
  std::memcpy(text, chat_text_, kChatTextSize);
  // Clearing the flag hands each submitted text out once; without a pending text the caller's
  // buffer is left alone.
  chat_pending_ = false;
  return true;
}

void NetworkDialogs::SubmitChat(std::string_view text) {
  std::lock_guard<std::mutex> lock(chat_lock_);
  std::memset(chat_text_, 0, sizeof chat_text_);
  // Room for one text only: a new one replaces a text not yet taken, and an empty one withdraws
  // it. The cut leaves at least one of the zero bytes as the terminator.
  const size_t n = std::min(text.size(), kChatTextSize - 1);
  std::memcpy(chat_text_, text.data(), n);
  chat_pending_ = n != 0;
}

// Shown with the owner's focus given back when hidden.
static void ShowOrHide(pf::HWND dialog, pf::HWND owner, bool show) {
  pf::ShowWindow(dialog, show ? pf::SW_SHOW : pf::SW_HIDE);
  if (show) {
    pf::SetForegroundWindow(dialog);
    pf::AnswerModelessDialog(dialog);
  } else if (owner) {
    pf::SetForegroundWindow(owner);
  }
}

intptr_t NetworkDialogs::ChatMessageProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam,
                                         pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_INITDIALOG: {
      pf::SetWindowLongPtr(dialog, pf::GWLP_USERDATA, lParam);
      CenterWindowOver(DialogsOf(dialog)->owner_, dialog);
      pf::SendDlgItemMessage(dialog, kChatMessageEditId, pf::EM_LIMITTEXT, kChatMessageChars, 0);
      return 1;
    }
    case pf::WM_COMMAND: {
      NetworkDialogs* self = DialogsOf(dialog);
      if (pf::LOWORD(wParam) == pf::IDOK) {
        self->SubmitChat(pf::GetDlgItemText(dialog, kChatMessageEditId));
        pf::SetDlgItemText(dialog, kChatMessageEditId, "");
        ShowOrHide(dialog, self->owner_, false);
        return 1;
      }
      if (pf::LOWORD(wParam) == pf::IDCANCEL) {
        ShowOrHide(dialog, self->owner_, false);
        return 1;
      }
      return 0;
    }
    // Closing only hides the window, so that a later kChatDialogShow can bring it back.
    case pf::WM_CLOSE: ShowOrHide(dialog, DialogsOf(dialog)->owner_, false); return 1;
    case kChatDialogShow: ShowOrHide(dialog, DialogsOf(dialog)->owner_, wParam != 0); return 1;
    // A window can be destroyed only by the thread that created it, so Shutdown posts this message
    // instead of calling DestroyWindow.
    case kChatDialogDestroy: pf::DestroyWindow(dialog); return 1;
    default: return 0;
  }
}

intptr_t NetworkDialogs::ChatLogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_INITDIALOG:
      pf::SetWindowLongPtr(dialog, pf::GWLP_USERDATA, lParam);
      CenterWindowOver(DialogsOf(dialog)->owner_, dialog);
      return 1;
    case kChatDialogAppend: {
      int lines = 0;
      const std::string text = DialogsOf(dialog)->ChatLogText(&lines);
      pf::SetDlgItemText(dialog, kChatLogEditId, text);
      // Scrolling down by the full line count brings the newest record into view.
      pf::SendDlgItemMessage(dialog, kChatLogEditId, pf::EM_LINESCROLL, 0, lines);
      return 1;
    }
    case pf::WM_COMMAND:
      if (pf::LOWORD(wParam) == pf::IDCANCEL) {
        pf::ShowWindow(dialog, pf::SW_HIDE);
        return 1;
      }
      return 0;
    case pf::WM_CLOSE: pf::ShowWindow(dialog, pf::SW_HIDE); return 1;
    case kChatDialogShow: ShowOrHide(dialog, DialogsOf(dialog)->owner_, wParam != 0); return 1;
    case kChatDialogDestroy: pf::DestroyWindow(dialog); return 1;
    default: return 0;
  }
}

void NetworkDialogs::Shutdown() {
  // Set first, so an address thread that has not opened its dialog yet skips or cancels it.
  closing_.store(true);
  if (address_thread_.joinable()) {
    while (!address_done_.load()) {
      // An id of 0 means that the thread has not published its id yet, and the loop simply tries
      // again.
      if (const uint32_t id = address_thread_id_.load()) pf::EndThreadDialogs(id, pf::IDCANCEL);
      pf::SleepMs(kEndRetryMs);
    }
    address_thread_.join();
  }
  if (chat_thread_.joinable()) {
    for (const pf::HWND dialog : {message_dialog_.load(), log_dialog_.load()})
      if (dialog) pf::PostMessage(dialog, kChatDialogDestroy, 0, 0);
    // Returns once RunChat has seen both windows gone.
    chat_thread_.join();
  }
  // Lets the address dialog be started again after a shutdown.
  closing_.store(false);
}

}  // namespace qn
