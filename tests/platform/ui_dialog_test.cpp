/*
 * Drives whole dialogs with player inputs and control messages, and compares what the dialog
 * procedure noted, in order, with the expected notes. A modal call does not return until its
 * dialog ends, so its inputs come from a function installed with SetDialogAnswerer beforehand;
 * modeless dialogs are acted on directly or by pumping the thread's message queue. The notes, the
 * OK switch and the answerer are shared by the tests, and the fixture resets them around each one.
 * Two tests use a second thread, to end a dialog and to post inputs. The last ones check snapshots
 * and the text form of dialog answers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/sync.h"
#include "platform/os/text_codec.h"
#include "platform/os/thread.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/window.h"
#include "tests/support/wire_window_message.h"

namespace {

using namespace pf;

// What the dialog procedure was told: "init", "cmd <id> <code>", "scroll <code>
// <position>".
std::vector<std::string> g_notes;
INT_PTR g_end_on_ok = 1;  // end with IDOK on OK unless 0

// Fills the controls while the dialog is being set up, since the template holds no list items and
// no slider range, and from then on records what arrives. The note is written before EndDialog is
// called, so the command that ends a dialog is in the list too.
INT_PTR RecordingDialogProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_notes.push_back("init " + std::to_string(lParam));
      // "beta" goes in before "alpha" on purpose: list 30 is sorted, so "alpha" ends up at index
      // 0. The drop-down list 31 is not sorted and keeps "one" and "two" as added.
      SendDlgItemMessage(dialog, 30, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("beta"));
      SendDlgItemMessage(dialog, 30, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("alpha"));
      SendDlgItemMessage(dialog, 31, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
      SendDlgItemMessage(dialog, 31, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
      // The range is packed with the lower end in the low word, giving 0 to 100.
      SendDlgItemMessage(dialog, 40, TBM_SETRANGE, 1, MAKELPARAM(0, 100));
      return 1;
    case WM_COMMAND:
      g_notes.push_back("cmd " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      // Cancel ends the dialog whatever the switch says, so a dialog that ignores OK can still be
      // brought to an end.
      if (LOWORD(wParam) == IDOK && g_end_on_ok) EndDialog(dialog, IDOK);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return 1;
    case WM_HSCROLL:
      g_notes.push_back("scroll " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      return 1;
    default: return 0;
  }
}

// The controls share one rectangle, because the tests address them by id and not by position.
ControlTemplate Control(ControlKind kind, int32_t id, const char* text, bool new_group = false) {
  ControlTemplate c;
  c.kind = kind;
  c.id = id;
  c.text_utf8 = text;
  c.dlu = RECT{4, 4, 60, 14};
  c.new_group = new_group;
  return c;
}

DialogTemplate TestTemplate() {
  DialogTemplate t;
  t.id = 900;
  t.caption_utf8 = "テスト";
  t.width_dlu = 200;
  t.height_dlu = 120;
  // The order carries meaning. A radio group runs from a button with new_group to the next such
  // button, so 20 and 21 belong together and 22 stands alone. The settings below go by index as
  // well, so a control added in the middle shifts them.
  t.controls = {
      Control(ControlKind::kCheckBox, 10, "check"),
      Control(ControlKind::kRadioButton, 20, "a", true),
      Control(ControlKind::kRadioButton, 21, "b"),
      Control(ControlKind::kRadioButton, 22, "c", true),  // a group of its own
      Control(ControlKind::kEdit, 25, ""),
      Control(ControlKind::kListBox, 30, ""),
      Control(ControlKind::kComboBox, 31, ""),
      Control(ControlKind::kTrackBar, 40, ""),
      Control(ControlKind::kPushButton, 50, "push"),
      Control(ControlKind::kPushButton, 51, "off"),
      Control(ControlKind::kDefaultButton, IDOK, "OK"),
      Control(ControlKind::kPushButton, IDCANCEL, "Cancel"),
  };
  // Index 9 is button 51, index 4 is edit field 25 and index 5 is list 30.
  t.controls[9].disabled = true;
  t.controls[4].limit = 5;
  t.controls[5].sorted = true;
  return t;
}

class UiDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notes.clear();
    g_end_on_ok = 1;
  }
  // The answerer outlives a test unless it is removed, and the functions installed here refer to
  // local variables of their test. Left in place, it would run on variables that no longer exist.
  void TearDown() override { SetDialogAnswerer(nullptr); }
};

TEST_F(UiDialog, PlayerActionsGiveTheNotificationsOfEachControl) {
  const HWND dialog = CreateDialogIndirectParam(TestTemplate(), 0, RecordingDialogProc, 77);
  ASSERT_NE(dialog, 0u);
  // The creation parameter reaches WM_INITDIALOG as lParam, and the procedure has run by the time
  // the create call returns.
  ASSERT_EQ(g_notes, std::vector<std::string>{"init 77"});
  g_notes.clear();
  using K = DialogInput::Kind;
  struct Case {
    DialogInput input;
    bool accepted;
    std::vector<std::string> notes;
  };
  const std::string en_change = std::to_string(EN_CHANGE);
  // The inputs go to one dialog in turn, so the state checks after the loop see their sum.
  // Choosing in the drop-down list sends code 9 before code 1, and a double-click on the list
  // selects first and then sends code 2. The slider holds 150 to its upper end of 100 and reports
  // it, then closes with a second scroll message at position 0.
  const Case cases[] = {
      {{K::kClick, 10, {}, 0}, true, {"cmd 10 0"}},
      {{K::kClick, 21, {}, 0}, true, {"cmd 21 0"}},
      {{K::kClick, 22, {}, 0}, true, {"cmd 22 0"}},
      {{K::kType, 25, "abcdefgh", 0}, true, {"cmd 25 " + en_change}},
      {{K::kSelect, 30, {}, 1}, true, {"cmd 30 1"}},
      {{K::kDoubleClick, 30, {}, 0}, true, {"cmd 30 1", "cmd 30 2"}},
      {{K::kSelect, 30, {}, 2}, false, {}},  // no third item
      {{K::kSelect, 31, {}, 1}, true, {"cmd 31 9", "cmd 31 1"}},
      {{K::kSlide, 40, {}, 150}, true, {"scroll 4 100", "scroll 8 0"}},
      {{K::kClick, 50, {}, 0}, true, {"cmd 50 0"}},
      {{K::kClick, 51, {}, 0}, false, {}},  // disabled
      {{K::kClick, 25, {}, 0}, false, {}},  // an edit field is not clicked
      {{K::kClick, 99, {}, 0}, false, {}},  // no such control
  };
  for (const Case& c : cases) {
    g_notes.clear();
    EXPECT_EQ(ApplyDialogInput(dialog, c.input), c.accepted) << c.input.control;
    EXPECT_EQ(g_notes, c.notes) << c.input.control;
  }
  // The state the actions left.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 21), BST_CHECKED);  // the other group kept its choice
  EXPECT_EQ(IsDlgButtonChecked(dialog, 22), BST_CHECKED);
  // The typed text has eight letters and the limit is 5. The change is reported once for the whole
  // input and not once a letter.
  EXPECT_EQ(GetDlgItemText(dialog, 25), "abcde");  // cut at the limit
  // The double-click on item 0 came after the selection of item 1, so item 0 is the one left
  // selected.
  EXPECT_EQ(SendDlgItemMessage(dialog, 30, LB_GETCURSEL, 0, 0), 0);
  char item[16] = {};
  SendDlgItemMessage(dialog, 30, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "alpha");  // sorted list
  EXPECT_EQ(SendDlgItemMessage(dialog, 31, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendDlgItemMessage(dialog, 40, TBM_GETPOS, 0, 0), 100);
  DestroyWindow(dialog);
  EXPECT_FALSE(IsDialog(dialog));
}

TEST_F(UiDialog, EnterEscapeAndTheCloseBoxEndAModalDialog) {
  struct Case {
    std::vector<DialogInput> inputs;
    INT_PTR result;
    std::vector<std::string> notes;
  };
  using K = DialogInput::Kind;
  // Enter acts as a press of the default button, which is OK with id 1. Escape and the close box
  // both arrive as Cancel with id 2, so the procedure needs no case of its own for them. The last
  // row shows that an answer can hold several inputs, carried out in order.
  const Case cases[] = {
      {{{K::kEnter, 0, {}, 0}}, IDOK, {"init 5", "cmd 1 0"}},
      {{{K::kEscape, 0, {}, 0}}, IDCANCEL, {"init 5", "cmd 2 0"}},
      {{{K::kClose, 0, {}, 0}}, IDCANCEL, {"init 5", "cmd 2 0"}},
      {{{K::kClick, 50, {}, 0}, {K::kClick, IDOK, {}, 0}}, IDOK, {"init 5", "cmd 50 0", "cmd 1 0"}},
  };
  for (const Case& c : cases) {
    g_notes.clear();
    // Installed before the modal call, which returns only once the dialog has ended. Each round
    // replaces the function of the round before.
    SetDialogAnswerer([&](HWND dialog, int32_t template_id) {
      EXPECT_EQ(template_id, 900);
      for (const DialogInput& input : c.inputs) ApplyDialogInput(dialog, input);
    });
    EXPECT_EQ(DialogBoxIndirectParam(TestTemplate(), 0, RecordingDialogProc, 5), c.result);
    EXPECT_EQ(g_notes, c.notes);
    // Ended on its own thread, the dialog leaves nothing in the thread's
    // queue for the caller's loop.
    MSG left;
    EXPECT_EQ(PeekMessage(left, PM_NOREMOVE), 0) << left.message;
  }
}

TEST_F(UiDialog, AnAnsweredDialogThatStaysOpenIsCancelledRatherThanWaitedFor) {
  g_end_on_ok = 0;
  SetDialogAnswerer([](HWND dialog, int32_t) {
    ApplyDialogInput(dialog, DialogInput{DialogInput::Kind::kEnter, 0, {}, 0});
  });
  EXPECT_EQ(DialogBoxIndirectParam(TestTemplate(), 0, RecordingDialogProc, 0), IDCANCEL);
  // Enter brings "cmd 1 0", which the procedure records without ending the dialog. The "cmd 2 0"
  // comes from no input in this test: it is the cancelling that follows an answer which left the
  // dialog open.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"init 0", "cmd 1 0", "cmd 2 0"}));
}

TEST_F(UiDialog, TheOwnerIsDisabledWhileTheModalDialogRuns) {
  WindowClass cls;
  cls.name = "UiDialogOwner";
  cls.procedure = DefWindowProc;
  RegisterClass(cls);
  CreateWindowParams params;
  params.class_name = "UiDialogOwner";
  params.window_rect = RECT{0, 0, 300, 200};
  const HWND owner = CreateWindow(params);
  // Starts as true so that the check below fails if the answerer never runs.
  bool enabled_inside = true;
  SetDialogAnswerer([&](HWND dialog, int32_t) {
    // Read while the modal dialog is up, the one time at which the owner's state differs from
    // before and after the call.
    enabled_inside = IsWindowEnabled(owner);
    ApplyDialogInput(dialog, DialogInput{DialogInput::Kind::kEscape, 0, {}, 0});
  });
  EXPECT_EQ(DialogBoxIndirectParam(TestTemplate(), owner, RecordingDialogProc, 0), IDCANCEL);
  EXPECT_FALSE(enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

// A dialog that tells the test it is up (through the atomic its parameter
// points to) and ends on Cancel.
INT_PTR ShowingDialogProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Stored from the worker's thread and polled by the test's thread, hence the atomic.
    reinterpret_cast<std::atomic<HWND>*>(lParam)->store(dialog);
    return 1;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
  return message == WM_COMMAND ? 1 : 0;
}

// The owner of a worker that waits in a modal dialog ends that dialog from
// its own thread, with the result it chooses; no answerer takes part, so the
// worker's loop really waits until then. Another thread's dialogs stay.
TEST_F(UiDialog, AThreadsModalDialogIsEndedFromAnotherThread) {
  std::atomic<HWND> shown{0};
  std::atomic<uint32_t> worker_id{0};
  std::atomic<bool> done{false};
  // Needs no atomic: the worker writes it and the test reads it only after join.
  INT_PTR result = 0;
  std::thread worker([&] {
    worker_id = CurrentThreadId();
    result = DialogBoxIndirectParam(TestTemplate(), 0, ShowingDialogProc, reinterpret_cast<LPARAM>(&shown));
    done = true;
  });
  // Polls each millisecond for at most ten seconds and tests the condition once more at the end. A
  // dialog that does not come up or does not end thus gives a failed check instead of a test that
  // hangs in this loop.
  auto wait_for = [](const auto& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  };
  ASSERT_TRUE(wait_for([&] { return shown.load() != 0; }));
  // The test's own thread has no dialog open and id 0 names no thread with one, so both calls end
  // nothing and the worker goes on waiting.
  EXPECT_EQ(EndThreadDialogs(CurrentThreadId(), 77), 0);
  EXPECT_EQ(EndThreadDialogs(0, 77), 0);
  EXPECT_FALSE(done.load());
  // The return value counts the dialogs ended, and 77 becomes the result of the worker's modal
  // call.
  EXPECT_EQ(EndThreadDialogs(worker_id.load(), 77), 1);
  const bool ended = wait_for([&] { return done.load(); });
  EXPECT_TRUE(ended);
  // If the call above did not end the dialog, Escape does, since ShowingDialogProc ends on Cancel.
  // Otherwise join would wait for a worker that is still in its modal loop.
  if (!ended) PostDialogInput(shown.load(), DialogInput{DialogInput::Kind::kEscape, 0, {}, 0});  // not left hanging
  worker.join();
  EXPECT_EQ(result, 77);
}

TEST_F(UiDialog, ControlMessagesWorkOnTheirState) {
  const HWND dialog = CreateDialogIndirectParam(TestTemplate(), 0, RecordingDialogProc, 0);
  g_notes.clear();
  // A program's text reaches an edit field's dialog as a change too.
  EXPECT_TRUE(SetDlgItemText(dialog, 25, "xy"));
  EXPECT_EQ(g_notes, std::vector<std::string>{"cmd 25 " + std::to_string(EN_CHANGE)});
  EXPECT_TRUE(SetDlgItemInt(dialog, 50, -12));
  EXPECT_EQ(GetDlgItemText(dialog, 50), "-12");

  // Drop-down prefix search: from after the start index, ignoring case, round once.
  SendDlgItemMessage(dialog, 31, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Three"));
  struct Find {
    intptr_t start;
    const char* prefix;
    LRESULT expected;
  };
  // The items are "one", "two" and "Three" at 0, 1 and 2. After 1 the search meets "Three"; after
  // 2 it goes round past "one" to "two". A prefix that matches nothing gives CB_ERR after one
  // round instead of searching on.
  const Find finds[] = {{-1, "t", 1}, {1, "T", 2}, {2, "t", 1}, {-1, "ONE", 0}, {-1, "four", CB_ERR}};
  for (const Find& f : finds) {
    EXPECT_EQ(
        SendDlgItemMessage(dialog, 31, CB_FINDSTRING, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(f.prefix)),
        f.expected)
        << f.prefix << " after " << f.start;
  }
  // Item data and deletion keep the selection on its item.
  EXPECT_EQ(SendDlgItemMessage(dialog, 30, LB_SETITEMDATA, 1, 4242), 0);
  EXPECT_EQ(SendDlgItemMessage(dialog, 30, LB_GETITEMDATA, 1, 0), 4242);
  SendDlgItemMessage(dialog, 30, LB_SETCURSEL, 1, 0);
  // Item 1 is selected and item 0 goes, so the selected item is now at index 0 and is the only one
  // left.
  SendDlgItemMessage(dialog, 30, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendDlgItemMessage(dialog, 30, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendDlgItemMessage(dialog, 30, LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(SendDlgItemMessage(dialog, 30, LB_GETITEMDATA, 5, 0), LB_ERR);

  EXPECT_TRUE(CheckRadioButton(dialog, 20, 22, 20));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 21), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 22), BST_UNCHECKED);

  // A disabled control takes no player input until it is enabled again.
  EXPECT_FALSE(EnableWindow(GetDlgItem(dialog, 50), false));
  EXPECT_FALSE(ApplyDialogInput(dialog, DialogInput{DialogInput::Kind::kClick, 50, {}, 0}));
  // EnableWindow returns whether the window was disabled before the call, not whether the call
  // worked. That is why switching off a working button gives false and switching it on again gives
  // true.
  EXPECT_TRUE(EnableWindow(GetDlgItem(dialog, 50), true));
  EXPECT_TRUE(ApplyDialogInput(dialog, DialogInput{DialogInput::Kind::kClick, 50, {}, 0}));
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, 50)), 50);
  EXPECT_EQ(GetDlgItem(dialog, 77), 0u);
  DestroyWindow(dialog);
}

TEST_F(UiDialog, InputsPostedFromAnotherThreadRunOnTheDialogsThread) {
  const HWND dialog = CreateDialogIndirectParam(TestTemplate(), 0, RecordingDialogProc, 0);
  g_notes.clear();
  std::thread server([dialog] {
    // Posting just puts the input into the queue of the dialog's thread; nothing is carried out
    // until that thread pumps its messages.
    EXPECT_TRUE(PostDialogInput(dialog, DialogInput{DialogInput::Kind::kClick, 10, {}, 0}));
    // Another thread cannot carry an input out itself.
    EXPECT_FALSE(ApplyDialogInput(dialog, DialogInput{DialogInput::Kind::kClick, 10, {}, 0}));
  });
  server.join();
  // The other thread has been joined, so the input is surely posted by now. The empty list shows
  // that it waits for the message loop below.
  EXPECT_TRUE(g_notes.empty());
  MSG msg;
  while (PeekMessage(msg, PM_REMOVE)) DispatchMessage(msg);
  EXPECT_EQ(g_notes, std::vector<std::string>{"cmd 10 0"});
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED);
  DestroyWindow(dialog);
  // A destroyed dialog takes no more inputs, and the caller learns it from the result.
  EXPECT_FALSE(PostDialogInput(dialog, DialogInput{}));
}

TEST_F(UiDialog, AModelessDialogIsAnsweredWhenFirstShownAndStaysOpen) {
  std::vector<int32_t> answered;
  SetDialogAnswerer([&](HWND dialog, int32_t template_id) {
    answered.push_back(template_id);
    ApplyDialogInput(dialog, DialogInput{DialogInput::Kind::kClick, 10, {}, 0});
  });
  DialogTemplate t = TestTemplate();
  t.modeless = true;  // made hidden
  const HWND dialog = CreateDialogIndirectParam(t, 0, RecordingDialogProc, 0);
  auto pump = [] {
    MSG msg;
    while (PeekMessage(msg, PM_REMOVE)) DispatchMessage(msg);
  };
  pump();
  // The queue was just emptied, so no answer is waiting for a dialog that has not been shown yet.
  EXPECT_TRUE(answered.empty());  // not while hidden
  // Shown twice with no pumping in between: the answer waits in the queue, and the second show
  // must not add another.
  ShowWindow(dialog, SW_SHOW);
  ShowWindow(dialog, SW_HIDE);
  ShowWindow(dialog, SW_SHOW);
  pump();
  EXPECT_EQ(answered, std::vector<int32_t>{900});  // once
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED);
  // Unlike a modal dialog, a modeless one is not cancelled when its answer leaves it open.
  EXPECT_TRUE(IsWindow(dialog));
  DestroyWindow(dialog);
}

// A dialog whose owner answers each of its shows itself (a chat line asked
// for anew each time) is answered once a show: the answer posted for its
// first show gives way to the owner's, which came first. Answered twice, a
// chat line was sent twice.
TEST_F(UiDialog, AModelessDialogItsOwnerAnswersIsAnsweredOnceAShow) {
  std::vector<int32_t> answered;
  SetDialogAnswerer([&](HWND, int32_t template_id) { answered.push_back(template_id); });
  DialogTemplate t = TestTemplate();
  t.modeless = true;
  const HWND dialog = CreateDialogIndirectParam(t, 0, RecordingDialogProc, 0);
  auto pump = [] {
    MSG msg;
    while (PeekMessage(msg, PM_REMOVE)) DispatchMessage(msg);
  };
  for (int show = 1; show <= 2; ++show) {
    ShowWindow(dialog, SW_SHOW);
    // Answers at once, while the answer posted by the first show may still be in the queue. The
    // pump after it would deliver that one too, so the count after each round shows whether it
    // gave way.
    EXPECT_TRUE(AnswerModelessDialog(dialog));
    pump();
    EXPECT_EQ(answered.size(), static_cast<size_t>(show)) << "after show " << show;
    // Hidden again so that the next round is a new show and gets an answer of its own.
    ShowWindow(dialog, SW_HIDE);
  }
  DestroyWindow(dialog);
}

TEST_F(UiDialog, AControlShownOrHiddenTakesInputAsItIsSeen) {
  const HWND dialog = CreateDialogIndirectParam(TestTemplate(), 0, RecordingDialogProc, 0);
  const DialogInput click{DialogInput::Kind::kClick, 50, {}, 0};
  ShowWindow(GetDlgItem(dialog, 50), SW_HIDE);
  EXPECT_FALSE(ApplyDialogInput(dialog, click));
  DialogSnapshot s;
  ASSERT_TRUE(SnapshotDialog(dialog, s));
  for (const ControlSnapshot& c : s.controls) {
    if (c.id == 50) {
      EXPECT_FALSE(c.visible);
    }
  }
  ShowWindow(GetDlgItem(dialog, 50), SW_SHOW);
  EXPECT_TRUE(ApplyDialogInput(dialog, click));
  DestroyWindow(dialog);
}

TEST_F(UiDialog, SnapshotsGiveThePixelsAndTextsToDraw) {
  // Makes a dialog from the template known by number 139 and not from TestTemplate, so the sizes
  // and ids below are those of that template.
  const HWND dialog = CreateDialogParam(139, 0, RecordingDialogProc, 0);
  ASSERT_NE(dialog, 0u);
  DialogSnapshot s;
  ASSERT_TRUE(SnapshotDialog(dialog, s));
  EXPECT_EQ(s.caption_utf8, "セーブフォルダの設定");
  // Dialog units become pixels by quarters of the base unit across and eighths down, so a width of
  // 240 units is 60 base units and a height of 72 is 9.
  EXPECT_EQ(s.width, 240 * kDialogBaseUnitX / 4);
  EXPECT_EQ(s.height, 72 * kDialogBaseUnitY / 8);
  ASSERT_FALSE(s.controls.empty());
  // Needed because the loop passes over the other controls: without this flag a snapshot that
  // lacks control 1045 would pass unnoticed.
  bool saw_edit = false;
  for (const ControlSnapshot& c : s.controls) {
    if (c.id != 1045) continue;
    saw_edit = true;
    EXPECT_EQ(c.kind, ControlKind::kEdit);
    EXPECT_EQ(c.rect.left, 7 * kDialogBaseUnitX / 4);
    EXPECT_EQ(c.rect.top, 20 * kDialogBaseUnitY / 8);
  }
  EXPECT_TRUE(saw_edit);
  // Control texts are set as Shift-JIS and snapshots give UTF-8, so the text has to be converted
  // here and converted back by the snapshot.
  SetDlgItemText(dialog, 1045, Utf8ToSjisLossy("セーブ"));
  ASSERT_TRUE(SnapshotDialog(dialog, s));
  for (const ControlSnapshot& c : s.controls) {
    if (c.id == 1045) {
      EXPECT_EQ(c.text_utf8, "セーブ");
    }
  }
  DestroyWindow(dialog);
}

TEST_F(UiDialog, DialogAnswerTextsParse) {
  std::vector<DialogAnswer> answers;
  // Semicolons separate dialogs, a colon follows the dialog's id, and commas separate its inputs.
  // An id with "=" types the text after it, an id alone is a click, and words such as "escape" and
  // "enter" stand for the keys. Spaces and slashes in a typed text are kept.
  ASSERT_TRUE(ParseDialogAnswers("139:1045=/tmp/a b,1;9:escape;12:enter", answers));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].dialog, 139);
  ASSERT_EQ(answers[0].inputs.size(), 2u);
  EXPECT_EQ(answers[0].inputs[0].kind, DialogInput::Kind::kType);
  EXPECT_EQ(answers[0].inputs[0].control, 1045);
  EXPECT_EQ(answers[0].inputs[0].text_utf8, "/tmp/a b");
  EXPECT_EQ(answers[0].inputs[1].kind, DialogInput::Kind::kClick);
  EXPECT_EQ(answers[0].inputs[1].control, 1);
  EXPECT_EQ(answers[1].inputs[0].kind, DialogInput::Kind::kEscape);
  EXPECT_EQ(answers[2].inputs[0].kind, DialogInput::Kind::kEnter);
  // A pick: the second tab of a property sheet, then OK.
  ASSERT_TRUE(ParseDialogAnswers("1053:12320#1,1", answers));
  ASSERT_EQ(answers[0].inputs.size(), 2u);
  EXPECT_EQ(answers[0].inputs[0].kind, DialogInput::Kind::kSelect);
  // 12320 is the id of a property sheet's tab row. One "#" picks the item with the number after
  // it, counted from 0, so "#1" is the second tab.
  EXPECT_EQ(answers[0].inputs[0].control, kPropertySheetTabId);
  EXPECT_EQ(answers[0].inputs[0].value, 1);
  // A double-click on the second item of a list.
  ASSERT_TRUE(ParseDialogAnswers("209:1160##1", answers));
  ASSERT_EQ(answers[0].inputs.size(), 1u);
  EXPECT_EQ(answers[0].inputs[0].kind, DialogInput::Kind::kDoubleClick);
  EXPECT_EQ(answers[0].inputs[0].control, 1160);
  EXPECT_EQ(answers[0].inputs[0].value, 1);
  // The refused forms are a dialog without inputs, a dialog id or input that is neither number nor
  // known word, a missing control id before "=" or "#", a missing or non-numeric item after "#",
  // and more than two "#" signs.
  for (const char* bad :
       {"139", "x:1", "139:abc", "139:=t", "139:12#", "139:#1", "139:12#x", "139:12##", "139:12###1"}) {
    EXPECT_FALSE(ParseDialogAnswers(bad, answers)) << bad;
  }
  // An empty text is valid and means no answers. The vector is the one used above, so it also has
  // to come back empty.
  EXPECT_TRUE(ParseDialogAnswers("", answers));
  EXPECT_TRUE(answers.empty());
}

}  // namespace
