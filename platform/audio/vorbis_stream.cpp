/*
 * Wraps one vorbisfile decoder behind an open flag. Open connects the caller's source, the
 * queries, Read and the seeks work only while the flag is set, and Clear releases the decoder and
 * lets the source be closed.
 */
#include "platform/audio/vorbis_stream.h"

#include <vorbis/vorbisfile.h>

namespace pf {

static_assert(kVorbisHole == OV_HOLE, "the gap code is the library's own");

struct VorbisStream::State {
  OggVorbis_File file{};
  bool open = false;
};

VorbisStream::VorbisStream() : state_(std::make_unique<State>()) {}

VorbisStream::~VorbisStream() { Clear(); }

bool VorbisStream::Open(void* source, const VorbisCallbacks& c) {
  // Lets go of an earlier source first, so an object can be reopened even if this open then fails.
  Clear();
  ov_callbacks callbacks{};
  callbacks.read_func = c.read;
  callbacks.seek_func = reinterpret_cast<int (*)(void*, ogg_int64_t, int)>(c.seek);
  callbacks.close_func = c.close;
  callbacks.tell_func = c.tell;
  // On failure the library has freed what it allocated and left the source
  // to the caller, unclosed.
  if (ov_open_callbacks(source, &state_->file, nullptr, 0, callbacks) != 0) {
    state_->file = OggVorbis_File{};
    return false;
  }
  state_->open = true;
  return true;
}

bool VorbisStream::IsOpen() const { return state_->open; }

int VorbisStream::Channels() const {
  if (!state_->open) return 0;
  const vorbis_info* info = ov_info(&state_->file, -1);
  return info ? info->channels : 0;
}

long VorbisStream::Rate() const {
  if (!state_->open) return 0;
  const vorbis_info* info = ov_info(&state_->file, -1);
  return info ? info->rate : 0;
}

int64_t VorbisStream::PcmTotal() const {
  if (!state_->open) return -1;
  const ogg_int64_t total = ov_pcm_total(&state_->file, -1);
  // The library reports an unseekable source with a negative code of its own, folded here into -1.
  return total < 0 ? -1 : total;
}

long VorbisStream::Read(void* destination, int bytes) {
  if (!state_->open) return -1;
  int section = 0;
  // Two bytes per sample, signed. One call may return far less than asked, so callers loop until
  // 0.
  return ov_read(&state_->file, static_cast<char*>(destination), bytes, 0 /*little-endian*/, 2, 1, &section);
}

bool VorbisStream::PcmSeek(int64_t frame) { return state_->open && ov_pcm_seek(&state_->file, frame) == 0; }

bool VorbisStream::TimeSeek(double seconds) { return state_->open && ov_time_seek(&state_->file, seconds) == 0; }

void VorbisStream::Clear() {
  // Makes repeated calls harmless, so the close callback runs once per successful open.
  if (!state_->open) return;
  ov_clear(&state_->file);
  state_->open = false;
}

}  // namespace pf
