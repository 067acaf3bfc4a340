// The message box as a dialog of the dialog layer: its buttons, the keys
// that answer it, and its text drawn whole with the dialogs' own font.
#include "platform/ui/message_box_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/window.h"

namespace {

using namespace pf;

struct ShownButton {
  int32_t id;
  std::string text;
  bool is_default;
  bool operator==(const ShownButton&) const = default;
};

std::vector<ShownButton> ButtonsOf(const DialogTemplate& t) {
  std::vector<ShownButton> out;
  for (const ControlTemplate& c : t.controls) {
    if (c.kind == ControlKind::kPushButton || c.kind == ControlKind::kDefaultButton)
      out.push_back({c.id, c.text_utf8, c.kind == ControlKind::kDefaultButton});
  }
  return out;
}

TEST(UiMessageBoxDialog, EachKindOfBoxHasItsButtons) {
  struct Case {
    UINT type;
    std::vector<ShownButton> buttons;
  };
  const Case cases[] = {
      {MB_OK, {{IDOK, "OK", true}}},
      {MB_OK | MB_DEFBUTTON2, {{IDOK, "OK", true}}},
      {MB_YESNO | MB_ICONQUESTION, {{IDYES, "はい", true}, {IDNO, "いいえ", false}}},
      {MB_YESNO | MB_DEFBUTTON2, {{IDYES, "はい", false}, {IDNO, "いいえ", true}}},
      {MB_OKCANCEL, {{IDOK, "OK", true}, {IDCANCEL, "キャンセル", false}}},
  };
  for (const Case& c : cases) {
    MessageBoxRequest request;
    request.text_utf8 = "text";
    request.caption_utf8 = "caption";
    request.type = c.type;
    const DialogTemplate t = MessageBoxTemplate(request);
    EXPECT_EQ(ButtonsOf(t), c.buttons) << c.type;
    EXPECT_EQ(t.caption_utf8, "caption");
    // Every control lies inside the box.
    for (const ControlTemplate& control : t.controls) {
      EXPECT_GE(control.dlu.left, 0);
      EXPECT_LE(control.dlu.right, t.width_dlu) << c.type;
      EXPECT_LE(control.dlu.bottom, t.height_dlu) << c.type;
    }
  }
}

// The box grows with its text: a long line wraps into a block, explicit
// lines each take a line, and no line is cut: the text's control holds what
// the font needs for it.
TEST(UiMessageBoxDialog, TheTextsControlHoldsTheWholeText) {
  const std::string long_line(60, 'W');
  const std::string cases[] = {
      "はい",
      "qvr demo を終了してよろしいですか？",
      "一行目\r\n二行目\r\n三行目",
      long_line + " " + long_line + " " + long_line,
  };
  for (const std::string& text : cases) {
    MessageBoxRequest request;
    request.text_utf8 = text;
    const DialogTemplate t = MessageBoxTemplate(request);
    const ControlTemplate* label = nullptr;
    for (const ControlTemplate& c : t.controls)
      if (c.id == kMessageBoxTextId) label = &c;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text_utf8.find('\r'), std::string::npos);
    const RECT pixels = DialogUnitsToPixels(label->dlu);
    int32_t width = 0, height = 0;
    MeasureDialogText(label->text_utf8, pixels.width(), &width, &height);
    EXPECT_GT(width, 0) << text;
    EXPECT_LE(width, pixels.width()) << text;
    EXPECT_LE(height, pixels.height()) << text;
    // Wrapped at the control's width, the text takes no more lines than
    // the box was made for.
    int32_t unwrapped_width = 0, unwrapped_height = 0;
    MeasureDialogText(label->text_utf8, 0, &unwrapped_width, &unwrapped_height);
    EXPECT_LE(pixels.width(), 430) << text;
    if (unwrapped_width > 430) {
      EXPECT_GT(height, unwrapped_height) << text;
    }
  }
}

// The box runs on the calling thread until the player answers: Enter is the
// default button; Escape and the close box are Cancel, No on a box without
// Cancel, OK on a box with OK alone.
TEST(UiMessageBoxDialog, KeysAndTheCloseBoxAnswer) {
  using Kind = DialogInput::Kind;
  struct Case {
    UINT type;
    DialogInput input;
    int answer;
  };
  const Case cases[] = {
      {MB_YESNO, {Kind::kEnter, 0, {}, 0}, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {Kind::kEnter, 0, {}, 0}, IDNO},
      {MB_YESNO, {Kind::kEscape, 0, {}, 0}, IDNO},
      {MB_YESNO, {Kind::kClose, 0, {}, 0}, IDNO},
      {MB_YESNO, {Kind::kClick, IDNO, {}, 0}, IDNO},
      {MB_OKCANCEL, {Kind::kEscape, 0, {}, 0}, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {Kind::kEnter, 0, {}, 0}, IDCANCEL},
      {MB_OK, {Kind::kEscape, 0, {}, 0}, IDOK},
      {MB_OK, {Kind::kEnter, 0, {}, 0}, IDOK},
  };
  FakeWindowServer server;
  for (const Case& c : cases) {
    MessageBoxRequest request;
    request.text_utf8 = "終了しますか？";
    request.caption_utf8 = "box";
    request.type = c.type;
    std::atomic<int> answer{-1};
    std::thread box([&] { answer = RunMessageBoxDialog(request); });
    // The box's window, once the server shows it.
    HWND dialog = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dialog == 0 && std::chrono::steady_clock::now() < deadline) {
      for (const FakeWindowServer::Command& command : server.Commands()) {
        if (command.state.dialog && command.state.visible && IsWindow(command.hwnd)) dialog = command.hwnd;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(dialog, 0u);
    EXPECT_TRUE(PostDialogInput(dialog, c.input));
    box.join();
    EXPECT_EQ(answer.load(), c.answer) << c.type;
    EXPECT_FALSE(IsWindow(dialog));
  }
}

// What the window server shows: the text drawn with the font's glyphs (dark
// pixels in the text's control, none where a glyph is missing would show
// the same as any other), and the buttons' words.
TEST(UiMessageBoxDialog, TheBoxIsDrawnByTheDialogView) {
  MessageBoxRequest request;
  request.text_utf8 = "qvr demo を終了してよろしいですか？";
  request.type = MB_YESNO;
  const HWND dialog = CreateDialogIndirectParam(MessageBoxTemplate(request), 0, nullptr, 0);
  ASSERT_NE(dialog, 0u);
  DialogSnapshot snapshot;
  ASSERT_TRUE(SnapshotDialog(dialog, snapshot));
  OffscreenDialogView view(snapshot.width, snapshot.height);
  ASSERT_TRUE(view.Draw(dialog));
  RECT text{};
  for (const ControlSnapshot& c : snapshot.controls)
    if (c.id == kMessageBoxTextId) text = c.rect;
  int dark = 0;
  for (int y = text.top; y < text.bottom; ++y) {
    for (int x = text.left; x < text.right; ++x) {
      const uint8_t* p = &view.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(view.width()) + x) * 4];
      dark += p[0] < 100 && p[1] < 100 && p[2] < 100;
    }
  }
  EXPECT_GT(dark, 100);
  // The same box with another text looks different where the text stands.
  const std::vector<uint8_t> first = view.pixels();
  SetDlgItemText(dialog, kMessageBoxTextId, "x");
  ASSERT_TRUE(view.Draw(dialog));
  EXPECT_NE(first, view.pixels());
  DestroyWindow(dialog);
}

}  // namespace
