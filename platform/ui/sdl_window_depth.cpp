/*
 * Reads from SDL's pixel format where a 16-bit window keeps each colour channel.
 */
#include "platform/ui/sdl_window_depth.h"

#include <SDL2/SDL.h>

namespace pf {

bool LowDepthLayoutOf(SDL_Window* window, Packed16Layout& layout, uint32_t& format) {
  format = window ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
  if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_BYTESPERPIXEL(format) != 2 || SDL_ISPIXELFORMAT_INDEXED(format))
    return false;
  SDL_PixelFormat* f = SDL_AllocFormat(format);
  if (!f) return false;
  layout.shift[0] = f->Rshift, layout.shift[1] = f->Gshift, layout.shift[2] = f->Bshift;
  // A loss is how many of 8 bits the format drops: in RGB565 red loses 3 and keeps 5, green loses
  // 2 and keeps 6.
  layout.bits[0] = 8 - f->Rloss, layout.bits[1] = 8 - f->Gloss, layout.bits[2] = 8 - f->Bloss;
  SDL_FreeFormat(f);
  return true;
}

}  // namespace pf
