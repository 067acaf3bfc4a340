// The wallpaper task (type 43): lets the player take a picture of the game
// home. Message 348 starts a worker that saves a copy of a game picture where
// the player chooses and, when asked, offers it as the desktop wallpaper;
// message 349 tells whether the worker has finished. A task starts at most
// one worker in its life.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "task/task_base.h"
#include "task/task_host.h"

class qnTaskFactory;
struct qnWallpaperJob;

class qnTaskChangeWP : public qnTaskBase {
 public:
  // The longest name 348 takes, without its NUL.
  static constexpr size_t kMaxNameBytes = 259;

  // `window` owns the dialogs; `settings` gives ETC/picture and takes the
  // folder of the last copy (may be null: no folder is remembered).
  qnTaskChangeWP(uint32_t frame_rate, int32_t id, const char* name, qnWindowHandle window, qnTaskSettings* settings);
  // A worker still running is asked to give up and left to finish on its
  // own: the game thread never waits for the player.
  ~qnTaskChangeWP() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  bool worker_running() const;

 private:
  void Start(int32_t mode, const char* name);
  // Gives ETC/picture the folder of a copy just written.
  void StoreChosenFolder();

  const qnWindowHandle window_;
  qnTaskSettings* const settings_;
  std::shared_ptr<qnWallpaperJob> job_;  // null until the first 348
  std::thread worker_;
};

void RegisterWallpaperTaskType(qnTaskFactory& factory);
