// qnScreen: what the rest of the engine calls to put things on the screen.
//
// The task manager makes one for the main window. Tasks and script natives use
// it to create, move, show and remove their planes (forwarded to the plane
// manager, keyed by the owner task's id), to upload pictures into the texture
// tiles, to load pictures through the image cache, to set the mouse cursor and
// to capture the screen; the game loop calls RenderFrame once per frame, which
// draws, presents and, when switched on, dumps the frame to a numbered BMP
// file. The screen also maps between window and logical coordinates and hooks
// the main window's messages for the cursor, activation, menu loops and
// display changes.
//
// Everything runs on the game thread except the window hook and AddDirtyRect
// (from the window's paint handling), which run on the window thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/private_messages.h"
#include "graphics/d3d_renderer.h"
#include "graphics/image_cache.h"
#include "platform/gfx/present_window.h"
#include "platform/ui/ui_types.h"

class qnInputDevices;
class qnPlaneManager;
struct qnImageHandle;
struct qnSettings;

// Longest stored cursor file name, in bytes.
inline constexpr size_t kCursorNameMax = 31;

class qnScreen {
 public:
  // Renderer kind 1 draws through the graphics device (the only kind the
  // engine uses). `present` is where frames go; null: the window itself.
  // `settings` and `input` must outlive the screen (input may be null).
  qnScreen(pf::HWND window, int renderer_kind, int32_t kept_value, qnSettings* settings, qnInputDevices* input,
           pf::PresentWindow* present = nullptr);
  ~qnScreen();
  qnScreen(const qnScreen&) = delete;
  qnScreen& operator=(const qnScreen&) = delete;

  // ---- life and frame (screen.cpp)
  void Destroy();
  int Suspend();
  void SetActive(int flag) { active_ = flag != 0; }
  int IsActive() const { return active_ ? 1 : 0; }
  int RenderFrame();
  void RenderToTarget(float lower, float upper);
  int AddDirtyRect(const pf::RECT* rect);
  void SetWideScreen(int flag);
  int GetLogicalSize(int32_t* width, int32_t* height) const;
  pf::HWND GetWindow() const { return window_; }
  int GetPlaneManager(qnPlaneManager** out) const;
  int GetRenderer(qnD3DRenderer** out) const;

  // ---- planes (screen_planes.cpp); each 0 without a render context
  int AddImagePlane(uint32_t owner, float x, float y, float width, float height, float z, int32_t layer_a,
                    int32_t layer_b);
  int AddColorPlane(uint32_t argb, uint32_t owner, float x, float y, float width, float height, float z);
  int AddCallbackPlane(uint32_t owner);
  int AddMeshPlaneFromFile(const char* file_name, uint32_t owner);
  int AddShapePlaneFromFile(const char* file_name, uint32_t owner);
  int RemovePlane(uint32_t owner);
  int GetPlaneOrigin(uint32_t owner, float* x, float* y, float* depth, int selector);
  int GetPlaneOrigin2D(uint32_t owner, float* x, float* y);
  int SetPlaneOrigin(uint32_t owner, float x, float y, float depth, int selector);
  int GetPlaneTranslation(uint32_t owner, float* x, float* y, float* z, int selector);
  int SetPlaneTranslation(uint32_t owner, float x, float y, float z, int selector);
  int SetPlaneScale(uint32_t owner, float x, float y, float z, int selector);
  int SetPlaneRotation(uint32_t owner, float x, float y, float z, int selector);
  int SetPlaneFlatColor(uint32_t argb, uint32_t owner, int enable);
  int GetPlaneFlatColor(int* enable, uint32_t* argb, uint32_t owner);
  int SetPlaneVisible(uint32_t owner, int visible);
  int GetPlaneVisible(uint32_t owner, int* visible);
  int UploadImageToTiles(const qnImageHandle* image, int32_t source_x, int32_t source_y, int32_t width, int32_t height,
                         int32_t dest_x, int32_t dest_y);
  int ClearTileRect(int32_t x, int32_t y, int32_t width, int32_t height);

  // ---- pictures, capture and the frame dump (screen_capture.cpp)
  qnImageHandle* LoadImageCached(const char* name);
  qnImageHandle* LoadLayeredImage(const char* layered_name);
  qnImageCache* ImageCache() { return cache_.get(); }
  // A new 32-bit handle (one use, the caller's) with the current picture, or null.
  qnImageHandle* CaptureImage();
  void SetGdiCapture(int flag) { gdi_capture_ = flag != 0; }
  // `folder` is both the dump folder and the file-name prefix; null keeps the
  // current one ("cap" at first).
  void SetFrameCapture(int flag, int32_t first_number, const char* folder);
  int GetFrameCapture() const { return frame_capture_ ? 1 : 0; }
  int32_t NextFrameNumber() const { return frame_number_; }
  // The dump file name for a frame number; false when it does not fit a path
  // or would lie outside the game folder. `below`, when given, gets the path
  // below the game folder it resolves to (pf::ResolveConfinedBelow).
  bool FrameDumpName(int32_t number, std::string* out, std::string* below = nullptr) const;

  // ---- cursor and window hook (screen_cursor.cpp)
  int SetCursorImage(const char* name, int32_t hot_x, int32_t hot_y);
  int SetCursor(int shape);
  int GetCursor() const { return cursor_shape_; }
  int EnableCustomCursor(int flag);
  const char* CursorImageName() const { return cursor_name_; }
  static pf::LRESULT WindowHook(void* object, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam,
                                pf::LPARAM lParam);
  bool WindowActive() const { return window_active_; }
  bool InMenuLoop() const { return in_menu_loop_; }

  // ---- coordinates (screen_coords.cpp)
  int WindowToLogical(int32_t* x, int32_t* y) const;
  int LogicalToWindow(int32_t* x, int32_t* y) const;

 private:
  void DumpFrame();
  // The custom cursor is on and the device holds its picture.
  bool DrawsOwnCursor() const;
  qnPlaneManager* Planes() const { return renderer_ ? renderer_->PlaneManager() : nullptr; }

  pf::HWND window_;
  qnSettings* settings_;
  qnInputDevices* input_;
  std::unique_ptr<pf::PresentWindow> own_present_;
  std::unique_ptr<qnD3DRenderer> renderer_;
  std::unique_ptr<qnImageCache> cache_;
  std::atomic<bool> suspended_{false};
  std::atomic<bool> window_active_{false};
  std::atomic<bool> active_{true};
  std::atomic<bool> custom_cursor_{false};
  std::atomic<int> cursor_shape_{1};
  std::atomic<bool> in_menu_loop_{false};
  int32_t logical_width_ = 0, logical_height_ = 0;
  int32_t window_width_ = 0, window_height_ = 0;
  [[maybe_unused]] int32_t kept_value_ = 0;  // kept as the caller gave it; nothing reads it yet
  int dither_ = 0;
  float scale_x_ = 1.0f, scale_y_ = 1.0f, inverse_x_ = 1.0f, inverse_y_ = 1.0f;
  char cursor_name_[kCursorNameMax + 1] = {};
  int32_t cursor_hot_x_ = 0, cursor_hot_y_ = 0;
  bool gdi_capture_ = false;
  bool frame_capture_ = false;
  int32_t frame_number_ = 0;
  std::string capture_folder_ = "cap";
  bool hooked_ = false;
  bool workers_started_ = false;
};
