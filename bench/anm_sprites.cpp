// One frame of 100 animated layers of 48 x 48 on a 1280 x 720 canvas: their
// ANM programs stepped (each switches frames every frame) and the changed
// areas recomposed, against blitting the same 100 frames straight onto the
// canvas.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "authoring/hg_picture_writer.h"
#include "core/random.h"
#include "core/shared_buffer.h"
#include "graphics/anm_player.h"
#include "graphics/blit_request.h"
#include "graphics/image.h"
#include "graphics/image_codecs.h"
#include "graphics/image_handle.h"
#include "graphics/image_list.h"
#include "graphics/sprite_part.h"

namespace {

constexpr int kSprites = 100, kSide = 48, kCanvasW = 1280, kCanvasH = 720;

// Show frame 0, show frame 1, back to the start: a new frame every clock tick.
std::vector<uint8_t> BlinkProgram() {
  qnAnmCommand commands[3] = {};
  commands[0].type = kAnmShowAndWait;
  commands[0].operands[1].value = commands[0].operands[2].value = 1;
  commands[1] = commands[0];
  commands[1].operands[0].value = 1;
  commands[2].type = kAnmJump;
  std::vector<uint8_t> file(kAnmHeaderBytes + sizeof commands, 0);
  std::memcpy(file.data(), "ANM", 4);
  const int32_t count = 3;
  std::memcpy(file.data() + 8, &count, 4);
  std::memcpy(file.data() + kAnmHeaderBytes, commands, sizeof commands);  // little-endian words, as the file has them
  return file;
}

std::vector<uint8_t> TwoFramePicture() {
  std::vector<qvrauthor::Hg2FrameLayout> frames(2);
  for (uint32_t i = 0; i < 2; ++i) {
    frames[i].id = i;
    frames[i].w = frames[i].h = kSide;
    frames[i].bits = 32;
    frames[i].pixels.resize(size_t(kSide) * kSide * 4);
    for (size_t p = 0; p < frames[i].pixels.size(); ++p) frames[i].pixels[p] = uint8_t(p * (i + 3));
  }
  return qvrauthor::WriteHg2(0x25, frames);
}

struct Stage {
  qnRandom random;
  std::vector<uint8_t> picture = TwoFramePicture();
  std::vector<uint8_t> program = BlinkProgram();
  std::unique_ptr<qnImageList> list = qnImageList::Create(kCanvasW, kCanvasH, 256, 256);

  Stage() {
    RegisterPictureCodecs();
    qnSharedBufferRef frames;
    frames.Borrow(picture.data(), uint32_t(picture.size()));
    for (int i = 0; i < kSprites; ++i) {
      qnLayerPlacement at{(i % 20) * 60 + 10, (i / 20) * 130 + 20, 255, 0, 1};
      list->SetLayerFrames(&frames, i, at);
      list->LoadLayerAnm(program.data(), program.size(), i);
      list->PlayLayer(i, 1, 0);
    }
    list->Compose(nullptr, 0);
  }
};

void BM_AnmStepAndRecompose(benchmark::State& state) {
  Stage stage;
  int32_t clock = 1;
  for (auto _ : state) {
    stage.list->StepAll(clock++);
    benchmark::DoNotOptimize(stage.list->Compose(nullptr, 0));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_AnmStepAndRecompose)->Unit(benchmark::kMicrosecond);

void BM_AnmStepOnly(benchmark::State& state) {
  Stage stage;
  int32_t clock = 1;
  for (auto _ : state) {
    stage.list->StepAll(clock++);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_AnmStepOnly)->Unit(benchmark::kMicrosecond);

// The reference: the same frames blitted straight onto their cleared places,
// with no program and no bookkeeping.
void BM_DirectBlitReference(benchmark::State& state) {
  Stage stage;
  qnImage* canvas = stage.list->canvas()->image;
  const qnImage* frames[2] = {stage.list->layer(0)->image(), nullptr};
  qnSpritePart* part = stage.list->layer(0);
  part->SelectFrame(part->frame_id() == 0 ? 1 : 0);
  frames[1] = part->image();
  int32_t tick = 0;
  for (auto _ : state) {
    const qnImage* frame = frames[tick++ & 1];
    for (int i = 0; i < kSprites; ++i) {
      // Each place is cleared before the frame is drawn, as a recomposition does.
      canvas->FillRect((i % 20) * 60 + 10, (i / 20) * 130 + 20, kSide, kSide, 0);
      qnBlitRequest q;
      q.dest_bpp = 4, q.dest_pixels = canvas->pixels, q.dest_width = kCanvasW, q.dest_height = kCanvasH;
      q.dest_x = (i % 20) * 60 + 10, q.dest_y = (i / 20) * 130 + 20, q.dest_w = q.dest_h = kSide;
      q.dest_stride = canvas->stride;
      q.source_bpp = 4, q.source_pixels = frame->pixels, q.source_width = q.source_height = kSide;
      q.source_w = q.source_h = kSide, q.source_stride = frame->stride;
      benchmark::DoNotOptimize(BlitBlend(q));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_DirectBlitReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
