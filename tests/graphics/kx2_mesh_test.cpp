/*
 * Feeds byte images built in memory to the mesh parser. One test reads a good two-triangle file
 * and checks its count, bounds and vertices; the other expects broken input to return 0 and leave
 * an empty mesh.
 */
#include <gtest/gtest.h>

#include "graphics/kx2_mesh.h"
#include "tests/support/kx2_writer.h"

namespace {

using qvrtest::Kx2Triangle;

const Kx2Triangle kFirst = {{{0, 0, 0, 0xFFFFFFFFu}, {64, 0, 0, 0xFF00FF00u}, {64, 32, 0, 0xFF0000FFu}}};
const Kx2Triangle kSecond = {{{0, 0, 0, 0xFFFFFFFFu}, {0, 32, 5, 0x80FF0000u}, {64, 32, 0, 0xFF0000FFu}}};

TEST(Kx2Mesh, ParsesAGoodFile) {
  std::vector<uint8_t> file = qvrtest::WriteKx2({kFirst, kSecond}, 1, 2, 63, 31);
  qnKx2Mesh mesh;
  ASSERT_EQ(qn::ParseKx2Mesh(file.data(), file.size(), &mesh), 1);
  EXPECT_EQ(mesh.triangle_count, 2u);
  EXPECT_FLOAT_EQ(mesh.min_y, 2);
  EXPECT_FLOAT_EQ(mesh.max_x, 63);
  ASSERT_EQ(mesh.vertices.size(), 6u);
  // Vertices are stored flat, three to a triangle, so index 4 is 1 * 3 + 1: the second corner of
  // kSecond, whose z and colour occur nowhere else in the input.
  EXPECT_FLOAT_EQ(mesh.vertices[4].z, 5);
  EXPECT_EQ(mesh.vertices[4].color, 0x80FF0000u);
  // Bytes after the announced triangles are ignored.
  file.push_back(0xAA);
  EXPECT_EQ(qn::ParseKx2Mesh(file.data(), file.size(), &mesh), 1);
}

// For n = 89478486, 24 + 48 n wraps to 56, less than the 72 bytes of a one-triangle file, so a
// size check in 32 bits would accept it.
TEST(Kx2Mesh, RefusesBrokenFiles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"short", qvrtest::WriteKx2({kFirst}, 0, 0, 1, 1, 2)},
      {"bad magic", qvrtest::WriteKx2({kFirst}, 0, 0, 1, 1, std::nullopt, "KX3")},
      // 24 + 48 n wraps 32 bits to a small number for this n.
      {"count overflowing 32 bits", qvrtest::WriteKx2({kFirst}, 0, 0, 1, 1, 89478486u)},
      {"largest count", qvrtest::WriteKx2({kFirst}, 0, 0, 1, 1, 0xFFFFFFFFu)},
      {"no triangles", qvrtest::WriteKx2({}, 0, 0, 1, 1)},
      {"header cut", std::vector<uint8_t>{'K', 'X', '2', 0, 0, 0}},
  };
  for (const Case& c : cases) {
    qnKx2Mesh mesh;
    // The nonzero start value shows that a refused file resets the count.
    mesh.triangle_count = 9;
    EXPECT_EQ(qn::ParseKx2Mesh(c.bytes.data(), c.bytes.size(), &mesh), 0) << c.what;
    EXPECT_EQ(mesh.triangle_count, 0u) << c.what;
    EXPECT_TRUE(mesh.vertices.empty()) << c.what;
  }
  qnKx2Mesh mesh;
  EXPECT_EQ(qn::ParseKx2Mesh(nullptr, 0, &mesh), 0);
}

}  // namespace
