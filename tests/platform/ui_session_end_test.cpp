// The end of the session closes every question as unanswered: dialogs and
// message boxes up on any thread, nested ones, ones still being made and ones
// asked for after the end began, whatever their procedures do with Cancel.
#include "platform/ui/session_end.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/window.h"
#include "tests/support/wire_window_message.h"

namespace ui_session_end_test {

using namespace pf;
using std::chrono::milliseconds;

// Far more than a loop needs to see the end; a loop that misses it never
// returns at all.
constexpr milliseconds kEndLimit{10000};

template <typename Condition>
bool WaitUntil(const Condition& condition, milliseconds limit = kEndLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

DialogTemplate QuestionTemplate(int32_t id) {
  DialogTemplate t;
  t.id = id;
  t.caption_utf8 = "question";
  t.width_dlu = 120;
  t.height_dlu = 60;
  ControlTemplate ok;
  ok.kind = ControlKind::kDefaultButton;
  ok.id = IDOK;
  ok.text_utf8 = "OK";
  ok.dlu = RECT{10, 40, 50, 54};
  ControlTemplate cancel = ok;
  cancel.kind = ControlKind::kPushButton;
  cancel.id = IDCANCEL;
  cancel.text_utf8 = "Cancel";
  cancel.dlu = RECT{60, 40, 100, 54};
  t.controls = {ok, cancel};
  return t;
}

// What each question saw, for the test to read from its own thread.
struct QuestionLog {
  std::atomic<int> open{0};          // dialogs past WM_INITDIALOG and not yet gone
  std::atomic<int> shown_at_end{0};  // Cancel came to a dialog that was visible
};
QuestionLog g_log;

// A question whose "no choice" is 42, as the first-start question answers
// the window for a player who closes it.
INT_PTR AnswersCancelWith42(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) ++g_log.open;
  if (message == WM_DESTROY) --g_log.open;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    if (IsWindowVisible(dialog)) ++g_log.shown_at_end;
    EndDialog(dialog, 42);
  }
  return message == WM_COMMAND || message == WM_INITDIALOG ? 1 : 0;
}

// A question that takes neither Cancel nor the close box.
INT_PTR RefusesToClose(HWND, WindowMessage message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) ++g_log.open;
  if (message == WM_DESTROY) --g_log.open;
  return message == WM_COMMAND || message == WM_CLOSE || message == WM_INITDIALOG ? 1 : 0;
}

// A question that asks another one before it lets the player cancel (a
// "discard your changes?"), and ends with the inner one's answer + 100.
INT_PTR AsksAgainOnCancel(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) ++g_log.open;
  if (message == WM_DESTROY) --g_log.open;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    const INT_PTR inner = DialogBoxIndirectParam(QuestionTemplate(902), dialog, AnswersCancelWith42, 0);
    EndDialog(dialog, 100 + inner);
  }
  return message == WM_COMMAND || message == WM_INITDIALOG ? 1 : 0;
}

// A question that opens another one inside its own loop when the test posts
// it its own message WM_USER + 0; the inner one's answer goes where the parameter points.
INT_PTR OpensAnotherOnRequest(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
  if (message == qvrtest::UserMessage(0)) {
    auto* inner = reinterpret_cast<std::atomic<INT_PTR>*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    *inner = DialogBoxIndirectParam(QuestionTemplate(904), dialog, AnswersCancelWith42, 0);
    return 1;
  }
  return AnswersCancelWith42(dialog, message, wParam, lParam);
}

class UiSessionEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.open = 0;
    g_log.shown_at_end = 0;
  }
  void TearDown() override {
    ClearSessionEnd();
    SetDialogAnswerer(nullptr);
  }
};

// Questions wait for a player on threads of their own, one of them inside
// another question's loop; one end closes them all, each with the answer
// its procedure gives to Cancel (or Cancel itself where it takes none).
TEST_F(UiSessionEnd, EveryQuestionUpOnEveryThreadClosesUnanswered) {
  struct Case {
    DLGPROC procedure;
    INT_PTR answer;
  };
  const Case cases[] = {
      {AnswersCancelWith42, 42},
      {RefusesToClose, IDCANCEL},
      {AsksAgainOnCancel, 142},
  };
  std::vector<std::atomic<INT_PTR>> answers(std::size(cases));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::size(cases); ++i) {
    answers[i] = -1;
    threads.emplace_back([&, i] {
      answers[i] = DialogBoxIndirectParam(QuestionTemplate(900 + static_cast<int32_t>(i)), 0, cases[i].procedure, 0);
    });
  }
  // One more thread whose question opens another inside its loop.
  const int waiting = static_cast<int>(std::size(cases));
  std::atomic<INT_PTR> nested_outer{-1};
  std::atomic<INT_PTR> nested_inner{-1};
  HWND outer = 0;
  threads.emplace_back([&] {
    nested_outer = DialogBoxIndirectParam(QuestionTemplate(903), 0, OpensAnotherOnRequest,
                                          reinterpret_cast<LPARAM>(&nested_inner));
  });
  // No early return while the threads wait: the end below closes what is up
  // whatever went wrong before it.
  EXPECT_TRUE(WaitUntil([&] { return g_log.open.load() == waiting + 1; }));
  for (HWND top : TopLevelWindows()) {
    if (DialogTemplateId(top) == 903) outer = top;
  }
  EXPECT_NE(outer, 0u);
  PostMessage(outer, qvrtest::UserMessage(0), 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return g_log.open.load() == waiting + 2; }));

  EXPECT_FALSE(SessionEnding());
  BeginSessionEnd();
  EXPECT_TRUE(SessionEnding());
  const bool all_closed = WaitUntil([&] { return g_log.open.load() == 0; });
  EXPECT_TRUE(all_closed);
  if (!all_closed) {
    // Not left hanging: whatever is still open is cancelled by hand.
    for (HWND top : TopLevelWindows()) EndDialog(top, IDCANCEL);
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(answers[i].load(), cases[i].answer) << i;
  EXPECT_EQ(nested_inner.load(), 42);
  EXPECT_EQ(nested_outer.load(), 42);
}

// A question asked once the end has begun closes before it shows, and no
// answerer gets it: its caller goes straight on with "no choice".
TEST_F(UiSessionEnd, AQuestionAskedAfterTheEndClosesBeforeItShows) {
  bool answered = false;
  SetDialogAnswerer([&](HWND dialog, int32_t) {
    answered = true;
    EndDialog(dialog, 7);
  });
  BeginSessionEnd();
  EXPECT_EQ(DialogBoxIndirectParam(QuestionTemplate(905), 0, AnswersCancelWith42, 0), 42);
  EXPECT_EQ(g_log.shown_at_end.load(), 0);
  EXPECT_FALSE(answered);
  EXPECT_EQ(g_log.open.load(), 0);

  // A session that goes on again (the next run of the window server) takes
  // answers as before.
  ClearSessionEnd();
  EXPECT_EQ(DialogBoxIndirectParam(QuestionTemplate(905), 0, AnswersCancelWith42, 0), 7);
  EXPECT_TRUE(answered);
}

// The end meets a question at every moment of its life: before it is made,
// while its procedure starts it, just as its loop goes to sleep, while it
// waits. It always closes, with the answer of its Cancel.
TEST_F(UiSessionEnd, TheEndClosesAQuestionWhateverMomentItComes) {
  constexpr int kMoments = 60;
  for (int moment = 0; moment < kMoments; ++moment) {
    SCOPED_TRACE(moment);
    std::atomic<INT_PTR> answer{-1};
    std::thread asker([&] { answer = DialogBoxIndirectParam(QuestionTemplate(906), 0, AnswersCancelWith42, 0); });
    // Spread over the first few milliseconds of the question's life, where
    // the windows of a lost wake-up lie.
    std::this_thread::sleep_for(std::chrono::microseconds(moment * 50));
    BeginSessionEnd();
    const bool closed = WaitUntil([&] { return answer.load() != -1; });
    EXPECT_TRUE(closed);
    for (HWND top : TopLevelWindows()) {
      if (!closed && DialogTemplateId(top) == 906) EndDialog(top, IDCANCEL);
    }
    asker.join();
    EXPECT_EQ(answer.load(), 42);
    ClearSessionEnd();
  }
  EXPECT_EQ(g_log.open.load(), 0);
}

// A message box on the desktop, asked from a thread while the end comes
// before, during and after its making: its caller gets the box's own answer
// for no choice (No, Cancel, or OK for a box with OK alone).
TEST_F(UiSessionEnd, AMessageBoxGivesItsAnswerForNoChoice) {
  FakeWindowServer server;
  server.SetMessageBoxHandler([](const MessageBoxRequest& request) { return RunMessageBoxDialog(request); });
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {{MB_YESNO | MB_ICONQUESTION, IDNO}, {MB_OKCANCEL, IDCANCEL}, {MB_OK, IDOK}};
  for (const Case& c : cases) {
    for (const int moment_us : {0, 200, 2000, -1}) {  // -1: once the box is up
      SCOPED_TRACE(::testing::Message() << c.type << " at " << moment_us);
      std::atomic<int> answer{-1};
      std::thread asker([&] { answer = MessageBox(0, "quit?", "box", c.type); });
      if (moment_us >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(moment_us));
      } else {
        EXPECT_TRUE(WaitUntil([] {
          for (HWND top : TopLevelWindows())
            if (IsDialog(top) && IsWindowVisible(top)) return true;
          return false;
        }));
      }
      BeginSessionEnd();
      const bool closed = WaitUntil([&] { return answer.load() != -1; });
      EXPECT_TRUE(closed);
      if (!closed) {
        for (HWND top : TopLevelWindows()) EndDialog(top, IDCANCEL);
      }
      asker.join();
      EXPECT_EQ(answer.load(), c.answer);
      ClearSessionEnd();
    }
  }
}

}  // namespace ui_session_end_test
