/*
 * Runs script-driven movies through one MovieSlot per script task, made by the first open and
 * owned by the task together with its deleter. An open takes input and the screen from the game,
 * and a failed open, the end call or the task's deletion hands them back. The calls in between
 * find the slot through the host, and without one they report 0 or change nothing.
 */
#include "sound/movie_natives.h"

#include <utility>

#include "core/settings.h"
#include "core/system_config.h"
#include "graphics/screen.h"
#include "script/natives_common.h"
#include "script/natives_resource_path.h"
#include "script/script_native_table.h"
#include "sound/movie_player.h"
#include "task/input_messages.h"

namespace qn {
namespace {

constexpr const char* kMovieCategory = "movie";
constexpr size_t kMoviePathSize = qnMoviePlayer::kFileNameSize;
constexpr int kCursorShapeArrow = 1;
constexpr int32_t kFullVolumePercent = 100;

// The script task's player, with what it took from the game while the movie
// plays: input off and the screen inactive.
struct MovieSlot {
  qnMoviePlayer player;
  qnTaskScript* task = nullptr;
  // True from a successful open until DropSlot. DestroySlot reads it to tell a movie cut short
  // from one already ended.
  bool holds_game = false;
};

void SwitchInput(qnTaskScript* task, int on) { task->SendToInputTask(kInputMsgInputSwitch, 0, on, 0, nullptr); }

void SetScreenActive(qnTaskScript* task, int active) {
  if (qnScreen* screen = task->screen()) screen->SetActive(active);
}

// Gives back what a movie took: the screen, the arrow cursor and input.
void GiveGameBack(qnTaskScript* task) {
  SetScreenActive(task, 1);
  if (qnScreen* screen = task->screen()) screen->SetCursor(kCursorShapeArrow);
  SwitchInput(task, 1);
}

// The task's player goes with the task: a movie still holding the game (the
// script ended or was deleted mid-movie) gives it back, or the game would stay
// deaf to input.
void DestroySlot(void* p) {
  auto* slot = static_cast<MovieSlot*>(p);
  slot->player.Close();
  if (slot->holds_game) {
    GiveGameBack(slot->task);
  } else {
    SetScreenActive(slot->task, 1);
  }
  delete slot;
}

MovieSlot* SlotOf(void* host) { return static_cast<MovieSlot*>(ScriptHost(host)->movie_player().object); }

// Ends the slot without the give-back of a deletion.
void DropSlot(qnTaskScript* task) {
  auto* slot = static_cast<MovieSlot*>(task->movie_player().object);
  // The flag is cleared before the reset, so a DestroySlot run by it does not send the input
  // switch or set the cursor. Callers do their own give-back.
  if (slot) slot->holds_game = false;
  task->movie_player().Reset();
}

int32_t OpenMovie(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  // With movies disabled the script gets 0 before input, the screen or an existing slot is
  // touched.
  if (g_settings && g_settings->etc_disablemovie != 0) return PushResult(result, 0);
  qnTaskScript* task = ScriptHost(host);
  ExpandScriptText(vm, args[0], qnScriptTextBuffer, kScriptTextBufferSize);
  char path[kMoviePathSize] = {};
  ResolveScriptResourcePath(qnScriptTextBuffer, kMovieCategory, path, sizeof path);
  MovieSlot* slot = SlotOf(host);
  // A second open reuses the slot. The player drops its previous movie itself at the start of
  // Open.
  if (!slot) {
    slot = new MovieSlot;
    slot->task = task;
    task->movie_player().Own(slot, &DestroySlot);
  }
  SwitchInput(task, 0);
  SetScreenActive(task, 0);
  // Without a screen the owner is 0, and for that the player installs no hook.
  const pf::HWND owner = task->screen() ? task->screen()->GetWindow() : 0;
  if (!slot->player.Open(path, owner)) {
    // A failed open has to undo both switches here, because DropSlot suppresses the full
    // give-back. The cursor was not changed, so it is left alone.
    SwitchInput(task, 1);
    SetScreenActive(task, 1);
    DropSlot(task);
    return PushResult(result, 0);
  }
  slot->holds_game = true;
  return PushResult(result, 1);
}

int32_t PlayMovie(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  MovieSlot* slot = SlotOf(host);
  return PushResult(result, slot ? slot->player.Play() : 0);
}

int32_t StopMovie(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  MovieSlot* slot = SlotOf(host);
  // Stopping keeps the slot and leaves input off, so the script can play again. EndMovie is what
  // hands the game back.
  return PushResult(result, slot ? slot->player.Stop() : 0);
}

int32_t EndMovie(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  MovieSlot* slot = SlotOf(host);
  if (!slot) return PushResult(result, 0);
  qnTaskScript* task = ScriptHost(host);
  // The result of Stop is ignored, since a movie that ran to its end is no longer playing. The
  // slot goes before the give-back, so the player is closed by the time the screen and input
  // return.
  slot->player.Stop();
  DropSlot(task);
  GiveGameBack(task);
  return PushResult(result, 1);
}

int32_t IsMoviePlaying(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  MovieSlot* slot = SlotOf(host);
  // Drops to 0 once the player's window hook has handled an end event, which is what a waiting
  // script polls for.
  return PushResult(result, slot && slot->player.opened() ? slot->player.playing() : 0);
}

int32_t RepaintMovie(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  if (MovieSlot* slot = SlotOf(host)) slot->player.Repaint();
  return kScriptContinue;
}

int32_t SetMovieVolume(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  MovieSlot* slot = SlotOf(host);
  if (!slot || !slot->player.opened() || !slot->player.has_audio()) return kScriptContinue;
  const int32_t percent = Signed(args[0]);
  // 100 percent and above is full volume, 0. Below that the curve applies: 50 percent gives
  // log10(0.5) x 3322, cut to -1000.
  slot->player.SetVolume(percent < kFullVolumePercent ? qnMoviePlayer::VolumePercentToMillibels(percent) : 0);
  return kScriptContinue;
}

}  // namespace

void RegisterMovieNatives() {
  const std::pair<uint32_t, qnScriptNative> natives[] = {
      {265, OpenMovie},      {266, PlayMovie},    {267, StopMovie},      {268, EndMovie},
      {269, IsMoviePlaying}, {270, RepaintMovie}, {417, SetMovieVolume},
  };
  for (const auto& [number, native] : natives) SetScriptTaskNative(number, native);
}

}  // namespace qn
