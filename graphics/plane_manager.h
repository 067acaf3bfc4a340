// qnPlaneManager: the depth-ordered list of everything visible.
//
// Each owner (a task, by its id) has at most one plane entry holding up to
// three models: a callback model for a plane that draws itself, an
// untextured mesh, and the textured form of that mesh cut along the texture
// tile grid. The manager keeps the list sorted by depth, draws the entries of
// a depth range as pre-transformed triangles batched per tile, maps logical
// coordinates to the back buffer (with an optional wide-screen mapping and
// black side bars), and works out from the models' change flags which part
// of the back buffer changed since the last present.
//
// Everything runs on the game thread except AddDirtyRect, which any thread
// may call; the lock is re-entrant and is held by the frame from before the
// device's frame begins until FinishFrame.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "graphics/model_2d.h"
#include "graphics/model_2d_div.h"
#include "graphics/model_base.h"
#include "platform/gfx/d3dx_math.h"
#include "platform/os/sync.h"
#include "platform/ui/ui_types.h"

class qnD3DDevice;
class qnTextureTiles;
struct qnSettings;

// One plane: the owner's models, its blend and its perspective centre. Held
// by value in the list; the manager deletes the models when it erases the
// entry.
struct qnPlaneEntry {
  uint32_t owner = 0;   // task id; unique in the list
  int32_t visible = 0;  // only visible entries are drawn and collected
  qnModelBase* callback_model = nullptr;
  qn2DModel* mesh = nullptr;
  qn2DDivModel* tile_mesh = nullptr;
  uint32_t blend = 0;      // blend preset
  int32_t coord_mode = 0;  // perspective centre: 0 the translation, 1 half the back buffer, 2 (0, 0)
};

// A pre-transformed textured vertex (FVF 0x144): 28 bytes.
struct qnTexturedScreenVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(qnTexturedScreenVertex) == 28);

// A pre-transformed untextured vertex (FVF 0x44): 20 bytes.
struct qnColorScreenVertex {
  float x, y, z, rhw;
  uint32_t color;
};
static_assert(sizeof(qnColorScreenVertex) == 20);

inline constexpr uint32_t kFvfTexturedScreen = 0x144;  // XYZRHW | DIFFUSE | TEX1
inline constexpr uint32_t kFvfColorScreen = 0x44;      // XYZRHW | DIFFUSE
// Most triangles one draw call takes.
inline constexpr int kPlaneBatchTriangles = 32;

class qnPlaneManager {
 public:
  // Fits the tile size to the device (changing the settings in place), builds
  // the texture tiles and the screen mapping. Both pointers must outlive the
  // manager.
  qnPlaneManager(qnD3DDevice* device, qnSettings* settings);
  ~qnPlaneManager();
  qnPlaneManager(const qnPlaneManager&) = delete;
  qnPlaneManager& operator=(const qnPlaneManager&) = delete;

  // Destroys the tiles and every entry with its models.
  void Destroy();
  void Lock() { lock_.Enter(); }
  void Unlock() { lock_.Leave(); }

  // ---- frame (plane_manager_dirty.cpp, plane_manager_draw.cpp)
  // Unites the rectangle (null: the whole back buffer) into the pending one. 1.
  int AddDirtyRect(const pf::RECT* rect);
  // The back-buffer rectangle that changed since the last present; 1 when
  // not empty.
  int CollectDirtyRect(pf::RECT* out);
  // Draws the visible entries with lower <= depth < upper; pair is set to
  // (0, 0) and returned.
  int32_t* Draw(int32_t pair[2], float lower, float upper);
  // After a successful present: the pending rectangle becomes the previous
  // frame's, tile dirty flags and area-changed flags are cleared.
  void FinishFrame();

  // ---- plane creation (plane_manager_entries.cpp); 1 when added, 0 when the
  // owner has an entry already or a model cannot be built.
  int AddImagePlane(uint32_t owner, float x, float y, float z, float width, float height);
  int AddColorPlane(uint32_t argb, uint32_t owner, float x, float y, float z, float width, float height);
  int AddCallbackPlane(uint32_t owner);
  int AddMeshPlaneFromFile(const char* file_name, uint32_t owner);
  int AddShapePlaneFromFile(const char* file_name, uint32_t owner);
  int AddPlaneFromTriangles(uint32_t count, const qnTexturedPiece* pieces, uint32_t owner);
  int AddEntry(const qnPlaneEntry& entry);

  // ---- plane access (plane_manager_access.cpp); 0 without an entry. The
  // selector picks the model: 0 the callback model when there is one, else
  // (and for any other selector) the mesh, else the tile-split mesh.
  int RemovePlane(uint32_t owner);
  int SetPlaneVisible(uint32_t owner, int flag);
  int GetPlaneVisible(uint32_t owner, int* flag);
  int SetPlaneBlend(uint32_t owner, uint32_t blend);
  int SetPlaneCoordMode(uint32_t owner, int mode);
  int GetPlaneOrigin(int selector, uint32_t owner, pf::Vector4* out);
  int SetPlaneOrigin(int selector, uint32_t owner, float x, float y, float depth);
  int GetPlaneScale(int selector, uint32_t owner, pf::Vector4* out);
  int SetPlaneScale(int selector, uint32_t owner, float x, float y, float z);
  int SetPlaneRotation(int selector, uint32_t owner, float x, float y, float z);
  int GetPlaneMatrix(int selector, uint32_t owner, pf::Matrix* out);
  int SetPlaneMatrix(int selector, uint32_t owner, const pf::Matrix* matrix);
  int GetPlaneTranslation(int selector, uint32_t owner, pf::Vector4* out);
  int SetPlaneTranslation(int selector, uint32_t owner, float x, float y, float z);
  int SetPlaneFlatColor(int enable, uint32_t argb, uint32_t owner);
  int GetPlaneFlatColor(int* enable, uint32_t* argb, uint32_t owner);
  int GetPlaneBounds(pf::Vector4* larger, pf::Vector4* smaller, uint32_t owner);
  uint32_t GetPlaneTriangleCount(uint32_t owner);
  int GetPlaneTriangle(uint32_t owner, int32_t index, qn2DVertex out[3]);
  int SetPlaneVertexCallback(qnVertexCallback vertex_callback, qnTaskBase* user, qnDrawCallback draw_callback,
                             uint32_t owner);
  int GetEntry(uint32_t owner, qnPlaneEntry* out);
  // The entry in the list, or null.
  qnPlaneEntry* FindEntry(uint32_t owner);
  int EraseEntry(uint32_t owner);
  static qnModelBase* GetEntryModel(const qnPlaneEntry& entry, int selector);

  // ---- mapping (plane_manager_screen.cpp)
  void SetWideScreen(int flag);
  float GetWideScaleX() const { return wide_scale_x_; }
  float GetWideOffsetX() const { return wide_offset_x_; }
  void SetPerspectiveDistance(float distance) { distance_ = distance; }
  float perspective_distance() const { return distance_; }
  // point x screen matrix + screen offset.
  void LogicalToBackBuffer(pf::Vector4* point) const;
  // The plane perspective about half the back buffer for a point at `depth`. 1.
  int ProjectPoint(pf::Vector4* point, float depth) const;
  void SetScreenMatrix(int wide);
  const pf::Matrix& ScreenMatrix() const { return screen_matrix_; }

  // ---- vertex building (plane_manager_draw.cpp): the three vertices of a
  // piece or mesh triangle as drawn, in back-buffer pixels. `translation` is
  // the translation of the entry's selector-0 model (the perspective centre
  // of coordinate mode 0); `cut_from` is the translation of the mesh a piece
  // was cut from, which the piece is stored relative to (null for pieces
  // handed in ready-made).
  void BuildTexturedVertices(int coord_mode, const pf::Vector4& translation, const pf::Vector4* cut_from,
                             const qnTexturedPiece& piece, const pf::Vector4& origin,
                             qnTexturedScreenVertex out[3]) const;
  void BuildColorVertices(int coord_mode, const pf::Vector4& translation, const qn2DVertex triangle[3],
                          const pf::Vector4& origin, qnColorScreenVertex out[3]) const;

  // ---- what the frame code, the screen front end and tests read
  qnTextureTiles* Tiles() const { return tiles_.get(); }
  int32_t TileWidth() const { return tile_width_; }
  int32_t TileHeight() const { return tile_height_; }
  int32_t TilesAcross() const { return tiles_across_; }
  int32_t TilesDown() const { return tiles_down_; }
  int32_t CellWidth() const { return cell_width_; }
  int32_t CellHeight() const { return cell_height_; }
  int32_t BackBufferWidth() const { return backbuffer_width_; }
  int32_t BackBufferHeight() const { return backbuffer_height_; }
  bool SideBarsOn() const { return side_bars_on_; }
  const qnColorScreenVertex* SideBarVertices() const { return side_bars_; }
  pf::RECT PendingDirtyRect() const { return pending_; }
  const std::list<qnPlaneEntry>& Entries() const { return entries_; }

 private:
  void FitTileSizeToDevice();
  void BuildSideBars();
  int AddNewEntry(qnPlaneEntry entry, bool sort);
  // A mesh and its tile-split form on the grid; 0 when either cannot be built.
  int AddTexturedMesh(uint32_t owner, std::unique_ptr<qn2DModel> mesh);
  // A mesh alone, drawn untextured; 0 without one.
  int AddUntexturedMesh(uint32_t owner, std::unique_ptr<qn2DModel> mesh);
  static void DeleteModels(qnPlaneEntry* entry);
  void SortIfNeeded();
  float EntryDepth(const qnPlaneEntry& entry) const;
  void CollectEntry(qnPlaneEntry& entry, pf::RECT* pending);
  void DrawTiledEntry(qnPlaneEntry& entry);
  void DrawMeshEntry(qnPlaneEntry& entry);
  void DrawCallbackEntry(qnPlaneEntry& entry);
  void DrawSideBars();
  void Project(float* x, float* y, float* z, float* rhw, float cx, float cy, float depth) const;
  // The perspective centre of a coordinate mode.
  void PerspectiveCentre(int coord_mode, const pf::Vector4& translation, float* cx, float* cy) const;
  void ToBackBuffer(float* x, float* y, float* z, float* rhw) const;
  void UnbindTexture();
  void BindTile(int32_t tile_index);
  bool TileDirty(int32_t tile_index) const;

  qnD3DDevice* device_;
  qnSettings* settings_;
  std::list<qnPlaneEntry> entries_;
  std::unique_ptr<qnTextureTiles> tiles_;
  int32_t tile_width_ = 0, tile_height_ = 0;
  int32_t tiles_across_ = 0, tiles_down_ = 0;
  int32_t backbuffer_width_ = 0, backbuffer_height_ = 0;
  float centre_x_ = 0, centre_y_ = 0;
  int32_t filter_min_ = 0, filter_mag_ = 0;
  bool needs_sort_ = false;
  float logical_width_ = 0, logical_height_ = 0;
  pf::Matrix screen_matrix_;
  pf::RECT pending_{};
  pf::RECT previous_{};
  pf::CriticalSection lock_;
  float distance_ = 1000.0f;
  float screen_offset_x_ = 0, screen_offset_y_ = 0;
  bool wide_requested_ = false;
  bool side_bars_on_ = false;
  qnColorScreenVertex side_bars_[12] = {};
  float wide_scale_x_ = 1.0f, wide_offset_x_ = 0.0f;
  int32_t cell_width_ = 0, cell_height_ = 0;
  bool textured_state_ = true;  // drawing state inside Draw
};

// Applies the blend preset with render preset 0 (no force), sets the vertex
// format and draws the vertices as `count` primitives. 0 for no vertices or a
// count of 0.
int DrawPrimitivesWithPreset(uint32_t blend, const void* vertices, uint32_t count, uint32_t fvf,
                             uint32_t primitive_type);

namespace qn {

// The wide-screen table: the width a back-buffer height maps its logical
// screen to (480: 848, 600: 1024, 720 and 768: 1280, 1024: 1920); 0 for any
// other height.
int32_t WideScreenWidthFor(int32_t backbuffer_height);

}  // namespace qn
