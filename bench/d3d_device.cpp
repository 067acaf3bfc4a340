// The software device on the engine's frames: full-screen alpha-blended
// layers (32-bit and 4444 textures), a layer stretched with linear filtering,
// small sprites and the present of a dirty rectangle, each against references
// measured in the same run: memcpy of the same bytes (the memory floor) and
// pixman's OVER composite of the same layers.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_device.h"
#include "bench/bench_scale.h"
#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"

namespace {

// Each layer is a texture of the frame's size, the same pixels pixman composites.
// Smoke runs (sanitizer builds) use a small frame.
const int kW = static_cast<int>(qvrbench::Scaled(1280, 160));
// Sizes must stay above 48 both ways, because the sprite benchmarks place their sprites modulo kW
// - kSprite and kH - kSprite. The smoke frame also has to contain the smoke dirty rectangle, which
// ends at x 50, y 40.
const int kH = static_cast<int>(qvrbench::Scaled(720, 96));
// These sizes are read from the environment while the program starts, in the order they are
// defined, so a constant derived from kW or kH has to stand below them.
const int kTexW = kW, kTexH = kH;
constexpr int kLayers = 5;

// The field order is the vertex format: position with rhw, then diffuse colour, then one pair of
// coordinates, which is what the code 0x144 (0x004 | 0x040 | 0x100) describes. sizeof(Vertex) is
// passed as the stride, so a new field needs a new code.
struct Vertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

// Advances the caller's state by one linear congruential step. The low bits of such a generator
// repeat after short periods, so the high bits are folded down into them; 4444 textures are cut
// from those low bits.
uint32_t Noise(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s ^ (s >> 15);
}

// Layer pixels: varied colour, alpha from transparent to opaque.
std::vector<uint32_t> LayerPixels(int w, int h, uint32_t seed) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  // The seed is a by-value copy that Noise advances, so the same size and seed give the same
  // pixels again. The pixman references depend on this to composite the layers the device draws.
  for (uint32_t& v : p) v = Noise(seed);
  return p;
}

// A device with its window and textures, set up for alpha-blended drawing. The destructor body
// runs before the members are destroyed, so the window is still there when the device is released.
struct Scene {
  std::unique_ptr<pf::MemoryWindow> window;
  pf::Direct3D8* d3d = nullptr;
  pf::Device8* dev = nullptr;
  std::vector<pf::Texture8*> textures;

  Scene(bool depth, int threads) {
    window = std::make_unique<pf::MemoryWindow>(kW, kH);
    d3d = pf::Direct3DCreate8(pf::kSdkVersion);
    dev = qvrbench::CreateBenchDevice(d3d, window.get(), depth);
    dev->SetDrawThreads(threads);
    // The engine's usual preset: modulate, alpha test >= 1, alpha blending.
    dev->SetRenderState(pf::Rs::AlphaBlendEnable, 1);
    // With these factors a pixel becomes source * alpha + destination * (1 - alpha), with straight
    // colour. pixman's OVER expects the first product to be done already, hence
    // PremultipliedLayerPixels.
    dev->SetRenderState(pf::Rs::SrcBlend, pf::Blend::SrcAlpha);
    dev->SetRenderState(pf::Rs::DestBlend, pf::Blend::InvSrcAlpha);
    dev->SetRenderState(pf::Rs::AlphaTestEnable, 1);
    // Alpha is an integer from 0 to 255 here, so a reference of 1 with GreaterEqual drops exactly
    // the fully transparent pixels; they change neither colour nor depth.
    dev->SetRenderState(pf::Rs::AlphaRef, 1);
    dev->SetRenderState(pf::Rs::AlphaFunc, pf::Cmp::GreaterEqual);
    dev->SetRenderState(pf::Rs::CullMode, pf::Cull::None);
    dev->SetRenderState(pf::Rs::ZEnable, depth ? 1 : 0);
    // The quads carry the colour 0xFFFFFFFF, so modulating with diffuse leaves the texel as it is.
    // ColorOp, ColorArg1 and AlphaArg1 are not set here and stay as the device was created with
    // them.
    dev->SetTextureStageState(0, pf::Tss::ColorArg2, pf::TexArg::Diffuse);
    dev->SetTextureStageState(0, pf::Tss::AlphaOp, pf::TexOp::Modulate);
    dev->SetTextureStageState(0, pf::Tss::AlphaArg2, pf::TexArg::Diffuse);
    // Matters at the borders of a filtered layer: the first pixel of the 1.5 stretch samples at
    // texel 0.33 - 0.5 = -0.17, so one neighbour is texel -1, which mirrors back to texel 0.
    // Within one texel of the edge this equals pixman's PAD repeat.
    dev->SetTextureStageState(0, pf::Tss::AddressU, pf::Address::Mirror);
    dev->SetTextureStageState(0, pf::Tss::AddressV, pf::Address::Mirror);
    // A vertex format code in place of a shader handle. It selects pre-transformed vertices, so
    // the coordinates in Vertex are already pixels of the frame.
    dev->SetVertexShader(0x144);
  }
  ~Scene() {
    for (pf::Texture8* t : textures) t->Release();
    dev->Release();
    d3d->Release();
  }

  // Creates a one-level texture filled with noise. The scene keeps the pointer and releases it, so
  // callers must not. Any format other than A8R8G8B8 is written as two bytes per pixel.
  pf::Texture8* AddTexture(uint32_t format, int w, int h, uint32_t seed) {
    pf::Texture8* t = nullptr;
    dev->CreateTexture(w, h, 1, 0, format, pf::Pool::Managed, &t);
    std::vector<uint32_t> px = LayerPixels(w, h, seed);
    pf::LockedRect lr{};
    t->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < h; ++y) {
      // Rows are addressed through Pitch, since a locked surface may have rows longer than the
      // pixels in them.
      uint8_t* row = static_cast<uint8_t*>(lr.Bits) + static_cast<size_t>(y) * lr.Pitch;
      if (format == pf::Fmt::A8R8G8B8) {
        std::memcpy(row, &px[static_cast<size_t>(y) * w], static_cast<size_t>(w) * 4);
      } else {
        for (int x = 0; x < w; ++x) {
          // Keeps the low half of the noise: 0x12345678 becomes 0x5678, which in A4R4G4B4 is alpha
          // 5, red 6, green 7, blue 8. The alpha therefore differs from that of a 32-bit texture
          // with the same seed.
          uint16_t v = static_cast<uint16_t>(px[static_cast<size_t>(y) * w + x]);
          std::memcpy(row + 2 * x, &v, 2);
        }
      }
    }
    t->UnlockRect(0);
    textures.push_back(t);
    return t;
  }

  // Draws a w x h rectangle at (x, y). The texture coordinates end at w / tw and h / th, so tw and
  // th set the scale: the texture's own size gives 1:1, while the drawn size spreads the whole
  // texture over the rectangle.
  void Quad(pf::Texture8* t, float x, float y, float w, float h, float tw, float th, float z) {
    // Direct3D 8 puts pixel centres on whole coordinates. Moving the corners by -0.5 makes pixel i
    // sample at i + 0.5, the centre of texel i; without it a 1:1 layer would sample on texel
    // borders. The corners go in strip order: top left, top right, bottom left, bottom right.
    Vertex v[4] = {{x - 0.5f, y - 0.5f, z, 1, 0xFFFFFFFF, 0, 0},
                   {x + w - 0.5f, y - 0.5f, z, 1, 0xFFFFFFFF, w / tw, 0},
                   {x - 0.5f, y + h - 0.5f, z, 1, 0xFFFFFFFF, 0, h / th},
                   {x + w - 0.5f, y + h - 0.5f, z, 1, 0xFFFFFFFF, w / tw, h / th}};
    dev->SetTexture(0, t);
    dev->DrawPrimitiveUP(pf::Prim::TriangleStrip, 2, v, sizeof(Vertex));
  }
};

// Shared body of the full-screen layer benchmarks. The seeds 100 to 104 are also those of the
// pixman reference. Depth values fall from 0.9 to 0.5, so with the depth test on each layer lies
// in front of the last and none is rejected.
void FiveLayerFrame(benchmark::State& state, uint32_t format, bool depth, int threads) {
  Scene s(depth, threads);
  for (int i = 0; i < kLayers; ++i) s.AddTexture(format, kTexW, kTexH, 100u + static_cast<uint32_t>(i));
  for (auto _ : state) {
    // A frame as the engine draws it: the layers run at the scene's end.
    s.dev->BeginScene();
    // The depth flag goes in only when the scene has a depth buffer, because Direct3D refuses a
    // Clear that names a missing one.
    s.dev->Clear(0, nullptr, pf::Clear::Target | (depth ? pf::Clear::ZBuffer : 0u), 0xFF000000, 1.0f, 0);
    for (int i = 0; i < kLayers; ++i)
      s.Quad(s.textures[static_cast<size_t>(i)], 0, 0, kW, kH, kTexW, kTexH, 0.9f - 0.1f * static_cast<float>(i));
    s.dev->EndScene();
    benchmark::ClobberMemory();
  }
  // Counts four bytes per layer pixel, 5 * 1280 * 720 * 4 = 18,432,000 a frame, for the 4444
  // textures too, so that rates of both formats compare per pixel.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLayers * kW * kH * 4);
}

void BM_FiveLayers_A8R8G8B8(benchmark::State& st) { FiveLayerFrame(st, pf::Fmt::A8R8G8B8, false, 1); }
void BM_FiveLayers_A8R8G8B8_Depth16(benchmark::State& st) { FiveLayerFrame(st, pf::Fmt::A8R8G8B8, true, 1); }
void BM_FiveLayers_A4R4G4B4(benchmark::State& st) { FiveLayerFrame(st, pf::Fmt::A4R4G4B4, false, 1); }
void BM_FiveLayers_A8R8G8B8_4Threads(benchmark::State& st) { FiveLayerFrame(st, pf::Fmt::A8R8G8B8, false, 4); }
BENCHMARK(BM_FiveLayers_A8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveLayers_A8R8G8B8_Depth16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveLayers_A4R4G4B4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveLayers_A8R8G8B8_4Threads)->Unit(benchmark::kMillisecond);

// Five full-screen layers as the engine's planes draw them: a triangle list
// of two triangles per 256 x 256 tile, a texture of its own per tile, with
// the depth test and write on and each plane in front of the one before
// (the planes' depth mapping of plane depths 1 to 5).
constexpr int kTile = 256;

void FivePlaneLayersByTiles(benchmark::State& state) {
  Scene s(true, 1);
  // Rounded up so that the tiles cover the frame: (1280 + 255) / 256 = 5 across and (720 + 255) /
  // 256 = 3 down, 15 tiles a layer and 75 textures in all. The bottom row reaches y 768 and is cut
  // off by the frame.
  const int across = (kW + kTile - 1) / kTile, down = (kH + kTile - 1) / kTile;
  for (int i = 0; i < kLayers * across * down; ++i)
    s.AddTexture(pf::Fmt::A8R8G8B8, kTile, kTile, 200u + static_cast<uint32_t>(i));
  for (auto _ : state) {
    s.dev->BeginScene();
    s.dev->Clear(0, nullptr, pf::Clear::Target | pf::Clear::ZBuffer, 0xFF000000, 1.0f, 0);
    for (int i = 0; i < kLayers; ++i) {
      // Plane 1 gets 64999 / 65000 and plane 5 gets 64995 / 65000. Neighbours differ by 1/65000,
      // slightly more than the 1/65535 step of a 16-bit depth buffer, so the planes keep distinct
      // depths in the right order.
      const float z = (65000.0f - static_cast<float>(i + 1)) / 65000.0f;
      for (int t = 0; t < across * down; ++t) {
        // Tile 7 with 5 across is column 2, row 1, so its corner is (511.5, 255.5). Neighbouring
        // tiles share exactly equal edge coordinates, which leaves neither gaps nor pixels blended
        // twice.
        const float x = static_cast<float>(t % across * kTile) - 0.5f,
                    y = static_cast<float>(t / across * kTile) - 0.5f;
        const float e = static_cast<float>(kTile);
        const Vertex v[6] = {{x, y, z, 1, 0xFFFFFFFF, 0, 0},         {x + e, y, z, 1, 0xFFFFFFFF, 1, 0},
                             {x + e, y + e, z, 1, 0xFFFFFFFF, 1, 1}, {x, y, z, 1, 0xFFFFFFFF, 0, 0},
                             {x + e, y + e, z, 1, 0xFFFFFFFF, 1, 1}, {x, y + e, z, 1, 0xFFFFFFFF, 0, 1}};
        s.dev->SetTexture(0, s.textures[static_cast<size_t>(i * across * down + t)]);
        s.dev->DrawPrimitiveUP(pf::Prim::TriangleList, 2, v, sizeof(Vertex));
      }
    }
    s.dev->EndScene();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLayers * kW * kH * 4);
}
void BM_FivePlaneLayers_TilesDepth16(benchmark::State& st) { FivePlaneLayersByTiles(st); }
BENCHMARK(BM_FivePlaneLayers_TilesDepth16)->Unit(benchmark::kMillisecond);

// The floor: copying the same number of bytes as the layers read.
void BM_Reference_MemcpyFiveLayers(benchmark::State& state) {
  // One block five frames tall, so a single memcpy moves the same 18,432,000 bytes that the layer
  // benchmarks report.
  std::vector<uint32_t> src = LayerPixels(kW, kH * kLayers, 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    // Making the buffer's address escape and then clobbering memory forces the compiler to treat
    // the copy as observed, so it cannot drop it.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLayers * kW * kH * 4);
}
BENCHMARK(BM_Reference_MemcpyFiveLayers)->Unit(benchmark::kMillisecond);

// The same layer as pixman takes it: premultiplied.
std::vector<uint32_t> PremultipliedLayerPixels(int w, int h, uint32_t seed) {
  std::vector<uint32_t> layer = LayerPixels(w, h, seed);
  for (uint32_t& p : layer) {
    uint32_t a = p >> 24;
    // The division truncates, and a channel cannot exceed its alpha, as premultiplied pixels
    // require. For example 0x80FF4000 becomes 0x80802000: 255 * 128 / 255 = 128 and 64 * 128 / 255
    // = 32.
    uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
    p = a << 24 | r << 16 | g << 8 | b;
  }
  return layer;
}

// pixman's OVER of the same five layers onto a cleared frame.
void BM_Reference_PixmanOverFiveLayers(benchmark::State& state) {
  std::vector<std::vector<uint32_t>> layers;
  std::vector<pixman_image_t*> images;
  for (int i = 0; i < kLayers; ++i) {
    layers.push_back(PremultipliedLayerPixels(kW, kH, 100u + static_cast<uint32_t>(i)));
    // pixman keeps a pointer to these pixels and does not copy them. Growing the outer vector
    // moves the inner ones, whose buffers stay where they are, so the earlier images remain valid.
    images.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, layers.back().data(), kW * 4));
  }
  std::vector<uint32_t> frame(static_cast<size_t>(kW) * kH);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, frame.data(), kW * 4);
  for (auto _ : state) {
    // The clear is inside the timed loop because the device's frame also pays for its Clear.
    std::fill(frame.begin(), frame.end(), 0xFF000000u);
    for (pixman_image_t* img : images)
      pixman_image_composite32(PIXMAN_OP_OVER, img, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  for (pixman_image_t* img : images) pixman_image_unref(img);
  pixman_image_unref(dst);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLayers * kW * kH * 4);
}
BENCHMARK(BM_Reference_PixmanOverFiveLayers)->Unit(benchmark::kMillisecond);

// One full-screen layer from a texture two thirds the frame's size, stretched
// by 1.5 with linear filtering: every pixel blends four texels (a picture
// zoomed in, a scaled effect layer), against pixman's bilinear OVER of the
// same pixels.
const int kStretchTexW = kW * 2 / 3, kStretchTexH = kH * 2 / 3;

void BM_StretchedLayerLinear(benchmark::State& state) {
  Scene s(false, 1);
  pf::Texture8* t = s.AddTexture(pf::Fmt::A8R8G8B8, kStretchTexW, kStretchTexH, 7);
  // Scene leaves the filters alone, so this benchmark must ask for linear filtering itself.
  s.dev->SetTextureStageState(0, pf::Tss::MagFilter, pf::Filter::Linear);
  s.dev->SetTextureStageState(0, pf::Tss::MinFilter, pf::Filter::Linear);
  for (auto _ : state) {
    s.dev->BeginScene();
    s.dev->Clear(0, nullptr, pf::Clear::Target, 0xFF000000, 1.0f, 0);
    // tw and th are the frame's size here, not the texture's, so the coordinates run from 0 to 1
    // and the 853 x 480 texture fills the 1280 x 720 frame.
    s.Quad(t, 0, 0, kW, kH, kW, kH, 0.5f);
    s.dev->EndScene();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_StretchedLayerLinear)->Unit(benchmark::kMillisecond);

void BM_Reference_PixmanBilinearStretchedLayer(benchmark::State& state) {
  std::vector<uint32_t> layer = PremultipliedLayerPixels(kStretchTexW, kStretchTexH, 7),
                        frame(static_cast<size_t>(kW) * kH);
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kStretchTexW, kStretchTexH, layer.data(), kStretchTexW * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, frame.data(), kW * 4);
  pixman_transform_t scale;
  // pixman's transform maps destination to source, so the stretch by 1.5 is given as its inverse,
  // 853 / 1280 = 0.666.
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(kStretchTexW) / kW),
                              pixman_double_to_fixed(static_cast<double>(kStretchTexH) / kH));
  pixman_image_set_transform(src, &scale);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Without a repeat mode, samples past the border would be transparent and the layer's edges
  // would fade.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    std::fill(frame.begin(), frame.end(), 0xFF000000u);
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Reference_PixmanBilinearStretchedLayer)->Unit(benchmark::kMillisecond);

// 100 sprites of 48 x 48 from one 256 x 256 sheet (1:1, alpha blended).
constexpr int kSprites = 100, kSprite = 48;

void BM_HundredSprites(benchmark::State& state) {
  Scene s(false, 1);
  pf::Texture8* sheet = s.AddTexture(pf::Fmt::A4R4G4B4, 256, 256, 9);
  for (auto _ : state) {
    s.dev->BeginScene();
    for (int i = 0; i < kSprites; ++i) {
      // The steps 97 and 61 scatter the sprites, and the modulo keeps them whole inside the frame:
      // sprite 13 lands at 1261 % 1232 = 29 and 793 % 672 = 121. The pixman reference repeats the
      // same formula.
      float x = static_cast<float>((i * 97) % (kW - kSprite)), y = static_cast<float>((i * 61) % (kH - kSprite));
      // Each sprite samples its own cell of the sheet.
      Vertex v[4];
      // Walks a 5 x 5 grid of 48-pixel cells, 240 of the sheet's 256 pixels. Sprite 37 takes
      // column 2, row 7 % 5 = 2, so both coordinates start at 96 / 256 = 0.375.
      float u0 = static_cast<float>((i % 5) * kSprite) / 256, v0 = static_cast<float>((i / 5 % 5) * kSprite) / 256;
      float du = static_cast<float>(kSprite) / 256;
      v[0] = {x - 0.5f, y - 0.5f, 0.5f, 1, 0xFFFFFFFF, u0, v0};
      v[1] = {x + kSprite - 0.5f, y - 0.5f, 0.5f, 1, 0xFFFFFFFF, u0 + du, v0};
      v[2] = {x - 0.5f, y + kSprite - 0.5f, 0.5f, 1, 0xFFFFFFFF, u0, v0 + du};
      v[3] = {x + kSprite - 0.5f, y + kSprite - 0.5f, 0.5f, 1, 0xFFFFFFFF, u0 + du, v0 + du};
      s.dev->SetTexture(0, sheet);
      s.dev->DrawPrimitiveUP(pf::Prim::TriangleStrip, 2, v, sizeof(Vertex));
    }
    s.dev->EndScene();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSprites);
}
BENCHMARK(BM_HundredSprites)->Unit(benchmark::kMicrosecond);

void BM_Reference_PixmanOverHundredSprites(benchmark::State& state) {
  std::vector<uint32_t> sheet = LayerPixels(256, 256, 9), frame(static_cast<size_t>(kW) * kH, 0xFF000000u);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, sheet.data(), 256 * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, frame.data(), kW * 4);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      int x = (i * 97) % (kW - kSprite), y = (i * 61) % (kH - kSprite);
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, (i % 5) * kSprite, (i / 5 % 5) * kSprite, 0, 0, x, y,
                               kSprite, kSprite);
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSprites);
}
BENCHMARK(BM_Reference_PixmanOverHundredSprites)->Unit(benchmark::kMicrosecond);

// Present of a 300 x 100 dirty rectangle into the window image.
// The dirty rectangle: 300 x 100 pixels at (200, 300) of the frame.
const pf::RECT kDirty = qvrbench::IsSmokeRun() ? pf::RECT{20, 30, 50, 40} : pf::RECT{200, 300, 500, 400};

void BM_PresentDirtyRect(benchmark::State& state) {
  Scene s(false, 1);
  s.dev->Clear(0, nullptr, pf::Clear::Target, 0xFF123456, 1.0f, 0);
  pf::RECT r = kDirty;
  for (auto _ : state) {
    // Source and destination are the same rectangle, so nothing is scaled. No drawing happens
    // between rounds, which leaves the transfer to the window as the measured work.
    s.dev->Present(&r, &r, nullptr, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * r.width() * r.height() * 4);
}
BENCHMARK(BM_PresentDirtyRect)->Unit(benchmark::kMicrosecond);

void BM_Reference_MemcpyDirtyRectRows(benchmark::State& state) {
  std::vector<uint32_t> src(static_cast<size_t>(kW) * kH, 0xFF123456u), dst(src.size());
  const pf::RECT r = kDirty;
  for (auto _ : state) {
    // Right and bottom are exclusive, so this copies rows 300 to 399. Rows of the rectangle are
    // not adjacent in memory, hence one memcpy per row, the first starting at pixel 300 * 1280 +
    // 200.
    for (int y = r.top; y < r.bottom; ++y)
      std::memcpy(&dst[static_cast<size_t>(y) * kW + r.left], &src[static_cast<size_t>(y) * kW + r.left],
                  static_cast<size_t>(r.width()) * 4);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * r.width() * r.height() * 4);
}
BENCHMARK(BM_Reference_MemcpyDirtyRectRows)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
