// The software device: render states, texture stages, resources, render
// targets, the frame (scene, clear, present) and drawing of pre-transformed
// vertices, in the shape and with the numbers of a Direct3D 8 device.
//
// A state keeps the value it was last given; the device never changes one on
// its own (only Reset returns every state to its default), because the engine
// re-sends a state only when it changes.
//
// Indexed triangle lists run through the 3D pipeline: the current vertex
// shader (a program and its declaration; there is no fixed-function
// transform), clipping, the viewport and the texture-stage cascade over all
// 8 stages. Untransformed vertices without a vertex program answer
// NotAvailable.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/raster.h"
#include "platform/gfx/raster3d.h"
#include "platform/gfx/resource.h"
#include "platform/gfx/row_bands.h"
#include "platform/gfx/vs_declaration.h"
#include "platform/gfx/vs_interpreter.h"
#include "platform/gfx/vs_tokens.h"

namespace pf {

class Direct3D8;
class PresentWindow;

class Device8 : public Unknown, public PendingDraws {
 public:
  // Through Direct3D8::CreateDevice.
  static HResult Create(Direct3D8* owner, PresentWindow* window, uint32_t behavior, PresentParameters* params,
                        Device8** out);

  // ---- life and frame
  HResult TestCooperativeLevel();
  // Default-pool resources must be released first. States return to their defaults.
  HResult Reset(PresentParameters* params);
  uint32_t GetAvailableTextureMem();
  HResult GetDeviceCaps(Caps8* out);
  HResult GetDirect3D(Direct3D8** out);
  HResult BeginScene();
  HResult EndScene();
  HResult Clear(uint32_t count, const ClearRect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);
  // Copies the source rectangle (null: the whole back buffer) of the back
  // buffer to the same place of the window. The destination rectangle, when
  // given, must be the same rectangle (the device does not scale).
  HResult Present(const RECT* source, const RECT* dest, PresentWindow* override_window, const void* dirty_region);
  HResult GetRasterStatus(RasterStatus* out);
  HResult SetViewport(const Viewport8* viewport);
  HResult GetViewport(Viewport8* out);

  // ---- targets
  HResult GetBackBuffer(uint32_t index, uint32_t type, Surface8** out);
  HResult GetDepthStencilSurface(Surface8** out);
  HResult GetRenderTarget(Surface8** out);
  // target null keeps the current target; depth null draws without depth.
  HResult SetRenderTarget(Surface8* target, Surface8* depth);

  // ---- resources
  HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                        uint32_t pool, Texture8** out);
  HResult CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, Surface8** out);
  HResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample, int32_t lockable,
                             Surface8** out);
  HResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                    Surface8** out);
  HResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer8** out);
  HResult CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool, IndexBuffer8** out);
  // Same format only; rects null: the whole source to the same place (or to points[0]).
  HResult CopyRects(Surface8* source, const RECT* rects, uint32_t count, Surface8* dest, const POINT* points);

  // ---- states
  HResult SetRenderState(uint32_t state, uint32_t value);
  HResult GetRenderState(uint32_t state, uint32_t* value);
  HResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
  HResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value);
  // Textures are held by the device while bound.
  HResult SetTexture(uint32_t stage, Texture8* texture);
  HResult GetTexture(uint32_t stage, Texture8** out);

  // ---- vertex processing and drawing
  // An FVF code (below 0x10000 and even) or a shader handle.
  HResult SetVertexShader(uint32_t fvf_or_handle);
  HResult GetVertexShader(uint32_t* out);
  HResult CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle, uint32_t usage);
  HResult DeleteVertexShader(uint32_t handle);
  HResult SetVertexShaderConstant(uint32_t first, const void* data, uint32_t count);
  HResult GetVertexShaderConstant(uint32_t first, void* data, uint32_t count);
  HResult SetStreamSource(uint32_t stream, VertexBuffer8* buffer, uint32_t stride);
  HResult SetIndices(IndexBuffer8* buffer, uint32_t base_vertex);
  HResult DrawPrimitiveUP(uint32_t type, uint32_t primitive_count, const void* data, uint32_t stride);
  // Triangle lists only (the engine draws nothing else indexed), with a
  // vertex program current. Every index (plus the base vertex) must name a
  // vertex inside the stream and the stream's stride must hold what the
  // declaration reads: otherwise nothing is drawn and InvalidCall returned.
  HResult DrawIndexedPrimitive(uint32_t type, uint32_t min_index, uint32_t vertex_count, uint32_t start_index,
                               uint32_t primitive_count);

  // ---- cursor
  HResult SetCursorProperties(uint32_t hot_x, uint32_t hot_y, Surface8* image);
  // The previous visibility.
  int32_t ShowCursor(int32_t show);

  // ---- extensions of the software device
  // Inside a scene, draws and clears are taken in order and run together at
  // the scene's end, a band of rows at a time through all of them, so each
  // band of the target stays in cache while every layer is blended onto it.
  // Whatever reads or changes pixels first (a present, a lock, a copy, a
  // change of target, the target handed out) has them run before it.
  void RunPendingDraws() override;
  // Target-0 drawing and clearing are confined to this rectangle (the part the
  // next present shows); null lifts the limit.
  void SetDamageClip(const RECT* rect);
  // Helper threads for large draws (1 = draw on the caller's thread only).
  void SetDrawThreads(int threads);
  // Render-state and texture-stage-state calls since the device was made.
  uint64_t StateCalls();
  RasterCounters Counters();
  void ResetCounters();
  // A test aid: while on, every DrawPrimitiveUP call that is accepted is noted
  // with its primitive count, vertex format and stage-0 texture.
  struct DrawRecord {
    uint32_t primitive_count;
    uint32_t vertex_shader;
    Texture8* texture;
  };
  void RecordDraws(bool on);
  // The records so far; the list starts again empty.
  std::vector<DrawRecord> TakeDrawRecords();
  // A second test aid for effects that move between targets: while on, every
  // accepted target change, clear, DrawPrimitiveUP and DrawIndexedPrimitive
  // call is noted in order.
  struct CallRecord {
    enum Kind : char { kTarget = 'T', kClear = 'C', kDraw = 'D' };
    Kind kind;
    Surface8* target;         // kTarget: the new target (not held); else the target drawn into
    uint32_t clear_flags;     // kClear
    uint32_t color;           // kClear
    uint32_t primitive_type;  // kDraw
    uint32_t primitive_count;
    Texture8* texture;  // kDraw: stage 0 (not held)
  };
  void RecordCalls(bool on);
  std::vector<CallRecord> TakeCallRecords();
  PresentWindow* Window() const { return window_; }
  bool HardwareVertexProcessing() const { return (behavior_ & Behavior::HardwareVertexProcessing) != 0; }

 protected:
  ~Device8() override;

 private:
  Device8(Direct3D8* owner, PresentWindow* window, uint32_t behavior);
  HResult BuildTargets(PresentParameters* params);
  void ReleaseTargets();
  void DefaultStates();
  bool GatherRasterState(RasterState* out);
  // The states of a 3D draw: output states, the stage cascade and fog.
  bool Gather3dState(Raster3dState* out);
  RECT Scissor() const;
  void RunBands(const RECT& area, const std::function<void(int32_t, int32_t, RasterCounters*)>& fn);
  void Fetch(const uint8_t* data, uint32_t stride, uint32_t index, RasterVertex* out) const;
  // A clear or a draw of triangles waiting for the scene's end.
  struct PendingOp {
    RasterState st;               // a draw's states; for a clear, the target
    RECT area{};                  // the pixels it may touch
    size_t first = 0, count = 0;  // a draw's vertices in pending_vertices_
    bool clear = false;
    uint32_t clear_flags = 0, color = 0;
    float z = 0;
    Texture8* texture = nullptr;  // held while the draw waits
  };
  void Defer(PendingOp op);
  // Runs one pending operation over rows [y0, y1).
  void RunPendingOp(const PendingOp& op, int32_t y0, int32_t y1, RasterCounters* counters);
  // Runs the operations from `first` on that blend together as layers over
  // rows [y0, y1); how many it ran (0: the first one is not such a case).
  size_t RunPendingLayers(size_t first, int32_t y0, int32_t y1, RasterCounters* counters);

  std::recursive_mutex mutex_;
  Direct3D8* owner_;
  PresentWindow* window_;
  uint32_t behavior_;
  std::shared_ptr<ResourceLedger> ledger_;
  PresentParameters params_{};

  // The bound depth surface; with depth_is_auto_ it is the automatic one,
  // made at its first use (a frame of 2D layers never needs it).
  Surface8* BoundDepth();

  Surface8* back_buffer_ = nullptr;
  Surface8* auto_depth_ = nullptr;  // made at its first use
  bool auto_depth_wanted_ = false;
  bool depth_is_auto_ = false;
  bool auto_depth_cleared_ = false;  // a whole clear came before it was made
  float auto_depth_clear_z_ = 0.0f;
  Surface8* target_ = nullptr;
  Surface8* depth_ = nullptr;
  Viewport8 viewport_{};
  bool in_scene_ = false;
  bool has_damage_clip_ = false;
  RECT damage_clip_{};

  std::array<uint32_t, Rs::Count> render_states_{};
  std::array<std::array<uint32_t, Tss::Count>, kMaxTextureStages> stage_states_{};
  std::array<Texture8*, kMaxTextureStages> textures_{};

  uint32_t vertex_shader_ = 0;
  struct VertexShader {
    std::vector<uint32_t> declaration;
    std::vector<uint32_t> function;
    uint32_t usage;
    VsDeclaration inputs;
    VsProgram program;  // empty: a declaration without a program
  };
  std::map<uint32_t, VertexShader> vertex_shaders_;
  uint32_t next_shader_handle_ = 1;
  // The constant file of vertex programs of version 1.1 (the capability
  // record says so too); registers outside it are refused, never written.
  static constexpr uint32_t kMaxShaderConstantCount = vs::kConstCount;
  std::vector<float> shader_constants_;
  VertexBuffer8* stream_ = nullptr;
  uint32_t stream_stride_ = 0;
  IndexBuffer8* indices_ = nullptr;
  uint32_t base_vertex_ = 0;

  bool cursor_visible_ = false;
  std::unique_ptr<RowBandPool> bands_;
  RasterCounters counters_;
  uint64_t state_calls_ = 0;
  bool record_draws_ = false;
  std::vector<DrawRecord> draw_records_;
  bool record_calls_ = false;
  std::vector<CallRecord> call_records_;
  std::vector<RasterVertex> scratch_;
  std::vector<VsOutput> shaded_;
  std::vector<Raster3dVertex> screen_;
  std::vector<PendingOp> pending_;
  std::vector<RasterVertex> pending_vertices_;
};

}  // namespace pf
