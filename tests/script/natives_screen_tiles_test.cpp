// Texture-tile natives 541 and 542 on a real screen: release frees exactly
// the tiles a rectangle meets, allocation brings them back, and a script
// task without a screen does nothing.
#include <gtest/gtest.h>

#include <set>

#include "graphics/texture.h"
#include "tests/script/screen_script_fixture.h"

namespace {

std::set<uint32_t> TilesWithTexture(const qnTextureTiles& grid) {
  std::set<uint32_t> out;
  for (uint32_t i = 0; i < grid.TileCount(); ++i)
    if (grid.Tile(i) && grid.Tile(i)->GetTexture()) out.insert(i);
  return out;
}

using ScreenTileNatives = scripttest::ScreenScriptTest;

TEST_F(ScreenTileNatives, ReleaseFreesTheTilesARectangleMeetsAndAllocateBringsThemBack) {
  ASSERT_EQ(tiles().TileCount(), 6u);
  ASSERT_EQ(TilesWithTexture(tiles()), (std::set<uint32_t>{0, 1, 2, 3, 4, 5}));

  // x 250..299 meets columns 0 and 1; y 10..19 row 0 only.
  EXPECT_EQ(Call(541, {250, 10, 50, 10}).run_code, qn::kScriptContinue);
  EXPECT_EQ(TilesWithTexture(tiles()), (std::set<uint32_t>{2, 3, 4, 5}));
  // A rectangle past the grid (768 x 512) and an empty one free nothing more.
  Call(541, {800, 600, 10, 10});
  Call(541, {300, 300, 0, 0});
  EXPECT_EQ(TilesWithTexture(tiles()), (std::set<uint32_t>{2, 3, 4, 5}));
  // The whole screen; a frame is then drawn with no tile at all.
  Call(541, {0, 0, 640, 480});
  EXPECT_TRUE(TilesWithTexture(tiles()).empty());
  screen->RenderFrame();

  EXPECT_EQ(Call(542, {}).run_code, qn::kScriptContinue);
  EXPECT_EQ(TilesWithTexture(tiles()), (std::set<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(ScreenTileNativesWithoutScreen, DoNothing) {
  qvrtest::SceneTaskTree tree;
  const int32_t host = tree.NewHost();
  EXPECT_EQ(tree.Call(host, 541, {0, 0, 640, 480}).run_code, qn::kScriptContinue);
  EXPECT_EQ(tree.Call(host, 542, {}).run_code, qn::kScriptContinue);
  EXPECT_TRUE(tree.seen.empty());
}

}  // namespace
