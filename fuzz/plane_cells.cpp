// Any cell block (message 71) and any later pushed records, moves, matrices
// and visibility changes on a plane of any size: the cells are either refused
// whole or live in the plane list under their own keys, and leave nothing
// behind when they go.
//
// Input: byte 0 the plane's kind (image or solid rectangle), bytes 1 and 2
// its width and height, bytes 3 to 54 the cell block, then one operation per
// byte, each taking the bytes it needs from what follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "task/plane_cells.h"
#include "task/simple_plane_task.h"
#include "tests/graphics/software_screen.h"

namespace {

constexpr uint32_t kOwner = 3;
// Each cell is a plane of its own; beyond this many an input only costs time.
constexpr int64_t kMostCellsTried = 64;

struct Stage : qvrtest::SoftwareScreen {
  qnPlaneManager* planes = nullptr;

  Stage() : SoftwareScreen(64, 48) {
    if (!screen->GetPlaneManager(&planes)) std::abort();
  }
};

// The next n bytes (zero-filled past the end).
struct CellReader {
  const uint8_t* data;
  size_t size, at = 0;
  void Take(void* out, size_t n) {
    std::memset(out, 0, n);
    const size_t have = at < size ? size - at : 0;
    std::memcpy(out, data + at, have < n ? have : n);
    at += n;
  }
  float Float() {
    float f;
    Take(&f, sizeof f);
    return f;
  }
  bool More() const { return at < size; }
};

size_t CellPlanes(const qnPlaneManager& planes) {
  size_t n = 0;
  for (const qnPlaneEntry& e : planes.Entries())
    if (e.owner >> 16 == kOwner) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Stage stage;
  if (size < 3 + sizeof(qnPlaneCellBlock)) return 0;
  qnScreen& screen = *stage.screen;
  const bool image = data[0] & 1;
  qnPlaneGeometry geometry{1, 2, 0, static_cast<float>(data[1]), static_cast<float>(data[2]), 0, 0, 0xFF808080u};
  const int made =
      image ? screen.AddImagePlane(kOwner, geometry.x, geometry.y, geometry.width, geometry.height, 0, 0, 0)
            : screen.AddColorPlane(geometry.argb, kOwner, geometry.x, geometry.y, geometry.width, geometry.height, 0);
  screen.SetPlaneVisible(kOwner, 1);
  qnPlaneCellBlock block;
  std::memcpy(&block, data + 3, sizeof block);
  CellReader in{data, size, 3 + sizeof block};

  {
    qnPlaneCells cells(&screen, kOwner);
    const bool usable = qnPlaneCells::BlockUsable(block, geometry.width, geometry.height);
    if (usable && int64_t{block.count} * qnPlaneCells::StepsPerCell(block) > kMostCellsTried) {
      screen.RemovePlane(kOwner);
      return 0;
    }
    qnPlaneCellSource source;
    source.kind = image ? qnTaskSimplePlane::kImage : qnTaskSimplePlane::kSolid;
    source.geometry = &geometry;
    source.width = geometry.width;
    source.height = geometry.height;
    const bool active = cells.Create(block, source, data[0] >> 1 & 7);
    if (active && (!usable || !made || !cells.records() || cells.depth() < 1)) std::abort();
    if (!active && (cells.records() || CellPlanes(*stage.planes) != 0)) std::abort();
    if (CellPlanes(*stage.planes) > static_cast<size_t>(cells.depth())) std::abort();

    while (in.More()) {
      uint8_t op = 0;
      in.Take(&op, 1);
      switch (op % 8) {
        case 0: cells.Advance(); break;
        case 1: {
          qnPlaneCellRecord record;
          in.Take(&record, sizeof record);
          cells.Push(record);
          break;
        }
        case 2: cells.Show(); break;
        case 3: cells.Hide(); break;
        case 4: {
          const float x = in.Float(), y = in.Float();
          screen.SetPlaneTranslation(kOwner, x, y, 0, 0);
          break;
        }
        case 5: {
          pf::Matrix m;
          in.Take(&m, sizeof m);
          stage.planes->SetPlaneMatrix(0, kOwner, &m);
          break;
        }
        case 6: {
          const float x = in.Float(), y = in.Float();
          screen.SetPlaneScale(kOwner, x, y, 1, 0);
          break;
        }
        default: cells.SetBlend(op >> 3); break;
      }
    }
    if (CellPlanes(*stage.planes) > static_cast<size_t>(cells.depth())) std::abort();
  }
  // Gone with the cells: every cell plane.
  if (CellPlanes(*stage.planes) != 0) std::abort();
  screen.RemovePlane(kOwner);
  if (!stage.planes->Entries().empty()) std::abort();
  return 0;
}
