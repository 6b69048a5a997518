// Ogg Vorbis streams from float samples through libvorbisenc's variable bit rate: the headers on
// their own pages, then every analysed block paged out. The encoder's state is made and released
// together for each stream.
#include "tools/writers/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

// The encoder's state for one stream, released together.
struct OggEncoder {
  vorbis_info info;
  vorbis_comment comment;
  // Once set up, this points to info, and block points to this, so an encoder must not be copied
  // or moved while in use.
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  std::vector<uint8_t> out;
};

// The page points into the stream's own buffers, which later calls on the stream reuse, so its
// bytes are copied out at once.
void ogg_append_page(OggEncoder& encoder, const ogg_page& page) {
  encoder.out.insert(encoder.out.end(), page.header, page.header + page.header_len);
  encoder.out.insert(encoder.out.end(), page.body, page.body + page.body_len);
}

void ogg_write_headers(OggEncoder& encoder) {
  ogg_packet header, header_comment, header_code;
  // The three packets must enter the stream in this order, before any audio. Flushing then closes
  // their last page even if it is not full, so audio starts on a fresh page.
  vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&encoder.stream, &header);
  ogg_stream_packetin(&encoder.stream, &header_comment);
  ogg_stream_packetin(&encoder.stream, &header_code);
  ogg_page page;
  while (ogg_stream_flush(&encoder.stream, &page)) ogg_append_page(encoder, page);
}

// Encodes every block the analysis holds and pages out what fills a page.
void ogg_drain(OggEncoder& encoder, int page_bytes) {
  while (vorbis_analysis_blockout(&encoder.dsp, &encoder.block) == 1) {
    // No packet is taken here because the bitrate manager collects the block and hands out its
    // packets below.
    vorbis_analysis(&encoder.block, nullptr);
    vorbis_bitrate_addblock(&encoder.block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&encoder.dsp, &packet)) {
      ogg_stream_packetin(&encoder.stream, &packet);
      ogg_page page;
      // Yields nothing until enough bytes have gathered; the remainder stays in the stream for a
      // later call or the final flush.
      while (ogg_stream_pageout_fill(&encoder.stream, &page, page_bytes))
        ogg_append_page(encoder, page);
    }
  }
}

}  // namespace

std::vector<uint8_t> ogg_vorbis_bytes(const std::vector<float>& frames, const OggVorbisShape& shape,
                                      size_t* header_bytes) {
  OggEncoder encoder;
  vorbis_info_init(&encoder.info);
  // The channel count is tested first because it later divides the sample count. On refusal only
  // info has been set up, so only info is cleared, and header_bytes is left untouched.
  if (shape.channels < 1 ||
      vorbis_encode_init_vbr(&encoder.info, shape.channels, shape.rate, shape.quality) != 0) {
    vorbis_info_clear(&encoder.info);
    return {};
  }
  vorbis_comment_init(&encoder.comment);
  vorbis_analysis_init(&encoder.dsp, &encoder.info);
  vorbis_block_init(&encoder.dsp, &encoder.block);
  ogg_stream_init(&encoder.stream, shape.serial);
  ogg_write_headers(encoder);
  if (header_bytes) *header_bytes = encoder.out.size();

  const size_t channels = static_cast<size_t>(shape.channels);
  // An incomplete last frame is dropped: 5 samples in stereo make 2 frames.
  const size_t frame_count = frames.size() / channels;
  const size_t chunk = 1024;
  for (size_t start = 0; start < frame_count; start += chunk) {
    const size_t count = std::min(chunk, frame_count - start);
    // Room for `count` samples per channel, asked for again on each pass because the encoder may
    // move its storage. The loop below separates the interleaved channels into it.
    float** buffer = vorbis_analysis_buffer(&encoder.dsp, static_cast<int>(count));
    for (size_t i = 0; i < count; ++i)
      for (size_t c = 0; c < channels; ++c) buffer[c][i] = frames[(start + i) * channels + c];
    vorbis_analysis_wrote(&encoder.dsp, static_cast<int>(count));
    ogg_drain(encoder, shape.page_bytes);
  }
  // Makes the encoder release the blocks it still holds and mark the last packet, so one more
  // drain must follow.
  vorbis_analysis_wrote(&encoder.dsp, 0);  // end of stream
  ogg_drain(encoder, shape.page_bytes);
  ogg_page page;
  while (ogg_stream_flush(&encoder.stream, &page)) ogg_append_page(encoder, page);

  // Released in reverse order of setup: the block and analysis state still refer to info, which
  // therefore goes last.
  ogg_stream_clear(&encoder.stream);
  vorbis_block_clear(&encoder.block);
  vorbis_dsp_clear(&encoder.dsp);
  vorbis_comment_clear(&encoder.comment);
  vorbis_info_clear(&encoder.info);
  return std::move(encoder.out);
}
