// Per-thread message queues: posting, sending across threads, retrieving and
// dispatching messages, waiting on objects and messages together, timers and
// registered messages.
//
// Retrieval order is the original platform's: messages sent by other threads
// are handled inside every retrieval or wait; then posted messages in order;
// then the quit request; then WM_PAINT; then WM_TIMER, which only comes when
// nothing else waits.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os/sync.h"
#include "platform/ui/ui_types.h"

namespace pf {

// Posts to the queue of the thread that owns the window. hwnd 0 posts to the
// calling thread. False when the window does not exist.
bool PostMessage(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam);
// A key message of the desktop's input (the window server's translation
// posts them), with the modifier keys held when its key went down or up
// (Accelerator bits, accelerator.h). The thread that takes it holds those
// modifiers from then on (HeldModifiers), however late it takes it. False
// when the window does not exist.
bool PostKeyMessage(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam, uint8_t modifiers);
// False when the thread has no queue.
bool PostThreadMessage(uint32_t thread_id, WindowMessage message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's loop to end: GetMessage returns WM_QUIT with the
// code once the posted messages are taken.
void PostQuitMessage(int exit_code);

// Calls the window procedure and returns its result. From the owning thread
// the call is direct. From another thread the message waits in the owner's
// queue until the owner retrieves or waits; meanwhile the sender handles the
// messages other threads send to it, so two threads sending to each other do
// not block. 0 when the window does not exist or its thread ends first.
LRESULT SendMessage(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam);

// Waits for a message. Returns 1, or 0 when it is WM_QUIT (whose wParam is the
// exit code).
int GetMessage(MSG& msg);
// 1 when a message is there (removed with PM_REMOVE), else 0. Never waits.
int PeekMessage(MSG& msg, UINT remove_flag);
// Sleeps until something is in the calling thread's queue.
void WaitMessage();
LRESULT DispatchMessage(const MSG& msg);
// Key messages need no translation here (characters arrive as WM_CHAR of
// their own); true for a key message.
bool TranslateMessage(const MSG& msg);

// Waits until one of the objects is signalled or a message is in the calling
// thread's queue. Returns kWaitObject0 + i for object i, kWaitObject0 +
// objects.size() for a message, kWaitTimeout, or kWaitFailed.
uint32_t MsgWaitForMultipleObjects(std::span<Waitable* const> objects, uint32_t timeout_ms,
                                   UINT wake_mask = QS_ALLINPUT);

// Waits for one of the objects like WaitForMany (wait-any), meanwhile handling
// the messages other threads send to the calling thread, but nothing posted:
// a thread that must block on another thread which may send to it waits this
// way. kWaitObject0 + i, kWaitTimeout or kWaitFailed.
uint32_t WaitServingSentMessages(std::span<Waitable* const> objects, uint32_t timeout_ms);

// Timers of the calling thread's windows; WM_TIMER carries the id.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, uint32_t period_ms);
bool KillTimer(HWND hwnd, uintptr_t id);

// The same name always gives the same number, from kFirstRegisteredMessage up.
// 0 for an empty name.
WindowMessage RegisterWindowMessage(std::string_view name);

// The clock of timers and message times, in ms. Tests put a fake one in place
// (null restores the real clock).
using UiClock = uint64_t (*)();
void SetUiClockForTesting(UiClock clock);
uint64_t UiNowMs();

}  // namespace pf
