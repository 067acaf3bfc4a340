// Drawing dialogs and menus with Dear ImGui onto an SDL renderer, for the
// window server. The view turns what the player does in a frame into dialog
// inputs and menu choices; it never changes a model itself. ImGui and SDL
// stay inside the .cpp files: this header names their types only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;

namespace pf {

class ImGuiView {
 public:
  // `window` may be null (drawing without a desktop window: no input).
  ImGuiView(SDL_Renderer* renderer, SDL_Window* window);
  ~ImGuiView();
  ImGuiView(const ImGuiView&) = delete;
  ImGuiView& operator=(const ImGuiView&) = delete;

  // Feeds a desktop event of the view's window; true when the view takes it
  // (the pointer is over an open menu or a dialog).
  bool HandleEvent(const SDL_Event& event);

  // One frame of a dialog filling the renderer's target.
  void DrawDialog(const DialogSnapshot& dialog, std::vector<DialogInput>& inputs);
  // One frame of a menu bar `bar_height` pixels high across the top of a
  // `width` x `height` window, drawn over what the renderer holds; its menus
  // open below it. `chosen` gets the command picked (0 for none). True while
  // a menu is open (the view wants the pointer).
  bool DrawMenuBar(const std::vector<MenuEntry>& menu, int32_t width, int32_t height, int32_t bar_height,
                   uint16_t& chosen);
  // Whether keys hold a menu of the bar open, or wait for the next frame to
  // open one.
  bool MenuKeysActive() const;
  // One empty frame (a reference for the cost of a frame).
  void DrawEmpty(int32_t width, int32_t height);
  // Where the pointer stands, for a view without a desktop window (which
  // has no pointer of its own): what it hovers over shows as hovered.
  void SetPointer(int32_t x, int32_t y);
  // Whether the last frame showed the hand over a control that asks for it.
  bool hand_pointer() const;
  // Leaves the pointer's look to the window's owner: a game window shows
  // the game's cursor or hides it, and its menu bar must not show the arrow
  // again each frame.
  void LeavePointerAlone();

 private:
  struct State;
  // A key for the menu bar (Alt and a title's letter, or any key while a
  // menu is open by keys): kept for the next frame, true when taken.
  bool TakeMenuKey(const SDL_Event& event);
  void DrawOwnerDrawn(const ControlSnapshot& c, std::vector<DialogInput>& inputs);
  std::unique_ptr<State> state_;
};

// The size in pixels that a static text of a dialog takes when its lines
// wrap at `wrap_width` pixels (0: only at line breaks), in the dialogs' font.
void MeasureDialogText(std::string_view utf8, int32_t wrap_width, int32_t* width, int32_t* height);

// A dialog drawn without a desktop window: the model's current look as
// pixels (B, G, R, A bytes, rows top-down, the dialog's client size), for
// tests and benchmarks. False when the dialog is not there or nothing could
// be drawn.
class OffscreenDialogView {
 public:
  OffscreenDialogView(int32_t width, int32_t height);
  ~OffscreenDialogView();
  OffscreenDialogView(const OffscreenDialogView&) = delete;
  OffscreenDialogView& operator=(const OffscreenDialogView&) = delete;

  bool ok() const;
  // Draws one frame of the dialog (or an empty frame for 0) and reads it back.
  bool Draw(HWND dialog);
  // The pointer for the frames drawn after (a tooltip shows where it rests).
  void SetPointer(int32_t x, int32_t y);
  // Whether the last frame drawn showed the hand pointer.
  bool hand_pointer() const;
  bool DrawEmpty();
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::vector<uint8_t> pixels_;
  int32_t width_;
  int32_t height_;
};

}  // namespace pf
