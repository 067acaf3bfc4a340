// The draw list: depth order and ranges, the screen mapping, fitting the
// tiles to the device, vertex building and batching per tile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/image.h"
#include "tests/graphics/plane_manager_test_util.h"

namespace qvrtest {
namespace {

// Points at the running test's list. RecordDraw skips logging while it is null, so the callback
// may run outside the test that set it.
std::vector<uintptr_t>* g_drawn = nullptr;

int RecordDraw(qnTaskBase* user, int mode) {
  // The callback is called with other modes as well; mode 1 is the one logged as a draw.
  if (mode == 1 && g_drawn) g_drawn->push_back(reinterpret_cast<uintptr_t>(user));
  return 0;
}

// The pointer is never dereferenced here; it merely carries the owner number through the
// callback's user argument.
qnTaskBase* FakeTask(uintptr_t id) { return reinterpret_cast<qnTaskBase*>(id); }

TEST_F(PlaneManagerTest, DepthOrderIsStableAndRangesEndEarly) {
  Build();
  std::vector<uintptr_t> drawn;
  g_drawn = &drawn;
  // Owners are added in an order that differs from their depths, and 1 and 3 tie at 300, so both
  // sorting and stability show in the result.
  const struct {
    uint32_t owner;
    float depth;
  } planes[] = {{1, 300}, {2, 100}, {3, 300}, {4, 200}, {5, 250}};
  for (const auto& p : planes) {
    ASSERT_EQ(manager->AddCallbackPlane(p.owner), 1);
    ASSERT_EQ(manager->SetPlaneVertexCallback(nullptr, FakeTask(p.owner), RecordDraw, p.owner), 1);
    ASSERT_EQ(manager->SetPlaneOrigin(0, p.owner, 0, 0, p.depth), 1);
    ASSERT_EQ(manager->SetPlaneVisible(p.owner, p.owner != 5), 1);
  }
  EXPECT_EQ(manager->AddCallbackPlane(3), 0) << "one entry per owner";

  // A range includes its lower bound and excludes its upper one: 100 to 200 draws owner 2 at depth
  // 100 but not owner 4 at 200, and equal bounds draw nothing.
  struct Range {
    float lower, upper;
    std::vector<uintptr_t> expected;
  } ranges[] = {
      {0, 1e6f, {2, 4, 1, 3}},  // equal depths keep the order they were added in; 5 is hidden
      {0, 0, {}},
      {150, 300, {4}},
      {100, 200, {2}},
      {300, 301, {1, 3}},
  };
  for (const Range& r : ranges) {
    drawn.clear();
    // The sevens are there to be overwritten: Draw must zero both numbers and return the pointer
    // it was given. A null pair is accepted too, as the draw after the removal shows.
    int32_t pair[2] = {7, 7};
    EXPECT_EQ(manager->Draw(pair, r.lower, r.upper), pair);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);
    EXPECT_EQ(drawn, r.expected) << r.lower << ".." << r.upper;
  }
  EXPECT_EQ(manager->RemovePlane(2), 1);
  EXPECT_EQ(manager->RemovePlane(2), 0);
  drawn.clear();
  manager->Draw(nullptr, 0, 1e6f);
  EXPECT_EQ(drawn, (std::vector<uintptr_t>{4, 1, 3}));
  g_drawn = nullptr;
}

TEST_F(PlaneManagerTest, SelectorPicksTheModelAndUnknownOwnersFail) {
  Build();
  ASSERT_EQ(manager->AddImagePlane(1, 10, 20, 0, 100, 50), 1);
  qnPlaneEntry entry;
  ASSERT_EQ(manager->GetEntry(1, &entry), 1);
  EXPECT_EQ(entry.visible, 0);
  // For an image plane both selectors lead to the same mesh. A callback plane has a model for
  // selector 0 alone, which is why the call with selector 1 further down fails.
  EXPECT_EQ(qnPlaneManager::GetEntryModel(entry, 0), entry.mesh);
  EXPECT_EQ(qnPlaneManager::GetEntryModel(entry, 1), entry.mesh);
  EXPECT_EQ(manager->GetPlaneTriangleCount(1), 2u);
  pf::Vector4 larger, smaller;
  ASSERT_EQ(manager->GetPlaneBounds(&larger, &smaller, 1), 1);
  EXPECT_FLOAT_EQ(smaller.x, 10);
  EXPECT_FLOAT_EQ(larger.y, 70);
  qn2DVertex triangle[3];
  ASSERT_EQ(manager->GetPlaneTriangle(1, 0, triangle), 1);
  EXPECT_FLOAT_EQ(triangle[1].x, 110);
  EXPECT_EQ(triangle[1].color, 0xFFFFFFFFu);
  ASSERT_EQ(manager->SetPlaneFlatColor(1, 0xFF336699u, 1), 1);
  int enable = 0;
  uint32_t argb = 0;
  ASSERT_EQ(manager->GetPlaneFlatColor(&enable, &argb, 1), 1);
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(argb, 0xFF336699u);
  // The entry was copied before the colour was set, but its pointer leads to the mesh the manager
  // uses, so the new state is visible through the copy.
  EXPECT_EQ(entry.tile_mesh->GetFlatColor(nullptr), 1) << "the flat colour goes to the tile-split mesh";

  ASSERT_EQ(manager->AddCallbackPlane(2), 1);
  ASSERT_EQ(manager->GetEntry(2, &entry), 1);
  EXPECT_EQ(qnPlaneManager::GetEntryModel(entry, 0), entry.callback_model);
  EXPECT_EQ(qnPlaneManager::GetEntryModel(entry, 1), nullptr);
  EXPECT_EQ(manager->SetPlaneTranslation(1, 2, 1, 2, 3), 0);

  pf::Vector4 v;
  pf::Matrix m;
  // Owner 99 was never added. Setters, getters and removal all report this by returning 0 and need
  // no prior lookup by the caller.
  EXPECT_EQ(manager->SetPlaneVisible(99, 1), 0);
  EXPECT_EQ(manager->GetPlaneOrigin(0, 99, &v), 0);
  EXPECT_EQ(manager->SetPlaneScale(0, 99, 1, 1, 1), 0);
  EXPECT_EQ(manager->GetPlaneMatrix(0, 99, &m), 0);
  EXPECT_EQ(manager->SetPlaneBlend(99, 1), 0);
  EXPECT_EQ(manager->GetPlaneTriangleCount(99), 0u);
  EXPECT_EQ(manager->EraseEntry(99), 0);
}

// A left guard band of -1 makes the manager use cells of half the tile size; the tests below count
// on 128 instead of 256.
void NoGuardBand(pf::Caps8& caps) { caps.GuardBandLeft = -1.0f; }
void SmallTextures(pf::Caps8& caps) {
  caps.MaxTextureWidth = 256;
  caps.MaxTextureHeight = 256;
}

TEST_F(PlaneManagerTest, TileSizeIsFittedToTheDeviceInTheSettings) {
  Build(1024, 768, SmallTextures, [](qnSettings& s) {
    s.texture_size_x = 1024;
    s.texture_size_y = 512;
    s.texture_vt_x = 1;
    s.texture_vt_y = 2;
    s.texture_area[0] = {0, 0, 1, 2};
    s.texture_area[1] = {-1, -1, -1, -1};
    s.texture_bpp16y = 1;
    s.texture_bpp32y = 0;
  });
  // The width is halved twice, 1024 to 512 to 256, while the tile count across doubles from 1 to
  // 4. The height is halved once, from 512 to 256, and the count down goes from 2 to 4. The pixels
  // covered stay the same in both directions.
  EXPECT_EQ(settings.texture_size_x, 256);
  EXPECT_EQ(settings.texture_vt_x, 4);
  EXPECT_EQ(settings.texture_size_y, 256);
  EXPECT_EQ(settings.texture_vt_y, 4);
  // The height was halved once, so dx goes from 1 to 2 and dy from 2 to 4, although the width was
  // halved twice.
  EXPECT_EQ(settings.texture_area[0].dx, 2) << "areas double with each halving of the height";
  EXPECT_EQ(settings.texture_area[0].dy, 4);
  EXPECT_EQ(settings.texture_area[1].sx, -1) << "an absent area stays absent";
  EXPECT_EQ(settings.texture_bpp16y, 2);
  EXPECT_EQ(manager->TileWidth(), 256);
  EXPECT_EQ(manager->TilesAcross(), 4);
  EXPECT_EQ(manager->CellWidth(), 256);
}

TEST_F(PlaneManagerTest, CellsAreHalvedWithoutAGuardBand) {
  Build(1280, 720, NoGuardBand);
  EXPECT_EQ(manager->CellWidth(), 128);
  EXPECT_EQ(manager->CellHeight(), 128);
  ASSERT_EQ(manager->AddImagePlane(1, 0, 0, 0, 128, 128), 1);
  qnPlaneEntry entry;
  manager->GetEntry(1, &entry);
  // 1280 pixels divided by 128 per cell.
  EXPECT_EQ(entry.tile_mesh->Grid().cells_across, 10);
  // The plane fills the first cell exactly, so its two triangles are not cut any further.
  EXPECT_EQ(entry.tile_mesh->PieceCount(), 2u);
}

TEST_F(PlaneManagerTest, WideScreenNumbers) {
  struct Case {
    int w, h, full_wide;
    float scale, offset;
    bool bars;
  } cases[] = {
      {1280, 720, 1, 1.0f, 0.0f, true},
      {1024, 768, 1, 0.8f, 102.4f, true},
      {1024, 800, 1, 1.0f, 0.0f, false},  // no table entry: no mapping
      {1024, 768, 0, 1.0f, 0.0f, false},  // the setting is off
  };
  for (const Case& c : cases) {
    // The manager was built on a raw pointer to the device, so it has to go first. Both are then
    // created again for the next screen size.
    manager.reset();
    device.reset();
    Build(c.w, c.h, nullptr, [&](qnSettings& s) { s.window_full_wide = c.full_wide; });
    // Drains the changes left from construction, so the pending rectangle checked below comes from
    // SetWideScreen alone.
    SettleFrames();
    manager->SetWideScreen(1);
    EXPECT_NEAR(manager->GetWideScaleX(), c.scale, 1e-6) << c.w << "x" << c.h;
    EXPECT_NEAR(manager->GetWideOffsetX(), c.offset, 1e-4) << c.w << "x" << c.h;
    EXPECT_EQ(manager->SideBarsOn(), c.bars) << c.w << "x" << c.h;
    EXPECT_TRUE(SameRect(manager->PendingDirtyRect(), pf::RECT{0, 0, c.w, c.h})) << "the whole screen is redrawn";
    // For 1024 x 768 the right edge lands at 0.8 * 1024 + 102.4 = 921.6, which leaves 102.4 pixels
    // on either side of the picture.
    pf::Vector4 right_edge{float(c.w), 0, 0, 1};
    manager->LogicalToBackBuffer(&right_edge);
    EXPECT_NEAR(right_edge.x, c.scale * c.w + c.offset, 1e-3);
    if (c.bars) {
      // Vertex 1 is on the inner edge of the left bar and vertex 6 on the inner edge of the right
      // one. At 1280 x 720 the bars count as on but have no width, since the offset is 0.
      const qnColorScreenVertex* bars = manager->SideBarVertices();
      EXPECT_NEAR(bars[1].x, c.offset, 1e-3) << "left bar width";
      EXPECT_NEAR(bars[6].x, c.w - c.offset, 1e-3) << "right bar start";
      EXPECT_EQ(bars[0].color, 0xFF000000u);
    }
    // Switching off must restore the neutral scale and drop the bars, also in the cases where the
    // mapping never took effect.
    manager->SetWideScreen(0);
    EXPECT_FLOAT_EQ(manager->GetWideScaleX(), 1.0f);
    EXPECT_FALSE(manager->SideBarsOn());
  }
}

TEST_F(PlaneManagerTest, VertexBuildingWithAndWithoutPerspective) {
  Build(1280, 720);
  const pf::Vector4 origin{0, 0, 5000, 1}, translation{0, 0, 0, 1};
  // Flat: z = (65000 - 5000) / 65000, rhw 1, the position unchanged.
  qn2DVertex flat[3] = {{100, 50, 0, 1}, {200, 50, 0, 2}, {100, 80, 0, 3}};
  qnColorScreenVertex c[3];
  // Coordinate mode 2 takes the given origin as the centre of perspective, here (0, 0), so the
  // scaling acts directly on x and y.
  manager->BuildColorVertices(2, translation, flat, origin, c);
  EXPECT_FLOAT_EQ(c[0].x, 100);
  EXPECT_FLOAT_EQ(c[0].z, 60000.0f / 65000.0f);
  EXPECT_FLOAT_EQ(c[0].rhw, 1);
  EXPECT_EQ(c[2].color, 3u);
  // Raised by 100 towards the viewer at distance 1000 about (0, 0): scaled
  // by 1000 / 900, rhw 1 / 900.
  qn2DVertex raised[3] = {{100, 50, 100, 1}, {100, 50, 0, 1}, {100, 50, 0, 1}};
  manager->BuildColorVertices(2, translation, raised, origin, c);
  EXPECT_NEAR(c[0].x, 100.0f * 1000 / 900, 1e-3);
  EXPECT_NEAR(c[0].y, 50.0f * 1000 / 900, 1e-3);
  EXPECT_NEAR(c[0].rhw, 1.0f / 900, 1e-7);
  // The depth also follows the raise: 65000 - 5000 - 100 = 59900.
  EXPECT_NEAR(c[0].z, 59900.0f / 65000, 1e-6);
  EXPECT_FLOAT_EQ(c[1].x, 100) << "a mesh vertex at z 0 keeps its place";
  // Coordinate mode 1 turns about half the back buffer; ProjectPoint agrees.
  manager->BuildColorVertices(1, translation, raised, origin, c);
  pf::Vector4 p{100, 50, 100, 1};
  // The depth passed here equals the z of the origin above; with another value the two results
  // could not be compared.
  manager->ProjectPoint(&p, 5000);
  EXPECT_NEAR(c[0].x, p.x, 1e-3);
  // The vertex is 540 left of the centre at 640. Scaled by 10 / 9 that becomes 600, so x is 40.
  EXPECT_NEAR(c[0].x, 640 + (100 - 640) * 1000.0f / 900, 1e-3);
  // A textured piece goes into perspective as a whole when any vertex is raised.
  qnTexturedPiece piece{0, 0, {{100, 50, 100, 1, 0, 0}, {200, 50, 0, 1, 1, 0}, {100, 80, 0, 1, 0, 1}}};
  qnTexturedScreenVertex t[3];
  manager->BuildTexturedVertices(2, translation, nullptr, piece, origin, t);
  // This vertex has z 0 and would stay flat in a colour mesh. Here it gets 1 / 1000 because vertex
  // 0 of the same piece is raised.
  EXPECT_NEAR(t[1].rhw, 1.0f / 1000, 1e-7);
  EXPECT_FLOAT_EQ(t[2].v, 1);
  // Pieces cut from a mesh are stored relative to its translation.
  const pf::Vector4 moved{30, 40, 0, 1};
  qnTexturedPiece flat_piece{0, 0, {{1, 2, 0, 1, 0, 0}, {3, 2, 0, 1, 1, 0}, {1, 4, 0, 1, 0, 1}}};
  manager->BuildTexturedVertices(2, moved, &moved, flat_piece, origin, t);
  // (1, 2) plus the translation (30, 40).
  EXPECT_FLOAT_EQ(t[0].x, 31);
  EXPECT_FLOAT_EQ(t[0].y, 42);
}

TEST_F(PlaneManagerTest, PiecesAreBatchedPerTileRunAtMost32) {
  Build(1280, 720, NoGuardBand);
  // A full-screen picture turned by 30 degrees: many pieces on every tile.
  ASSERT_EQ(manager->AddImagePlane(1, 0, 0, 0, 1280, 720), 1);
  // Origin and translation are both the screen centre, so the picture turns in place instead of
  // swinging around the corner.
  manager->SetPlaneOrigin(0, 1, 640, 360, 5000);
  manager->SetPlaneTranslation(0, 1, 640, 360, 0);
  manager->SetPlaneRotation(0, 1, 0, 0, 0.5235988f);
  manager->SetPlaneVisible(1, 1);
  // Recording starts after the setup, so the records hold just the draw calls of this one Draw.
  device->GetDevice()->RecordDraws(true);
  manager->Draw(nullptr, 0, 1e6f);
  std::vector<pf::Device8::DrawRecord> records = device->GetDevice()->TakeDrawRecords();

  qnPlaneEntry entry;
  manager->GetEntry(1, &entry);
  const qnTexturedPiece* pieces = entry.tile_mesh->Pieces();
  const uint32_t count = entry.tile_mesh->PieceCount();
  // Guards the comparison below: with few pieces no run could reach the limit of 32 and the
  // batching would go untested.
  ASSERT_GT(count, 100u);
  std::vector<std::pair<uint32_t, pf::Texture8*>> expected;  // triangles, texture
  // Rebuilds the expected batches from the piece list. A batch ends when the next piece has
  // another tile or when it holds 32, so a run of 70 would give 32, 32 and 6. Pieces are not
  // regrouped: a tile that turns up again later starts a new batch.
  for (uint32_t i = 0; i < count;) {
    uint32_t run = 1;
    while (i + run < count && pieces[i + run].tile_index == pieces[i].tile_index && run < 32) ++run;
    expected.push_back({run, manager->Tiles()->Tile(uint32_t(pieces[i].tile_index))->GetTexture()});
    i += run;
  }
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].primitive_count, expected[i].first) << i;
    EXPECT_LE(records[i].primitive_count, 32u);
    EXPECT_EQ(records[i].texture, expected[i].second) << i;
    EXPECT_EQ(records[i].vertex_shader, kFvfTexturedScreen);
  }
}

TEST_F(PlaneManagerTest, MeshesDrawUntexturedAndTheSideBarsLast) {
  Build(1024, 768, nullptr, [](qnSettings& s) { s.window_full_wide = 1; });
  manager->SetWideScreen(1);
  // A mesh of 70 triangles handed in as an entry.
  auto* mesh = new qn2DModel;
  ASSERT_EQ(mesh->Allocate(70), 1);
  // 70 triangles need two full batches and a remainder.
  for (int t = 0; t < 70; ++t) {
    const float x = float(t * 10);
    qn2DVertex v[3] = {{x, 0, 0, 0xFFFF0000u}, {x + 10, 0, 0, 0xFFFF0000u}, {x, 10, 0, 0xFFFF0000u}};
    mesh->SetTriangle(t, v);
  }
  qnPlaneEntry entry;
  // The entry has a plain mesh and no tile-split one, so there is no tile whose texture could be
  // bound.
  entry.owner = 5;
  entry.visible = 1;
  entry.mesh = mesh;
  entry.blend = 3;
  ASSERT_EQ(manager->AddEntry(entry), 1);
  qnPlaneEntry stored;
  manager->GetEntry(5, &stored);
  EXPECT_EQ(stored.blend, 0u) << "an added entry starts with blend 0";
  pf::Device8* raw = device->GetDevice();
  raw->RecordDraws(true);
  manager->Draw(nullptr, 0, 1e6f);
  std::vector<pf::Device8::DrawRecord> records = raw->TakeDrawRecords();
  ASSERT_EQ(records.size(), 4u);
  // 32 + 32 + 6 triangles of the mesh, followed by 4 for the side bars, two for each bar.
  const uint32_t counts[] = {32, 32, 6, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].primitive_count, counts[i]);
    EXPECT_EQ(records[i].texture, nullptr);
    EXPECT_EQ(records[i].vertex_shader, kFvfColorScreen);
  }
  // A range that ends before the last entry draws no bars.
  manager->Draw(nullptr, 0, 5000);
  EXPECT_TRUE(raw->TakeDrawRecords().empty());
}

TEST_F(PlaneManagerTest, PiecesWithoutATileBindNothing) {
  Build();
  // The second number is the tile index: -1 for no tile, and 99999, which lies past the grid.
  qnTexturedPiece pieces[2] = {
      {0, -1, {{10, 10, 0, 0, 0, 0}, {50, 10, 0, 0, 1, 0}, {10, 50, 0, 0, 0, 1}}},
      {1, 99999, {{60, 10, 0, 0, 0, 0}, {90, 10, 0, 0, 1, 0}, {60, 50, 0, 0, 0, 1}}},
  };
  ASSERT_EQ(manager->AddPlaneFromTriangles(2, pieces, 3), 1);
  // A plane without triangles is refused, as an empty mesh is.
  EXPECT_EQ(manager->AddPlaneFromTriangles(0, pieces, 4), 0);
  pf::Vector4 larger, smaller;
  ASSERT_EQ(manager->GetPlaneBounds(&larger, &smaller, 3), 1);
  EXPECT_FLOAT_EQ(smaller.x, 10);
  EXPECT_FLOAT_EQ(larger.x, 90);
  manager->SetPlaneVisible(3, 1);
  pf::Device8* raw = device->GetDevice();
  raw->RecordDraws(true);
  manager->Draw(nullptr, 0, 1e6f);
  std::vector<pf::Device8::DrawRecord> records = raw->TakeDrawRecords();
  // The tile indices differ, so the pieces are drawn in two calls, both without a texture.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].texture, nullptr);
  EXPECT_EQ(records[1].texture, nullptr);
  // Neither "no tile" nor a tile past the grid is ever dirty.
  SettleFrames();
  // With all real tiles marked, a piece that was wrongly matched to one of them would yield a
  // non-empty rectangle.
  for (uint32_t i = 0; i < manager->Tiles()->TileCount(); ++i) manager->Tiles()->MarkTileDirty(i);
  pf::RECT r = Collect();
  EXPECT_TRUE(r.empty()) << r;
}

}  // namespace
}  // namespace qvrtest

namespace qvrtest {
namespace {

// Encodes the position in the colour: y + 1 from bit 12 upwards, x + 1 in the low 12 bits.
// Marker(40, 20) is 0xFF015029. Adding 1 keeps the marker of (0, 0) apart from the black
// background. x must stay below 4095, or it would spill into y.
uint32_t Marker(int x, int y) { return 0xFF000000u | uint32_t(y + 1) << 12 | uint32_t(x + 1); }

// Presents one frame of the whole list into the memory window.
void PresentFrame(qnD3DDevice* device, qnPlaneManager* manager) {
  ASSERT_EQ(device->BeginFrame(), 1);
  // Opaque black is the background colour the tests expect outside the plane.
  device->ClearTarget(0xFF000000u);
  manager->Draw(nullptr, 0, 1e6f);
  device->EndFrame(nullptr);
}

TEST_F(PlaneManagerTest, PlanesShowTheTileGridUnderThemPixelForPixel) {
  Build(800, 600);
  // A picture straddling four tiles, uploaded at (100, 60).
  qnImage picture;
  ASSERT_TRUE(picture.Allocate(300, 250, 4));
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 300; ++x) {
      const uint32_t v = Marker(x, y);
      std::memcpy(picture.PixelAddress(uint32_t(x), uint32_t(y)), &v, 4);
    }
  // The upload covers x 100 to 399 and y 60 to 309. It crosses 256 in both directions and so
  // touches two columns and two rows of tiles.
  ASSERT_EQ(manager->Tiles()->UploadImage(100, 60, &picture, 0, 0, 300, 250, 0), 1);
  ASSERT_EQ(manager->AddImagePlane(1, 100, 60, 0, 300, 250), 1);
  manager->SetPlaneVisible(1, 1);
  PresentFrame(device.get(), manager.get());
  int wrong = 0;
  // The scan goes 10 pixels beyond the plane on each side, so a picture that is shifted or too
  // large is noticed as well.
  for (int y = 50; y < 320; ++y)
    for (int x = 90; x < 410; ++x) {
      const bool inside = x >= 100 && x < 400 && y >= 60 && y < 310;
      const uint32_t expected = inside ? Marker(x - 100, y - 60) : 0xFF000000u;
      // The alpha byte is masked in because just the colour is compared. All wrong pixels are
      // counted, but messages stop after four to keep the output readable.
      if ((window->PixelAt(x, y) | 0xFF000000u) != expected && ++wrong < 5)
        ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << window->PixelAt(x, y) << " not " << expected;
    }
  EXPECT_EQ(wrong, 0);

  // Moved by (40, 20), the plane shows what the grid holds at its new place.
  manager->SetPlaneTranslation(0, 1, 40, 20, 0);
  PresentFrame(device.get(), manager.get());
  EXPECT_EQ(window->PixelAt(139, 79) | 0xFF000000u, 0xFF000000u);
  // The plane is a window onto the grid and the picture stays where it was uploaded: screen pixel
  // (140, 80) shows picture pixel (140 - 100, 80 - 60).
  EXPECT_EQ(window->PixelAt(140, 80) | 0xFF000000u, Marker(40, 20));
  EXPECT_EQ(window->PixelAt(399, 309) | 0xFF000000u, Marker(299, 249));
  // Inside the moved plane, which reaches to x 439 and y 329, but past the end of the uploaded
  // picture.
  EXPECT_EQ(window->PixelAt(400, 310) | 0xFF000000u, 0xFF000000u) << "nothing uploaded there";
}

}  // namespace
}  // namespace qvrtest

namespace qvrtest {
namespace {

TEST_F(PlaneManagerTest, LogicalScreenIsScaledToTheBackBuffer) {
  // The back buffer is twice the logical size in both directions. The vertical offset is added
  // after scaling, so it counts in back-buffer pixels.
  Build(1600, 1200, nullptr, [](qnSettings& s) {
    s.screen_v_width = 800;
    s.screen_v_height = 600;
    s.screen_offset_y = 5;
  });
  ASSERT_EQ(manager->AddColorPlane(0xFF00FF00u, 1, 10, 10, 0, 100, 50), 1);
  manager->SetPlaneVisible(1, 1);
  // (10, 10)-(110, 60) logical: twice that in back-buffer pixels, 5 lower.
  pf::RECT r = Collect();
  // The colour plane shows no half-pixel shift: left is 10 * 2 = 20 and top 10 * 2 + 5 = 25. The
  // far corner (220, 125) gains one pixel each way.
  EXPECT_TRUE(SameRect(r, pf::RECT{20, 25, 221, 126})) << r;
  pf::Vector4 p{799, 599, 0, 1};
  manager->LogicalToBackBuffer(&p);
  EXPECT_FLOAT_EQ(p.x, 1598);
  EXPECT_FLOAT_EQ(p.y, 1203);
}

TEST_F(PlaneManagerTest, DrawPrimitivesWithPresetDrawsWhatItIsGiven) {
  Build(320, 240);
  const qnColorScreenVertex tri[3] = {{0, 0, 0, 1, ~0u}, {10, 0, 0, 1, ~0u}, {0, 10, 0, 1, ~0u}};
  pf::Device8* raw = device->GetDevice();
  raw->RecordDraws(true);
  // Missing vertices and a count of zero are both refused. The single record found below shows
  // that neither call reached the device.
  EXPECT_EQ(DrawPrimitivesWithPreset(2, nullptr, 1, kFvfColorScreen, pf::Prim::TriangleList), 0);
  EXPECT_EQ(DrawPrimitivesWithPreset(2, tri, 0, kFvfColorScreen, pf::Prim::TriangleList), 0);
  EXPECT_EQ(DrawPrimitivesWithPreset(2, tri, 1, kFvfColorScreen, pf::Prim::TriangleList), 1);
  std::vector<pf::Device8::DrawRecord> records = raw->TakeDrawRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].vertex_shader, kFvfColorScreen);
  // The device remembers the preset used by the last successful call.
  EXPECT_EQ(device->CachedBlendPreset(), 2u);
}

}  // namespace
}  // namespace qvrtest
