/*
 * Encodes 16-bit samples with libvorbis and collects the Ogg pages in a string. The three header
 * packets go first; then the samples are fed in chunks, and after each chunk the finished blocks
 * become packets and the packets pages. An empty write marks the end of the input, and the encoder
 * state is cleared before the settings it refers to.
 */
#include "authoring/ogg_vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace qvrauthor {

namespace {

void AppendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string EncodeOggVorbis(const std::vector<int16_t>& interleaved, int channels, long rate, float quality) {
  if (channels < 1) return {};
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);  // a fixed serial number: the same input gives the same file

  std::string out;
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  // An incomplete last frame is dropped: 7 samples in 2 channels make 3 frames.
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  const size_t kChunk = 1024;
  size_t done = 0;
  bool finished = false;
  while (!finished) {
    // 2500 frames go in as 1024, 1024 and 452, and the next pass finds 0 and ends the stream.
    // Empty input reaches that pass at once.
    const size_t n = std::min(kChunk, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // the end of the stream
    } else {
      float** buffers = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
          // Each channel has its own buffer; -32768 becomes -1.0 and 32767 stays just below 1.
          buffers[c][i] = interleaved[(done + i) * channels + c] / 32768.0f;
        }
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) finished = true;
        }
      }
    }
    // The loop ends after the empty write even if no last page came out; the flush below collects
    // what remains.
    if (n == 0) finished = true;
  }
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace qvrauthor
