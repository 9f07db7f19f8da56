/*
 * Turns float samples into a complete Ogg Vorbis stream in memory. Samples go through the Vorbis
 * analysis and come out as packets, packets are gathered into Ogg pages, and each page is appended
 * to one byte vector. The caller supplies the stream's serial, which SerialFor can derive from a
 * path.
 */
#include "tools/sfx/Ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace sfx {
namespace {

void Append(std::vector<uint8_t>& out, const ogg_page& pg) {
  out.insert(out.end(), pg.header, pg.header + pg.header_len);
  out.insert(out.end(), pg.body, pg.body + pg.body_len);
}

}  // namespace

uint32_t SerialFor(const std::string& path) {
  uint32_t h = 2166136261u;
  // The unsigned product wraps modulo 2^32, as the hash requires; unsigned char keeps bytes above
  // 127 from being sign-extended.
  for (unsigned char c : path) h = (h ^ c) * 16777619u;
  return h;
}

std::vector<uint8_t> EncodeOgg(const std::vector<float>& samples, int rate, float quality, uint32_t serial,
                               int channels) {
  std::vector<uint8_t> out;
  if (channels < 1 || channels > 2) return out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    // The info structure is initialised by now, so it is cleared even when the setup is refused.
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, static_cast<int>(serial));

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page pg;
  // The headers end on a page of their own, as decoders expect.
  while (ogg_stream_flush(&os, &pg) != 0) Append(out, pg);

  // Takes out every block that is ready. Pageout yields only filled pages; the rest waits for the
  // final flush.
  auto drain = [&] {
    ogg_packet op;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &pg) != 0) Append(out, pg);
      }
    }
  };
  constexpr size_t kChunk = 4096;
  const auto c = static_cast<size_t>(channels);
  // A trailing incomplete stereo frame is dropped.
  const size_t frames = samples.size() / c;
  for (size_t at = 0; at < frames; at += kChunk) {
    size_t n = std::min(kChunk, frames - at);
    float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (size_t ch = 0; ch < c; ++ch) buf[ch][i] = std::clamp(samples[(at + i) * c + ch], -1.0f, 1.0f);
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    drain();
  }
  // Zero samples marks the end of the stream, which releases the last blocks.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &pg) != 0) Append(out, pg);

  // Torn down in reverse order, as the block and DSP state refer to the info.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace sfx
