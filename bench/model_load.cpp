// Loading a model: a 20,000-triangle mesh with positions, normals and
// texture coordinates, parsed and converted into a scene (primitive groups
// with their vertex and index lists), against the object model library
// parsing the same text alone, the work no conversion can avoid.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_scale.h"
#include "model3d/collada_reader.h"
#include "model3d/model_file.h"
#include "model3d/scene.h"
#include "platform/collada/collada_document.h"

namespace {

// Builds a COLLADA document in memory and times two ways of reading it. ModelText writes the grid
// mesh and a scene with one node that uses it, and Text keeps the string for both benchmarks. One
// loads the document, has the reader fill a scene from it and counts the indices that arrive; the
// other stops after the parse. Both report throughput over the same number of bytes.
const size_t kTriangles = qvrbench::Scaled(20000, 200);
const std::string kUri = MakeFileUri("model/bench.dae");

// Values repeat after 977 entries, which keeps each number short enough for the buffer however
// long the list is.
void AppendFloats(std::string& out, size_t count, float scale) {
  char number[32];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(number, sizeof number, "%s%.4f", i ? " " : "", double(float(i % 977) * scale));
    out += number;
  }
}

// A grid of quads as triangles: positions shared between neighbours, one
// normal, texture coordinates per position; p as (position, normal, uv).
std::string ModelText(size_t triangles) {
  // Both divisions round up, so an odd triangle count still gets its last quad and a partly filled
  // row its positions. 20,000 triangles make 10,000 quads in 100 rows, with 101 x 101 = 10,201
  // positions.
  const size_t across = 100, quads = (triangles + 1) / 2, rows = (quads + across - 1) / across;
  const size_t positions = (across + 1) * (rows + 1);
  std::string text =
      "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
      "<asset/><library_geometries><geometry id=\"g\"><mesh>";
  text += "<source id=\"p\" name=\"position\"><float_array id=\"pa\" count=\"" + std::to_string(positions * 3) + "\">";
  AppendFloats(text, positions * 3, 0.25f);
  text +=
      "</float_array></source><source id=\"n\" name=\"normal\"><float_array id=\"na\" count=\"3\">0 0 "
      "1</float_array></source>";
  text += "<source id=\"t\" name=\"map1\"><float_array id=\"ta\" count=\"" + std::to_string(positions * 2) + "\">";
  AppendFloats(text, positions * 2, 0.001f);
  text += "</float_array></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>";
  text += "<triangles count=\"" + std::to_string(triangles) +
          "\" material=\"m\"><input semantic=\"VERTEX\" source=\"#v\" "
          "offset=\"0\"/><input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/><input semantic=\"TEXCOORD\" "
          "source=\"#t\" offset=\"2\"/><p>";
  size_t written = 0;
  for (size_t q = 0; q < quads && written < triangles; ++q) {
    const size_t x = q % across, y = q / across;
    // A row has one more position than it has quads, hence the stride of across + 1. Quad 0 has
    // corners 0, 1, 101 and 102, and gives triangles 0 1 102 and 0 102 101.
    const size_t a = y * (across + 1) + x, b = a + 1, c = a + across + 1, d = c + 1;
    const size_t corners[2][3] = {{a, b, d}, {a, d, c}};
    for (int t = 0; t < 2 && written < triangles; ++t, ++written) {
      // One index for each input offset; the middle one stays 0 because there is a single normal.
      for (size_t corner : corners[t]) text += std::to_string(corner) + " 0 " + std::to_string(corner) + " ";
    }
  }
  text +=
      "</p></triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"s\">"
      "<node id=\"n1\" name=\"n1\"><instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
      "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>";
  return text;
}

const std::string& Text() {
  static const std::string text = ModelText(kTriangles);
  return text;
}

void BM_LoadAndConvert(benchmark::State& state) {
  size_t corners = 0;
  for (auto _ : state) {
    auto root = pf::LoadColladaDocument(Text().c_str(), kUri);
    if (!root) {
      state.SkipWithError("the document was refused");
      return;
    }
    // Declared after the document and before the reader, so the reader is destroyed first, then
    // the scene, then the document they were read from.
    qn3D_Scene scene("shader", "shd");
    qn3D_ColladaReader reader(scene, *root, "bench.dae");
    reader.ReadLibraries();
    reader.ReadVisualScene(nullptr);
    const qn3D_ObjNode* node = scene.root ? scene.root->first_child : nullptr;
    // The cast is unchecked; it holds because the generated node carries nothing but an
    // instance_geometry. A changed ModelText must keep that instance first.
    const auto* instance =
        node && !node->instances.empty() ? static_cast<qn3D_InstanceGeometry*>(node->instances[0]) : nullptr;
    corners = 0;
    if (instance) {
      for (const qn3D_PrimitiveGroup& group : instance->geometry()->groups) corners += group.index_buffer->index_count;
    }
    benchmark::DoNotOptimize(corners);
  }
  // Three indices per triangle are expected, 60,000 for 20,000 triangles. A missing node or
  // instance leaves the count at 0 and is reported here too, so a failed conversion cannot pass
  // for a fast one. Only the last pass is checked, since the count restarts in each.
  if (corners != kTriangles * 3) state.SkipWithError("the mesh lost corners");
  state.counters["triangles"] = double(kTriangles);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text().size()));
}
BENCHMARK(BM_LoadAndConvert)->Unit(benchmark::kMillisecond);

// Reference: the library's parse of the same text, nothing converted.
void BM_ReferenceParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    if (!pf::ParseColladaOnly(Text().c_str(), kUri)) {
      state.SkipWithError("the document was refused");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text().size()));
}
BENCHMARK(BM_ReferenceParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
