/*
 * Plays a movie through a chain built in Open: a stream feeds the graph, which sends pictures to a
 * window sink and sound to the mixer. Open starts by releasing the earlier chain, and a failure
 * releases whatever was built. Play and Stop work on an opened movie, while the owner window's
 * hook clears the playing flag from another thread, which is why that flag is atomic.
 */
#include "sound/movie_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "core/hook_registry.h"
#include "core/sound_device.h"
#include "platform/movie/movie_window_sink.h"
#include "platform/os/clock.h"
#include "platform/ui/ui_types.h"
#include "sound/sound_mixer.h"
#include "sound/video_source_mem_stream.h"

namespace {

// Guards the flag and the outputs together, so Open cannot see one without the other.
std::mutex g_test_outputs_mutex;
bool g_has_test_outputs = false;
pf::MoviePlayer::Outputs g_test_outputs;

}  // namespace

qnMoviePlayer::qnMoviePlayer() = default;

qnMoviePlayer::~qnMoviePlayer() { Close(); }

void qnMoviePlayer::SetOutputsForTesting(const pf::MoviePlayer::Outputs* outputs) {
  std::lock_guard<std::mutex> lock(g_test_outputs_mutex);
  g_has_test_outputs = outputs != nullptr;
  // Null also resets the stored outputs, so no pointers to a test's objects stay behind.
  g_test_outputs = outputs ? *outputs : pf::MoviePlayer::Outputs{};
}

int32_t qnMoviePlayer::VolumePercentToMillibels(int32_t percent) {
  // Zero has no finite logarithm, so the floor is returned before the formula. Even 1 percent
  // gives only about -6644.
  if (percent <= 0) return -10000;
  const double x = std::clamp(percent * 0.01, 0.0, 1.0);
  return static_cast<int32_t>(std::log10(x) * 33.22 * 100);
}

int qnMoviePlayer::Open(const char* file_name, pf::HWND owner) {
  try {
    Release();
    if (!file_name) return 0;
    const std::optional<pf::MovieContainer> container = pf::MovieContainerForName(file_name);
    if (!container) return 0;
    // At most 259 characters are kept, leaving room for the terminator. A longer name is cut, and
    // the cut name is what the stream opens.
    const size_t length = strnlen(file_name, kFileNameSize - 1);
    std::memcpy(file_name_, file_name, length);
    file_name_[length] = 0;
    stream_ = std::make_unique<qnVideoSourceFilter_MemStream>(file_name_);
    if (!stream_->opened()) {
      Release();
      return 0;
    }
    pf::MoviePlayer::Outputs outputs;
    bool testing = false;
    {
      std::lock_guard<std::mutex> lock(g_test_outputs_mutex);
      testing = g_has_test_outputs;
      outputs = g_test_outputs;
    }
    // Test outputs replace both the sink and the mixer. Otherwise a missing sound device or mixer
    // leaves the mixer output null and the open still goes ahead.
    if (!testing) {
      sink_ = std::make_unique<pf::WindowVideoSink>(owner);
      outputs.video = sink_.get();
      qnSoundDevice* device = qnSoundDevice::Current();
      qnSoundMixer* mixer = device ? device->mixer() : nullptr;
      outputs.mixer = mixer ? mixer->output() : nullptr;
    }
    graph_ = pf::MoviePlayer::Open(stream_.get(), *container, outputs);
    if (!graph_) {
      Release();
      return 0;
    }
    SetupVideoWindow(owner);
    opened_ = 1;
    playing_.store(0);
    pf::SleepMs(kSettleMs);
    return 1;
  } catch (const std::bad_alloc&) {
    Release();
    return 0;
  }
}

void qnMoviePlayer::SetupVideoWindow(pf::HWND owner) {
  if (!owner || !graph_) return;
  owner_ = owner;
  // The hook is in place before the graph learns which window to notify, so its first message
  // finds a handler. The flag records whether Release has a hook to remove.
  hooked_ = qnHookRegistry::AddHook(owner, this, &OwnerHook) != 0;
  graph_->SetNotifyWindow(owner, kMovieNotifyMessage, 0);
}

int qnMoviePlayer::Play() {
  if (!opened_ || playing_.load()) return 0;
  pf::SleepMs(kSettleMs);
  // Set before Run: a very short movie could end on the hook's thread at once, and a later store
  // of 1 would overwrite that end.
  playing_.store(1);
  if (!graph_->Run()) {
    // A movie that did not start is not playing: a script that waits for its
    // end would otherwise wait for ever.
    playing_.store(0);
    return 0;
  }
  return 1;
}

int qnMoviePlayer::Stop() {
  if (!opened_ || !playing_.load()) return 0;
  graph_->Pause();
  graph_->Stop();
  playing_.store(0);
  return 1;
}

void qnMoviePlayer::Close() {
  // Tests the graph and not the opened flag. A second Close finds nothing to stop or free.
  if (graph_ && playing_.load()) {
    graph_->Pause();
    graph_->Stop();
  }
  playing_.store(0);
  Release();
}

void qnMoviePlayer::Repaint() {
  if (opened_ && playing_.load() && graph_) graph_->Repaint();
}

int qnMoviePlayer::SetVolume(int32_t hundredths) {
  if (!opened_ || !graph_) return 0;
  return graph_->SetVolume(hundredths) ? 1 : 0;
}

void qnMoviePlayer::Release() {
  // The hook goes first: once RemoveHook returns, no call of it runs on the
  // user-interface thread, and what it uses may go.
  if (hooked_) qnHookRegistry::RemoveHook(owner_, this, &OwnerHook);
  hooked_ = false;
  // The graph holds plain pointers to the sink and the stream, so it must be destroyed before
  // them.
  graph_.reset();
  sink_.reset();
  stream_.reset();
  owner_ = 0;
  opened_ = 0;
}

pf::LRESULT qnMoviePlayer::OwnerHook(void* object, pf::HWND, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM) {
  auto* self = static_cast<qnMoviePlayer*>(object);
  if (!self->graph_) return 0;
  if (message == kMovieNotifyMessage) {
    pf::MovieEvent event;
    // Takes every queued event, not just one, so an end event behind others is not left waiting
    // for another message.
    while (self->graph_->GetEvent(&event)) {
      if (event.code == pf::kMovieEventComplete || event.code == pf::kMovieEventUserAbort ||
          event.code == pf::kMovieEventStreamErrorStopped) {
        self->playing_.store(0);
      }
    }
    return 1;
  }
  // Unlike Repaint, this redraws a paused or stopped movie too, since the window's picture needs
  // renewing either way.
  if (message == pf::WM_SIZE || (message == pf::WM_ACTIVATE && wParam == pf::WA_ACTIVE)) self->graph_->Repaint();
  return 0;
}
