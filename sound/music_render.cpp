// Rendering one tick of a channel into its buffer: linear interpolation between two source
// samples, the loop rules of each format, and the split into left and right by the pan share.
// Every sample read is bounded by the data actually held, whatever the file's loop values say.
#include "platform/numeric.h"
#include "sound/music_player_internal.h"

#include <algorithm>

namespace {

struct LoopSpan {
  int start;
  int length;  // 0: no loop
};

// The sample's loop cut to its data; a loop that starts past the data or has no length is none.
LoopSpan loop_within_data(const MusicSample* sample) {
  int start = std::max(sample->loop_start, 0);
  int length = std::max(sample->loop_length, 0);
  if (start >= sample->length) return LoopSpan{0, 0};
  length = std::min(length, sample->length - start);
  return LoopSpan{start, length};
}

int16_t to_sample(int32_t value) {
  return static_cast<int16_t>(std::clamp(value, int32_t{-32768}, int32_t{32767}));
}

void write_frame(int16_t* out, float s0, float s1, float fraction, float gain, float left_share) {
  int32_t value = plat_float_to_int((s0 + (s1 - s0) * fraction) * gain);
  int32_t left = plat_float_to_int(static_cast<float>(value) * left_share);
  out[0] = to_sample(left);
  out[1] = to_sample(plat_wrap_sub(value, left));
}

int16_t* channel_out(int channel) { return mus_channel_buffers[channel] + 2 * mus_buffered_frames; }

void zero_frames(int16_t* out, int from, int to) {
  std::fill(out + 2 * from, out + 2 * std::max(from, to), int16_t{0});
}

// An index past the loop start taken back into the loop; indices already inside it skip the
// division, which would leave them unchanged.
int wrap_forward(int start, int length, int i) {
  int offset = i - start;
  return offset < length ? i : start + offset % length;
}

// The offset from the loop start of an index past it, within one forward-and-back pass.
int ping_pong_offset(int start, int length, int i) {
  int offset = i - start;
  return offset < 2 * length ? offset : offset % (2 * length);
}

// A ping-pong loop plays its span forwards then backwards.
int fold_ping_pong(int start, int length, int r) {
  return r < length ? start + r : start + 2 * length - r;
}

}  // namespace

int mus_tick_frames() {
  int room = MUS_CHANNEL_BUFFER_FRAMES - mus_buffered_frames;
  return std::clamp(mus_samples_per_tick, 0, std::max(room, 0));
}

void mus_render_silence(int channel) { zero_frames(channel_out(channel), 0, mus_tick_frames()); }

float mus_step_of_frequency(float frequency) {
  return frequency / mus_ticks_per_second / static_cast<float>(mus_samples_per_tick);
}

void mus_render_mod_channel(int channel, const MusicSample* sample, float step, float gain) {
  MusicChannel* state = &mus_channels[channel];
  const int16_t* data = sample->data;
  int length = sample->length;
  LoopSpan loop = loop_within_data(sample);
  bool looping = loop.length > 2;
  float left_share = mus_channel_pan[channel];
  int16_t* out = channel_out(channel);
  int frames = mus_tick_frames();
  float position = state->position;
  for (int f = 0; f < frames; f++) {
    int i = plat_float_to_int(position);
    float fraction = position - static_cast<float>(i);
    position += step;
    int j;
    if (!looping) {
      if (i > length) {
        state->period = 0;
        zero_frames(out, f, frames);
        break;
      }
      // Index `length` reads the first of the zero samples kept after the data.
      j = i + 1 >= length ? i : i + 1;
    } else {
      if (i >= loop.start + loop.length) {
        i = wrap_forward(loop.start, loop.length, i);
        position = static_cast<float>(i) + fraction + step;
      }
      j = i + 1;
      if (j >= loop.start + loop.length) j = loop.start;
      if (j >= length) j--;
    }
    write_frame(out + 2 * f, data[i], data[j], fraction, gain, left_share);
  }
  state->position = position;
}

void mus_render_xm_channel(int channel, const MusicSample* sample, float step, float gain,
                           float left_share) {
  MusicChannel* state = &mus_channels[channel];
  const int16_t* data = sample->data;
  int length = sample->length;
  LoopSpan loop = loop_within_data(sample);
  // A loop type with a loop of no length plays as no loop.
  int type = loop.length > 0 ? sample->loop_type : 0;
  int16_t* out = channel_out(channel);
  int frames = mus_tick_frames();
  float position = state->position;
  for (int f = 0; f < frames; f++) {
    int i = plat_float_to_int(position);
    float fraction = position - static_cast<float>(i);
    position += step;
    int j = i + 1;
    if (type == 0) {
      if (i >= length) {
        state->period = 0;
        position = 0.0f;
        zero_frames(out, f, frames);
        break;
      }
    } else if (type == 1) {
      if (i >= loop.start + loop.length) {
        i = wrap_forward(loop.start, loop.length, i);
        position = static_cast<float>(i) + fraction + step;
      }
      if (j > loop.start) j = wrap_forward(loop.start, loop.length, j);
    } else {
      if (i > loop.start) {
        int r = ping_pong_offset(loop.start, loop.length, i);
        i = fold_ping_pong(loop.start, loop.length, r);
        position = static_cast<float>(loop.start + r) + fraction + step;
      }
      if (j > loop.start)
        j = fold_ping_pong(loop.start, loop.length, ping_pong_offset(loop.start, loop.length, j));
    }
    // The fold can land one past the loop's end, which is past the data for a loop that ends it.
    i = std::min(i, length - 1);
    float s0 = data[i];
    float s1 = j < length ? data[j] : s0;
    write_frame(out + 2 * f, s0, s1, fraction, gain, left_share);
  }
  state->position = position;
}
