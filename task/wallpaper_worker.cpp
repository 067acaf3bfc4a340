#include "task/wallpaper_worker.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "core/util_shell.h"
#include "core/util_window.h"
#include "platform/os/by_path_files.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/fs_whole_file.h"
#include "platform/os/game_name_parts.h"
#include "platform/os/text_codec.h"
#include "platform/os/thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "task/wallpaper_dialog.h"

namespace {

constexpr size_t kPathBytes = 260;

void ShowBox(const qnWallpaperJob& job, const char* text_utf8, const char* caption_utf8) {
  // A job given up on shows nothing more: its owner is gone.
  if (job.cancel.load()) return;
  pf::MessageBox(job.window, pf::Utf8Text(text_utf8), pf::Utf8Text(caption_utf8), pf::MB_OK);
}

// The save dialog's kinds: pairs of texts, each ended by a NUL, then an empty
// text.
std::string SaveFilter() {
  std::string filter;
  for (const char* text : {"壁紙ファイル(*.bmp)", "*.bmp", "全てのファイル(*.*)", "*.*"}) {
    filter += pf::Utf8ToSjisLossy(text);
    filter += '\0';
  }
  filter += '\0';
  return filter;
}

// Where the save dialog starts: the pictures folder and the game file's name.
void DefaultSavePath(const qnWallpaperJob& job, char* path) {
  const std::string file_part(pf::GameNameLastPart(job.name));
  std::string joined = job.pictures_folder.empty() ? file_part : pf::JoinGameName(job.pictures_folder, file_part);
  if (joined.size() >= kPathBytes) joined = file_part;
  if (joined.size() >= kPathBytes) joined.clear();
  std::memcpy(path, joined.c_str(), joined.size() + 1);
}

// Whether the chosen file can be written: its folder exists and may be
// written, and a file already there is neither a folder nor read-only.
bool CanWrite(const std::string& linux_path) {
  const size_t slash = linux_path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : linux_path.substr(0, slash));
  const uint32_t folder_attributes = pf::by_path::GetFileAttributes(folder);
  if (folder_attributes == pf::kInvalidFileAttributes || !(folder_attributes & pf::kFileAttrFolder) ||
      (folder_attributes & pf::kFileAttrReadOnly)) {
    return false;
  }
  const uint32_t file_attributes = pf::by_path::GetFileAttributes(linux_path);
  return file_attributes == pf::kInvalidFileAttributes ||
         !(file_attributes & (pf::kFileAttrFolder | pf::kFileAttrReadOnly));
}

// Steps of a copy. The game file is read before the destination is touched:
// a picture that cannot be read must not cost the player the file chosen.
// True when the copy was written; `path` is then its engine path.
bool CopyToChosenFile(qnWallpaperJob& job, char* path) {
  DefaultSavePath(job, path);
  if (job.cancel.load()) return false;
  const std::string filter = SaveFilter();
  const std::string title = pf::Utf8ToSjisLossy("壁紙ファイルの保存先を指定して下さい");
  const std::string extension(pf::GameNameEnding(job.name));
  if (!qn::ChooseSaveFileName(job.window, filter.c_str(), title.c_str(), extension.c_str(), path) ||
      job.cancel.load()) {
    return false;
  }
  qnSharedBufferRef picture;
  if (!ReadWholeFileInto(kOpenModeFolderFirst, job.name.c_str(), kWallpaperMaxBytes, picture)) {
    ShowBox(job, "壁紙ファイルが読み込めません", "読み込みエラー");
    return false;
  }
  std::string destination;
  if (!pf::ResolveGamePath(path, destination) || !CanWrite(destination)) {
    picture.Release();
    ShowBox(job, "壁紙ファイルが開けません", "書き込みエラー");
    return false;
  }
  // Through a temporary file renamed into place: a failed write leaves the
  // file that was there, never a part of the picture.
  const pf::WholeFileResult written = pf::by_path::WriteWholeFileAtomically(
      destination, std::string_view(reinterpret_cast<const char*>(picture.data), picture.size));
  picture.Release();
  if (written != pf::WholeFileResult::kOk) {
    ShowBox(job, "壁紙ファイルの書き込みに失敗しました", "書き込みエラー");
    return false;
  }
  const std::string_view folder = pf::GameNameFolderPart(path);
  if (!folder.empty()) job.SetChosenFolder(std::string(folder));
  return true;
}

const char* WallpaperFailureText(pf::WallpaperResult result) {
  switch (result) {
    case pf::WallpaperResult::kNoDesktop: return "壁紙を変更できるデスクトップが見つかりません";
    case pf::WallpaperResult::kNoPicture: return "壁紙ファイルが見つかりません";
    default: return "壁紙を変更できませんでした";
  }
}

void OfferAsWallpaper(qnWallpaperJob& job, const char* path, bool from_script) {
  if (job.cancel.load()) return;
  int32_t style = kWallpaperStyleCurrent;
  if (!AskWallpaperStyle(job.window, &style) || job.cancel.load()) return;
  job.style.store(style);
  pf::WallpaperResult result = pf::WallpaperResult::kNoPicture;
  const int desktop_style = style == kWallpaperStyleCurrent ? -1 : style;
  // A name a script gave may only name a file of the game's folder.
  if (from_script) {
    qn::SetGameFolderWallpaper(desktop_style, path, &result);
  } else {
    qn::SetDesktopWallpaper(desktop_style, path, &result);
  }
  if (result != pf::WallpaperResult::kSet) ShowBox(job, WallpaperFailureText(result), "壁紙の変更");
}

}  // namespace

bool qnWallpaperJob::TakeChosenFolder(std::string& folder) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!folder_pending_) return false;
  folder_pending_ = false;
  folder = chosen_folder_;
  return true;
}

void qnWallpaperJob::SetChosenFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(mutex_);
  chosen_folder_ = folder;
  folder_pending_ = true;
}

void RunWallpaperJob(qnWallpaperJob& job) {
  job.thread_id.store(pf::CurrentThreadId());
  char path[kPathBytes];
  const size_t n = std::min(job.name.size(), kPathBytes - 1);
  std::memcpy(path, job.name.data(), n);
  path[n] = '\0';
  bool wallpaper_allowed = true;
  if (job.mode == kWallpaperCopy || job.mode == kWallpaperCopyAndSet) wallpaper_allowed = CopyToChosenFile(job, path);
  if (wallpaper_allowed && (job.mode == kWallpaperSet || job.mode == kWallpaperCopyAndSet)) {
    OfferAsWallpaper(job, path, job.mode == kWallpaperSet);
  }
  job.done.store(true);
}

bool RequestWallpaperJobEnd(qnWallpaperJob& job) {
  job.cancel.store(true);
  if (job.done.load()) return true;
  pf::EndThreadDialogs(job.thread_id.load(), pf::IDCANCEL);
  return job.done.load();
}
