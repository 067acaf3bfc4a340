#include "platform/movie/movie_player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/audio/mixer_device.h"
#include "platform/movie/movie_audio_stream.h"
#include "platform/movie/movie_decoder.h"
#include "platform/movie/movie_pace.h"
#include "platform/movie/movie_sound_timeline.h"
#include "platform/ui/message.h"

namespace pf {
namespace {

// Pictures decoded ahead of the clock, and the sound kept ahead of the mixer.
constexpr size_t kQueuedPictures = 4;
constexpr size_t kSoundFrames = MovieAudioStream::kRate;      // one second
constexpr size_t kSoundChunk = 8192;                          // room wanted before the next packet
constexpr size_t kSoundMargin = MovieAudioStream::kRate / 4;  // queued sound that lets pictures go first
// Memory of shown pictures kept for the next ones, and its alignment (the
// converter's vector code wants whole aligned blocks).
constexpr size_t kSparePictures = 2;
constexpr size_t kPixelAlign = 64;
// The longest the worker sleeps before it looks at the clock again.
constexpr auto kPollStep = std::chrono::milliseconds(4);

class SteadyMovieClock : public MovieClock {
 public:
  int64_t NowMicros() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

MovieClock* SystemMovieClock() {
  static SteadyMovieClock clock;
  return &clock;
}

struct MoviePlayer::Impl : MoviePace::Follower {
  enum class Mode { kStopped, kPaused, kRunning };
  struct FreePixels {
    void operator()(uint8_t* pixels) const { std::free(pixels); }
  };
  using Pixels = std::unique_ptr<uint8_t, FreePixels>;
  struct Picture {
    Pixels pixels;  // null when nothing shows pictures
    size_t bytes = 0;
    int32_t width = 0, height = 0, pitch = 0;
    int64_t pts_us = 0;
  };
  // Sound laid on the movie's time, not yet in the ring: silence, then
  // samples.
  struct PendingSound {
    int64_t silence_frames = 0;
    std::vector<int16_t> samples;  // interleaved stereo
    size_t written = 0;            // frames of samples already in the ring
  };
  // Sound as the decoder gave it, before it is laid.
  struct DecodedSound {
    std::optional<int64_t> pts_us;
    std::vector<int16_t> samples;
  };

  std::unique_ptr<MovieDecoder> decoder;
  Outputs outputs;
  MovieClock* clock = nullptr;
  std::unique_ptr<MovieAudioStream> sound;  // when the sound plays through a mixer

  mutable std::mutex mutex;
  std::condition_variable wake;
  Mode mode = Mode::kStopped;
  bool quit = false;
  bool finished = false;      // the end or an error was queued
  bool decoder_done = false;  // every stream decoded to its end, or a failure
  bool sound_done = false;
  bool pictures_done = false;
  bool decoder_failed = false;
  int64_t clock_base_us = 0;  // movie time before the current run
  int64_t run_started_at = 0;
  std::deque<Picture> pictures;
  MovieSoundTimeline timeline;
  std::deque<PendingSound> pending_sound;
  int64_t pending_frames = 0;  // of silence and samples in pending_sound
  Picture last;
  bool has_last = false;
  // Memory of pictures shown, for the decoder to convert the next ones into.
  std::vector<Picture> spare;
  // Worker only: the memory lent to the decoder for the picture it converts.
  Picture lent;
  const uint8_t* lent_at = nullptr;
  std::deque<MovieEvent> events;
  HWND notify_window = 0;
  WindowMessage notify_message = WM_NULL;
  LPARAM notify_param = 0;
  std::atomic<uint64_t> shown{0};
  // Bumped by every call that changes what the worker should do, so that
  // one made while the worker had the lock out is not missed.
  uint64_t pokes = 0;
  // Catch-up requests made, and the latest that a whole look of the worker,
  // begun after it, answered.
  uint64_t catch_ups_asked = 0;
  uint64_t catch_ups_answered = 0;
  std::condition_variable caught_up;
  std::thread worker;

  int64_t ClockLocked() const {
    if (sound) return static_cast<int64_t>(sound->FramesPlayed() * 1000000 / MovieAudioStream::kRate);
    return clock_base_us + (mode == Mode::kRunning ? clock->NowMicros() - run_started_at : 0);
  }

  void QueueEventLocked(int32_t code) {
    events.push_back({code, 0, 0});
    if (notify_window != 0) PostMessage(notify_window, notify_message, 0, notify_param);
  }

  void Show(const Picture& picture) {
    if (outputs.video && picture.pixels) {
      outputs.video->ShowFrame(picture.pixels.get(), picture.width, picture.height, picture.pitch, picture.pts_us);
    }
  }

  void FlushPendingSoundLocked() {
    while (sound && !pending_sound.empty()) {
      PendingSound& front = pending_sound.front();
      if (front.silence_frames > 0) {
        const size_t room = static_cast<size_t>(std::min<int64_t>(front.silence_frames, kSoundFrames));
        const size_t silence = sound->WriteSilence(room);
        front.silence_frames -= static_cast<int64_t>(silence);
        pending_frames -= static_cast<int64_t>(silence);
        if (front.silence_frames > 0) return;
      }
      const size_t frames = front.samples.size() / 2;
      const size_t written = sound->Write(front.samples.data() + front.written * 2, frames - front.written);
      front.written += written;
      pending_frames -= static_cast<int64_t>(written);
      if (front.written < frames) return;
      pending_sound.pop_front();
    }
  }

  // Queues decoded sound at the time its stamp gives it.
  void LaySoundLocked(DecodedSound& decoded) {
    const size_t frames = decoded.samples.size() / 2;
    const int64_t laid_end = static_cast<int64_t>(sound->QueuedEnd()) + pending_frames;
    const MovieSoundTimeline::Placement placement = timeline.Place(decoded.pts_us, frames, laid_end);
    if (placement.silence_frames == 0 && placement.skipped_frames >= frames) return;
    PendingSound laid;
    laid.silence_frames = placement.silence_frames;
    if (placement.skipped_frames == 0) {
      laid.samples = std::move(decoded.samples);
    } else {
      laid.samples.assign(decoded.samples.begin() + static_cast<ptrdiff_t>(placement.skipped_frames * 2),
                          decoded.samples.end());
    }
    pending_frames += laid.silence_frames + static_cast<int64_t>(laid.samples.size() / 2);
    pending_sound.push_back(std::move(laid));
  }

  bool PlayedOutLocked() const {
    return decoder_done && pictures.empty() && pending_sound.empty() && (!sound || sound->Queued() == 0);
  }

  static Pixels Allocate(size_t bytes) {
    // aligned_alloc wants a multiple of the alignment.
    return Pixels(
        static_cast<uint8_t*>(std::aligned_alloc(kPixelAlign, (bytes + kPixelAlign - 1) / kPixelAlign * kPixelAlign)));
  }

  // Memory for the decoder's next picture: a shown picture's, when it is
  // large enough, so that neither a copy nor fresh pages are paid for.
  uint8_t* LendPictureMemory(size_t bytes) {
    if (!outputs.video) return nullptr;
    if (!lent.pixels || lent.bytes < bytes) {
      lent.pixels = Allocate(bytes);
      lent.bytes = lent.pixels ? bytes : 0;
    }
    lent_at = lent.pixels.get();
    return lent.pixels.get();
  }

  // The picture the decoder handed out: the lent memory itself, or a copy
  // of the decoder's own (a picture it did not convert).
  Picture Keep(const uint8_t* pixels, int32_t w, int32_t h, int32_t pitch, int64_t pts_us) {
    Picture picture;
    if (outputs.video && pixels && pixels == lent_at) {
      picture = std::move(lent);
      lent = Picture{};
    } else if (outputs.video && pixels) {
      picture.bytes = static_cast<size_t>(pitch) * static_cast<size_t>(h);
      picture.pixels = Allocate(picture.bytes);
      if (picture.pixels) std::memcpy(picture.pixels.get(), pixels, picture.bytes);
    }
    lent_at = nullptr;
    picture.width = w;
    picture.height = h;
    picture.pitch = pitch;
    picture.pts_us = pts_us;
    return picture;
  }

  // One packet's worth of decoding of `wanted` (any stream, in file order,
  // when unset), with the lock released around the decoder (only this
  // thread touches it).
  MovieDecoder::Step DecodeOne(std::unique_lock<std::mutex>& lock, std::optional<MovieStream> wanted) {
    int32_t width = 0, height = 0;
    if (outputs.video) outputs.video->TargetSize(&width, &height);
    if (!lent.pixels && !spare.empty()) {
      lent = std::move(spare.back());
      spare.pop_back();
    }
    lock.unlock();
    decoder->SetVideoTarget(width, height);
    std::vector<Picture> decoded;
    std::vector<DecodedSound> sounds;
    const MovieDecoder::VideoOut video_out = [&](const uint8_t* pixels, int32_t w, int32_t h, int32_t pitch,
                                                 int64_t pts_us) {
      decoded.push_back(Keep(pixels, w, h, pitch, pts_us));
    };
    const MovieDecoder::AudioOut audio_out = [&](const int16_t* data, size_t frames, int64_t pts_us) {
      if (!sound) return;
      DecodedSound got;
      if (pts_us != MovieDecoder::kUnstamped) got.pts_us = pts_us;
      got.samples.assign(data, data + frames * 2);
      sounds.push_back(std::move(got));
    };
    const MovieDecoder::Step step =
        wanted ? decoder->NextOf(*wanted, video_out, audio_out) : decoder->Next(video_out, audio_out);
    lock.lock();
    for (Picture& picture : decoded) pictures.push_back(std::move(picture));
    for (DecodedSound& got : sounds) LaySoundLocked(got);
    if (step == MovieDecoder::Step::kError) {
      decoder_done = true;
      decoder_failed = true;
    }
    return step;
  }

  bool WantsSoundLocked() const {
    return sound && !sound_done && pending_sound.empty() && sound->Room() >= kSoundChunk;
  }
  bool WantsPicturesLocked() const {
    return decoder->has_video() && !pictures_done && pictures.size() < kQueuedPictures;
  }

  MovieDecoder::Step StepSound(std::unique_lock<std::mutex>& lock) {
    const MovieDecoder::Step step = DecodeOne(lock, MovieStream::kAudio);
    // Sound again after a stretch without: the clock is the sound again.
    if (!pending_sound.empty() && !sound_done) sound->SetSilenceCounts(false);
    if (step == MovieDecoder::Step::kEnd) EndSoundLocked();
    return step;
  }

  MovieDecoder::Step StepPictures(std::unique_lock<std::mutex>& lock) {
    const MovieDecoder::Step step = DecodeOne(lock, MovieStream::kVideo);
    if (step == MovieDecoder::Step::kEnd) EndPicturesLocked();
    return step;
  }

  // The sound is the clock and is decoded whenever its ring has room, the
  // pictures while fewer than a few wait; each stream reads past the other's
  // packets as far as it needs (held: as far as it may). The pictures go
  // first while the ring holds a good margin of sound: they have the
  // smaller lead. Answers whether anything was stepped.
  bool DecodeWanted(std::unique_lock<std::mutex>& lock) {
    if (decoder_done) return false;
    if (!sound && !decoder->has_video()) {
      // Nothing is decoded (sound without a mixer): read to the end.
      if (DecodeOne(lock, std::nullopt) == MovieDecoder::Step::kEnd) decoder_done = true;
      return true;
    }
    const bool wants_sound = WantsSoundLocked();
    const bool wants_pictures = WantsPicturesLocked();
    const bool sound_first = wants_sound && (!wants_pictures || sound->Queued() < kSoundMargin);
    if (sound_first && StepSound(lock) != MovieDecoder::Step::kHeld) return true;
    if (wants_pictures && StepPictures(lock) != MovieDecoder::Step::kHeld) return true;
    if (wants_sound && !sound_first && StepSound(lock) != MovieDecoder::Step::kHeld) return true;
    // The sound cannot be had before more pictures are taken, and as many
    // as may wait already do: the clock runs on through the silence so that
    // they come due.
    if (wants_sound) sound->SetSilenceCounts(true);
    return false;
  }

  // No more sound is coming: the clock runs on with the mixer's time.
  void EndSoundLocked() {
    sound_done = true;
    sound->SetSilenceCounts(true);
    decoder_done = pictures_done || !decoder->has_video();
  }
  void EndPicturesLocked() {
    pictures_done = true;
    decoder_done = sound_done || !sound;
  }

  // One look at what is due: shows the pictures the clock has reached,
  // feeds the ring, tells of the end, and decodes one step of what is
  // wanted. Answers whether it did anything that calls for another look.
  bool LookOnce(std::unique_lock<std::mutex>& lock) {
    if (finished) return false;
    const bool running = mode == Mode::kRunning;
    if (running) {
      const int64_t now = ClockLocked();
      while (!pictures.empty() && pictures.front().pts_us <= now) {
        if (has_last && last.pixels && spare.size() < kSparePictures) spare.push_back(std::move(last));
        last = std::move(pictures.front());
        pictures.pop_front();
        has_last = true;
        Show(last);
        shown.fetch_add(1);
      }
    }
    FlushPendingSoundLocked();
    if (running && decoder_failed) {
      finished = true;
      QueueEventLocked(kMovieEventStreamErrorStopped);
      return true;
    }
    if (running && PlayedOutLocked()) {
      finished = true;
      QueueEventLocked(kMovieEventComplete);
      return true;
    }
    return DecodeWanted(lock);
  }

  // Pictures and sound are decoded ahead while there is room, also before
  // the first run and while held, so a run starts with them at hand; they
  // are shown and played only while running.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!quit) {
      const uint64_t asked = catch_ups_asked;
      const uint64_t poked = pokes;
      if (LookOnce(lock)) continue;
      // Nothing more to do for the clock as it stands.
      if (catch_ups_answered < asked) {
        catch_ups_answered = asked;
        caught_up.notify_all();
      }
      // Told something while the decoder had the lock out: look again.
      if (pokes != poked) continue;
      if (mode == Mode::kRunning && !finished) {
        wake.wait_for(lock, kPollStep);
      } else {
        wake.wait(lock);
      }
    }
    caught_up.notify_all();
  }

  void PokeLocked() { ++pokes; }

  bool CatchUp(std::chrono::steady_clock::time_point deadline) override {
    std::unique_lock<std::mutex> lock(mutex);
    const uint64_t ticket = ++catch_ups_asked;
    PokeLocked();
    wake.notify_all();
    return caught_up.wait_until(lock, deadline, [&] { return catch_ups_answered >= ticket || quit; });
  }
};

MoviePlayer::MoviePlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<MoviePlayer> MoviePlayer::Open(MovieSource* source, MovieContainer container, const Outputs& outputs,
                                               std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->decoder = MovieDecoder::Open(source, container, outputs.mixer != nullptr, error);
  if (!impl->decoder) return nullptr;
  impl->outputs = outputs;
  impl->clock = outputs.clock ? outputs.clock : SystemMovieClock();
  if (impl->decoder->has_audio() && outputs.mixer) {
    impl->sound = std::make_unique<MovieAudioStream>(kSoundFrames);
    outputs.mixer->AddStream(impl->sound.get());
  }
  Impl* raw = impl.get();
  // Pictures are converted straight into memory the player keeps.
  impl->decoder->SetPictureMemory([raw](size_t bytes) { return raw->LendPictureMemory(bytes); });
  impl->worker = std::thread([raw] { raw->Work(); });
  if (outputs.pace) outputs.pace->Follow(raw);
  return std::unique_ptr<MoviePlayer>(new MoviePlayer(std::move(impl)));
}

MoviePlayer::~MoviePlayer() {
  if (impl_->outputs.pace) impl_->outputs.pace->Unfollow(impl_.get());
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->quit = true;
    impl_->PokeLocked();
  }
  impl_->wake.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
  if (impl_->sound) impl_->outputs.mixer->RemoveStream(impl_->sound.get());
  if (impl_->outputs.video) impl_->outputs.video->Hide();
}

bool MoviePlayer::has_video() const { return impl_->decoder->has_video(); }
bool MoviePlayer::has_audio() const { return impl_->decoder->has_audio(); }

bool MoviePlayer::Run() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->mode != Impl::Mode::kRunning) {
      impl_->run_started_at = impl_->clock->NowMicros();
      impl_->mode = Impl::Mode::kRunning;
      if (impl_->sound) impl_->sound->SetRunning(true);
      impl_->PokeLocked();
    }
    // A movie already played out ends again at once, so a caller that
    // waits for the end is told.
    if (impl_->finished)
      impl_->QueueEventLocked(impl_->decoder_failed ? kMovieEventStreamErrorStopped : kMovieEventComplete);
  }
  impl_->wake.notify_all();
  return true;
}

bool MoviePlayer::Pause() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->mode == Impl::Mode::kRunning) {
      impl_->clock_base_us = impl_->ClockLocked();
      if (impl_->sound) impl_->sound->SetRunning(false);
    }
    impl_->mode = Impl::Mode::kPaused;
    impl_->PokeLocked();
  }
  impl_->wake.notify_all();
  return true;
}

bool MoviePlayer::Stop() {
  Pause();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->mode = Impl::Mode::kStopped;
    impl_->PokeLocked();
    if (impl_->outputs.video) impl_->outputs.video->Hide();
  }
  impl_->wake.notify_all();
  return true;
}

bool MoviePlayer::SetVolume(int32_t hundredths) {
  if (!impl_->sound) return false;
  impl_->sound->SetVolume(hundredths);
  return true;
}

int32_t MoviePlayer::volume() const { return impl_->sound ? impl_->sound->volume() : -10000; }

void MoviePlayer::SetNotifyWindow(HWND window, WindowMessage message, LPARAM param) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->notify_window = window;
  impl_->notify_message = message;
  impl_->notify_param = param;
}

bool MoviePlayer::GetEvent(MovieEvent* event) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->events.empty()) return false;
  if (event) *event = impl_->events.front();
  impl_->events.pop_front();
  return true;
}

void MoviePlayer::Repaint() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->has_last && impl_->mode != Impl::Mode::kStopped) impl_->Show(impl_->last);
}

uint64_t MoviePlayer::frames_shown() const { return impl_->shown.load(); }

int64_t MoviePlayer::clock_us() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->ClockLocked();
}

}  // namespace pf
