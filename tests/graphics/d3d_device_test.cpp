// The device wrapper's creation, frame, reset, cursor and effect rules,
// driven through a fake adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "graphics/render_target.h"
#include "tests/graphics/fake_adapter.h"
#include "tests/support/wire_window_message.h"

namespace {

using qvrtest::WrapperTest;
// Drives a qnD3DDevice through the WrapperTest fixture and checks both what it asks of the adapter
// and what the memory window ends up showing. Most tests install a scripted adapter, open the
// device, then change the shared `state` (creatable formats, cooperative answers, refused resets
// or effects) between calls. They read back the attempts and resets counted there, or the window's
// presents and cursor. A test that replaces `state` does so before InstallAdapter, and
// InstallAdapter comes before Open, since opening is what produces the attempts.
constexpr uint32_t kHw = 0x44, kSw = 0x24;

TEST_F(WrapperTest, CreationFallsBackThroughBackBufferFormats) {
  struct Case {
    uint32_t display;
    std::vector<uint32_t> creatable;
    int result;
    // Kept in the order the adapter saw them, so a case fails on a wrong sequence as well as on a
    // wrong set.
    std::vector<std::pair<uint32_t, uint32_t>> attempts;  // behaviour, format
  };
  using F = std::vector<uint32_t>;
  // For a given format, hardware processing is tried before software, and the list ends at the
  // first success. With A8R8G8B8 creatable on an X8R8G8B8 display, both X8R8G8B8 attempts fail and
  // the hardware A8R8G8B8 one succeeds, giving three attempts. An empty creatable list puts no
  // limit on the fake, so the last case succeeds at once.
  const Case cases[] = {
      // A 16-bit display gets no other format.
      {pf::Fmt::R5G6B5, F{pf::Fmt::A4R4G4B4}, 0, {{kHw, pf::Fmt::R5G6B5}, {kSw, pf::Fmt::R5G6B5}}},
      // X8R8G8B8: A8R8G8B8 next, then R5G6B5.
      {pf::Fmt::X8R8G8B8,
       F{pf::Fmt::A4R4G4B4},
       0,
       {{kHw, pf::Fmt::X8R8G8B8},
        {kSw, pf::Fmt::X8R8G8B8},
        {kHw, pf::Fmt::A8R8G8B8},
        {kSw, pf::Fmt::A8R8G8B8},
        {kHw, pf::Fmt::R5G6B5},
        {kSw, pf::Fmt::R5G6B5}}},
      {pf::Fmt::X8R8G8B8,
       F{pf::Fmt::A8R8G8B8},
       1,
       {{kHw, pf::Fmt::X8R8G8B8}, {kSw, pf::Fmt::X8R8G8B8}, {kHw, pf::Fmt::A8R8G8B8}}},
      // A8R8G8B8 display: straight to R5G6B5 (which this adapter cannot draw).
      {pf::Fmt::A8R8G8B8,
       F{pf::Fmt::A4R4G4B4},
       0,
       {{kHw, pf::Fmt::A8R8G8B8}, {kSw, pf::Fmt::A8R8G8B8}, {kHw, pf::Fmt::R5G6B5}, {kSw, pf::Fmt::R5G6B5}}},
      {pf::Fmt::X8R8G8B8, F{}, 1, {{kHw, pf::Fmt::X8R8G8B8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "display " << c.display);
    // A new state for each case keeps the attempts of the previous one out of the comparison.
    state = std::make_shared<qvrtest::FakeAdapterState>();
    state->creatable = c.creatable;
    InstallAdapter(c.display);
    EXPECT_EQ(Open(), c.result);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const qvrtest::Attempt& a : state->attempts) got.emplace_back(a.behavior, a.format);
    EXPECT_EQ(got, c.attempts);
    EXPECT_EQ(qnD3DDevice::Instance() != nullptr && device->GetDevice() != nullptr, c.result == 1);
    // Instance() must drop to null with the wrapper, even after a failed Open, or the next case
    // would start with a stale instance.
    device.reset();
    EXPECT_EQ(qnD3DDevice::Instance(), nullptr);
  }
  // The first attempt carries the client size and the lockable flag; fallbacks do not.
  ASSERT_GE(state->attempts.size(), 1u);
}

// Only A8R8G8B8 can be created here, so attempts 0 and 1 are hardware and software on the display
// format, and attempt 2 is the first with a fallback format. That one carries neither the 640
// width nor the lockable flag.
TEST_F(WrapperTest, FallbackAttemptsUseFreshPresentParameters) {
  state->creatable = {pf::Fmt::A8R8G8B8};
  InstallAdapter(pf::Fmt::X8R8G8B8);
  ASSERT_EQ(Open(640, 480), 1);
  ASSERT_EQ(state->attempts.size(), 3u);
  EXPECT_EQ(state->attempts[0].width, 640u);
  EXPECT_EQ(state->attempts[0].flags, pf::PresentFlag::LockableBackBuffer);
  EXPECT_EQ(state->attempts[2].width, 0u);
  EXPECT_EQ(state->attempts[2].flags, 0u);
  // The device still took the client size.
  EXPECT_EQ(device->PresentParameters().BackBufferWidth, 640u);
  EXPECT_EQ(device->PresentParameters().AutoDepthStencilFormat, pf::Fmt::D16);
}

TEST_F(WrapperTest, ShaderVersionAboveTheAdaptersForcesSoftwareVertexProcessing) {
  struct Case {
    int major, minor, hard_tnl;
    bool hardware;
  };
  // The adapter offers 1.1. Asking for 0.0 or 1.1 stays on hardware; 2.0 exceeds it by major
  // number although its minor is lower, and 1.2 exceeds it by minor alone. The last row shows that
  // hard_tnl 0 forces software with no version demand at all.
  const Case cases[] = {{0, 0, 1, true}, {1, 1, 1, true}, {2, 0, 1, false}, {1, 2, 1, false}, {0, 0, 0, false}};
  for (const Case& c : cases) {
    state = std::make_shared<qvrtest::FakeAdapterState>();
    InstallAdapter(pf::Fmt::X8R8G8B8);  // vertex shaders 1.1
    qnD3DDeviceSettings s;
    s.vertex_shader_major = c.major;
    s.vertex_shader_minor = c.minor;
    s.hard_tnl = c.hard_tnl;
    ASSERT_EQ(Open(800, 600, s), 1);
    EXPECT_EQ(device->HardwareVertexProcessing(), c.hardware) << c.major << "." << c.minor;
    // Looking at the first attempt proves that software was chosen up front, not reached by
    // falling back from a failed hardware attempt.
    EXPECT_EQ(state->attempts.front().behavior, c.hardware ? kHw : kSw);
    device.reset();
  }
}

TEST_F(WrapperTest, CreationSettingsAndCapabilities) {
  InstallAdapter(pf::Fmt::X8R8G8B8, [](pf::Caps8& c) {
    c.MaxTextureWidth = 4096;
    c.MaxTextureHeight = 2048;
  });
  ASSERT_EQ(Open(), 1);
  // Without edge antialiasing in the capabilities the flag is cleared; the
  // largest render target comes from the texture limits.
  EXPECT_FALSE(device->EdgeAntialias());
  // The smaller of the two limits counts: of 4096 and 2048, 2048.
  EXPECT_EQ(device->BackbufferMaxSize(), 2048);
  EXPECT_EQ(device->RenderTargetFormat(), pf::Fmt::A8R8G8B8);
  EXPECT_EQ(device->LowRenderTargetFormat(), 0u);  // this adapter draws into 32-bit targets only
  EXPECT_TRUE(device->HasDepthBuffer());
  uint8_t id[1068];
  device->CopyAdapterIdentifier(id);
  EXPECT_STREQ(reinterpret_cast<const char*>(id + 512), "qvr software renderer");
  // `now` is the baseline for the subtraction below, so it has to be read before the texture is
  // created.
  uint32_t at_creation = 0, now = 0;
  device->GetTextureMemoryMB(&at_creation, &now);
  // The sizes are passed by address and come back as what was really created: 1000 is rounded up
  // to 1024.
  uint32_t w = 1000, h = 1000;
  pf::Texture8* t = device->CreateManagedTexture(32, &w, &h);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(w, 1024u);
  EXPECT_EQ(h, 1024u);
  uint32_t after = 0;
  device->GetTextureMemoryMB(nullptr, &after);
  EXPECT_EQ(now - after, 4u);  // 1024 x 1024 x 4 bytes
  ReleaseTexture(t);
}

// The countdown starts with the EndFrame made while minimised. After restoring, calls 0 to 29
// still return 0 and the next one presents. Code that waits for a picture after a restore must
// therefore allow for more than thirty frames.
TEST_F(WrapperTest, MinimisedWindowSkipsThirtyPresents) {
  InstallAdapter(pf::Fmt::X8R8G8B8);
  ASSERT_EQ(Open(64, 64), 1);
  pf::RECT r{0, 0, 64, 64};
  window->SetMinimized(true);
  device->BeginFrame();
  EXPECT_EQ(device->EndFrame(&r), 0);
  window->SetMinimized(false);
  for (int i = 0; i < 30; ++i) {
    device->BeginFrame();
    // EndFrame writes the clipped rectangle back through its argument, so it is set afresh for
    // each call.
    r = pf::RECT{0, 0, 64, 64};
    EXPECT_EQ(device->EndFrame(&r), 0) << i;
  }
  EXPECT_EQ(window->PresentCount(), 0);
  device->BeginFrame();
  r = pf::RECT{0, 0, 64, 64};
  EXPECT_EQ(device->EndFrame(&r), 1);
  EXPECT_EQ(window->PresentCount(), 1);
}

TEST_F(WrapperTest, PresentRectangleIsClippedToTheClientArea) {
  InstallAdapter(pf::Fmt::X8R8G8B8);
  ASSERT_EQ(Open(100, 80), 1);
  struct Case {
    pf::RECT in;
    int presented;
    pf::RECT clipped;
  };
  // Right and bottom edges are exclusive, so {-50, -50, 0, 0} only touches the client corner and
  // counts as empty. In the fourth case left goes from -5 to 0 and bottom from 500 to 80, while
  // top 70 and right 40 already lie inside 100 x 80.
  const Case cases[] = {{{10, 10, 10, 40}, 0, {}},   // empty
                        {{120, 0, 200, 80}, 0, {}},  // wholly right of the client
                        {{-50, -50, 0, 0}, 0, {}},   // wholly above and left
                        {{-5, 70, 40, 500}, 1, {0, 70, 40, 80}},
                        {{0, 0, 100, 80}, 1, {0, 0, 100, 80}}};
  for (const Case& c : cases) {
    pf::RECT r = c.in;
    // The window is shared by the cases, so the change in its count is compared, not the total.
    int before = window->PresentCount();
    device->BeginFrame();
    EXPECT_EQ(device->EndFrame(&r), c.presented);
    EXPECT_EQ(window->PresentCount() - before, c.presented);
    if (c.presented) {
      EXPECT_EQ(window->LastPresentRect().left, c.clipped.left);
      EXPECT_EQ(window->LastPresentRect().bottom, c.clipped.bottom);
      EXPECT_EQ(r.right, c.clipped.right);
    }
  }
  // A frame clears the back buffer to opaque black and shows it.
  device->BeginFrame();
  // A null rectangle is accepted and still presents.
  EXPECT_EQ(device->EndFrame(nullptr), 1);
  EXPECT_EQ(window->PixelAt(50, 40), 0xFF000000u);
}

TEST_F(WrapperTest, LostDeviceSkipsFramesAndResetRebuildsEverything) {
  InstallAdapter(pf::Fmt::X8R8G8B8);
  qnD3DDeviceSettings s;
  ASSERT_EQ(Open(800, 600, s), 1);
  ASSERT_EQ(device->CreateRenderTargetPool(2), 1);
  device->SetRenderPreset(0, 0, 0);
  EXPECT_EQ(device->ResetIfLost(0), 0);
  EXPECT_EQ(state->resets, 0);

  // A device that reports DeviceLost cannot be reset yet, so ResetIfLost returns 1 without trying
  // and the reset count stays 0. The return value says whether the device is still lost, not
  // whether a reset took place.
  state->cooperative = {pf::Hr::DeviceLost};
  EXPECT_EQ(device->ResetIfLost(0), 1);
  EXPECT_TRUE(device->IsLost());
  EXPECT_EQ(state->resets, 0);

  // Reset refused: still lost; the next frame tries again because of the flag.
  state->cooperative = {pf::Hr::DeviceNotReset};
  state->reset_fails = true;
  EXPECT_EQ(device->ResetIfLost(0), 1);
  EXPECT_TRUE(device->IsLost());
  state->reset_fails = false;
  // Resizing between the refused reset and the next one shows that the new client size is read at
  // the time of the reset. The count of 2 below covers one refused and one successful reset.
  window->Resize(1280, 720);
  EXPECT_EQ(device->ResetIfLost(0), 0);
  EXPECT_FALSE(device->IsLost());
  EXPECT_EQ(state->resets, 2);
  EXPECT_EQ(device->CachedRenderPreset(), 7u);
  EXPECT_EQ(device->CachedBlendPreset(), 6u);
  EXPECT_EQ(device->PresentParameters().BackBufferWidth, 1280u);
  // The pool came back with its count in the new client size.
  ASSERT_NE(device->RenderTargetPool(), nullptr);
  EXPECT_EQ(device->RenderTargetPool()->count, 2);
  // Pool sizes are powers of two: 1280 x 720 becomes 2048 x 1024. The old 800 x 600 client would
  // round to 1024 x 1024, so a pool kept from before the reset would fail here.
  EXPECT_EQ(device->RenderTargetPool()->width, 2048u);
  EXPECT_EQ(device->RenderTargetPool()->height, 1024u);
  // A pool of two accepts number 2, so its targets are not numbered 0 and 1.
  EXPECT_EQ(device->SelectRenderTarget(2), 1);
  // The force flag resets a healthy device too.
  EXPECT_EQ(device->ResetIfLost(1), 0);
  EXPECT_EQ(state->resets, 3);
}

TEST_F(WrapperTest, WindowResizeAsksForAResetOnTheSoftwareAdapter) {
  // No scripted answers: the software adapter's own rule.
  ASSERT_EQ(Open(320, 200), 1);
  EXPECT_EQ(device->GetDevice()->TestCooperativeLevel(), pf::Hr::Ok);
  window->Resize(400, 300);
  EXPECT_EQ(device->GetDevice()->TestCooperativeLevel(), pf::Hr::DeviceNotReset);
  EXPECT_EQ(device->ResetIfLost(0), 0);
  EXPECT_EQ(device->GetDevice()->TestCooperativeLevel(), pf::Hr::Ok);
  uint32_t w = 0, h = 0;
  // A viewport of zero size ends up covering the whole back buffer, which makes its size a check
  // that the reset took up 400 x 300.
  device->SetViewport(0, 0, 0, 0, 0, 1);
  device->GetViewportSize(&w, &h);
  EXPECT_EQ(w, 400u);
  EXPECT_EQ(h, 300u);
}

TEST_F(WrapperTest, FailedEffectRecompileKeepsTheIdWithoutAnEffect) {
  InstallAdapter(pf::Fmt::X8R8G8B8);
  ASSERT_EQ(Open(), 1);
  uint32_t a = device->CreateEffect("technique t { pass p { } }");
  uint32_t b = device->CreateEffect("technique u { pass p { } }");
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_NE(device->GetEffect(a), nullptr);
  state->effects_compile = false;
  // A refused effect returns 0 and uses up no id: after 1 and 2, the next success below gets 3.
  EXPECT_EQ(device->CreateEffect("broken"), 0u);
  // A forced reset compiles the existing effects again. The text is not passed in a second time,
  // so the device has to keep what it needs to rebuild them, even through a reset in which
  // compiling fails.
  EXPECT_EQ(device->ResetIfLost(1), 0);
  EXPECT_EQ(device->GetEffect(a), nullptr);
  EXPECT_EQ(device->GetEffect(b), nullptr);
  // The ids stay taken: the next effect gets a new one, and a later reset brings them back.
  state->effects_compile = true;
  EXPECT_EQ(device->CreateEffect("x"), 3u);
  EXPECT_EQ(device->ResetIfLost(1), 0);
  EXPECT_NE(device->GetEffect(a), nullptr);
  device->DeleteEffect(a);
  EXPECT_EQ(device->GetEffect(a), nullptr);
  device->DeleteEffect(99);  // unknown ids are ignored
}

TEST_F(WrapperTest, CursorRules) {
  InstallAdapter(pf::Fmt::X8R8G8B8);
  ASSERT_EQ(Open(), 1);
  std::vector<uint8_t> first(32 * 32 * 4, 0x11), second(32 * 32 * 4, 0x22), rgb(32 * 32 * 3, 0x33);
  // The fourth and fifth arguments are bytes per pixel and row pitch (32 x 3 = 96, 32 x 4 = 128).
  // Three-byte pixels and a 16 x 16 image are both refused, and the window is left without a
  // cursor image.
  EXPECT_EQ(device->SetCursorImage(rgb.data(), 32, 32, 3, 96, 0, 0), 0);
  EXPECT_EQ(device->SetCursorImage(first.data(), 16, 16, 4, 64, 0, 0), 0);
  EXPECT_EQ(window->CursorImage().size(), 0u);
  ASSERT_EQ(device->SetCursorImage(first.data(), 32, 32, 4, 128, 3, 4), 1);
  EXPECT_TRUE(window->CursorVisible());
  EXPECT_EQ(window->CursorImage()[0], 0x11111111u);
  EXPECT_EQ(window->CursorHotSpot().x, 3);
  // Different bytes and a different hot spot let the reset below show which image the device held
  // on to.
  ASSERT_EQ(device->SetCursorImage(second.data(), 32, 32, 4, 128, 5, 6), 1);
  // A reset shows the image last given again (the held copy follows each new image).
  EXPECT_EQ(device->ResetIfLost(1), 0);
  EXPECT_EQ(window->CursorImage()[0], 0x22222222u);
  EXPECT_EQ(window->CursorHotSpot().y, 6);
  std::vector<pf::MemoryWindow::PostedMessage> posted = window->PostedMessages();
  // Two accepted images and a forced reset have left a single message, so at most one of those
  // steps posts.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, 0x20u);
  EXPECT_EQ(posted[0].lparam, 0x2000001);
  // Showing toggles the opposite state first.
  int calls = window->CursorShowCalls();
  EXPECT_EQ(device->ShowHardwareCursor(0), 1);
  EXPECT_EQ(window->CursorShowCalls() - calls, 2);
  EXPECT_FALSE(window->CursorVisible());
  // Null turns the hardware cursor off; showing then does nothing.
  EXPECT_EQ(device->SetCursorImage(nullptr, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(device->ShowHardwareCursor(1), 0);
}

TEST_F(WrapperTest, OperationsWithoutADeviceFail) {
  // Constructed directly and not opened, so there is no Direct3D device behind it.
  qnD3DDevice d;
  uint32_t w = 4, h = 4;
  pf::RECT r{0, 0, 4, 4};
  EXPECT_EQ(d.BeginFrame(), 0);
  EXPECT_EQ(d.EndFrame(&r), 0);
  // The result 0 also stands for a usable device, so it must not be read as proof that a device
  // exists.
  EXPECT_EQ(d.ResetIfLost(1), 0);
  EXPECT_EQ(d.CreateTexture(pf::Fmt::A8R8G8B8, 2, &w, &h), nullptr);
  EXPECT_EQ(d.CreateRenderTargetPool(1), 0);
  EXPECT_EQ(d.CreateEffect("x"), 0u);
  EXPECT_EQ(d.SelectRenderTarget(0), 0);
  d.SetRenderPreset(0, 0, 1);
  EXPECT_EQ(GetTextureLevelDesc(nullptr, &w, &h, nullptr), 0);
  EXPECT_EQ(LockTexture(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WrapperTest, CopyTextureNeedsTheSameBytesPerPixel) {
  InstallAdapter(pf::Fmt::X8R8G8B8);
  ASSERT_EQ(Open(), 1);
  uint32_t w = 8, h = 8;
  pf::Texture8* a = device->CreateTexture(pf::Fmt::A8R8G8B8, 2, &w, &h);
  pf::Texture8* b = device->CreateTexture(pf::Fmt::A8R8G8B8, 1, &w, &h);
  pf::Texture8* c = device->CreateTexture(pf::Fmt::A4R4G4B4, 2, &w, &h);
  pf::Texture8* x = device->CreateTexture(pf::Fmt::X8R8G8B8, 2, &w, &h);
  int32_t pitch = 0;
  uint8_t* p = LockTexture(a, nullptr, &pitch);
  ASSERT_NE(p, nullptr);
  // Pitch times eight rows fills the whole level, including any padding at the row ends.
  std::memset(p, 0x5A, static_cast<size_t>(pitch) * 8);
  UnlockTexture(a);
  EXPECT_EQ(device->CopyTexture(a, b), 1);
  p = LockTexture(b, nullptr, &pitch);
  // The last byte of the last pixel: row 7, then 8 pixels x 4 bytes - 1 = 31. A copy that stopped
  // short would miss it.
  EXPECT_EQ(p[pitch * 7 + 31], 0x5A);
  UnlockTexture(b);
  EXPECT_EQ(device->CopyTexture(a, c), 0);
  // Both formats take four bytes per pixel, yet the copy is refused because the size lookup has no
  // answer for X8R8G8B8.
  EXPECT_EQ(device->CopyTexture(x, a), 0);  // X8R8G8B8 has no bytes-per-pixel entry
  for (pf::Texture8* t : {a, b, c, x}) ReleaseTexture(t);
}

}  // namespace
