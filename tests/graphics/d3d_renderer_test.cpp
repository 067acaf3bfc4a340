// The frame protocol of the render context, driven by a recording callback on
// the software device.
#include "graphics/d3d_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "graphics/image_handle.h"
#include "platform/ui/message_box.h"
#include "tests/graphics/fake_adapter.h"
#include "tests/graphics/tile_grid_settings.h"

namespace {

using qvrtest::WrapperTest;

// Checks in which order the render context calls its frame callback and what a frame leaves on the
// memory window or in an image. Build makes the renderer on a scripted adapter and runs frames
// until it is quiet. Install then hooks in a Recorder, settles again and empties its log, so that
// what follows belongs to the test's own calls. A full frame runs pass 0, pass 1, pairs of passes
// 2 and 3, then 4 and 5; without a dirty area, from the planes or from a rectangle supplied in
// pass 0, it ends after pass 0.
struct PassCall {
  int pass;
  uint32_t iteration;
  uint32_t offscreen;
  bool operator==(const PassCall&) const = default;
};

// Notes every pass and answers through `answer` (1 when unset).
struct Recorder {
  std::vector<PassCall> calls;
  // The answer steers the frame: 0 from pass 0 leaves a plain frame without the later passes, and
  // nonzero from pass 2 asks for another iteration. `info` is writable, which is how pass 0
  // supplies a rectangle.
  std::function<int32_t(int pass, qnFramePassInfo* info)> answer;

  static int32_t Call(void* user, int pass, qnFramePassInfo* info) {
    auto* self = static_cast<Recorder*>(user);
    // Logged before `answer` runs, so the entry holds the renderer's values and not what the
    // answer changed.
    self->calls.push_back({pass, info->iteration, info->offscreen});
    return self->answer ? self->answer(pass, info) : 1;
  }
  std::vector<int> Passes() const {
    std::vector<int> out;
    for (const PassCall& c : calls) out.push_back(c.pass);
    return out;
  }
};

class RendererTest : public WrapperTest {
 protected:
  void Build(int w = 800, int h = 600) {
    // Must come before the renderer is constructed, because its constructor already creates the
    // device.
    InstallAdapter(pf::Fmt::X8R8G8B8);
    window = std::make_unique<pf::MemoryWindow>(w, h);
    qvrtest::ApplyTileGridSettings(settings, w, h, w, h);
    renderer = std::make_unique<qnD3DRenderer>(window.get(), &settings);
    ASSERT_NE(renderer->PlaneManager(), nullptr);
    Settle();
  }
  void TearDown() override {
    // The renderer was given a raw pointer to the fixture's window, so it has to go before the
    // base class tears down.
    renderer.reset();
    WrapperTest::TearDown();
  }
  // Frames until nothing is pending (the first frames after a change present).
  void Settle() {
    for (int i = 0; i < 8; ++i) renderer->RenderFrame();
  }
  void Install(Recorder* recorder) {
    renderer->SetFrameCallback(&Recorder::Call, recorder);
    // These frames already reach the callback, hence the clearing afterwards. An `answer` with its
    // own counter advances here too and has to be rewound by the test.
    Settle();
    recorder->calls.clear();
  }
  qnPlaneManager* planes() { return renderer->PlaneManager(); }

  // Declared before the renderer, which takes its address, so that it is destroyed after it.
  qnSettings settings;
  std::unique_ptr<qnD3DRenderer> renderer;
};

TEST_F(RendererTest, FrameWithoutDirtyAreaNeitherBeginsNorPresents) {
  Build();
  int presents = window->PresentCount();
  renderer->RenderFrame();
  EXPECT_EQ(window->PresentCount(), presents);

  // A callback that stays active but supplies no rectangle sees pass 0 only.
  Recorder recorder;
  Install(&recorder);
  // Read again because the frames run by Install may have presented.
  presents = window->PresentCount();
  renderer->RenderFrame();
  EXPECT_EQ(recorder.Passes(), std::vector<int>{0});
  EXPECT_EQ(window->PresentCount(), presents);
}

TEST_F(RendererTest, PassZeroAnsweringZeroLeavesThePlainFrame) {
  Build();
  Recorder recorder;
  recorder.answer = [](int, qnFramePassInfo*) { return 0; };
  Install(&recorder);
  pf::RECT r{10, 10, 50, 50};
  planes()->AddDirtyRect(&r);
  int presents = window->PresentCount();
  renderer->RenderFrame();
  EXPECT_EQ(recorder.Passes(), std::vector<int>{0});
  EXPECT_EQ(window->PresentCount(), presents + 1);
  pf::RECT shown = window->LastPresentRect();
  EXPECT_EQ(shown.left, 10);
  EXPECT_EQ(shown.bottom, 50);
}

TEST_F(RendererTest, PassTwoAsksForIterationsEachFollowedByPassThree) {
  Build();
  Recorder recorder;
  // Answers 1, 1, 0 give iterations 0, 1 and 2: the 0 ends the loop, but pass 3 still follows it.
  // Passes 4 and 5 then report the last iteration, 2.
  std::vector<int32_t> pass2 = {1, 1, 0};
  size_t next = 0;
  recorder.answer = [&](int pass, qnFramePassInfo* info) -> int32_t {
    if (pass == 0) {
      info->flags |= kFramePassRectSupplied;
      info->left = 0, info->top = 0, info->right = 16, info->bottom = 16;
      return 1;
    }
    if (pass == 2) return next < pass2.size() ? pass2[next++] : 0;
    return 1;
  };
  Install(&recorder);
  // Installing has used up the answers in its own frames; without the rewind pass 2 would answer 0
  // at once and the frame would have one iteration.
  next = 0;
  renderer->RenderFrame();
  std::vector<PassCall> want = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0},
                                {3, 1, 0}, {2, 2, 0}, {3, 2, 0}, {4, 2, 0}, {5, 2, 0}};
  EXPECT_EQ(recorder.calls, want);
}

TEST_F(RendererTest, EndlessIterationRequestsStopAtTheCap) {
  Build();
  Recorder recorder;
  // Pass 2 is answered with 1 every time, so only the renderer's own limit ends the loop. The
  // frame must still complete, with pass 5 last.
  recorder.answer = [](int pass, qnFramePassInfo* info) -> int32_t {
    if (pass == 0) {
      info->flags |= kFramePassRectSupplied;
      info->left = 0, info->top = 0, info->right = 8, info->bottom = 8;
    }
    return 1;
  };
  Install(&recorder);
  renderer->RenderFrame();
  int pass2 = 0, pass3 = 0;
  for (const PassCall& c : recorder.calls) {
    pass2 += c.pass == 2;
    pass3 += c.pass == 3;
  }
  EXPECT_EQ(pass2, static_cast<int>(kMaxDrawIterations));
  EXPECT_EQ(pass3, static_cast<int>(kMaxDrawIterations));
  EXPECT_EQ(recorder.calls.back().pass, 5);
}

TEST_F(RendererTest, EmptySuppliedRectangleStandsForTheWholeClientArea) {
  Build(640, 480);
  Recorder recorder;
  recorder.answer = [](int pass, qnFramePassInfo* info) -> int32_t {
    // Left equals right, so the width is zero. The flag must be set all the same, since it is what
    // marks the rectangle as supplied.
    if (pass == 0) info->flags |= kFramePassRectSupplied, info->left = info->right = 5;
    return 1;
  };
  Install(&recorder);
  int presents = window->PresentCount();
  renderer->RenderFrame();
  ASSERT_EQ(window->PresentCount(), presents + 1);
  pf::RECT shown = window->LastPresentRect();
  EXPECT_EQ(shown.left, 0);
  EXPECT_EQ(shown.top, 0);
  EXPECT_EQ(shown.right, 640);
  EXPECT_EQ(shown.bottom, 480);
}

TEST_F(RendererTest, MinimisedFrameIsDrawnNotPresentedAndKeepsItsDirtyArea) {
  Build();
  ASSERT_EQ(planes()->AddColorPlane(0xFFFF0000u, 1, 100, 100, 0, 20, 20), 1);
  ASSERT_EQ(planes()->SetPlaneVisible(1, 1), 1);
  Recorder recorder;
  recorder.answer = [](int, qnFramePassInfo*) { return 0; };
  // Set directly and not through Install, whose settling frames would present the plane before the
  // window is minimised.
  renderer->SetFrameCallback(&Recorder::Call, &recorder);
  window->SetMinimized(true);
  int presents = window->PresentCount();
  renderer->RenderFrame();
  EXPECT_EQ(window->PresentCount(), presents);
  EXPECT_EQ(window->PixelAt(110, 110) & 0xFFFFFFu, 0u);

  // Once restored, a later frame presents the plane with no new change.
  window->SetMinimized(false);
  // After a restore the device skips thirty presents, so the plane appears some frames later; 64
  // leaves room for that and still ends the loop if nothing is ever shown.
  for (int i = 0; i < 64 && window->PresentCount() == presents; ++i) renderer->RenderFrame();
  ASSERT_GT(window->PresentCount(), presents);
  EXPECT_EQ(window->PixelAt(110, 110) & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(RendererTest, RenderToImageUsesAPowerOfTwoTargetAndCopiesTheImageSize) {
  uint32_t w = 0, h = 0;
  RoundSizeToPow2(&w, 640, 480, &h);
  EXPECT_EQ(w, 1024u);
  EXPECT_EQ(h, 512u);
  RoundSizeToPow2(&w, 256, 1, &h);
  EXPECT_EQ(w, 256u);
  EXPECT_EQ(h, 1u);

  Build(640, 480);
  ASSERT_EQ(planes()->AddColorPlane(0xFF0000FFu, 1, 0, 0, 0, 640, 480), 1);
  ASSERT_EQ(planes()->SetPlaneVisible(1, 1), 1);
  qnImageHandle* image = CreateBlankImageHandle(640, 480);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(renderer->RenderToImage(image), 1);
  // The last pixel of the image, well inside a 1024 x 512 target. It would not be blue if the copy
  // stopped short of the image size.
  const uint8_t* corner = image->GetPixelAddress(639, 479);
  const uint8_t* origin = image->GetPixelAddress(0, 0);
  EXPECT_EQ(corner[0], 0xFF);  // blue
  EXPECT_EQ(corner[2], 0x00);
  EXPECT_EQ(origin[0], 0xFF);
  // The screen itself is untouched.
  EXPECT_EQ(window->PixelAt(320, 240) & 0xFFFFFFu, 0u);
  EXPECT_EQ(renderer->RenderToImage(nullptr), 0);
  qnImageHandle empty;
  // An image handle without pixels is refused just like a null one.
  EXPECT_EQ(renderer->RenderToImage(&empty), 0);
  qnImageHandle::Release(image);
}

// The request outlives a refused reset: the first frame tries and fails (count 1, still
// requested), the second succeeds (count 2, request cleared), and the third leaves the count at 2.
TEST_F(RendererTest, ResetRequestIsHonouredAtTheNextFrameAndKeptWhileItFails) {
  Build();
  renderer->RequestReset();
  state->reset_fails = true;
  renderer->RenderFrame();
  EXPECT_EQ(state->resets, 1);
  EXPECT_TRUE(renderer->ResetRequested());

  state->reset_fails = false;
  renderer->RenderFrame();
  EXPECT_EQ(state->resets, 2);
  EXPECT_FALSE(renderer->ResetRequested());
  renderer->RenderFrame();
  EXPECT_EQ(state->resets, 2);
}

TEST_F(RendererTest, RenderToTargetNeedsTargetOneAndSkipsPassZero) {
  Build();
  Recorder recorder;
  Install(&recorder);
  int presents = window->PresentCount();
  renderer->RenderToTarget(0.0f, 100.0f);  // no pool: nothing drawn, no pass
  EXPECT_TRUE(recorder.calls.empty());

  ASSERT_EQ(renderer->Device()->CreateRenderTargetPool(1), 1);
  // An answer of 0 does not cut an offscreen drawing short, as it would in pass 0 of a screen
  // frame. Passes 1 to 5 still run, with one iteration because pass 2 asks for no more.
  recorder.answer = [](int, qnFramePassInfo*) { return 0; };
  renderer->RenderToTarget(0.0f, 100.0f);
  std::vector<PassCall> want = {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}};
  EXPECT_EQ(recorder.calls, want);
  EXPECT_EQ(window->PresentCount(), presents);
}

TEST_F(RendererTest, ClearingTheCallbackOfAnotherUserKeepsTheInstalledOne) {
  Build();
  Recorder first, second;
  Install(&first);
  Install(&second);  // replaces the first
  // The user pointer identifies the owner, so a late clear by the first user must not remove the
  // callback that replaced it.
  renderer->ClearFrameCallback(&first);
  EXPECT_EQ(renderer->FrameCallbackUser(), &second);
  pf::RECT r{0, 0, 8, 8};
  planes()->AddDirtyRect(&r);
  renderer->RenderFrame();
  EXPECT_FALSE(second.calls.empty());
  renderer->ClearFrameCallback(&second);
  EXPECT_EQ(renderer->FrameCallbackUser(), nullptr);
  second.calls.clear();
  planes()->AddDirtyRect(&r);
  renderer->RenderFrame();
  EXPECT_TRUE(second.calls.empty());
}

TEST_F(RendererTest, DeviceFailureTellsThePlayerAndLeavesNoPlaneManager) {
  InstallAdapter(pf::Fmt::X8R8G8B8);
  state->all_fail = true;
  std::vector<std::string> captions;
  // Installed before the renderer is made, because the message comes up inside its constructor.
  // The lambda refers to the local `captions`, so it is taken out again below before that goes out
  // of scope.
  pf::SetMessageBoxAnswerer([&](const pf::MessageBoxRequest& request) {
    captions.push_back(request.caption_utf8);
    return pf::IDOK;
  });
  window = std::make_unique<pf::MemoryWindow>(320, 240);
  // Build cannot be used here, as it requires a plane manager.
  qn::ApplyDefaultSettings(settings);
  renderer = std::make_unique<qnD3DRenderer>(window.get(), &settings);
  pf::SetMessageBoxAnswerer(nullptr);
  EXPECT_EQ(renderer->PlaneManager(), nullptr);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], "DirectXエラー");
  // The object stays usable after the failure: drawing calls return 0 without a device.
  EXPECT_EQ(renderer->RenderFrame(), 0);
  EXPECT_EQ(renderer->RenderToImage(nullptr), 0);
}

}  // namespace
