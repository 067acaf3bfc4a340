#include "task/wallpaper_task.h"

#include <cstring>

#include "core/settings.h"
#include "core/thread_keeper.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"
#include "task/wallpaper_worker.h"

qnTaskChangeWP::qnTaskChangeWP(uint32_t frame_rate, int32_t id, const char* name, qnWindowHandle window,
                               qnTaskSettings* settings)
    : qnTaskBase(frame_rate, id, name), window_(window), settings_(settings) {}

qnTaskChangeWP::~qnTaskChangeWP() {
  if (!job_) return;
  std::shared_ptr<qnWallpaperJob> job = job_;
  if (RequestWallpaperJobEnd(*job)) {
    worker_.join();
    StoreChosenFolder();
    return;
  }
  qn::KeepThreadUntilShutdown(std::move(worker_), [job] { return RequestWallpaperJobEnd(*job); });
}

bool qnTaskChangeWP::worker_running() const { return job_ && !job_->done.load(); }

void qnTaskChangeWP::Start(int32_t mode, const char* name) {
  // The worker gets copies of everything it reads, so a later message or
  // the task's deletion never changes what it works on.
  auto job = std::make_shared<qnWallpaperJob>();
  job->mode = mode;
  if (name) job->name.assign(name, strnlen(name, kMaxNameBytes));
  job->window = static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(window_));
  if (const qnSettings* values = settings_ ? settings_->Values() : nullptr) {
    job->pictures_folder.assign(values->etc_picture, strnlen(values->etc_picture, sizeof values->etc_picture));
  }
  job_ = job;
  worker_ = std::thread([job] { RunWallpaperJob(*job); });
}

void qnTaskChangeWP::StoreChosenFolder() {
  std::string folder;
  if (job_ && job_->TakeChosenFolder(folder) && settings_) settings_->StorePicturesFolder(folder.c_str());
}

int qnTaskChangeWP::Update(int32_t frame_time, uint32_t frame_arg) {
  StoreChosenFolder();
  return qnTaskBase::Update(frame_time, frame_arg);
}

intptr_t qnTaskChangeWP::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                       intptr_t* out) {
  switch (type) {
    case kTaskMsgWallpaperCopy:
      // Once a worker exists the message is ignored whole: its mode and name
      // could no longer be used.
      if (!job_) Start(static_cast<int32_t>(p1), reinterpret_cast<const char*>(p2));
      return 0;
    case kTaskMsgWallpaperIdle: {
      // The worker leaves the folder before it reports done, so a finished
      // worker's folder is in place when the script hears it.
      const bool running = worker_running();
      StoreChosenFolder();
      if (out) *out = running ? 0 : 1;
      return 0;
    }
    default: return qnTaskBase::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

namespace {

qnTaskBase* MakeWallpaperTask(const qnTaskCreateArgs& a) {
  return new qnTaskChangeWP(a.frame_rate, a.id, a.name, a.screen_window, a.settings);
}

}  // namespace

void RegisterWallpaperTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeChangeWP, MakeWallpaperTask); }
