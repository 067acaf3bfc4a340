// Any bytes as a save file and as a nested memory image: the reader either
// refuses them with the container unchanged or takes exactly the used bytes,
// and the chunk walk never leaves the area.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/save_container.h"
#include "core/save_folder.h"
#include "fuzz/fuzz_scratch_file.h"

namespace {

void WalkChunks(qnSaveContainer& c) {
  const qnSaveContainer::Area* area = c.GetArea();
  for (uint32_t tag : {0u, 1u, 0x41414141u}) {
    uint32_t n = 0;
    const uint8_t* p = c.FindChunk(tag, &n);
    if (p && (p < area->data || p + n > area->data + area->used)) std::abort();
  }
  // Whole chunks: the first chunk of the first tag fits, at the area's start.
  if (c.ChunksAreWhole() && area->used >= 8) {
    uint32_t tag = 0, n = 0;
    std::memcpy(&tag, area->data, 4);
    if (c.FindChunk(tag, &n) != area->data + 8) std::abort();
  }
  c.RemoveChunk(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Areas come in 512 KiB steps; the containers live across inputs so that
  // only inputs that are taken allocate one.
  static qnSaveContainer from_file(3);
  static qnSaveContainer nested;
  // The engine reads saves only below the base of its save folders.
  static const bool scratch_is_the_base =
      (qn::SetSaveFolderBase(qn::QvrSaveFolderBase(qvrfuzz::ScratchFolder())), true);
  (void)scratch_is_the_base;
  qvrfuzz::WriteScratch("save.dat", data, size);
  const qnSaveContainer::Area before = *from_file.GetArea();
  if (from_file.ReadFile(qvrfuzz::ScratchFolder().c_str(), "save.dat")) {
    uint32_t used = 0;
    std::memcpy(&used, data + 8, 4);
    if (from_file.GetArea()->used != used || from_file.GetArea()->capacity <= used) std::abort();
    WalkChunks(from_file);
  } else {
    const qnSaveContainer::Area& after = *from_file.GetArea();
    if (after.data != before.data || after.used != before.used || after.user_value != before.user_value) std::abort();
  }
  if (nested.LoadImage(data, size) >= 0) WalkChunks(nested);
  return 0;
}
