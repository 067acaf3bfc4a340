// The network task's dialogs, each on a thread of its own as the game
// thread must never wait for a player: the address dialog (201, modal: an
// IP address to connect to) and the two modeless chat dialogs, the message
// entry (204) and the log (206).
//
// The game thread reaches the chat dialogs only by posting to them; what
// the player sent waits as the pending chat line under the chat lock, and
// the log's records live here, so adding one (message 208) is done when the
// call returns. Shutdown closes every dialog and waits for both threads
// before anything they touch is freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "net/chat_log.h"
#include "platform/ui/ui_types.h"

namespace qn {

// Private messages of the chat dialogs.
#define QN_CHAT_DIALOG_MESSAGES(X)                                                          \
  X(kChatDialogAppend, pf::UserMessageNumber(10))  /* the log dialog shows the log again */ \
  X(kChatDialogDestroy, pf::UserMessageNumber(11)) /* either dialog: destroyed */           \
  X(kChatDialogShow, pf::UserMessageNumber(12))    /* either dialog: wParam 1 shown, 0 hidden */
PF_DEFINE_WINDOW_MESSAGES(kChatDialogMessages, QN_CHAT_DIALOG_MESSAGES)

inline constexpr int32_t kAddressDialogId = 201;
inline constexpr int32_t kAddressControlId = 1138;
inline constexpr int32_t kChatMessageDialogId = 204;
inline constexpr int32_t kChatMessageEditId = 1141;
inline constexpr int32_t kChatLogDialogId = 206;
inline constexpr int32_t kChatLogEditId = 1143;
inline constexpr uint32_t kChatMessageChars = 56;

class NetworkDialogs {
 public:
  static constexpr size_t kChatTextSize = 128;

  explicit NetworkDialogs(pf::HWND owner) : owner_(owner) {}
  ~NetworkDialogs() { Shutdown(); }
  NetworkDialogs(const NetworkDialogs&) = delete;
  NetworkDialogs& operator=(const NetworkDialogs&) = delete;

  // Address dialog: result 0 while open, 1 OK (the address kept), 2 cancelled.
  void StartAddressDialog();
  int address_result() const { return address_result_.load(); }
  // First octet in the high byte.
  uint32_t address() const { return address_.load(); }
  // "a.b.c.d" of the address, first octet first.
  std::string AddressText() const;

  // Opens both chat dialogs (hidden) unless their thread runs; returns once
  // they exist.
  void StartChat();
  void ShowChatMessage(bool show);
  void ShowChatLog(bool show);
  void AppendChatLog(const qnNetChatRecord& record);
  // The line the player sent, once: false when there is none.
  bool TakePendingChat(char (&text)[kChatTextSize]);
  // The message dialog's send button: up to 128 bytes of the text wait to
  // be sent; an empty line sends nothing.
  void SubmitChat(std::string_view text);
  // The log's text and size (under the chat lock).
  std::string ChatLogText(int* lines = nullptr, size_t* records = nullptr);

  void Shutdown();

  // The dialogs' procedures (parameter: this object).
  static intptr_t AddressDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);
  static intptr_t ChatMessageProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);
  static intptr_t ChatLogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);

 private:
  void RunAddressDialog();
  void RunChat();
  void ShowDialog(pf::HWND dialog, bool show);

  const pf::HWND owner_;
  std::atomic<uint32_t> address_{0};
  std::atomic<int> address_result_{0};
  std::thread address_thread_;
  std::atomic<uint32_t> address_thread_id_{0};
  std::atomic<bool> address_done_{true};
  std::atomic<bool> closing_{false};

  std::thread chat_thread_;
  std::atomic<pf::HWND> message_dialog_{0};
  std::atomic<pf::HWND> log_dialog_{0};
  std::mutex chat_lock_;
  bool chat_pending_ = false;
  char chat_text_[kChatTextSize] = {};
  ChatLog log_;
};

}  // namespace qn
