// The wallpaper task's worker: asks where to save a copy of a game picture,
// writes it, and offers it (or a picture on disk) as the desktop wallpaper.
// Dialogs and message boxes are modal on the worker's own thread, so the game
// keeps running meanwhile.
//
// The worker works on a job of its own, shared with the task: the task may
// be deleted while the worker still waits for the player, and the worker
// never touches the task or the settings record. What it has to say back (the
// folder the next save starts in) waits in the job until the game thread
// takes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/ui/ui_types.h"

enum qnWallpaperMode : int32_t {
  kWallpaperCopy = 0,        // save a copy of the game picture where the player chooses
  kWallpaperSet = 1,         // offer a picture on disk as the wallpaper
  kWallpaperCopyAndSet = 2,  // both: the copy becomes the wallpaper
};

// The largest game picture the worker copies.
inline constexpr uint64_t kWallpaperMaxBytes = 256ull << 20;

struct qnWallpaperJob {
  // Given before the worker starts, never changed after.
  std::string name;  // CP932: a game file (copy), or a disk path (mode 1)
  int32_t mode = kWallpaperCopy;
  pf::HWND window = 0;          // owner of every dialog and box
  std::string pictures_folder;  // CP932: ETC/picture when the job was made

  // Set from outside: give up at the next step, and close the dialog shown.
  std::atomic<bool> cancel{false};
  // Written by the worker.
  std::atomic<uint32_t> thread_id{0};  // the worker's thread, while it runs
  std::atomic<bool> done{false};
  std::atomic<int32_t> style{0};  // the style chosen in dialog 212

  // ETC/picture for the next save, once a copy was written; taken once.
  bool TakeChosenFolder(std::string& folder);
  void SetChosenFolder(const std::string& folder);

 private:
  std::mutex mutex_;
  std::string chosen_folder_;
  bool folder_pending_ = false;
};

// The worker's whole work; marks the job done at the end.
void RunWallpaperJob(qnWallpaperJob& job);

// Asks the worker to give up: the dialog it waits in is closed as a Cancel
// and it does nothing more after the step it is in. True once it has ended.
bool RequestWallpaperJobEnd(qnWallpaperJob& job);
