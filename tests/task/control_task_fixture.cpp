/*
 * Runs a real input task inside a test task tree and feeds it mouse input as window messages.
 * SetUp prepares the scratch folder, the window and the devices; Build comes after it, because the
 * tree's input task receives the devices and the screen through file-scope pointers that SetUp
 * fills. The mouse helpers send a message and then run frames so that the tree acts on it, and the
 * tree's journal afterwards tells Got what arrived.
 */
#include "tests/task/control_task_fixture.h"

#include <gtest/gtest.h>

#include "core/hook_registry.h"
#include "core/system_config.h"
#include "graphics/image_codecs.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/ui_windows.h"

namespace qvrtest {
namespace {

// The factory takes plain functions, which cannot hold a fixture, so MakeInput finds the current
// test's devices, screen and settings here.
qnInputDevices* g_devices = nullptr;
qnInputScreen* g_screen = nullptr;
qnTaskSettings* g_input_settings = nullptr;
void (*g_customise)(qnTaskFactory&) = nullptr;

qnTaskBase* MakeInput(const qnTaskCreateArgs& a) {
  return new qnTaskInput(a.frame_rate, a.id, a.name, g_devices, g_screen, g_input_settings, nullptr);
}
void UseRealInput(qnTaskFactory& f) {
  f.Register(kTaskTypeInput, MakeInput);
  if (g_customise) g_customise(f);
}

pf::LRESULT HookedProc(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  // A non-zero answer from a hook ends the message here; zero passes it on to the default
  // handling.
  if (pf::LRESULT r = qnHookRegistry::Dispatch(hwnd, message, wParam, lParam)) return r;
  return pf::DefWindowProc(hwnd, message, wParam, lParam);
}

qnButtonDefinition MouseButton(uint8_t mouse) {
  qnButtonDefinition d{};
  d.enabled = 1;
  d.mouse1 = mouse;
  return d;
}

}  // namespace

void ControlTaskFixture::SetUp() {
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  files_ = std::make_unique<qnFileManager>();
  RegisterPictureCodecs();
  server_.SetScreen(1920, 1080, 32);
  qnHookRegistry::CreateInstance();
  hwnd_ = qvrtest::MakeTestWindow("ControlTaskTestClass", HookedProc, pf::RECT{0, 0, 640, 480});
  pf::SetForegroundWindow(hwnd_);
  saved_settings_ = g_settings;
  g_settings = &core_settings_;
  devices_ = std::make_unique<qnInputDevices>(hwnd_);
  devices_->SetButton(0, MouseButton(1));
  devices_->SetButton(8, MouseButton(6));
  devices_->SetButton(9, MouseButton(7));
  g_devices = devices_.get();
  g_screen = &screen_;
  g_input_settings = &input_settings_;
  pf::SendMessage(hwnd_, pf::WM_ACTIVATE, pf::WA_ACTIVE, 0);
}

void ControlTaskFixture::Build(void (*customise)(qnTaskFactory&)) {
  g_customise = customise;
  tree_ = std::make_unique<qvrtest::TaskTreeFixture>(true, 60, UseRealInput);
  g_customise = nullptr;
  input_ = dynamic_cast<qnTaskInput*>(tree_->Find(tree_->root()->input_task_id()));
  // A failed assertion returns from Build alone; the test that called it goes on.
  ASSERT_NE(input_, nullptr);
  owner_ = tree_->Create(0, kTaskTypeScript, "owner");
  image_list_ = tree_->Create(0, kTaskTypeScript, "layers");
  ASSERT_GT(owner_, 0);
  ASSERT_GT(image_list_, 0);
  tree_->Rec(image_list_)->handled = {242, 243, 244};
}

void ControlTaskFixture::TearDown() {
  // The input task holds plain pointers to the devices, so the tree goes before them, and the
  // devices go before the window they were made on.
  tree_.reset();
  devices_.reset();
  // Messages still queued are dispatched while the window exists, so that none is left over for
  // the next test.
  pf::MSG msg;
  while (pf::PeekMessage(msg, pf::PM_REMOVE)) pf::DispatchMessage(msg);
  pf::DestroyWindow(hwnd_);
  qnHookRegistry::DestroyInstance();
  g_settings = saved_settings_;
  g_devices = nullptr;
  g_screen = nullptr;
  g_input_settings = nullptr;
  files_.reset();
  std::filesystem::current_path(previous_);
}

void ControlTaskFixture::WriteGameFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  dir_.WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

void ControlTaskFixture::Frame() { tree_->manager->RunFrame(++clock_); }

void ControlTaskFixture::MouseMove(int x, int y) {
  pf::SendMessage(hwnd_, pf::WM_MOUSEMOVE, 0, pf::MAKELPARAM(x, y));
  Frame();
}

void ControlTaskFixture::MouseDown(int x, int y) {
  pf::SendMessage(hwnd_, pf::WM_LBUTTONDOWN, 0, pf::MAKELPARAM(x, y));
  Frame();
}

void ControlTaskFixture::MouseUp(int x, int y) {
  pf::SendMessage(hwnd_, pf::WM_LBUTTONUP, 0, pf::MAKELPARAM(x, y));
  Frame();
  Frame();
}

void ControlTaskFixture::Wheel(int notches) {
  // The wheel distance is a signed 16-bit value in the high word, 120 to a notch. The cast keeps
  // the bits of a negative one: -1 notch is -120, sent as 0xFF88.
  pf::SendMessage(hwnd_, pf::WM_MOUSEWHEEL, pf::MAKEWPARAM(0, static_cast<uint16_t>(notches * 120)), 0);
  Frame();
  Frame();
  Frame();
}

std::vector<intptr_t> ControlTaskFixture::Got(int32_t task, qvrtest::TestMessage type) const {
  std::vector<intptr_t> out;
  for (const qvrtest::TaskEvent& e : tree_->journal)
    if (e.kind == 'm' && e.task == task && e.type == type) out.push_back(e.p2);
  return out;
}

size_t ControlTaskFixture::TaskCount() const {
  size_t live = 0;
  // A route can hold a null task; such an entry is not counted.
  for (const auto& entry : tree_->root()->routes())
    if (entry.second) ++live;
  return live;
}

std::vector<int32_t> ControlTaskFixture::Children(int32_t task) const {
  std::vector<int32_t> ids;
  tree_->Find(task)->ForEachChild([&](qnTaskBase* child) { ids.push_back(child->id()); });
  return ids;
}

}  // namespace qvrtest
