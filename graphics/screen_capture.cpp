// Pictures through the screen's cache, screen capture and the per-frame dump.
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "graphics/blit_request.h"
#include "graphics/glyph_compose.h"
#include "graphics/image_handle.h"
#include "graphics/layered_image.h"
#include "graphics/screen.h"
#include "platform/os/console_note.h"
#include "platform/os/fs_path.h"

// Without a cache both loaders work over a cache that keeps nothing: every
// load then goes to the file.
qnImageHandle* qnScreen::LoadImageCached(const char* name) {
  qnImageCache none(0);
  return (cache_ ? *cache_ : none).LoadImageCached(name);
}

qnImageHandle* qnScreen::LoadLayeredImage(const char* layered_name) {
  qnImageCache none(0);
  return ::LoadLayeredImage(cache_ ? *cache_ : none, layered_name);
}

qnImageHandle* qnScreen::CaptureImage() {
  if (!active_ || !renderer_) return nullptr;
  qnImageHandle* window_image =
      CreateBlankImageHandle(static_cast<uint32_t>(window_width_), static_cast<uint32_t>(window_height_));
  if (!window_image) return nullptr;
  if (!renderer_->RenderToImage(window_image)) {
    qnImageHandle::Release(window_image);
    return nullptr;
  }
  if (!gdi_capture_ || (window_width_ == logical_width_ && window_height_ == logical_height_)) {
    window_image->image->MakeOpaque();
    return window_image;
  }
  // The desktop capture path reads the window's picture scaled to the logical
  // size; here the window's picture is the rendered one.
  qnImageHandle* logical =
      CreateBlankImageHandle(static_cast<uint32_t>(logical_width_), static_cast<uint32_t>(logical_height_));
  if (logical) {
    BlitCopy(GlyphBlitRequest(PixelViewOf(*logical->image), 0, 0, logical_width_, logical_height_,
                              PixelViewOf(*window_image->image), 0, 0, window_width_, window_height_));
    logical->image->MakeOpaque();
  }
  qnImageHandle::Release(window_image);
  return logical;
}

void qnScreen::SetFrameCapture(int flag, int32_t first_number, const char* folder) {
  frame_capture_ = flag != 0;
  frame_number_ = first_number;
  if (folder) capture_folder_ = folder;
}

bool qnScreen::FrameDumpName(int32_t number, std::string* out, std::string* below) const {
  char name[PATH_MAX];
  const char* folder = capture_folder_.c_str();
  int length = std::snprintf(name, sizeof name, "%s/%s_%010d.bmp", folder, folder, number);
  if (length < 0 || static_cast<size_t>(length) >= sizeof name) return false;
  // The folder comes from a script: like every name of a game it stays
  // inside the game folder (no absolute path, no ".." leaving it).
  std::string confined;
  if (!pf::ResolveConfinedBelow(".", std::string_view(name, static_cast<size_t>(length)), confined)) return false;
  out->assign(name, static_cast<size_t>(length));
  if (below) *below = std::move(confined);
  return true;
}

void qnScreen::DumpFrame() {
  std::string name, below;
  // A name that does not fit skips the frame and keeps its number.
  if (!FrameDumpName(frame_number_, &name, &below)) return;
  qnImageHandle* picture = CaptureImage();
  if (!picture) return;
  // Written in the folder opened beneath the game folder, where the name
  // was checked: a link swapped in meanwhile takes no frame outside.
  bool saved =
      picture->image->FlipRows() && picture->image->FlattenOnWhite() && picture->SaveBmpFileBeneath(".", below);
  qnImageHandle::Release(picture);
  if (!saved) {
    pf::ConsoleNote("frame %d could not be written to %s", frame_number_, name.c_str());
    return;
  }
  ++frame_number_;
}
