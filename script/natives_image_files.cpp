// Image-buffer natives around encoded picture files kept in memory (364-366,
// 368, 428, 431) or on disk (375), layered pictures (460), picture specs (598) and the
// composite of a picture list (120).
//
// A file read for the script is a file holder: a shared buffer named by a
// handle-table id, which the script drops with 366 (or hands to a message
// window, which takes it over). Decoded pictures are held like every
// picture the image-buffer natives make.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/handle_table.h"
#include "core/shared_buffer.h"
#include "core/util_rect.h"
#include "graphics/blit_request.h"
#include "graphics/image.h"
#include "graphics/image_codec_registry.h"
#include "graphics/image_handle.h"
#include "graphics/image_hg2.h"
#include "graphics/image_hg3.h"
#include "graphics/screen.h"
#include "script/natives_resource_path.h"
#include "script/natives_scene.h"
#include "script/seen_image_table.h"

namespace qn {
namespace {

// The largest file a script may read whole: as large as a picture may be.
constexpr uint64_t kMaxScriptImageFileBytes = uint64_t{256} << 20;

qnSharedBufferRef* FileHolder(uint32_t id) {
  return id ? HandleTable::Global().Get<qnSharedBufferRef>(id, HandleType::kFileHolder) : nullptr;
}

// 365 (name): the resolved picture file read whole; its holder id, or 0 when
// it is missing, empty or too large.
int32_t NativeReadImageFile(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  char text[kScriptTextBufferSize];
  char path[kScriptTextBuffer2Size];
  ExpandScriptText(vm, args[0], text, sizeof text);
  if (!ResolveScriptResourcePath(text, "image", path, sizeof path)) return PushResult(result, 0);
  qnSharedBufferRef* holder = qnSharedBufferRef::New();
  if (!ReadWholeFileInto(3, path, kMaxScriptImageFileBytes, *holder)) {
    qnSharedBufferRef::Delete(holder);
    return PushResult(result, 0);
  }
  const uint32_t id = HandleTable::Global().Add(HandleType::kFileHolder, holder);
  if (!id) qnSharedBufferRef::Delete(holder);
  return PushResult(result, Signed(id));
}

// 366 (holder): drops one use; the last retires the id and frees the file.
int32_t NativeDropImageFile(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  qnSharedBufferRef* holder = FileHolder(args[0]);
  if (!holder) return kScriptContinue;
  if (holder->holder_count > 1) {
    --holder->holder_count;
    return kScriptContinue;
  }
  HandleTable::Global().Remove(args[0], HandleType::kFileHolder);
  qnSharedBufferRef::Delete(holder);
  return kScriptContinue;
}

qnImageHandle* As32Bit(qnImageHandle* handle) {
  if (handle && handle->image && handle->image->bpp == 3) handle->image->ConvertTo32();
  return handle;
}

// 364 (holder, frame id): the frame decoded, held.
int32_t NativeDecodeFrame(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  const qnSharedBufferRef* holder = FileHolder(args[0]);
  if (!holder) return PushResult(result, 0);
  return PushResult(result, Signed(HoldNewImage(host, As32Bit(CreateImageHandleFromMemory(*holder, args[1])))));
}

// 428 (holder, index, address): the index-th frame decoded and held; its
// frame id is written to the address.
int32_t NativeDecodeFrameByIndex(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const qnSharedBufferRef* holder = FileHolder(args[0]);
  if (!holder) return PushResult(result, 0);
  uint32_t frame_id = 0;
  qnImageHandle* handle = As32Bit(CreateImageHandleFromMemoryByIndex(*holder, args[1], &frame_id));
  if (handle) vm->WriteRange(args[2], &frame_id, sizeof frame_id);
  return PushResult(result, Signed(HoldNewImage(host, handle)));
}

// Writes the 36-byte frame record (zeros when `found` is false); found and
// written, 1.
int32_t WriteFrameInfo(qnScriptVm* vm, uint32_t address, const qnImageFrameInfo& info, bool found) {
  const qnImageFrameInfo zero{};
  const bool written = vm->WriteRange(address, found ? &info : &zero, sizeof info);
  return found && written ? 1 : 0;
}

// 368 (holder, frame id, address): the frame's description.
int32_t NativeFrameInfo(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnSharedBufferRef* holder = FileHolder(args[0]);
  if (!holder) return PushResult(result, 0);
  qnImageFrameInfo info;
  const bool found = QueryImageFrameInfo(&info, *holder, args[1]) != 0;
  return PushResult(result, WriteFrameInfo(vm, args[2], info, found));
}

// 431 (holder, address): the union of the file's frames (HG-3, else HG-2).
int32_t NativeUnionInfo(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnSharedBufferRef* holder = FileHolder(args[0]);
  if (!holder) return PushResult(result, 0);
  qnImageFrameInfo info;
  const bool found = QueryHg3UnionInfo(&info, *holder) != 0 || QueryHg2UnionInfo(&info, *holder) != 0;
  return PushResult(result, WriteFrameInfo(vm, args[1], info, found));
}

// How much of a picture file 375 reads: its headers lie at the start.
constexpr uint32_t kFrameHeaderBytes = 1024;

// 375 (name, address): frame 0 described from the start of the resolved
// picture file, without reading the rest.
int32_t NativeFileFrameInfo(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  char text[kScriptTextBufferSize];
  char path[kScriptTextBuffer2Size];
  ExpandScriptText(vm, args[0], text, sizeof text);
  qnImageFrameInfo info;
  qnFileManager* files = qnFileManager::Instance();
  qnFileBase* file = files && ResolveScriptResourcePath(text, "image", path, sizeof path)
                         ? files->OpenFile(kOpenModeFolderFirst, path)
                         : nullptr;
  if (!file) return PushResult(result, WriteFrameInfo(vm, args[1], info, false));
  uint8_t head[kFrameHeaderBytes];
  uint32_t got = 0;
  while (got < sizeof head) {
    const int32_t n = file->Read(head + got, uint32_t(sizeof head - got));
    if (n <= 0) break;
    got += uint32_t(n);
  }
  delete file;
  qnSharedBufferRef start;
  start.Borrow(head, got);
  const bool found = got > 0 && QueryImageFrameInfo(&info, start, 0) != 0;
  return PushResult(result, WriteFrameInfo(vm, args[1], info, found));
}

// 460 (spec): the layered picture of "name,code,..."; not held, so the
// script releases it with 114 itself.
int32_t NativeLayeredImage(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnScreen* screen = ScriptHost(host)->screen();
  char text[kScriptTextBufferSize];
  char path[kScriptTextBuffer2Size];
  ExpandScriptText(vm, args[0], text, sizeof text);
  if (!screen || !ResolveScriptResourcePath(text, "image", path, sizeof path)) return PushResult(result, 0);
  qnImageHandle* handle = screen->LoadLayeredImage(path);
  if (!handle) return PushResult(result, 0);
  const uint32_t id = HandleTable::Global().Add(HandleType::kImage, handle);
  if (!id) qnImageHandle::Release(handle);
  return PushResult(result, Signed(id));
}

// 598 (layered picture name, destination): the base picture's name in a
// layered picture's name (the part before its codes); 1 when it has one.
int32_t NativeSpecName(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  char text[kScriptTextBufferSize];
  ExpandScriptText(vm, args[0], text, sizeof text);
  std::string name;
  std::vector<int32_t> codes;
  if (!SplitImageSpec(text, &name, &codes) || name.empty()) return PushResult(result, 0);
  WriteScriptCString(vm, args[1], name);
  return PushResult(result, 1);
}

// The most records one composite draws: each is a whole-picture blend.
constexpr uint32_t kMaxCompositeRecords = 4096;

// 120 (destination, address of records, count, address of {left, top,
// right, bottom}): the rectangle filled with opaque black, then each
// 12-byte record {image id, x, y} blended at (x, y), cut to the rectangle.
int32_t NativeComposite(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  qnImageHandle* dest_handle = ScriptImageHandle(args[0]);
  qnImage* dest = dest_handle && dest_handle->image && dest_handle->image->pixels ? dest_handle->image : nullptr;
  qnRect area;
  if (!dest || !vm->ReadRange(args[3], &area, sizeof area)) return kScriptContinue;
  // The rectangle within the destination's pixels, in 64 bits.
  const int64_t l = std::max<int64_t>(area.left, 0), t = std::max<int64_t>(area.top, 0);
  const int64_t r = std::min<int64_t>(area.right, dest->width), b = std::min<int64_t>(area.bottom, dest->height);
  if (r <= l || b <= t) return kScriptContinue;
  dest->FillRect(int32_t(l), int32_t(t), int32_t(r - l), int32_t(b - t), 0xFF000000u);
  const uint32_t count = std::min(args[2], kMaxCompositeRecords);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record[3];
    if (!vm->ReadRange(args[1] + i * 12, record, sizeof record)) break;
    qnImageHandle* handle = ScriptImageHandle(record[0]);
    const qnImage* source = handle && handle->image && handle->image->pixels ? handle->image : nullptr;
    if (!source) continue;
    // The picture's pixels at (x, y), cut to the rectangle and to themselves.
    const int64_t x = Signed(record[1]), y = Signed(record[2]);
    const int64_t dl = std::max(l, x), dt = std::max(t, y);
    const int64_t dr = std::min(r, x + int64_t{source->width}), db = std::min(b, y + int64_t{source->height});
    if (dr <= dl || db <= dt) continue;
    qnBlitRequest q;
    q.dest_bpp = dest->bpp;
    q.dest_pixels = dest->pixels;
    q.dest_width = int32_t(dest->width);
    q.dest_height = int32_t(dest->height);
    q.dest_stride = dest->stride;
    q.dest_x = int32_t(dl);
    q.dest_y = int32_t(dt);
    q.dest_w = q.source_w = int32_t(dr - dl);
    q.dest_h = q.source_h = int32_t(db - dt);
    q.source_bpp = source->bpp;
    q.source_pixels = source->pixels;
    q.source_width = int32_t(source->width);
    q.source_height = int32_t(source->height);
    q.source_stride = source->stride;
    q.source_x = int32_t(dl - x);
    q.source_y = int32_t(dt - y);
    q.opacity = 255;
    q.blend_mode = source->cptype;
    BlitBlend(q);
  }
  return kScriptContinue;
}

}  // namespace

void RegisterImageFileNatives(qnScriptNative* table) {
  table[365] = NativeReadImageFile;
  table[366] = NativeDropImageFile;
  table[364] = NativeDecodeFrame;
  table[428] = NativeDecodeFrameByIndex;
  table[368] = NativeFrameInfo;
  table[431] = NativeUnionInfo;
  table[375] = NativeFileFrameInfo;
  table[460] = NativeLayeredImage;
  table[598] = NativeSpecName;
  table[120] = NativeComposite;
}

}  // namespace qn
