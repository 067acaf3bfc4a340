/*
 * Keeps a colour cursor and two flags for each window, and puts either that cursor or the
 * desktop's arrow in force. ShowPicture and UsePicture only record flags, which take effect at the
 * next Apply. A cursor in force gives way to the arrow before it is freed.
 */
#include "platform/ui/sdl_cursor_state.h"

#include <SDL2/SDL.h>

namespace pf {

namespace {
constexpr int kCursorSide = 32;
}  // namespace

void SdlCursorState::Clear() {
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (auto& [hwnd, picture] : pictures_)
    if (picture.cursor) SDL_FreeCursor(picture.cursor);
  pictures_.clear();
}

bool SdlCursorState::SetPicture(HWND hwnd, const std::vector<uint32_t>& argb32x32, int hot_x, int hot_y) {
  if (argb32x32.size() != size_t{kCursorSide} * kCursorSide) return false;
  // The surface borrows the vector's pixels, 32 * 4 = 128 bytes a row, so the vector must outlive
  // it; the cursor doesn't need the surface once made.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb32x32.data()), kCursorSide,
                                                            kCursorSide, 32, kCursorSide * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
  SDL_FreeSurface(surface);
  if (!cursor) return false;
  // Reached only with a new cursor in hand, so a failure above leaves the old one. A new entry
  // starts unused: Apply keeps the arrow until UsePicture.
  Picture& picture = pictures_[hwnd];
  // The cursor in force must not be freed: the default stands in meanwhile.
  if (picture.cursor) {
    if (SDL_GetCursor() == picture.cursor) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(picture.cursor);
  }
  picture.cursor = cursor;
  return true;
}

void SdlCursorState::ShowPicture(HWND hwnd, bool shown) { pictures_[hwnd].shown = shown; }

void SdlCursorState::UsePicture(HWND hwnd, bool used) { pictures_[hwnd].used = used; }

void SdlCursorState::ForgetWindow(HWND hwnd) {
  auto it = pictures_.find(hwnd);
  if (it == pictures_.end()) return;
  if (it->second.cursor) {
    if (SDL_GetCursor() == it->second.cursor) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(it->second.cursor);
  }
  pictures_.erase(it);
}

void SdlCursorState::Apply(HWND hwnd) {
  auto it = hwnd ? pictures_.find(hwnd) : pictures_.end();
  // Without an entry, a picture or the used flag, both the look and the visibility fall back to
  // the arrow's.
  const bool own = it != pictures_.end() && it->second.used && it->second.cursor;
  SDL_Cursor* wanted = own ? it->second.cursor : SDL_GetDefaultCursor();
  if (wanted && SDL_GetCursor() != wanted) SDL_SetCursor(wanted);
  const bool shown = !movie_shown_ && (own ? it->second.shown : arrow_shown_);
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace pf
