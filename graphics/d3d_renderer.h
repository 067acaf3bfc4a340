// qnD3DRenderer: the render context of the screen front end.
//
// It owns the graphics device and the plane manager and runs the frame: reset
// a lost device, find the dirty rectangle, draw the plane list in one or more
// depth ranges, present the dirty rectangle. Render effects take part through
// one installed frame callback that is called at six fixed points of every
// frame (qnFramePass) with a shared pass record. The renderer can also draw
// the planes into render target 1 instead of the screen, and into an image
// (screenshots and the frame dump).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "graphics/d3d_device.h"
#include "graphics/plane_manager.h"
#include "platform/gfx/present_window.h"
#include "platform/ui/ui_types.h"

struct qnImageHandle;
struct qnSettings;

// The pass record handed to the frame callback: nine 32-bit words.
struct qnFramePassInfo {
  uint32_t flags = 0;                                // bit 0: the callback supplied the rectangle below
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // back-buffer pixels
  float lower = 0.0f;                                // depth range of the next draw iteration
  float upper = 0.0f;
  uint32_t iteration = 0;  // set before the iteration passes
  uint32_t offscreen = 0;  // 1 while drawing into render target 1
};
static_assert(sizeof(qnFramePassInfo) == 36);

inline constexpr uint32_t kFramePassRectSupplied = 1;
inline constexpr float kFrameDepthLower = 0.0f;
inline constexpr float kFrameDepthUpper = 1000000.0f;
// A kFramePassBeforeIteration answer asks for another draw iteration; a callback that never stops
// asking would hold the game thread (and both locks) for good, so a frame
// draws at most this many iterations.
inline constexpr uint32_t kMaxDrawIterations = 16;

// The six points of a frame at which the callback is called, in this order.
enum qnFramePass : int {
  kFramePassStart = 0,            // before anything: nonzero takes part in the frame; may supply a rectangle
  kFramePassTarget = 1,           // the frame has begun: the callback clears or chooses the target
  kFramePassBeforeIteration = 2,  // before each draw iteration: sets the depth range; nonzero asks for another
  kFramePassAfterIteration = 3,   // after each draw iteration
  kFramePassAfterDraw = 4,        // every iteration drawn
  kFramePassEnd = 5,              // the last call of the frame
};

// (user, pass, pass record) -> the pass's answer.
using qnFrameCallback = int32_t (*)(void* user, int pass, qnFramePassInfo* info);

// The device settings taken from the settings record.
qnD3DDeviceSettings qnD3DDeviceSettingsFrom(const qnSettings& settings);

// Each size rounded up to the next power of two (a power of two stays).
void RoundSizeToPow2(uint32_t* out_width, uint32_t width, uint32_t height, uint32_t* out_height);

class qnD3DRenderer {
 public:
  // Builds the device on the window and the plane manager over it. When the
  // device cannot be made the player is told and there is no plane manager.
  // Both pointers must outlive the renderer.
  qnD3DRenderer(pf::PresentWindow* window, qnSettings* settings);
  ~qnD3DRenderer();
  qnD3DRenderer(const qnD3DRenderer&) = delete;
  qnD3DRenderer& operator=(const qnD3DRenderer&) = delete;

  // The plane manager first (it holds device resources), then the device.
  void Destroy();

  // One frame to the screen; 0.
  int RenderFrame();
  // The planes of [lower, upper) drawn into render target 1; nothing presented.
  void RenderToTarget(float lower, float upper);
  // All planes drawn into the handle's image; 1, or 0 when the device is
  // lost, the handle is empty or no off-screen target can be made.
  int RenderToImage(qnImageHandle* handle);

  // Installs (or with null clears) the callback; the whole screen is redrawn.
  void SetFrameCallback(qnFrameCallback callback, void* user);
  // Clears the callback only while `user` is the one installed: an effect
  // that goes must not take the frame from another that replaced it.
  void ClearFrameCallback(void* user);
  void* FrameCallbackUser() const { return callback_ ? callback_user_ : nullptr; }
  // Calls one pass: word 0 and the depth range reset first; a rectangle the
  // callback supplies replaces *out (an empty one stands for the whole client
  // area). The callback's answer, 0 without one.
  int32_t CallFramePass(qnFramePassInfo* info, pf::RECT* out, int pass);
  // From the window thread: the next frame resets the device.
  void RequestReset() { reset_requested_ = true; }
  bool ResetRequested() const { return reset_requested_; }

  // ---- hardware cursor
  // With a name loads the cursor picture, without one hides the cursor; 1.
  int SetCursorImage(const char* name, int32_t hot_x, int32_t hot_y);
  int ShowCursor(int show);
  // Whether the device shows a cursor picture of its own.
  bool HasCursorImage() const { return device_ && device_->IsHardwareCursorOn(); }
  // The device's answer, 0 when the file does not load.
  int LoadCursorImage(const char* name);

  qnD3DDevice* Device() const { return device_.get(); }
  qnPlaneManager* PlaneManager() const { return planes_.get(); }

 private:
  // Passes 2 and 3 around each draw of the record's depth range.
  void DrawIterations(qnFramePassInfo* info, pf::RECT* area, bool with_callback);

  qnSettings* settings_;
  std::unique_ptr<qnD3DDevice> device_;
  std::unique_ptr<qnPlaneManager> planes_;
  std::atomic<bool> reset_requested_{false};
  float cursor_hot_x_ = 0.0f, cursor_hot_y_ = 0.0f;
  // Written by the game thread (under the engine lock) and by the window
  // thread's cursor hook, which must never wait for that lock.
  std::atomic<int> cursor_shown_{0};
  int32_t client_width_ = 0, client_height_ = 0;
  qnFrameCallback callback_ = nullptr;
  void* callback_user_ = nullptr;
};
