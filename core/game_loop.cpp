#include "core/game_loop.h"

#include <mutex>

#include "platform/ui/message.h"
#include "platform/ui/window_server.h"

namespace {

std::atomic<qnTaskManagerFactory> g_task_manager_factory{nullptr};

}  // namespace

void qnSetTaskManagerFactory(qnTaskManagerFactory factory) { g_task_manager_factory.store(factory); }
qnTaskManagerFactory qnGetTaskManagerFactory() { return g_task_manager_factory.load(); }

qnGameLoop::qnGameLoop(pf::HWND window, int64_t frame_rate, qnFrameClock& clock)
    : window_(window), frame_rate_(ClampFrameRate(frame_rate)), clock_(clock) {
  worker_.AddLock();
  worker_.AddEvent(0, 1);
  worker_.AddEvent(1, 1);
  worker_.function = &qnGameLoop::ThreadMain;
  worker_.user = this;
}

qnGameLoop::~qnGameLoop() {
  if (started_) {
    Lock();
    end_.store(true);
    Unlock();
    worker_.Join();
  }
  worker_.Destroy();
  captured_.reset();
}

void qnGameLoop::Start() {
  if (started_) return;
  if (worker_.Start() == 0) return;  // no thread: no task manager
  started_ = true;
  // The game thread may show a message box while this thread waits here;
  // sends to this thread are served so nothing waits on a blocked thread.
  pf::Waitable* started[1] = {worker_.FindEvent(0)};
  pf::WaitServingSentMessages(started, pf::kInfinite);
  worker_.ResetEvent(0);
}

qnCapturedImage qnGameLoop::RequestCapture() {
  if (!started_ || !task_manager_.load()) return nullptr;
  capture_request_.store(true);
  pf::Waitable* done[1] = {worker_.FindEvent(1)};
  pf::WaitServingSentMessages(done, pf::kInfinite);
  worker_.ResetEvent(1);
  return captured_;
}

void qnGameLoop::ThreadMain(qnWorkerThread*, void* self) {
  auto* loop = static_cast<qnGameLoop*>(self);
  loop->BuildTaskManager();
  if (!loop->task_manager_.load()) return;
  qnFrameTimer timer(loop->clock_);
  timer.Start(loop->frame_rate_);
  while (loop->Frame(timer)) {}
  loop->TearDown();
}

void qnGameLoop::BuildTaskManager() {
  qnGameTaskManager* manager = nullptr;
  if (qnTaskManagerFactory factory = g_task_manager_factory.load()) {
    manager = factory(window_, frame_rate_, screen_mode_, screen_value_);
    if (manager && !manager->HasRoot()) {
      delete manager;
      manager = nullptr;
    }
  }
  task_manager_.store(manager);
  frame_clock_.store(1);
  worker_.SetEvent(0);
}

bool qnGameLoop::Frame(qnFrameTimer& timer) {
  qnGameTaskManager* manager = task_manager_.load();
  if (end_.load()) return false;
  const bool clock_held = manager && manager->IsClockHeld();
  if (end_.load()) return false;

  if (no_skip_.load()) {
    timer.WaitNextFrame(clock_held);
    if (!clock_held) frame_clock_.fetch_add(60 / frame_rate_);
  } else {
    frame_clock_.store(timer.WaitNextFrame(clock_held));
  }

  Lock();
  const uint32_t clock = frame_clock_.load();
  const bool runs = !hold_.load() && manager;
  if (runs) {
    const bool refresh_due = ++refresh_counter_ >= 5 * frame_rate_;
    if (refresh_due) refresh_counter_ = 0;
    if (redraw_requested_.exchange(false) || refresh_due) manager->MarkWholeScreenDirty();
    manager->RunFrame(clock);
    manager->Animate(clock);
    manager->RenderFrame();
  }
  if (manager) {
    if (capture_request_.load()) {
      captured_.reset();
      captured_ = manager->CaptureImage();
      capture_request_.store(false);
      worker_.SetEvent(1);
    }
    if (display_changed_.load()) {
      manager->BroadcastDisplayChange();
      display_changed_.store(false);
    }
  }
  Unlock();
  // Counted whether or not the frame changed the picture: a still screen
  // presents nothing, yet the game goes on.
  if (runs) pf::NoteGameFrame(window_);

  if (manager) {
    uint32_t measure = 0;
    if (timer.sleep_count > 3) {
      measure = static_cast<uint32_t>(timer.sleep_count / 4);
      timer.sleep_count %= 4;
    }
    manager->SetFrameArgument(measure + 1);
  }
  return true;
}

void qnGameLoop::TearDown() {
  // The task manager's own destruction broadcasts message 3, deletes the root
  // and then the screen: one teardown, in one place.
  delete task_manager_.exchange(nullptr);
  // A capture requested after the last frame must not wait for ever.
  if (capture_request_.exchange(false)) worker_.SetEvent(1);
}
