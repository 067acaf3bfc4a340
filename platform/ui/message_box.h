// Message boxes: a modal loop on the calling thread. The box itself is shown
// by the window server; while it is up, the calling thread keeps handling its
// own messages (sent and posted), as a modal loop does on the original
// platform. Every box is also printed to stderr, since without a display it is
// the only trace of it.
//
// Answers: an installed answerer answers every box (the window server installs
// one for QVR_MSGBOX_ANSWER and for headless runs, which give each box its
// default button; tests install their own). A box that cannot be shown answers
// 0, which every caller reads as "not Yes".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/ui_types.h"
#include "platform/ui/window_server.h"

namespace pf {

// Text and caption are CP932: a game's texts, as the game wrote them.
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);

// Text already in UTF-8, shown as it is: the engine's own notices, which
// quote the player's folders and a game's names in letters that Shift-JIS
// lacks (a josé home, an emoji). Made only on purpose, so that a game's
// Shift-JIS text never passes for it.
struct Utf8Text {
  explicit Utf8Text(std::string utf8) : utf8(std::move(utf8)) {}
  std::string utf8;
};
int MessageBox(HWND owner, const Utf8Text& text, const Utf8Text& caption, UINT type);

// Answers every box in place of the window server (null removes it). The
// answerer runs on the calling thread of MessageBox.
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// The button an answer word picks on a box of the given type ("yes", "no",
// "ok", "cancel"; empty = the default button).
int AnswerForBox(std::string_view answer, UINT type);

}  // namespace pf
