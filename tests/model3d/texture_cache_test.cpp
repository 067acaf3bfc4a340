// The scene's texture cache: keys from file names, counted entries, 24-bit
// pictures made 32-bit, and the textures a model's images add.
#include <gtest/gtest.h>

#include <memory>

#include "authoring/hg_picture_writer.h"
#include "graphics/d3d_device.h"
#include "graphics/texture.h"
#include "model3d/texture_cache.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "tests/model3d/model_test_fixture.h"

namespace qvrtest {
namespace {

namespace cw = qvrtest::collada;

// Builds a one-picture HG3 file in memory. Each byte is its index times 7 plus 1, cut to 8 bits,
// so the first pixel holds 1, 8, 15 and, at 32 bits, 22. The bit depth has to be a multiple of 8,
// as the bytes per pixel come from dividing it by 8.
std::string Hg3Picture(uint32_t w, uint32_t h, int16_t bits) {
  const uint32_t bpp = uint32_t(bits) / 8;
  std::vector<uint8_t> pixels(size_t(w) * h * bpp);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + 1);
  const std::vector<uint8_t> bytes =
      qvrauthor::WriteHg3({{0, {qvrauthor::Hg3StdInfo(w, h, bits), qvrauthor::Hg3Stripe(0, 0, h, pixels, w, h, bpp)}}});
  return std::string(bytes.begin(), bytes.end());
}

// Adds a software device to the model folder fixture, so that textures and buffers are really
// created. The adapter is chosen before the device is created, and tear-down runs in reverse: the
// scene goes first because its textures and buffers belong to the device.
class TextureCacheTest : public ModelFolderTest {
 protected:
  void SetUp() override {
    ModelFolderTest::SetUp();
    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window_ = std::make_unique<pf::MemoryWindow>(320, 240);
    device_ = std::make_unique<qnD3DDevice>();
    ASSERT_EQ(device_->Create(window_.get(), 0), 1);
  }
  void TearDown() override {
    scene_.reset();
    device_.reset();
    pf::ClearAdapterConfig();
    ModelFolderTest::TearDown();
  }

  std::unique_ptr<pf::MemoryWindow> window_;
  std::unique_ptr<qnD3DDevice> device_;
};

TEST(TextureCacheKey, FileNameWithoutFolderAndExtensionInLowerCase) {
  // Only the last extension is removed, so "Stone.Tile.HG3" gives "stone.tile", and a dot in a
  // folder name does not count. Lower-casing skips the second byte of a two-byte character: after
  // 83 the first "A" stays and the next one becomes "a". The literal is split there because the
  // hex escape would otherwise take in the letters after it.
  const std::pair<const char*, const char*> cases[] = {{"image/Wood.hg3", "wood"},
                                                       {"wood.png", "wood"},
                                                       {"a\\b\\Stone.Tile.HG3", "stone.tile"},
                                                       {"Plain", "plain"},
                                                       {"dir.x/File", "file"},
                                                       {"\x83"
                                                        "AAb.hg3",
                                                        "\x83"
                                                        "Aab"},
                                                       // ソ (83 5C) and 表 (95 5C) end in the byte of '\'.
                                                       {"model\\\x95\x5C.dae", "\x95\x5C"},
                                                       {"model\\\x83\x5C.dae", "\x83\x5C"},
                                                       {"\x83\x5C\\Wood.hg3", "wood"},
                                                       {"image\\Wood.HG3.", "wood"}};
  for (const auto& [path, key] : cases) EXPECT_EQ(qn3D_TextureCache::KeyOf(path), key) << path;
}

TEST_F(TextureCacheTest, SameKeyCountsUpAndTheLastReleaseDeletes) {
  WriteFile("image/Wood.hg3", Hg3Picture(4, 2, 32));
  qn3D_TextureCache cache;
  EXPECT_EQ(cache.Add("image/Wood.hg3"), 1);
  qnTexture* texture = cache.Lookup("WOOD");
  ASSERT_NE(texture, nullptr);
  // There is no wood.png on disk. The add succeeds because its key "wood" is already stored, so it
  // raises the count without loading a file.
  EXPECT_EQ(cache.Add("wood.png"), 1);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.Find("wood")->use_count, 2);
  EXPECT_EQ(cache.Find("wood")->width, 4u);
  // The release answers the count that is left: 2 falls to 1 here and the texture stays, then the
  // next one reaches 0 and removes the entry. Releasing a key that is not stored also answers 0.
  EXPECT_EQ(cache.Release("x/Wood.bmp"), 1);
  EXPECT_EQ(cache.Lookup("wood"), texture);
  EXPECT_EQ(cache.Release("wood"), 0);
  EXPECT_EQ(cache.Lookup("wood"), nullptr);
  EXPECT_EQ(cache.Release("wood"), 0);
}

// Two pictures whose names end in ソ and 表 (second byte '\') are two textures.
TEST_F(TextureCacheTest, NamesEndingInATrailByteOfABackslashKeepTheirOwnTextures) {
  // The files are named in this source's own encoding, while the cache is given the Shift-JIS
  // bytes 83 5C and 95 5C. If 5C were taken for a folder separator, both names would shrink to the
  // same key and share one entry; the widths 4 and 2 tell the two pictures apart.
  WriteFile("image/ソ.hg3", Hg3Picture(4, 2, 32));
  WriteFile("image/表.hg3", Hg3Picture(2, 3, 32));
  qn3D_TextureCache cache;
  ASSERT_EQ(cache.Add("image\\\x83\x5C.hg3"), 1);
  ASSERT_EQ(cache.Add("image\\\x95\x5C.hg3"), 1);
  EXPECT_EQ(cache.size(), 2u);
  const qn3D_TextureCache::Entry* so = cache.Find("model\\\x83\x5C.dae");
  const qn3D_TextureCache::Entry* hyo = cache.Find("model\\\x95\x5C.dae");
  ASSERT_NE(so, nullptr);
  ASSERT_NE(hyo, nullptr);
  EXPECT_EQ(so->width, 4u);
  EXPECT_EQ(hyo->width, 2u);
}

TEST_F(TextureCacheTest, TwentyFourBitPicturesBecomeThirtyTwoBitTextures) {
  WriteFile("image/flat.hg3", Hg3Picture(3, 2, 24));
  qn3D_TextureCache cache;
  ASSERT_EQ(cache.Add("image/flat.hg3"), 1);
  qnTexture* texture = cache.Lookup("flat");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetBitsPerPixel(), 32);
  qnTextureLock lock;
  ASSERT_EQ(texture->Lock(&lock), 1);
  // The first pixel's colour bytes as written, made opaque.
  EXPECT_EQ(lock.pixels[3], 255);
  texture->Unlock();
}

TEST_F(TextureCacheTest, MissingPictureStoresNothing) {
  qn3D_TextureCache cache;
  EXPECT_EQ(cache.Add("image/none.hg3"), 0);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.Release("none"), 0);
}

TEST_F(TextureCacheTest, ModelImagesLoadTheirHg3Pictures) {
  WriteFile("image/wood.hg3", Hg3Picture(2, 2, 32));
  // The box model's image is named "Wood" while the file is wood.hg3. The effect keeps the name as
  // written, and the cache finds the entry by its lower-case key.
  ASSERT_EQ(LoadDocument(cw::BoxDocument()), 1);
  const qn3D_TextureCache::Entry* entry = scene_->texture_cache.Find("Wood");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->use_count, 1);
  EXPECT_EQ(scene_->effects[0]->textures, std::vector<std::string>{"Wood"});
  // The slot adds its own count and releases it when it changes.
  EXPECT_EQ(scene_->SetTextureSlot(0, "wood"), 1);
  // The model's count of 1 keeps the entry alive while the slot adds and releases its own, so the
  // entry pointer stays valid through these checks.
  EXPECT_EQ(entry->use_count, 2);
  EXPECT_EQ(scene_->SetTextureSlot(0, nullptr), 1);
  EXPECT_EQ(entry->use_count, 1);
}

TEST_F(TextureCacheTest, GeometryGetsDeviceBuffers) {
  ASSERT_EQ(LoadDocument(cw::BoxDocument()), 1);
  const qn3D_PrimitiveGroup* group = GroupOf(*scene_, "box.dae", "box");
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->vertex_buffer->buffer, nullptr);
  ASSERT_NE(group->index_buffer->buffer, nullptr);
  // Four vertices of 32 bytes make 128 bytes, and six 16-bit indices make 12. The indices form two
  // triangles that share the edge from vertex 0 to vertex 2.
  EXPECT_EQ(group->vertex_buffer->buffer->Size(), 4u * 32u);
  EXPECT_EQ(group->index_buffer->buffer->Size(), 12u);
  const auto* indices = reinterpret_cast<const uint16_t*>(group->index_buffer->buffer->Data());
  EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(TextureCacheTest, CameraViewAndProjectionFollowTheNodeAndViewport) {
  cw::Document d;
  d.cameras = {{"lens", false, true, {}, 90.0f, {}, {}, 2.0f, 102.0f}};
  cw::Node eye;
  eye.name = eye.id = "eye";
  eye.transforms = {{"translate", {0, 0, 10}, "t"}, {"rotate", {0, 1, 0, 90}, "r"}};
  eye.instances = {{"camera", "lens", {}}};
  d.nodes = {eye};
  ASSERT_EQ(LoadDocument(d), 1);
  ASSERT_NE(scene_->current_camera, nullptr);
  // The scene is updated before the camera is asked for its matrices, so that they follow the
  // node's translation and rotation.
  scene_->UpdateNow(0);
  pf::Matrix view, projection;
  scene_->current_camera->PrepareView(0, &view, &projection);
  // Turned 90 degrees about Y, the camera at (0, 0, 10) looks along -X, its
  // right hand towards -Z: the world origin lies 10 to its right, and
  // (-5, 0, 10) 5 ahead.
  pf::Vector4 origin{0, 0, 0, 1}, ahead{-5, 0, 10, 1}, seen;
  pf::Vec4Transform(&seen, &origin, &view);
  EXPECT_NEAR(seen.x, 10, 1e-4f);
  EXPECT_NEAR(seen.z, 0, 1e-4f);
  pf::Vec4Transform(&seen, &ahead, &view);
  EXPECT_NEAR(seen.z, -5, 1e-4f);
  // fov 90 degrees: y scale 1; the 320 x 240 viewport gives x scale 0.75.
  EXPECT_NEAR(projection.m[1][1], 1.0f, 1e-5f);
  EXPECT_NEAR(projection.m[0][0], 0.75f, 1e-5f);
  // The lens has near 2 and far 102, which gives 102 / -100 = -1.02 here and 204 / -100 = -2.04
  // below. The negative sign belongs to a right-handed view, where points ahead have negative z.
  EXPECT_NEAR(projection.m[2][2], 102.0f / (2.0f - 102.0f), 1e-5f);
  EXPECT_NEAR(projection.m[3][2], 2.0f * 102.0f / (2.0f - 102.0f), 1e-5f);
  EXPECT_EQ(scene_->current_camera->camera()->changed, 0);
}

}  // namespace
}  // namespace qvrtest
