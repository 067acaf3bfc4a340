// Mesh and shape planes read from KX2 files through the file manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/file_manager.h"
#include "tests/graphics/plane_manager_test_util.h"
#include "tests/support/kx2_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using qvrtest::Kx2Triangle;

const Kx2Triangle kUpperRight = {{{0, 0, 0, 0xFFFFFFFFu}, {64, 0, 0, 0xFF00FF00u}, {64, 32, 0, 0xFF0000FFu}}};
// Shares the diagonal from (0, 0) to (64, 32) with the other triangle. The colour of vertex 1
// occurs nowhere else, so reading it back shows that triangle and vertex order survive loading.
const Kx2Triangle kLowerLeft = {{{0, 0, 0, 0xFFFFFFFFu}, {0, 32, 5, 0x80FF0000u}, {64, 32, 0, 0xFF0000FFu}}};

// The tests open files by bare name, so the fixture makes its temporary directory the current one
// for the length of a test.
class Kx2Planes : public qvrtest::PlaneManagerTest {
 protected:
  void SetUp() override {
    PlaneManagerTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    // The former directory is restored while dir_ still exists, so later tests do not start inside
    // a directory belonging to this one.
    std::filesystem::current_path(previous_);
    PlaneManagerTest::TearDown();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Binary mode keeps newline bytes unchanged. The temporary stream closes at the end of the
    // statement, so the file is complete before the manager reads it.
    std::ofstream(dir_.Join(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  qvrtest::TempDir dir_;
  std::filesystem::path previous_;
  qnFileManager files_;
};

TEST_F(Kx2Planes, MeshAndShapePlanesFromFiles) {
  Build();
  Write("mesh.kx2", qvrtest::WriteKx2({kUpperRight, kLowerLeft}, 0, 0, 64, 32));
  Write("short.kx2", qvrtest::WriteKx2({kUpperRight}, 0, 0, 64, 32, 3));
  ASSERT_EQ(manager->AddMeshPlaneFromFile("mesh.kx2", 1), 1);
  EXPECT_EQ(manager->GetPlaneTriangleCount(1), 2u);
  pf::Vector4 larger, smaller;
  ASSERT_EQ(manager->GetPlaneBounds(&larger, &smaller, 1), 1);
  EXPECT_FLOAT_EQ(larger.x, 64);
  EXPECT_FLOAT_EQ(larger.w, 1);
  qn2DVertex triangle[3];
  ASSERT_EQ(manager->GetPlaneTriangle(1, 1, triangle), 1);
  EXPECT_EQ(triangle[1].color, 0x80FF0000u);
  qnPlaneEntry entry;
  manager->GetEntry(1, &entry);
  ASSERT_NE(entry.tile_mesh, nullptr);
  // A mesh plane is also cut into pieces along the tile grid. The shape plane made from the same
  // file below keeps just the plain mesh.
  EXPECT_GT(entry.tile_mesh->PieceCount(), 0u);

  ASSERT_EQ(manager->AddShapePlaneFromFile("mesh.kx2", 2), 1);
  manager->GetEntry(2, &entry);
  EXPECT_EQ(entry.tile_mesh, nullptr);
  EXPECT_NE(entry.mesh, nullptr);

  // Owner 3 is reused for the three failing loads; the lookup at the end shows that none of them
  // left a half-built entry behind.
  EXPECT_EQ(manager->AddMeshPlaneFromFile("short.kx2", 3), 0);
  EXPECT_EQ(manager->AddShapePlaneFromFile("missing.kx2", 3), 0);
  EXPECT_EQ(manager->AddShapePlaneFromFile(nullptr, 3), 0);
  EXPECT_EQ(manager->FindEntry(3), nullptr);
}

}  // namespace
