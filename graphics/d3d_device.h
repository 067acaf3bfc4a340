// qnD3DDevice: the engine's one graphics device.
//
// It creates the device on the main window, detects a lost device and resets
// it, brackets each frame (begin, clear, end, present of a dirty rectangle),
// and offers the few resource and state operations the rest of the engine
// uses instead of talking to the device itself. Render presets, texture
// filters, the render-target pool and render-target sets are device
// operations too (render_preset.cpp, render_target.cpp).
//
// There is one instance: Create sets a process-wide pointer, Destroy clears
// it. Every operation returns its failure value (0 or null) while no device
// stands, so callers never test for one themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/effect.h"

class qnRenderTargetPool;
struct qnRenderTargetSet;

// The settings the device reads (startup.xml / setup.xml keys in brackets),
// with their defaults.
struct qnD3DDeviceSettings {
  int32_t use_z = 1;                 // DEPEND/use_z: depth buffer
  int32_t hard_tnl = 1;              // D3D/hardTnL: hardware vertex processing
  int32_t antialias = 1;             // D3D/antialias: edge antialiasing
  int32_t backbuffer = 1;            // D3D/backbuffer: lockable back buffer, render-target textures allowed
  int32_t vsync = 0;                 // D3D/vsync: wait for the vertical blank
  int32_t backbuffer_max_size = -1;  // largest render-target side; -1: from the capabilities; 0 or less: no limit
  int32_t max_rendertargets = 2;     // most render-target textures in the pool
  int32_t vertex_shader_major = 0;   // SHADER/VERTEX_MA
  int32_t vertex_shader_minor = 0;   // SHADER/VERTEX_MI
};

// Pixel formats the device wrapper works with, as device format numbers.
namespace qnD3DFormat {
inline constexpr uint32_t A8R8G8B8 = 21;
inline constexpr uint32_t X8R8G8B8 = 22;
inline constexpr uint32_t R5G6B5 = 23;
inline constexpr uint32_t X1R5G5B5 = 24;
inline constexpr uint32_t A1R5G5B5 = 25;
inline constexpr uint32_t A4R4G4B4 = 26;
inline constexpr uint32_t D32 = 71;
inline constexpr uint32_t D16 = 80;
inline constexpr uint32_t INDEX16 = 101;
}  // namespace qnD3DFormat

class qnD3DDevice {
 public:
  explicit qnD3DDevice(const qnD3DDeviceSettings& settings = qnD3DDeviceSettings());
  ~qnD3DDevice();
  qnD3DDevice(const qnD3DDevice&) = delete;
  qnD3DDevice& operator=(const qnD3DDevice&) = delete;

  // The instance set by Create (null before and after Destroy).
  static qnD3DDevice* Instance();

  // ---- frame and device life
  int Create(pf::PresentWindow* window, int depth32);
  void Destroy();
  int ResetIfLost(int force);
  int BeginFrame();
  // rect: in/out, clipped in place to the client area; null presents the whole back buffer.
  int EndFrame(pf::RECT* rect);
  int ClearTarget(uint32_t argb);
  int ClearDepth();
  // A width or height of 0 means the whole client area from (0, 0).
  pf::HResult SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float min_z, float max_z);
  void GetViewportSize(uint32_t* width, uint32_t* height);
  const pf::Caps8* GetCaps() const { return &caps_; }
  pf::Device8* GetDevice() const { return device_; }
  void CopyAdapterIdentifier(void* dest_1068) const;
  uint32_t GetAvailableTextureMemory();
  void GetTextureMemoryMB(uint32_t* at_creation, uint32_t* now);

  // ---- drawing
  int SetVertexFormat(uint32_t fvf);
  int SetVertexShaderAndStride(uint32_t fvf_for_stride, uint32_t shader);
  int DrawPrimitiveUser(uint32_t primitive_type, const void* vertices, uint32_t primitive_count);
  int DrawIndexedTriangles(pf::VertexBuffer8* vertices, pf::IndexBuffer8* indices, uint32_t start_index,
                           uint32_t triangle_count);

  // ---- resources
  // Sizes are raised to powers of two and written back. Pool code 0 default, 1 system memory, 2 managed.
  pf::Texture8* CreateTexture(uint32_t format, int pool_code, uint32_t* width, uint32_t* height);
  pf::Texture8* CreateManagedTexture(int bits_per_pixel, uint32_t* width, uint32_t* height);
  // Binds a texture (null unbinds) on a stage.
  int SetTexture(pf::Texture8* texture, uint32_t stage);
  // The codes -1 and -2 bind render-target pool textures 0 and 1; 0 when such a
  // texture is absent (or for another code).
  int SetTexture(int code, uint32_t stage);
  int CopyTexture(pf::Texture8* source, pf::Texture8* dest);
  // A new managed texture of the source's level-0 size in `format`, filled by
  // the surface converter for the pair (texture_convert.h); null for a format
  // outside the converter table, a pair it does not offer or a failed conversion.
  pf::Texture8* ConvertTexture(uint32_t format, pf::Texture8* source);
  pf::VertexBuffer8* CreateVertexBuffer(uint32_t bytes, uint32_t fvf);
  pf::IndexBuffer8* CreateIndexBuffer(uint32_t bytes);
  uint32_t CreateVertexShader(const uint32_t* declaration, const uint32_t* function);
  void DeleteVertexShader(uint32_t handle);
  int SetVertexShaderConstants(uint32_t count, uint32_t first, const void* data);

  // ---- cursor
  // A 32 x 32 picture with 4 bytes per pixel (B, G, R, A, rows top-down); null turns the hardware cursor off.
  int SetCursorImage(const uint8_t* pixels, int width, int height, int bytes_per_pixel, int stride, uint32_t hot_x,
                     uint32_t hot_y);
  int ShowHardwareCursor(int show);
  // Whether a cursor picture was accepted: the device shows and hides it.
  bool IsHardwareCursorOn() const { return cursor_on_; }
  void RepostSetCursor();

  // ---- effects
  uint32_t CreateEffect(const char* text);
  void DeleteEffect(uint32_t id);
  pf::Effect* GetEffect(uint32_t id) const;
  void RecreateEffects();

  // ---- presets and render targets (render_preset.cpp, render_target.cpp)
  void SetRenderPreset(uint32_t blend, uint32_t render, int force);
  void SetTextureFilters(int mag_code, int min_code);
  void GetTextureFilters(int* mag_code, int* min_code) const;
  int CreateRenderTargetPool(int count);
  void DestroyRenderTargetPool();
  // The pool as several render effects share it: each user that is granted
  // it counts once, and only the last one's release destroys it, so deleting
  // one effect does not take the targets from another that still runs.
  // AcquireRenderTargetPool answers as CreateRenderTargetPool does.
  int AcquireRenderTargetPool(int count);
  void ReleaseRenderTargetPool();
  int RenderTargetPoolUsers() const { return pool_users_; }
  pf::Texture8* GetFirstRenderTargetTexture() const;
  int SelectRenderTarget(int number);
  int QueryTextureFormat();
  qnRenderTargetSet* CreateRenderTargetSet(uint32_t width, uint32_t height);
  void FreeRenderTargetSet(qnRenderTargetSet* set);
  int BeginRenderTargetSet(qnRenderTargetSet* set);
  int EndRenderTargetSet();
  const uint8_t* ReadRenderTargetSet(qnRenderTargetSet* set, int32_t* pitch);
  void UnlockRenderTargetSet(qnRenderTargetSet* set);

  // What the frame code and the tests read back.
  bool IsLost() const { return lost_; }
  bool HasDepthBuffer() const { return depth_buffer_; }
  bool HardwareVertexProcessing() const { return hardware_vp_; }
  bool EdgeAntialias() const { return edge_antialias_; }
  int PresentSkipCounter() const { return present_skip_; }
  uint32_t RenderTargetFormat() const { return rt_format_; }
  uint32_t LowRenderTargetFormat() const { return low_rt_format_; }
  uint32_t DisplayFormat() const { return display_format_; }
  int32_t BackbufferMaxSize() const { return settings_.backbuffer_max_size; }
  const pf::PresentParameters& PresentParameters() const { return present_params_; }
  uint32_t CachedBlendPreset() const { return blend_preset_; }
  uint32_t CachedRenderPreset() const { return render_preset_; }
  const qnRenderTargetPool* RenderTargetPool() const { return pool_.get(); }

 private:
  friend class qnRenderTargetPool;
  bool TryCreateDevice(pf::PresentParameters* params);
  void FetchSurfaces();
  void ReleaseSurfaces();
  pf::RECT ClientRect() const;

  qnD3DDeviceSettings settings_;
  pf::Direct3D8* d3d_ = nullptr;
  pf::Caps8 caps_{};
  pf::Device8* device_ = nullptr;
  pf::PresentWindow* window_ = nullptr;
  pf::RECT client_{};
  uint32_t vertex_shader_ = 0;
  uint32_t vertex_stride_ = 0;
  uint32_t render_preset_ = 7;
  uint32_t blend_preset_ = 6;
  uint32_t mag_filter_ = pf::Filter::Point;
  uint32_t min_filter_ = pf::Filter::Point;
  pf::AdapterIdentifier8 identifier_{};
  uint32_t clear_color_ = 0xFF000000u;
  pf::Surface8* saved_target_ = nullptr;
  pf::Surface8* depth_surface_ = nullptr;
  pf::Surface8* back_buffer_ = nullptr;
  int present_skip_ = 0;
  // Read by the window thread's cursor hook (ShowHardwareCursor) while the
  // game thread sets the picture or resets the device.
  std::atomic<bool> cursor_on_{false};
  std::vector<uint8_t> cursor_image_;  // the held 32 x 32 x 4 copy, empty when none
  uint32_t cursor_hot_x_ = 0;
  uint32_t cursor_hot_y_ = 0;
  std::atomic<bool> lost_{false};
  bool depth32_ = false;
  bool depth_buffer_ = false;
  pf::PresentParameters present_params_{};
  std::unique_ptr<qnRenderTargetPool> pool_;
  int pool_users_ = 0;
  uint32_t texture_memory_at_creation_ = 0;
  bool hardware_vp_ = true;
  uint32_t display_format_ = 0;
  uint32_t rt_format_ = 0;
  uint32_t low_rt_format_ = 0;
  bool edge_antialias_ = true;
  struct EffectEntry {
    std::string text;
    pf::Effect* effect = nullptr;
  };
  uint32_t next_effect_id_ = 1;
  std::map<uint32_t, EffectEntry> effects_;
};

// Helpers on device objects (each accepts null and returns its failure value).
int GetTextureLevelDesc(pf::Texture8* texture, uint32_t* width, uint32_t* height, uint32_t* format);
// rect null: the whole texture. The locked area is marked dirty.
uint8_t* LockTexture(pf::Texture8* texture, const pf::RECT* rect, int32_t* pitch);
void UnlockTexture(pf::Texture8* texture);
void ReleaseTexture(pf::Texture8* texture);
int CopySurface(pf::Surface8* source, pf::Surface8* dest);
// 4 for A8R8G8B8, 2 for A4R4G4B4, 0 for any other format.
int GetSurfaceBytesPerPixel(pf::Surface8* surface);
uint8_t* LockBuffer(pf::VertexBuffer8* buffer);
uint8_t* LockBuffer(pf::IndexBuffer8* buffer);
int UnlockBuffer(pf::VertexBuffer8* buffer);
int UnlockBuffer(pf::IndexBuffer8* buffer);
void ReleaseInterface(pf::Unknown* object);

// Power of two at or above n (n itself when it is one); 0 stays 0.
uint32_t qnNextPowerOfTwo(uint32_t n);
