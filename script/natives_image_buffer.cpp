// Image-buffer natives that load, make, capture, copy, compose, colour,
// reshape, query and release pictures (111-119, 121, 122, 362, 363, 367,
// 369-374, 376-378, 446, 468, 536-538, 558, 564). A script holds a
// picture by an image id of the handle table; every picture these natives
// make is also held by the script task, so pictures a script forgets are
// released when the task ends or another script starts. A stale id, or one
// of another kind, is no picture: natives given none do nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/util_rect.h"
#include "graphics/blit_request.h"
#include "graphics/glyph_compose.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "script/natives_resource_path.h"
#include "script/natives_scene.h"

namespace qn {
namespace {

// The held list keeps the id; releasing it retires the id and drops the
// script's use of the picture.
void ReleaseImageId(void* held) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(held));
  qnImageHandle::ReleaseIfSet(static_cast<qnImageHandle*>(HandleTable::Global().Remove(id, HandleType::kImage)));
}

}  // namespace

uint32_t HoldNewImage(void* host, qnImageHandle* handle) {
  if (!handle) return 0;
  const uint32_t id = HandleTable::Global().Add(HandleType::kImage, handle);
  if (!id) {
    qnImageHandle::Release(handle);
    return 0;
  }
  ScriptHost(host)->HoldImage(reinterpret_cast<void*>(uintptr_t{id}), ReleaseImageId);
  return id;
}

namespace {

qnImage* PictureOf(uint32_t id) {
  qnImageHandle* handle = ScriptImageHandle(id);
  return handle && handle->image && handle->image->pixels ? handle->image : nullptr;
}

// Blends the canvas rectangle (sx, sy, sw, sh) of the source onto the
// destination so that source canvas point (sx, sy) lands on destination
// canvas point (x, y); both ends are cut to the pixels each image has.
// The source's cptype chooses the blend; `option` is the request's second
// option flag. 0 when nothing remains to draw.
int BlendCanvasRect(qnImage& dest, int32_t x, int32_t y, const qnImage& source, int32_t sx, int32_t sy, int32_t sw,
                    int32_t sh, uint32_t option) {
  if (sw <= 0 || sh <= 0) return 0;
  // Everything in the source's canvas space, in 64 bits: script values
  // may lie anywhere in the 32-bit range.
  const int64_t shift_x = int64_t{x} - sx, shift_y = int64_t{y} - sy;
  int64_t l = std::max<int64_t>(sx, source.offset_x), t = std::max<int64_t>(sy, source.offset_y);
  int64_t r = std::min<int64_t>(int64_t{sx} + sw, int64_t{source.offset_x} + source.width);
  int64_t b = std::min<int64_t>(int64_t{sy} + sh, int64_t{source.offset_y} + source.height);
  // The destination's pixels, moved into the source's canvas space.
  l = std::max<int64_t>(l, int64_t{dest.offset_x} - shift_x);
  t = std::max<int64_t>(t, int64_t{dest.offset_y} - shift_y);
  r = std::min<int64_t>(r, int64_t{dest.offset_x} + dest.width - shift_x);
  b = std::min<int64_t>(b, int64_t{dest.offset_y} + dest.height - shift_y);
  if (r <= l || b <= t) return 0;
  qnBlitRequest q;
  q.dest_bpp = dest.bpp;
  q.dest_pixels = dest.pixels;
  q.dest_width = int32_t(dest.width);
  q.dest_height = int32_t(dest.height);
  q.dest_stride = dest.stride;
  q.dest_x = int32_t(l + shift_x - dest.offset_x);
  q.dest_y = int32_t(t + shift_y - dest.offset_y);
  q.dest_w = q.source_w = int32_t(r - l);
  q.dest_h = q.source_h = int32_t(b - t);
  q.source_bpp = source.bpp;
  q.source_pixels = source.pixels;
  q.source_width = int32_t(source.width);
  q.source_height = int32_t(source.height);
  q.source_stride = source.stride;
  q.source_x = int32_t(l - source.offset_x);
  q.source_y = int32_t(t - source.offset_y);
  q.opacity = 255;
  q.reserved23 = option;
  q.blend_mode = source.cptype;
  return BlitBlend(q);
}

// 111 (names): the first name loaded through the screen's picture cache,
// every further one drawn over it where its canvas puts it (a name that
// does not load is skipped); a 24-bit result becomes 32-bit.
int32_t NativeLoadImage(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnScreen* screen = ScriptHost(host)->screen();
  char text[kScriptTextBufferSize];
  ExpandScriptText(vm, args[0], text, sizeof text);
  if (!screen) return PushResult(result, 0);
  qnImageHandle* picture = nullptr;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    const std::string name(rest.substr(0, end));
    rest.remove_prefix(end);
    char path[kScriptTextBuffer2Size];
    if (!ResolveScriptResourcePath(name.c_str(), "image", path, sizeof path)) {
      if (!picture) break;
      continue;
    }
    qnImageHandle* loaded = screen->LoadImageCached(path);
    if (!picture) {
      picture = loaded;
      if (!picture) break;
      continue;
    }
    if (loaded && loaded->image && loaded->image->pixels && picture->image && picture->image->pixels) {
      const qnImage& layer = *loaded->image;
      BlendCanvasRect(*picture->image, 0, 0, layer, 0, 0, layer.EffectiveCanvasWidth(), layer.EffectiveCanvasHeight(),
                      0);
    }
    qnImageHandle::ReleaseIfSet(loaded);
  }
  if (picture && picture->image && picture->image->bpp == 3) picture->image->ConvertTo32();
  return PushResult(result, Signed(HoldNewImage(host, picture)));
}

// 112 (width, height): a zero-filled 32-bit picture.
int32_t NativeBlankImage(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, Signed(HoldNewImage(host, CreateBlankImageHandle(args[0], args[1]))));
}

// 118 (image): a deep copy with its ats records.
int32_t NativeCopyImage(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  qnImageHandle* source = ScriptImageHandle(args[0]);
  if (!source) return PushResult(result, 0);
  qnImageHandle* copy = qnImageHandle::New();
  if (!copy->CopyFrom(*source)) {
    qnImageHandle::Release(copy);
    return PushResult(result, 0);
  }
  return PushResult(result, Signed(HoldNewImage(host, copy)));
}

// 114 (image): the script's use ends now rather than with the task.
int32_t NativeReleaseImage(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  void* held = reinterpret_cast<void*>(uintptr_t{args[0]});
  if (!ScriptHost(host)->ReleaseHeldImage(held)) ReleaseImageId(held);
  return kScriptContinue;
}

// 115, 367 (destination, x, y, width, height, source, sx, sy, sw, sh):
// without a destination the source rectangle goes to the screen's tiles at
// (x, y); otherwise it is blended onto the destination at (x, y).
template <uint32_t kOption>
int32_t NativeDrawImage(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  qnImageHandle* source = ScriptImageHandle(args[5]);
  if (!source || !source->image) return kScriptContinue;
  if (!args[0]) {
    if (qnScreen* screen = ScriptHost(host)->screen())
      screen->UploadImageToTiles(source, Signed(args[6]), Signed(args[7]), Signed(args[8]), Signed(args[9]),
                                 Signed(args[1]), Signed(args[2]));
    return kScriptContinue;
  }
  qnImage* dest = PictureOf(args[0]);
  if (dest && source->image->pixels)
    BlendCanvasRect(*dest, Signed(args[1]), Signed(args[2]), *source->image, Signed(args[6]), Signed(args[7]),
                    Signed(args[8]), Signed(args[9]), kOption);
  return kScriptContinue;
}

// 117 (destination, x, y, width, height, colour): fills the rectangle of the
// picture, or without one clears that rectangle of the screen's tiles.
int32_t NativeFillImage(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) {
    if (qnScreen* screen = ScriptHost(host)->screen())
      screen->ClearTileRect(Signed(args[1]), Signed(args[2]), Signed(args[3]), Signed(args[4]));
    return kScriptContinue;
  }
  if (qnImage* dest = PictureOf(args[0]))
    dest->FillRect(Signed(args[1]), Signed(args[2]), Signed(args[3]), Signed(args[4]), args[5]);
  return kScriptContinue;
}

// 369 (image, colour): every channel, alpha too, scaled by the colour's.
int32_t NativeMultiplyColour(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnImage* image = PictureOf(args[0])) image->MultiplyColor(args[1]);
  return kScriptContinue;
}

// 116 (destination, x, y, width, height, source, sx, sy, sw, sh): the source
// rectangle copied without blending onto the destination rectangle,
// rescaled when the sizes differ. Both rectangles are pixel rectangles of
// their images; the blitter cuts them to the pixels each image has.
int32_t NativeCopyRect(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  qnImage* dest = PictureOf(args[0]);
  qnImage* source = PictureOf(args[5]);
  if (!dest || !source) return kScriptContinue;
  const qnBlitRequest q =
      GlyphBlitRequest(PixelViewOf(*dest), Signed(args[1]), Signed(args[2]), Signed(args[3]), Signed(args[4]),
                       PixelViewOf(*source), Signed(args[6]), Signed(args[7]), Signed(args[8]), Signed(args[9]));
  if (q.dest_w > 0 && q.dest_h > 0 && q.source_w > 0 && q.source_h > 0) BlitCopy(q);
  return kScriptContinue;
}

// Writes two words for a query native; a pair that does not fit the
// script's memory is not written.
void WritePair(qnScriptVm* vm, uint32_t address_a, int32_t a, uint32_t address_b, int32_t b) {
  vm->WriteRange(address_a, &a, sizeof a);
  vm->WriteRange(address_b, &b, sizeof b);
}

// 119 (image, address w, address h): the pixel size, 0 and 0 without one.
int32_t NativePixelSize(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const qnImage* image = PictureOf(args[0]);
  WritePair(vm, args[1], image ? int32_t(image->width) : 0, args[2], image ? int32_t(image->height) : 0);
  return kScriptContinue;
}

// 362 (image, address w, address h): the canvas size, the pixel size
// standing in for a side that is 0.
int32_t NativeCanvasSize(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const qnImage* image = PictureOf(args[0]);
  WritePair(vm, args[1], image ? image->EffectiveCanvasWidth() : 0, args[2],
            image ? image->EffectiveCanvasHeight() : 0);
  return kScriptContinue;
}

// 363 (image, address x, address y): where the pixels lie on the canvas.
int32_t NativeOffset(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const qnImage* image = PictureOf(args[0]);
  WritePair(vm, args[1], image ? Signed(image->offset_x) : 0, args[2], image ? Signed(image->offset_y) : 0);
  return kScriptContinue;
}

// 371 (image, address x, address y): the base point; 1, or 0 without one.
int32_t NativeBasePoint(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnImage* image = PictureOf(args[0]);
  if (!image) return PushResult(result, 0);
  WritePair(vm, args[1], image->base_x, args[2], image->base_y);
  return PushResult(result, 1);
}

// 373 (image, x, y): moves the pixels on the canvas; 1.
int32_t NativeSetOffset(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  if (qnImage* image = PictureOf(args[0])) {
    image->offset_x = args[1];
    image->offset_y = args[2];
  }
  return PushResult(result, 1);
}

// 374 (image, x, y): sets the base point; 1.
int32_t NativeSetBasePoint(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  if (qnImage* image = PictureOf(args[0])) {
    image->base_x = Signed(args[1]);
    image->base_y = Signed(args[2]);
  }
  return PushResult(result, 1);
}

// 370 (image, x, y): the alpha at a canvas point; 0 where the image has no
// pixel. 32-bit pictures give their alpha byte, 16-bit ones the high four
// bits of the pixel's second byte, other depths are opaque.
int32_t NativeAlphaAt(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const qnImage* image = PictureOf(args[0]);
  if (!image) return PushResult(result, 0);
  const int64_t x = int64_t{Signed(args[1])} - int64_t{Signed(image->offset_x)};
  const int64_t y = int64_t{Signed(args[2])} - int64_t{Signed(image->offset_y)};
  if (x < 0 || y < 0 || x >= int64_t{image->width} || y >= int64_t{image->height}) return PushResult(result, 0);
  const uint8_t* pixel = image->pixels + y * image->stride + x * image->bpp;
  if (image->bpp == 4) return PushResult(result, pixel[3]);
  if (image->bpp == 2) return PushResult(result, pixel[1] & 0xF0);
  return PushResult(result, 255);
}

// 377 (image): 1 when some pixel is not opaque.
int32_t NativeHasTransparency(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnImage* image = PictureOf(args[0]);
  return PushResult(result, image && image->HasTransparency() ? 1 : 0);
}

// 121 (image, red %, green %, blue %): each colour channel scaled.
int32_t NativeScaleChannels(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  qnImage* image = PictureOf(args[0]);
  if (image && !(args[1] == 100 && args[2] == 100 && args[3] == 100)) image->ScaleChannels(args[1], args[2], args[3]);
  return kScriptContinue;
}

// 376 (image, kind): 1 grey, 2 sepia, 3 inverted colours.
int32_t NativeRecolour(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  qnImage* image = PictureOf(args[0]);
  if (!image) return kScriptContinue;
  switch (args[1]) {
    case 1: image->ToGrayscale(); break;
    case 2: image->ToSepia(); break;
    case 3: image->InvertColors(); break;
    default: break;
  }
  return kScriptContinue;
}

// 113: the screen's current picture, held.
int32_t NativeCaptureScreen(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  qnScreen* screen = ScriptHost(host)->screen();
  return PushResult(result, screen ? Signed(HoldNewImage(host, screen->CaptureImage())) : 0);
}

// 372 (image, width, height): the canvas size; 0 reads as the pixel size.
// A size no picture could have is refused (0), since drawing a picture on
// its canvas makes a block of that size.
int32_t NativeSetCanvasSize(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnImage* image = PictureOf(args[0]);
  const int32_t w = Signed(args[1]), h = Signed(args[2]);
  if (w < 0 || h < 0 || !ImageSizeAllowed(uint32_t(std::max(w, 1)), uint32_t(std::max(h, 1)), 4))
    return PushResult(result, 0);
  if (image) {
    image->canvas_width = w;
    image->canvas_height = h;
  }
  return PushResult(result, 1);
}

// 122 (image, width, height): the picture scaled so that its canvas gets
// that size; sizes past the picture limits leave it as it is.
int32_t NativeScaleToCanvas(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  qnImage* image = PictureOf(args[0]);
  const int32_t w = Signed(args[1]), h = Signed(args[2]);
  if (image && w > 0 && h > 0 && ImageSizeAllowed(uint32_t(w), uint32_t(h), 4)) image->ScaleToCanvasSize(w, h);
  return kScriptContinue;
}

// 538 (image, horizontal radius, vertical radius).
int32_t NativeBlur(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  qnImage* image = PictureOf(args[0]);
  if (image && image->bpp == 4) image->Blur32(Signed(args[1]), Signed(args[2]));
  if (image && image->bpp == 3) image->Blur24(Signed(args[1]), Signed(args[2]));
  return kScriptContinue;
}

// 468 (image, degrees): 90, 180 or 270.
int32_t NativeRotate(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnImage* image = PictureOf(args[0])) image->Rotate(Signed(args[1]));
  return kScriptContinue;
}

// 558 (image, flag): left-right when set, else top-bottom.
int32_t NativeMirror(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnImage* image = PictureOf(args[0])) image->Mirror(args[1] ? 1 : 0);
  return kScriptContinue;
}

// 378 (image, flag): whether the picture is to be treated as transparent.
int32_t NativeSetTransparency(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnImage* image = PictureOf(args[0])) image->transparency = args[1] ? kTransparencySome : kTransparencyNone;
  return kScriptContinue;
}

// 446 (image, address of {left, top, right, bottom}): the bounds of the
// pixels that are not wholly transparent; 1, or 0 with the words left.
int32_t NativeOpaqueBounds(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnImage* image = PictureOf(args[0]);
  qnRect bounds{};
  // A wholly transparent picture has empty bounds: nothing was found.
  if (!image || !image->GetOpaqueBounds(&bounds) || bounds.left >= bounds.right || bounds.top >= bounds.bottom)
    return PushResult(result, 0);
  return PushResult(result, vm->WriteRange(args[1], &bounds, sizeof bounds) ? 1 : 0);
}

// 536 (image, number, five addresses): the ats record's five words.
int32_t NativeAtsRecord(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnImage* image = PictureOf(args[0]);
  qnAtsRecord record;
  if (!image || args[1] > 0xFFFF || !image->GetAtsRecord(uint16_t(args[1]), &record)) return PushResult(result, 0);
  for (int i = 0; i < 5; ++i) vm->WriteRange(args[2 + i], &record.v[i], sizeof record.v[i]);
  return PushResult(result, 1);
}

// 537 (destination, source): the source's ats records copied over.
int32_t NativeCopyAtsRecords(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnImage* dest = PictureOf(args[0]);
  const qnImage* source = PictureOf(args[1]);
  if (!dest || !source) return PushResult(result, 0);
  dest->CopyAtsRecords(*source);
  return PushResult(result, 1);
}

// 564 (image, value): the word a script keeps on a picture.
int32_t NativeSetScriptWord(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnImage* image = PictureOf(args[0])) image->script_word = args[1];
  return kScriptContinue;
}

}  // namespace

void RegisterImageBufferNatives(qnScriptNative* table) {
  table[111] = NativeLoadImage;
  table[112] = NativeBlankImage;
  table[118] = NativeCopyImage;
  table[114] = NativeReleaseImage;
  table[115] = NativeDrawImage<0>;
  table[367] = NativeDrawImage<1>;
  table[117] = NativeFillImage;
  table[369] = NativeMultiplyColour;
  table[116] = NativeCopyRect;
  table[119] = NativePixelSize;
  table[362] = NativeCanvasSize;
  table[363] = NativeOffset;
  table[370] = NativeAlphaAt;
  table[371] = NativeBasePoint;
  table[373] = NativeSetOffset;
  table[374] = NativeSetBasePoint;
  table[377] = NativeHasTransparency;
  table[121] = NativeScaleChannels;
  table[376] = NativeRecolour;
  table[113] = NativeCaptureScreen;
  table[372] = NativeSetCanvasSize;
  table[122] = NativeScaleToCanvas;
  table[538] = NativeBlur;
  table[468] = NativeRotate;
  table[558] = NativeMirror;
  table[378] = NativeSetTransparency;
  table[446] = NativeOpaqueBounds;
  table[536] = NativeAtsRecord;
  table[537] = NativeCopyAtsRecords;
  table[564] = NativeSetScriptWord;
}

}  // namespace qn
