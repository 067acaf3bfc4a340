/*
 * Joins the game loop to the task tree, the screen and the global settings. The constructor builds
 * the screen, wraps it in a port and hands the port to the task manager; from then on screen()
 * reaches it through that port and may return null, which callers check. The shell gets a second,
 * non-owning wrapper over the same screen. Frame calls, requests and display changes are passed to
 * the tree, while rendering and capture go straight to the screen.
 */
#include "task/engine_task_manager.h"

#include <cstring>

#include "core/app_window.h"
#include "core/settings.h"
#include "core/system_config.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "task/input_screen.h"
#include "task/task_numbers.h"

namespace {

// The screen front end as the tree sees it; owns the screen.
class ScreenPort : public qnTaskScreenPort, public qnInputScreen {
 public:
  explicit ScreenPort(std::unique_ptr<qnScreen> screen) : screen_(std::move(screen)) {}
  qnScreen* GetScreen() override { return screen_.get(); }
  qnPlaneManager* GetPlaneManager() override {
    // Starts as null so that a screen which fills in nothing yields null.
    qnPlaneManager* planes = nullptr;
    screen_->GetPlaneManager(&planes);
    return planes;
  }
  qnWindowHandle GetWindow() override { return reinterpret_cast<qnWindowHandle>(screen_->GetWindow()); }
  // The port is its own input screen, so this pointer is good only while the port lives.
  qnInputScreen* GetInputScreen() override { return this; }

  void SetCursor(int32_t shape) override { screen_->SetCursor(shape); }
  int32_t CursorState() const override { return screen_->GetCursor(); }
  void SetCursorImage(const char* name, int32_t hot_x, int32_t hot_y) override {
    screen_->SetCursorImage(name, hot_x, hot_y);
  }
  bool ClientToLogical(int32_t* x, int32_t* y) const override { return screen_->WindowToLogical(x, y) != 0; }
  bool LogicalToClient(int32_t* x, int32_t* y) const override { return screen_->LogicalToWindow(x, y) != 0; }

 private:
  std::unique_ptr<qnScreen> screen_;
};

// The screen as the shell sees it.
class ShellScreen : public qnGameScreen {
 public:
  // Borrows the screen, which the port owns; this wrapper has to go before the port does.
  explicit ShellScreen(qnScreen* screen) : screen_(screen) {}
  void SetWideScreen(int flag) override { screen_->SetWideScreen(flag); }
  void Suspend() override { screen_->Suspend(); }
  void EnableCustomCursor(int flag) override { screen_->EnableCustomCursor(flag); }
  void SetCursorImage(const char* name, int32_t hot_x, int32_t hot_y) override {
    screen_->SetCursorImage(name, hot_x, hot_y);
  }
  void SetCursor(int shape) override { screen_->SetCursor(shape); }
  void SetGdiCapture(int flag) override { screen_->SetGdiCapture(flag); }

 private:
  qnScreen* screen_;
};

// The settings object's values and its changed flag.
class EngineSettings : public qnTaskSettings {
 public:
  bool TakeSettingsChanged() override { return g_system_config && g_system_config->TakeSettingsChanged(); }
  // Each value is read from the global settings at the time of the call, so a change shows at
  // once; without settings the answer is 0.
  int32_t EffectSpeed() const override { return g_settings ? g_settings->effect.speed : 0; }
  int32_t AutoPointerMove() const override { return g_settings ? g_settings->effect.auto_c : 0; }
  int32_t AutoHideCursor() const override { return g_settings ? g_settings->effect.auto_cd : 0; }
  int32_t AutoHideSeconds() const override { return g_settings ? g_settings->effect.auto_cds : 0; }
  const qnSettings* Values() const override { return g_settings; }
  // On the game thread, which holds the engine lock while tasks run: the
  // user-interface thread changes the settings under the same lock.
  void StorePicturesFolder(const char* folder) override {
    if (!g_settings || !folder) return;
    // Leaves one byte for the terminator: a longer path is cut to the field size minus 1, and
    // strnlen reads no further than that.
    const size_t n = strnlen(folder, sizeof g_settings->etc_picture - 1);
    std::memcpy(g_settings->etc_picture, folder, n);
    g_settings->etc_picture[n] = '\0';
  }
};

qnGameTaskManager* MakeEngineTaskManager(pf::HWND window, uint32_t frame_rate, int32_t screen_mode,
                                         int32_t screen_value) {
  return new qnEngineTaskManager(window, frame_rate, screen_mode, screen_value, &EngineTaskFactory());
}

}  // namespace

qnEngineTaskManager::qnEngineTaskManager(pf::HWND window, uint32_t frame_rate, int32_t screen_mode,
                                         int32_t screen_value, const qnTaskFactory* factory)
    : settings_(std::make_unique<EngineSettings>()) {
  static qnSettings fallback = [] {
    qnSettings s{};
    qn::ApplyDefaultSettings(s);
    return s;
  }();
  qnSettings* settings = g_settings ? g_settings : &fallback;
  auto screen = std::make_unique<qnScreen>(window, screen_mode, screen_value, settings, GetWindowInputDevices(window));
  tasks_ = std::make_unique<qnTaskManager>(frame_rate, reinterpret_cast<qnWindowHandle>(window),
                                           std::make_unique<ScreenPort>(std::move(screen)), factory, settings_.get());
  // Made after the tree because screen() goes through tasks_; without a screen it stays null, and
  // so does Screen().
  if (qnScreen* drawn = this->screen()) shell_screen_ = std::make_unique<ShellScreen>(drawn);
}

// The shell's wrapper points into the screen held under tasks_, so it goes first. The tree goes
// next, while settings_, whose address it was given, still exists.
qnEngineTaskManager::~qnEngineTaskManager() {
  shell_screen_.reset();
  tasks_.reset();
}

qnScreen* qnEngineTaskManager::screen() const {
  qnTaskScreenPort* port = tasks_->screen();
  return port ? port->GetScreen() : nullptr;
}

void qnEngineTaskManager::MarkWholeScreenDirty() {
  if (qnScreen* s = screen()) s->AddDirtyRect(nullptr);
}

void qnEngineTaskManager::RunFrame(uint32_t frame_clock) { tasks_->RunFrame(static_cast<int32_t>(frame_clock)); }

void qnEngineTaskManager::Animate(uint32_t frame_clock) {
  if (qnTaskTop* root = tasks_->root()) root->Animate(static_cast<int32_t>(frame_clock));
}

void qnEngineTaskManager::RenderFrame() {
  // Keeps the render result in the task manager, where ReadDebugCounters picks it up; without a
  // screen the earlier result stays.
  if (qnScreen* s = screen()) tasks_->set_last_render_result(static_cast<uint32_t>(s->RenderFrame()));
}

qnCapturedImage qnEngineTaskManager::CaptureImage() {
  qnScreen* s = screen();
  qnImageHandle* picture = s ? s->CaptureImage() : nullptr;
  if (!picture) return nullptr;
  // The deleter gives the handle back through Release when the last holder lets go, so holders
  // need not know the type behind the pointer.
  return qnCapturedImage(picture, [](void* p) { qnImageHandle::Release(static_cast<qnImageHandle*>(p)); });
}

// Only p2 travels with the broadcast; the task and p1 are ignored. A request outside the list
// returns 0.
intptr_t qnEngineTaskManager::SendRequest(Request request, int32_t, intptr_t, intptr_t p2) {
  switch (request) {
    case Request::kResetMessageWindow: return tasks_->Broadcast(kTaskMsgResetMessageWindow, p2);
    case Request::kReturnToTitle: return tasks_->Broadcast(kTaskMsgReturnToTitle, p2);
    case Request::kShowMessageList: return tasks_->Broadcast(kTaskMsgMesListShow, p2);
    case Request::kShowSceneList: return tasks_->Broadcast(kTaskMsgSceneListShow, p2);
  }
  return 0;
}

qnGameTaskManager::DebugCounters qnEngineTaskManager::ReadDebugCounters() {
  DebugCounters c;
  c.exec_cycle[0] = tasks_->exec_cycle(0);
  c.exec_cycle[1] = tasks_->exec_cycle(1);
  c.render_result = tasks_->last_render_result();
  qnD3DRenderer* renderer = nullptr;
  // The renderer and its device can each be absent; the two device fields are written only when
  // both are there.
  if (qnScreen* s = screen(); s && s->GetRenderer(&renderer) && renderer && renderer->Device()) {
    c.has_device = true;
    c.free_texture_bytes = renderer->Device()->GetAvailableTextureMemory();
  }
  return c;
}

bool qnEngineTaskManager::WriteCaptureBmp(const qnCapturedImage& image, const std::string& path) {
  auto* picture = static_cast<qnImageHandle*>(image.get());
  if (!picture || !picture->image) return false;
  // The captured rows run top-down and the file keeps them bottom-up; the
  // picture is turned back afterwards, since the game loop keeps it.
  if (!picture->image->FlipRows()) return false;
  // The result is kept until the rows are turned back, so a failed save restores the picture too.
  const bool saved = picture->SaveBmpFile(path.c_str()) != 0;
  picture->image->FlipRows();
  return saved;
}

void qnEngineTaskManager::BroadcastDisplayChange() { tasks_->Broadcast(kTaskMsgDisplayChanged, 0); }

void qnEngineTaskManager::SetSaveFolder(const char* folder) {
  // Goes to the root task alone, by id, not to the whole tree; without a root the folder is
  // dropped.
  if (qnTaskTop* root = tasks_->root()) tasks_->SendToTask(kTaskMsgSetSaveFolder, root->id(), 0, TaskParam(folder));
}

qnTaskFactory& EngineTaskFactory() {
  // Built on the first call, so layers can register their types in any order at start-up and all
  // reach the same factory.
  static qnTaskFactory factory;
  return factory;
}

namespace qn {
// Only stores the function; no task manager is built until that function is called.
void InstallEngineTaskManager() { qnSetTaskManagerFactory(&MakeEngineTaskManager); }
}  // namespace qn
