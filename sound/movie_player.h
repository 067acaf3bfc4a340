// qnMoviePlayer: plays one movie file from the game data over the main
// window. The file's extension chooses its container; its bytes come through
// a read-ahead stream on the file manager; the platform's player decodes it,
// shows it over the owner window and plays its sound in the mixer.
//
// The owner window's hook, run on the user-interface thread, drains the
// player's events when message 1134 arrives and clears `playing` when the
// movie ended or broke. The hook is removed before anything it uses is
// released, and removal waits for a call of it that is running.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/private_messages.h"
#include "platform/movie/movie_player.h"
#include "platform/ui/ui_types.h"

class qnVideoSourceFilter_MemStream;

class qnMoviePlayer {
 public:
  static constexpr size_t kFileNameSize = 260;
  // The wait after an open and before a run, which lets the first pictures
  // arrive before the screen is handed over.
  static constexpr uint32_t kSettleMs = 100;

  qnMoviePlayer();
  ~qnMoviePlayer();
  qnMoviePlayer(const qnMoviePlayer&) = delete;
  qnMoviePlayer& operator=(const qnMoviePlayer&) = delete;

  // 1 when the movie opened over the owner window, else 0 with nothing kept.
  int Open(const char* file_name, pf::HWND owner);
  // 1 when a stopped, opened movie started to play.
  int Play();
  // 1 when a playing movie stopped (its position kept).
  int Stop();
  // Hides the movie, stops it and releases everything.
  void Close();
  // Shows the current picture again while playing.
  void Repaint();
  // The movie's sound volume in hundredths of a decibel (-10000 to 0); 0
  // when nothing is open or the movie has no sound.
  int SetVolume(int32_t hundredths);

  int opened() const { return opened_; }
  int playing() const { return playing_.load(); }
  bool has_audio() const { return graph_ && graph_->has_audio(); }
  pf::HWND owner() const { return owner_; }
  const char* file_name() const { return file_name_; }

  // Hundredths of a decibel for a volume in percent: -10000 at 0 or below,
  // else log10(percent / 100) x 3322, cut towards zero.
  static int32_t VolumePercentToMillibels(int32_t percent);

  // The outputs players use from now on in place of the owner window and
  // the sound device (tests read pictures and sound from them); null
  // restores the usual ones.
  static void SetOutputsForTesting(const pf::MoviePlayer::Outputs* outputs);

 private:
  static pf::LRESULT OwnerHook(void* object, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam,
                               pf::LPARAM lParam);
  void SetupVideoWindow(pf::HWND owner);
  void Release();

  std::unique_ptr<qnVideoSourceFilter_MemStream> stream_;
  std::unique_ptr<pf::MovieVideoSink> sink_;
  std::unique_ptr<pf::MoviePlayer> graph_;
  pf::HWND owner_ = 0;
  bool hooked_ = false;
  char file_name_[kFileNameSize] = {};
  int opened_ = 0;
  std::atomic<int> playing_{0};
};
