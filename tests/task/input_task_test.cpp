/*
 * Drives a qnTaskInput inside a small task tree with synthetic window messages and hand-stepped
 * frames, then checks which task messages came out. A test binds buttons on the devices, registers
 * recording tasks as receivers, sends key or mouse messages to the window and calls Frame; the
 * results are read from the tree's journal, the fake screen or the input task's own queries. The
 * window procedure passes each message through the hook registry. The factory function picks its
 * devices, screen and settings up from file-level pointers, so the fixture has to fill these
 * before it builds the tree.
 */
#include "task/input_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/hook_registry.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "core/system_config.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "task/button_task.h"
#include "task/input_screen.h"
#include "task/task_numbers.h"
#include "tests/support/task_fakes.h"
#include "tests/support/ui_windows.h"

namespace {

using namespace pf;
using qvrtest::RecordingTask;
using qvrtest::TaskEvent;

// Logical coordinates are the client's, shifted by 100 in x, so a test sees
// that the task converts.
class FakeInputScreen : public qnInputScreen {
 public:
  // Keeps every requested shape in order as well as the resulting state, so a test can check the
  // last request separately from what is showing. Any nonzero shape counts as visible.
  void SetCursor(int32_t shape) override {
    calls.push_back(shape);
    state = shape ? 1 : 0;
  }
  int32_t CursorState() const override { return state; }
  void SetCursorImage(const char*, int32_t, int32_t) override {}
  // Converts in place and leaves y alone: client (5, 5) becomes logical (105, 5). Receiver
  // rectangles in the tests are therefore written 100 further right than the mouse messages meant
  // to hit them.
  bool ClientToLogical(int32_t* x, int32_t*) const override {
    *x += 100;
    return true;
  }
  bool LogicalToClient(int32_t* x, int32_t*) const override {
    *x -= 100;
    return true;
  }
  std::vector<int32_t> calls;
  int32_t state = 1;
};

// Plain fields stand behind the getters, so a test can change the answers at any time through the
// fixture's input_settings_. With both left at 0 the idle hide is off.
class AutoHideSettings : public qvrtest::FakeTaskSettings {
 public:
  int32_t AutoHideCursor() const override { return on; }
  int32_t AutoHideSeconds() const override { return seconds; }
  int32_t on = 0;
  int32_t seconds = 0;
};

// The factory registers a plain function, which can't capture the fixture, so the fixture passes
// its objects through these pointers. They are borrowed: SetUp points them at the current test's
// objects and TearDown clears them.
qnInputDevices* g_devices = nullptr;
FakeInputScreen* g_screen = nullptr;
AutoHideSettings* g_settings_for_input = nullptr;

qnTaskBase* MakeTestInput(const qnTaskCreateArgs& a) {
  return new qnTaskInput(a.frame_rate, a.id, a.name, g_devices, g_screen, g_settings_for_input, nullptr);
}
void UseTestInput(qnTaskFactory& f) { f.Register(kTaskTypeInput, MakeTestInput); }

// A nonzero result from the registry ends the handling here; zero lets the message go on to the
// default procedure.
LRESULT HookedProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r = qnHookRegistry::Dispatch(hwnd, message, wParam, lParam)) return r;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Fields not set here stay zero through the value initialisation. Keys('Z') binds a key alone, and
// Keys(0, 1) binds only the left mouse button.
qnButtonDefinition Keys(uint8_t key, uint8_t mouse = 0, uint8_t repeat = 0) {
  qnButtonDefinition d{};
  d.enabled = 1;
  d.keyboard1 = key;
  d.mouse1 = mouse;
  d.rep_keyboard1 = repeat;
  return d;
}

class InputTaskTest : public ::testing::Test {
 protected:
  // The order matters: the registry exists before the window whose procedure dispatches into it,
  // and the window before the devices that are built on its handle. The task tree is left to
  // Build, so a test can first change the settings.
  void SetUp() override {
    server_.SetScreen(1920, 1080, 32);
    qnHookRegistry::CreateInstance();
    hwnd_ = qvrtest::MakeTestWindow("InputTaskTestClass", HookedProc, RECT{0, 0, 640, 480});
    SetForegroundWindow(hwnd_);
    // g_settings is shared by the whole program, so the old pointer is kept for TearDown to put
    // back.
    saved_settings_ = g_settings;
    g_settings = &core_settings_;
    devices_ = std::make_unique<qnInputDevices>(hwnd_);
    g_devices = devices_.get();
    g_screen = &screen_;
    g_settings_for_input = &input_settings_;
    // Sent after the devices exist, so that the activation can reach them.
    Send(WM_ACTIVATE, WA_ACTIVE, 0);
  }
  // Has to return void, because ASSERT_NE can only be used in such functions. A test may call it
  // more than once, resetting tree_ in between.
  void Build() {
    tree_ = std::make_unique<qvrtest::TaskTreeFixture>(true, 60, UseTestInput);
    input_ = dynamic_cast<qnTaskInput*>(tree_->Find(tree_->root()->input_task_id()));
    ASSERT_NE(input_, nullptr);
  }
  // Tears down against the order of construction. The tree goes first, since its input task holds
  // plain pointers to the devices and the screen; the devices go next, and the queue is drained
  // while the window still exists to receive what they posted.
  void TearDown() override {
    tree_.reset();
    devices_.reset();
    MSG msg;
    while (PeekMessage(msg, PM_REMOVE)) DispatchMessage(msg);  // the devices' parting cursor message
    DestroyWindow(hwnd_);
    qnHookRegistry::DestroyInstance();
    g_settings = saved_settings_;
    g_devices = nullptr;
    g_screen = nullptr;
    g_settings_for_input = nullptr;
  }
  // SendMessage returns after the window procedure has run, so the devices have seen the input
  // before the next Frame.
  LRESULT Send(WindowMessage message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(hwnd_, message, wParam, lParam);
  }
  // The clock goes up by one for each frame and doesn't restart when a test builds a second tree.
  void Frame() { tree_->manager->RunFrame(++clock_); }
  // The latched table keeps a press for the frame after the release, so a
  // release reaches the receivers one frame later.
  void FramesAfterRelease() {
    Frame();
    Frame();
  }
  // A receiver task (a recording task) registered for `mask` devices.
  RecordingTask* Receiver(int32_t priority, bool takes, int32_t mask = 7, std::vector<int32_t> rect = {0, 0, 0, 0}) {
    const int32_t id = tree_->Create(0, kTaskTypeScript);
    RecordingTask* r = tree_->Rec(id);
    r->handled = {kTaskMsgReceiverButton, kTaskMsgReceiverDrag};
    // An answer of 0 means the receiver takes the message, 1 that it lets it pass to the next one.
    r->answers[kTaskMsgReceiverButton] = takes ? 0 : 1;
    r->answers[kTaskMsgReceiverDrag] = takes ? 0 : 1;
    // The default rectangle of four zeros doesn't limit the receiver to an area: tests that leave
    // it out still get presses at any mouse position.
    qnInputReceiverRecord rec{id, 0, mask, {rect[0], rect[1], rect[2], rect[3]}, 0};
    // Message 110 registers the receiver, with the priority as first parameter and the record's
    // address as second. The record is a local, so it is valid only for the length of this call.
    tree_->SendFrom(id, input_->id(), 110, priority, TaskParam(&rec));
    return r;
  }
  // Messages of `type` that reached task `id`, in order, as (p1, p2).
  std::vector<std::pair<intptr_t, intptr_t>> Got(int32_t id, qvrtest::TestMessage type) const {
    // Returns a copy, so a result stays usable after the journal is cleared. The journal grows
    // until a test clears it, so counts cover everything since then.
    std::vector<std::pair<intptr_t, intptr_t>> out;
    for (const TaskEvent& e : tree_->journal)
      if (e.kind == 'm' && e.task == id && e.type == type) out.push_back({e.p1, e.p2});
    return out;
  }
  std::vector<int32_t> ButtonOrder() const {
    // Presses and releases both count, so a task's id appears once for each button message it got.
    std::vector<int32_t> ids;
    for (const TaskEvent& e : tree_->journal)
      if (e.kind == 'm' && e.type == kTaskMsgReceiverButton) ids.push_back(e.task);
    return ids;
  }

  FakeWindowServer server_;
  HWND hwnd_ = 0;
  qnSettings core_settings_{};
  qnSettings* saved_settings_ = nullptr;
  std::unique_ptr<qnInputDevices> devices_;
  FakeInputScreen screen_;
  AutoHideSettings input_settings_;
  std::unique_ptr<qvrtest::TaskTreeFixture> tree_;
  // Borrowed from the tree and dangling once tree_ is reset; Build sets it again.
  qnTaskInput* input_ = nullptr;
  int32_t clock_ = 0;
};

TEST_F(InputTaskTest, PressGoesByPriorityAndReleaseOnlyToTheTaker) {
  Build();
  devices_->SetButton(0, Keys('Z'));
  RecordingTask* low = Receiver(5, false);
  RecordingTask* high = Receiver(10, false);
  RecordingTask* equal_first = Receiver(7, false);
  RecordingTask* equal_second = Receiver(7, true);
  RecordingTask* never = Receiver(1, true);
  // The walk goes 10, 7, 7 and stops there, so the receivers with priorities 5 and 1 see nothing.
  Send(WM_KEYDOWN, 'Z', 0);
  Frame();
  // Highest priority first, equal priorities in registration order, and the
  // walk stops at the receiver that takes it.
  EXPECT_EQ(ButtonOrder(), (std::vector<int32_t>{high->id(), equal_first->id(), equal_second->id()}));
  EXPECT_TRUE(Got(never->id(), kTaskMsgReceiverButton).empty());
  (void)low;
  // Cleared so that the next check sees the release alone.
  tree_->journal.clear();
  Send(WM_KEYUP, 'Z', 0);
  FramesAfterRelease();
  EXPECT_EQ(ButtonOrder(), std::vector<int32_t>{equal_second->id()});
  // The pair is button number and state: 0 for a release, 1 for a press.
  EXPECT_EQ(Got(equal_second->id(), kTaskMsgReceiverButton), (std::vector<std::pair<intptr_t, intptr_t>>{{0, 0}}));
}

TEST_F(InputTaskTest, UntakenPressIsOfferedOnceToEveryMatchingReceiver) {
  Build();
  devices_->SetButton(2, Keys('A'));
  // The receiver that doesn't match sits between two that do, so the test also shows that a device
  // mismatch skips one receiver without ending the walk.
  RecordingTask* keyboard = Receiver(3, false, kDeviceKeyboard);
  RecordingTask* mouse_only = Receiver(2, false, kDeviceMouse);
  RecordingTask* last = Receiver(1, false, 7);
  Send(WM_KEYDOWN, 'A', 0);
  Frame();
  Frame();  // held: no second offer
  EXPECT_EQ(ButtonOrder(), (std::vector<int32_t>{keyboard->id(), last->id()}));
  EXPECT_TRUE(Got(mouse_only->id(), kTaskMsgReceiverButton).empty());
  EXPECT_EQ(Got(keyboard->id(), kTaskMsgReceiverButton)[0], (std::pair<intptr_t, intptr_t>{2, 1}));
}

TEST_F(InputTaskTest, PressAndReleaseBetweenTwoFramesIsStillDelivered) {
  Build();
  devices_->SetButton(0, Keys('Z'));
  RecordingTask* r = Receiver(1, true);
  // No frame runs between the two messages. A task that looked only at the current key state would
  // find the key up and miss the press.
  Send(WM_KEYDOWN, 'Z', 0);
  Send(WM_KEYUP, 'Z', 0);
  Frame();  // the press, latched
  Frame();  // the release
  EXPECT_EQ(Got(r->id(), kTaskMsgReceiverButton), (std::vector<std::pair<intptr_t, intptr_t>>{{0, 1}, {0, 0}}));
}

TEST_F(InputTaskTest, HeldTakenButtonKeepsHigherNumberedButtonsWaiting) {
  Build();
  devices_->SetButton(1, Keys('A'));
  devices_->SetButton(5, Keys('B'));
  RecordingTask* r = Receiver(1, true);
  Send(WM_KEYDOWN, 'A', 0);
  Frame();
  // Button 5 goes down while button 1 is held and taken. The scan runs upwards by button number
  // and stops at button 1, so this press stays pending.
  Send(WM_KEYDOWN, 'B', 0);
  Frame();
  Frame();
  EXPECT_EQ(Got(r->id(), kTaskMsgReceiverButton).size(), 1u);  // only button 1's press
  Send(WM_KEYUP, 'A', 0);
  FramesAfterRelease();  // button 1's release is taken and ends that frame's scan
  // B is still down, so with button 1 out of the way its press is delivered in this frame.
  Frame();
  const auto got = Got(r->id(), kTaskMsgReceiverButton);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], (std::pair<intptr_t, intptr_t>{1, 0}));
  EXPECT_EQ(got[2], (std::pair<intptr_t, intptr_t>{5, 1}));
}

TEST_F(InputTaskTest, KeyRepeatAfter30FramesThenEvery5OnlyWithTheRepeatFlag) {
  Build();
  devices_->SetButton(0, Keys('R', 0, 1));
  devices_->SetButton(1, Keys('N', 0, 0));
  RecordingTask* r = Receiver(1, true);
  Send(WM_KEYDOWN, 'R', 0);
  std::vector<int> press_frames;
  // Counts frames from 1, with the press in the first. The repeats fall on 30, 35 and 40, and the
  // loop ends at 41, before the next one would be due at 45.
  for (int f = 1; f <= 41; ++f) {
    // While the key is held, any growth in the count is a press, so comparing sizes before and
    // after the frame gives the frame number of each one.
    const size_t before = Got(r->id(), kTaskMsgReceiverButton).size();
    Frame();
    if (Got(r->id(), kTaskMsgReceiverButton).size() > before) press_frames.push_back(f);
  }
  EXPECT_EQ(press_frames, (std::vector<int>{1, 30, 35, 40}));
  Send(WM_KEYUP, 'R', 0);
  FramesAfterRelease();
  tree_->journal.clear();
  Send(WM_KEYDOWN, 'N', 0);
  // Runs well past frame 30, so a repeat would show up if the missing flag were ignored.
  for (int f = 0; f < 45; ++f) Frame();
  EXPECT_EQ(Got(r->id(), kTaskMsgReceiverButton), (std::vector<std::pair<intptr_t, intptr_t>>{{1, 1}}));
}

TEST_F(InputTaskTest, MousePressesRespectRectangleAndHitMask) {
  Build();
  devices_->SetButton(0, Keys(0, 1));
  // Logical x = client x + 100. The first receiver's rectangle is (110..120),
  // and its mask (8x4) is clear in its left half.
  RecordingTask* masked = Receiver(9, true, kDeviceMouse, {110, 0, 140, 10});
  // Has the lowest priority and no rectangle, so it picks up whatever the masked receiver lets
  // through. Each case must end with exactly one of the two getting the click.
  RecordingTask* fallback = Receiver(1, true, kDeviceMouse);
  // Four bytes for each pixel, the last being the one the mask test looks at. Pixel (5, 1) has it
  // at (1 * 8 + 5) * 4 + 3 = 55; the loop sets it to 255 in columns 4 to 7 and leaves columns 0 to
  // 3 at zero.
  uint8_t pixels[8 * 4 * 4] = {};
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) pixels[(y * 8 + x) * 4 + 3] = 255;
  qnInputImageView image{pixels, 8, 4, 32};
  // Message 129 attaches the image to the receiver named in the first parameter. Mask pixels are
  // counted from the rectangle's corner: logical x 115 less the left edge 110 is column 5.
  tree_->SendFrom(masked->id(), input_->id(), 129, masked->id(), TaskParam(&image));
  struct Case {
    int cx, cy;  // client point
    bool masked_takes;
  } cases[] = {
      {15, 1, true},    // logical (115, 1): mask pixel (5, 1) is set
      {12, 1, false},   // transparent pixel (2, 1)
      {25, 1, false},   // in the rectangle, beyond the 8-pixel mask: clear, not a read past it
      {15, 6, false},   // below the mask's 4 rows
      {50, 50, false},  // outside the rectangle
  };
  for (const Case& c : cases) {
    // Packs the point into one number for the failure text: (15, 1) shows as 1501.
    SCOPED_TRACE(c.cx * 100 + c.cy);
    tree_->journal.clear();
    // Moves first, so the cursor position is known before the button goes down.
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(c.cx, c.cy));
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(c.cx, c.cy));
    Frame();
    Send(WM_LBUTTONUP, 0, MAKELPARAM(c.cx, c.cy));
    FramesAfterRelease();
    // Two messages are the press and its release, since the release goes to the receiver that took
    // the press.
    EXPECT_EQ(Got(masked->id(), kTaskMsgReceiverButton).size(), c.masked_takes ? 2u : 0u);
    EXPECT_EQ(Got(fallback->id(), kTaskMsgReceiverButton).size(), c.masked_takes ? 0u : 2u);
  }
}

TEST_F(InputTaskTest, DragStartsAtTwoPixelsAndFollowsEveryMoveUntilRelease) {
  Build();
  devices_->SetButton(0, Keys(0, 1));
  RecordingTask* r = Receiver(1, true, kDeviceMouse);
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
  Frame();
  Send(WM_LBUTTONDOWN, 0, MAKELPARAM(50, 50));
  Frame();
  // One pixel from the press point is still a click, not a drag.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(51, 50));
  Frame();
  EXPECT_TRUE(Got(r->id(), kTaskMsgReceiverDrag).empty());
  // The distance counts from the press at x = 50, not from the last move: 52 - 50 = 2 starts the
  // drag although this step is a single pixel.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(52, 50));
  Frame();
  EXPECT_EQ(Got(r->id(), kTaskMsgReceiverDrag).size(), 1u);
  // Once the drag runs, a move of one pixel is enough for another message.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(53, 50));
  Frame();
  EXPECT_EQ(Got(r->id(), kTaskMsgReceiverDrag).size(), 2u);
  Send(WM_LBUTTONUP, 0, MAKELPARAM(53, 50));
  FramesAfterRelease();
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(60, 50));
  Frame();
  EXPECT_EQ(Got(r->id(), kTaskMsgReceiverDrag).size(), 2u);  // released: no more drags
  // The press and the release still arrive; the drag messages come in addition to them.
  EXPECT_EQ(Got(r->id(), kTaskMsgReceiverButton).size(), 2u);
}

TEST_F(InputTaskTest, HoverEntersAndLeaves) {
  Build();
  // The rectangles are logical and don't overlap. Client x 5 becomes 105 and falls in the first,
  // client x 55 becomes 155 and falls in the second.
  RecordingTask* a = Receiver(2, true, 7, {100, 0, 120, 20});
  RecordingTask* b = Receiver(1, true, 7, {150, 0, 170, 20});
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  Frame();
  // The enter message carries the logical position, not the client one.
  EXPECT_EQ(Got(a->id(), kTaskMsgReceiverEnter), (std::vector<std::pair<intptr_t, intptr_t>>{{105, 5}}));
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(55, 5));
  Frame();
  EXPECT_EQ(Got(a->id(), kTaskMsgReceiverLeave).size(), 1u);
  EXPECT_EQ(Got(b->id(), kTaskMsgReceiverEnter).size(), 1u);
  // Starts at a value that is neither yes nor no, so the 1 below must have come from the task's
  // answer.
  intptr_t hover = -1;
  tree_->SendFrom(0, input_->id(), kInputMsgGetHover, b->id(), 0, 0, &hover);
  EXPECT_EQ(hover, 1);
}

TEST_F(InputTaskTest, CursorHidesAfterTheAutoHideDelayWithBroadcast) {
  input_settings_.on = 1;
  input_settings_.seconds = 3;
  Build();
  RecordingTask* watcher = Receiver(1, true);
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  Frame();
  // Three seconds at the 60 frames a second given in Build are 180 idle frames. After the frame
  // that saw the move, 179 leave the cursor visible and the next one hides it.
  for (int f = 0; f < 179; ++f) Frame();
  EXPECT_TRUE(input_->cursor_visible());
  Frame();
  EXPECT_FALSE(input_->cursor_visible());
  EXPECT_EQ(screen_.calls.back(), 0);
  // The second parameter of the broadcast is the new state, 0 for hidden and 1 for shown.
  const auto events = Got(watcher->id(), kTaskMsgScriptEvent);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().second, 0);
  // A movement shows it again.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 10));
  Frame();
  EXPECT_TRUE(input_->cursor_visible());
  EXPECT_EQ(Got(watcher->id(), kTaskMsgScriptEvent).back().second, 1);
}

// Re-applying the settings switches the engine's own cursor on with shape 0
// (hidden); the settings-changed message then shows it again, with or
// without the idle hide, unless a script has hidden the cursor.
TEST_F(InputTaskTest, TheCursorShowsAgainAfterTheSettingsAreApplied) {
  struct Case {
    const char* name;
    int32_t auto_hide;
    int32_t script_shape;  // what a script last asked for (message 132); -1: nothing
    int32_t shape_after;
  };
  const Case cases[] = {
      {"idle hide off", 0, -1, 1},
      {"idle hide on", 1, -1, 1},
      {"idle hide off, the script hid it", 0, 0, 0},
      {"idle hide on, the script hid it", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input_settings_.on = c.auto_hide;
    input_settings_.seconds = 3;
    // Each case gets a new input task, so a script's hide from one case can't carry over into the
    // next.
    Build();
    if (c.script_shape >= 0) tree_->SendFrom(0, input_->id(), kInputMsgCursorShape, 0, c.script_shape);
    // The fake starts out visible and keeps its state between cases. Without this call the
    // expected 1 could already be there before the message is sent.
    screen_.SetCursor(0);  // the re-application's shape
    tree_->SendFrom(0, input_->id(), kTaskMsgSettingsChanged, 0, 0);
    EXPECT_EQ(screen_.state, c.shape_after);
    // Build creates the new tree before the assignment drops the old one. Resetting here keeps two
    // trees from being alive at once.
    tree_.reset();
  }
}

// Switching the idle hide off while it holds the cursor hidden shows it.
TEST_F(InputTaskTest, SwitchingTheIdleHideOffShowsAHiddenCursor) {
  input_settings_.on = 1;
  input_settings_.seconds = 1;
  Build();
  RecordingTask* watcher = Receiver(1, true);
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  // One frame takes in the move and 60 idle frames make up the single second, 61 together.
  for (int f = 0; f < 61; ++f) Frame();
  // An assertion rather than an expectation, because showing the cursor again means nothing unless
  // it was hidden first.
  ASSERT_FALSE(input_->cursor_visible());
  tree_->SendFrom(0, input_->id(), kInputMsgCursorAutoHide, 0, 0);  // the idle hide off
  // No frame runs after the message, so the cursor has to come back while the message is handled.
  EXPECT_TRUE(input_->cursor_visible());
  EXPECT_EQ(screen_.state, 1);
  EXPECT_EQ(Got(watcher->id(), kTaskMsgScriptEvent).back().second, 1);
}

TEST_F(InputTaskTest, ButtonNumbersFromScriptsAreCheckedBeforeIndexing) {
  Build();
  devices_->SetButton(3, Keys('C'));
  Send(WM_KEYDOWN, 'C', 0);
  // One value below the range, one just past its end, and one whose low 32 bits are zero: cut down
  // to 32 bits before the check, 1 << 40 would pass as button 0.
  for (intptr_t button : {intptr_t{-1}, intptr_t{64}, intptr_t{1} << 40}) {
    // Set to 99 so that the 0 below proves an answer was written.
    intptr_t out = 99;
    tree_->SendFrom(0, input_->id(), kInputMsgButtonState, button, 0, 0, &out);
    EXPECT_EQ(out, 0);
    tree_->SendFrom(0, input_->id(), kInputMsgButtonEnable, button, 0);  // ignored, no write
  }
  intptr_t out = 0;
  // No frame has run since the key went down, yet the state is already there. The answer names the
  // device that holds the button, not just that it is down.
  tree_->SendFrom(0, input_->id(), kInputMsgButtonState, 3, 0, 0, &out);
  EXPECT_EQ(out, kDeviceKeyboard);
  // A disabled button is not delivered.
  RecordingTask* r = Receiver(1, true);
  // The key is already down but hasn't been offered yet, so this checks that disabling also holds
  // back a press that is waiting.
  tree_->SendFrom(0, input_->id(), kInputMsgButtonEnable, 3, 0);
  Frame();
  EXPECT_TRUE(Got(r->id(), kTaskMsgReceiverButton).empty());
}

TEST_F(InputTaskTest, UnregisteredReceiverBetweenPressAndReleaseGetsNothing) {
  Build();
  devices_->SetButton(0, Keys('Z'));
  RecordingTask* r = Receiver(1, true);
  Send(WM_KEYDOWN, 'Z', 0);
  Frame();
  // Message 111 unregisters, with the receiver's id in the second parameter. The button is still
  // held and taken by this receiver, so its later release has no one to go to.
  tree_->SendFrom(r->id(), input_->id(), 111, 0, r->id());
  EXPECT_EQ(input_->receiver_count(), 0u);
  Send(WM_KEYUP, 'Z', 0);
  FramesAfterRelease();
  // The one message is the press from before the unregistering.
  EXPECT_EQ(Got(r->id(), kTaskMsgReceiverButton).size(), 1u);
}

// Receivers in mixed priority order with many ties, some moved to a new
// priority later: the list must read as a stable sort by falling priority
// of the registrations, a moved receiver counting as registered last.
TEST_F(InputTaskTest, ManyReceiversKeepFallingPriorityWithTiesInArrivalOrder) {
  Build();
  struct Entry {
    int32_t id;
    int32_t priority;
  };
  // Kept in order of registration, with no sorting until the end, so that the stable sort can
  // settle ties by arrival.
  std::vector<Entry> expected;
  // A fixed seed gives the same priorities on each run. The multiplication wraps, which is well
  // defined for unsigned numbers.
  uint32_t seed = 12345;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The remainder 0 to 8 less 4 gives priorities from -4 to 4: nine values for 300 receivers, so
    // ties are plentiful.
    const int32_t priority = static_cast<int32_t>((seed >> 16) % 9) - 4;
    expected.push_back({Receiver(priority, false)->id(), priority});
  }
  // Moves nine entries, at 0, 37 and so on up to 296. Erasing shifts the later entries down, so i
  // indexes the list as it stands now; the size stays 300, because each erased entry is added
  // again at the end.
  for (int i = 0; i < 300; i += 37) {
    // Copied before the erase, which would leave a reference pointing at another entry.
    Entry moved = expected[i];
    moved.priority = (i % 2) ? 2 : -1;
    expected.erase(expected.begin() + i);
    expected.push_back(moved);
    tree_->SendFrom(0, input_->id(), kInputMsgReceiverPriority, moved.id, moved.priority);
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const Entry& a, const Entry& b) { return a.priority > b.priority; });
  ASSERT_EQ(input_->receiver_count(), expected.size());
  std::vector<int32_t> want, got;
  for (size_t i = 0; i < expected.size(); ++i) {
    want.push_back(expected[i].id);
    got.push_back(input_->receiver_id_at(i));
  }
  EXPECT_EQ(got, want);
}

// Each registration places one receiver by a binary search: about log2 of
// the list's length in comparisons, not a sort of the whole list.
TEST_F(InputTaskTest, RegistrationComparesLogarithmicallyOften) {
  Build();
  const int kCount = 2000;
  // The priorities cycle through 0, 2, 4, 1, 3, so the list is full of ties and new receivers land
  // at changing places in it.
  for (int i = 0; i < kCount; ++i) Receiver((i * 7) % 5, false);
  ASSERT_EQ(input_->receiver_count(), static_cast<size_t>(kCount));
  // log2(2000) < 11, plus one for the search's last step.
  EXPECT_GT(input_->priority_comparisons(), 0u);
  // The limit is 24000 comparisons. Walking half the list for each registration would take about a
  // million.
  EXPECT_LE(input_->priority_comparisons(), static_cast<uint64_t>(kCount) * 12u);
}

// The name-entry dialog of these tests: waits until released or cancelled.
std::atomic<bool> g_release_dialog{false};
// Atomic because the dialog runs on a thread of its own while the test reads the count.
std::atomic<int> g_dialogs_shown{0};
// Returns true with the text filled in once released, and false with the text untouched when
// cancelled or out of time.
bool TestDialog(qnWindowHandle, const std::string& initial, std::string* text, const std::atomic<bool>* cancel) {
  ++g_dialogs_shown;
  // Keeps a failing test from hanging: after ten seconds the dialog gives up by itself.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_release_dialog.load() && !cancel->load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop can end for three reasons, so they are told apart here. A cancel wins even if the
  // dialog was released as well.
  if (cancel->load() || !g_release_dialog.load()) return false;
  *text = initial + std::string(300, 'x');
  return true;
}

TEST_F(InputTaskTest, NameEntryRunsOnceAtATimeAndNeverOutlivesTheTask) {
  // The dialog function is shared by the whole program, so the end of the test sets it back to
  // null.
  qn::SetNameEntryDialog(TestDialog);
  g_release_dialog = false;
  g_dialogs_shown = 0;
  Build();
  const std::string initial(400, 'a');  // longer than the text field
  tree_->SendFrom(0, input_->id(), kInputMsgNameEntryStart, 0, TaskParam(initial.c_str()));
  tree_->SendFrom(0, input_->id(), kInputMsgNameEntryStart, 0, TaskParam("second"));  // ignored while open
  intptr_t state = -1;
  tree_->SendFrom(0, input_->id(), kInputMsgNameEntryState, 0, 0, 0, &state);
  // State 0 means the dialog is still open, 1 that it finished with a text.
  EXPECT_EQ(state, 0);
  char buffer[256] = "untouched";
  tree_->SendFrom(0, input_->id(), kInputMsgNameEntryText, 0, TaskParam(buffer));
  EXPECT_STREQ(buffer, "untouched");  // nothing copied while the dialog is open
  g_release_dialog = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls, because the result comes from the dialog's thread at a moment the test doesn't control;
  // the deadline bounds the wait.
  while (state == 0 && std::chrono::steady_clock::now() < deadline) {
    tree_->SendFrom(0, input_->id(), kInputMsgNameEntryState, 0, 0, 0, &state);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(state, 1);
  tree_->SendFrom(0, input_->id(), kInputMsgNameEntryText, 0, TaskParam(buffer));
  // The dialog returned 400 times 'a' and then 300 times 'x'. Only the first 255 characters fit in
  // the buffer beside the terminator, so no 'x' shows up.
  EXPECT_EQ(std::string(buffer), std::string(255, 'a'));  // bounded to 255
  // Still one, so the start with "second" never opened a dialog.
  EXPECT_EQ(g_dialogs_shown.load(), 1);

  // A dialog still open when the tree goes is cancelled and joined.
  g_release_dialog = false;
  tree_->SendFrom(0, input_->id(), kInputMsgNameEntryStart, 0, TaskParam("again"));
  // The dialog hasn't been released, so the cancel from the task's destruction is what ends it
  // before its own deadline.
  tree_.reset();
  // Read after the tree is gone: the dialog's thread has been joined by then and has counted
  // itself.
  EXPECT_EQ(g_dialogs_shown.load(), 2);
  qn::SetNameEntryDialog(nullptr);
}

TEST_F(InputTaskTest, ButtonTaskTurnsPressAndReleaseIntoOwnerMessages) {
  Build();
  devices_->SetButton(4, Keys(0, 1));
  RecordingTask* owner = tree_->Rec(tree_->Create(0, kTaskTypeScript));
  const int32_t button_id = tree_->Create(owner->id(), kTaskTypeButton);
  ASSERT_GE(button_id, 0);
  auto* button = dynamic_cast<qnTaskButton*>(tree_->Find(button_id));
  ASSERT_NE(button, nullptr);
  qnButtonRegistration reg{{100, 0, 200, 100}, 3, 77};
  intptr_t out = -1;
  // Message 76 registers the button with the input task and answers 1 if that was new, 0 if it was
  // registered before.
  tree_->SendFrom(owner->id(), button_id, 76, 0, TaskParam(&reg), 0, &out);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(button->notify_target(), owner->id());
  EXPECT_EQ(input_->receiver_count(), 1u);
  tree_->SendFrom(owner->id(), button_id, 76, 0, TaskParam(&reg), 0, &out);
  EXPECT_EQ(out, 0);  // already registered: nothing changes
  EXPECT_EQ(input_->receiver_count(), 1u);

  // Logical (110, 10) is inside the button.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  Frame();
  // The owner hears of the hover through message 57, with the button task's id first and 1 for
  // entering.
  EXPECT_EQ(Got(owner->id(), 57), (std::vector<std::pair<intptr_t, intptr_t>>{{button_id, 1}}));
  Send(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
  Frame();
  Send(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  FramesAfterRelease();
  // The parameters differ from a receiver's message: the button task's id comes first and the
  // number of the input button, 4, second. Press and release are separate messages.
  EXPECT_EQ(Got(owner->id(), kTaskMsgButtonPressed), (std::vector<std::pair<intptr_t, intptr_t>>{{button_id, 4}}));
  EXPECT_EQ(Got(owner->id(), kTaskMsgButtonReleased), (std::vector<std::pair<intptr_t, intptr_t>>{{button_id, 4}}));

  // Hiding an unattached button disables it and clears its hover.
  tree_->journal.clear();
  // The mouse hasn't moved, so the hover must be cleared by the hiding itself.
  tree_->SendFrom(owner->id(), button_id, 40, 0, 0);
  intptr_t hover = -1;
  tree_->SendFrom(0, input_->id(), kInputMsgGetHover, button_id, 0, 0, &hover);
  EXPECT_EQ(hover, 0);
  // Deleting the button unregisters it.
  tree_->SendFrom(owner->id(), button_id, kTaskMsgDelete, 0, 0);
  Frame();
  EXPECT_EQ(input_->receiver_count(), 0u);
}

TEST_F(InputTaskTest, ButtonTaskAnswersWithTheOwnersTakeResult) {
  Build();
  devices_->SetButton(0, Keys('K'));
  RecordingTask* owner = tree_->Rec(tree_->Create(0, kTaskTypeScript));
  const int32_t button_id = tree_->Create(owner->id(), kTaskTypeButton);
  qnButtonRegistration reg{{0, 0, 0, 0}, 1, 0};
  tree_->SendFrom(owner->id(), button_id, 76, 0, TaskParam(&reg));
  // Straight after registration the take-result is 1: the button does not
  // take the press, so the lower receiver gets it too.
  RecordingTask* below = Receiver(0, true);
  intptr_t out = 7;
  // Sent straight to the button task in the input task's name, not through a frame, so that its
  // answer can be read. As with other receivers, 1 lets the press pass and 0 takes it.
  tree_->SendFrom(input_->id(), button_id, kTaskMsgReceiverButton, 0, 1, 0, &out);
  EXPECT_EQ(out, 1);
  // The owner's 81 with 0 during the notification takes it; then it resets.
  tree_->SendFrom(owner->id(), button_id, 81, 0, 0);
  tree_->SendFrom(input_->id(), button_id, kTaskMsgReceiverButton, 0, 1, 0, &out);
  EXPECT_EQ(out, 0);
  (void)below;
}

}  // namespace
