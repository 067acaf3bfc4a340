/*
 * Turns a box request into a button id and prints the outcome. The CP932 overload converts its
 * texts to UTF-8 and hands on to the other, which asks the installed answerer first, then the
 * current window server, and answers 0 when there is neither. AnswerForBox stands apart from that
 * path: it maps an answer word to a button by the box's type.
 */
#include "platform/ui/message_box.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/console_note.h"
#include "platform/os/sync.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message.h"

namespace pf {

namespace {

std::mutex g_answerer_mutex;
MessageBoxAnswerer g_answerer;

bool HasYesNo(UINT type) { return (type & 0xF) == MB_YESNO; }
bool HasCancel(UINT type) { return (type & 0xF) == MB_OKCANCEL; }

const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDYES: return "yes";
    case IDNO: return "no";
    default: return "none";
  }
}

// Shows the box through the server while this thread goes on handling its
// messages. A quit request seen meanwhile is put back for the caller's loop.
int ShowModal(WindowServer& server, const MessageBoxRequest& request) {
  struct Shared {
    Event done{true};
    int answer = 0;
  };
  auto shared = std::make_shared<Shared>();
  std::thread shower([shared, &server, request] {
    // The answer is written before the event is set, so the wait below cannot end ahead of it.
    shared->answer = server.ShowMessageBox(request);
    shared->done.Set();
  });
  bool quit = false;
  int quit_code = 0;
  Waitable* objects[1] = {&shared->done};
  while (MsgWaitForMultipleObjects(objects, kInfinite) != kWaitObject0) {
    MSG msg;
    while (PeekMessage(msg, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quit_code = static_cast<int>(msg.wParam);
        // Goes on draining: the rest of the queue is still dispatched, and the box stays up until
        // it is answered.
        continue;
      }
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }
  // The thread holds the server by reference, so it must end before this function returns.
  shower.join();
  if (quit) PostQuitMessage(quit_code);
  return shared->answer;
}

}  // namespace

int AnswerForBox(std::string_view answer, UINT type) {
  const bool yes_no = HasYesNo(type);
  const bool cancel = HasCancel(type);
  if (answer.empty()) {
    const bool second = (type & MB_DEFBUTTON2) != 0;
    if (yes_no) return second ? IDNO : IDYES;
    if (cancel) return second ? IDCANCEL : IDOK;
    return IDOK;
  }
  if (answer == "yes") return yes_no ? IDYES : IDOK;
  if (answer == "ok") return yes_no ? IDYES : IDOK;
  // A word without a button of its own falls to one the box has: "no" gives IDCANCEL on an
  // OK/Cancel box and IDOK on a plain one.
  if (answer == "no") return yes_no ? IDNO : (cancel ? IDCANCEL : IDOK);
  if (answer == "cancel") return yes_no ? IDNO : (cancel ? IDCANCEL : IDOK);
  return 0;
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
  std::lock_guard<std::mutex> lock(g_answerer_mutex);
  g_answerer = std::move(answerer);
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  return MessageBox(owner, Utf8Text(SjisToUtf8Lossy(text)), Utf8Text(SjisToUtf8Lossy(caption)), type);
}

int MessageBox(HWND owner, const Utf8Text& text, const Utf8Text& caption, UINT type) {
  MessageBoxRequest request;
  request.owner = owner;
  request.text_utf8 = text.utf8;
  request.caption_utf8 = caption.utf8;
  request.type = type;

  MessageBoxAnswerer answerer;
  {
    // Copied under the lock and called outside it, so an answerer may itself call
    // SetMessageBoxAnswerer without a deadlock.
    std::lock_guard<std::mutex> lock(g_answerer_mutex);
    answerer = g_answerer;
  }
  int answer = 0;
  if (answerer) {
    answer = answerer(request);
  } else if (WindowServer* server = CurrentWindowServer()) {
    answer = ShowModal(*server, request);
  }
  pf::ConsoleNote("message box \"%s\": %s -> %s", request.caption_utf8.c_str(), request.text_utf8.c_str(),
                  AnswerName(answer));
  return answer;
}

}  // namespace pf
