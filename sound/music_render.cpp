// Rendering one tick of a channel into its buffer: linear interpolation between two source
// samples, the loop rules of each format, and the split into left and right by the pan share.
// Every sample read is bounded by the data actually held, whatever the file's loop values say.
//
// Each loop rule has its own frame loop, so a frame only tests what its rule needs. The loops run
// in one of two kinds: the usual one, where the tick's gain, pan and positions are known to keep
// every conversion in range, converts directly; the guarded one, for the gains that out-of-range
// envelope points can produce, converts through the defined-result helper and saturates each
// side. Both compute the same float operations in the same order, so they agree wherever both
// apply.
#include "platform/numeric.h"
#include "sound/music_player_internal.h"

#include <algorithm>
#include <cmath>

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

// Largest gain for which an interpolated 16-bit value times the gain stays inside -32767..32767.
constexpr float PLAIN_GAIN_LIMIT = 0.999f;
// Positions below this convert to an int directly, with room for a tick's worth of steps.
constexpr float PLAIN_POSITION_LIMIT = 1 << 30;

// True when no conversion of this tick can meet NaN or leave the int range and no side can
// saturate: the gain is below one, the pan share lies in 0..1 and the position cannot grow
// past the limit within the tick's frames.
bool plain_tick(float position, float step, int frames, float gain, float left_share) {
  float reach = position + step * static_cast<float>(frames);
  return std::fabs(gain) <= PLAIN_GAIN_LIMIT && left_share >= 0.0f && left_share <= 1.0f &&
         std::isfinite(reach) && reach < PLAIN_POSITION_LIMIT && position >= 0.0f && step >= 0.0f;
}

// How a tick's frames convert: guarded, plain, or plain with the pan in the centre, where the
// left share of a value v is v x 0.5 truncated, which is v / 2 in integers.
enum FrameKind { FRAME_GUARDED, FRAME_PLAIN, FRAME_CENTRED };

template <int kKind>
int32_t to_int(float value) {
  if constexpr (kKind == FRAME_GUARDED) {
    return plat_float_to_int(value);
  } else {
    return static_cast<int32_t>(value);
  }
}

template <int kKind>
[[gnu::always_inline]] inline void write_frame(int16_t* out, float s0, float s1, float fraction,
                                               float gain, float left_share) {
  int32_t value = to_int<kKind>((s0 + (s1 - s0) * fraction) * gain);
  if constexpr (kKind == FRAME_CENTRED) {
    int32_t left = value / 2;
    out[0] = static_cast<int16_t>(left);
    out[1] = static_cast<int16_t>(value - left);
  } else if constexpr (kKind == FRAME_PLAIN) {
    int32_t left = static_cast<int32_t>(static_cast<float>(value) * left_share);
    out[0] = static_cast<int16_t>(left);
    out[1] = static_cast<int16_t>(value - left);
  } else {
    int32_t left = plat_float_to_int(static_cast<float>(value) * left_share);
    out[0] = to_sample(left);
    out[1] = to_sample(plat_wrap_sub(value, left));
  }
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

// What one channel's tick renders: where it reads, where it writes, how loud and where to.
struct TickRender {
  MusicChannel* state;
  const int16_t* data;
  int length;
  LoopSpan loop;
  int16_t* out;
  int frames;
  float step;
  float gain;
  float left_share;
};

TickRender tick_render(int channel, const MusicSample* sample, float step, float gain,
                       float left_share) {
  return TickRender{&mus_channels[channel],
                    sample->data,
                    sample->length,
                    loop_within_data(sample),
                    channel_out(channel),
                    mus_tick_frames(),
                    step,
                    gain,
                    left_share};
}

// A MOD sample without a loop plays to its end, then silences the channel.
template <int kKind>
void mod_once(const TickRender& r) {
  float position = r.state->position;
  for (int f = 0; f < r.frames; f++) {
    int i = to_int<kKind>(position);
    float fraction = position - static_cast<float>(i);
    position += r.step;
    if (i > r.length) {
      r.state->period = 0;
      zero_frames(r.out, f, r.frames);
      break;
    }
    // Index `length` reads the first of the zero samples kept after the data.
    int j = i + 1 >= r.length ? i : i + 1;
    write_frame<kKind>(r.out + 2 * f, r.data[i], r.data[j], fraction, r.gain, r.left_share);
  }
  r.state->position = position;
}

template <int kKind>
void mod_looped(const TickRender& r) {
  const int loop_end = r.loop.start + r.loop.length;
  float position = r.state->position;
  for (int f = 0; f < r.frames; f++) {
    int i = to_int<kKind>(position);
    float fraction = position - static_cast<float>(i);
    position += r.step;
    if (i >= loop_end) {
      i = wrap_forward(r.loop.start, r.loop.length, i);
      position = static_cast<float>(i) + fraction + r.step;
    }
    int j = i + 1;
    if (j >= loop_end) j = r.loop.start;
    if (j >= r.length) j--;
    write_frame<kKind>(r.out + 2 * f, r.data[i], r.data[j], fraction, r.gain, r.left_share);
  }
  r.state->position = position;
}

// The XM loops read s1 only inside the data; the fold can land one past the loop's end, which is
// past the data for a loop that ends it, so s0 is bounded too.
template <int kKind>
[[gnu::always_inline]] inline void xm_frame(const TickRender& r, int f, int i, int j,
                                            float fraction) {
  i = std::min(i, r.length - 1);
  float s0 = r.data[i];
  float s1 = j < r.length ? r.data[j] : s0;
  write_frame<kKind>(r.out + 2 * f, s0, s1, fraction, r.gain, r.left_share);
}

template <int kKind>
void xm_once(const TickRender& r) {
  float position = r.state->position;
  for (int f = 0; f < r.frames; f++) {
    int i = to_int<kKind>(position);
    float fraction = position - static_cast<float>(i);
    position += r.step;
    if (i >= r.length) {
      r.state->period = 0;
      position = 0.0f;
      zero_frames(r.out, f, r.frames);
      break;
    }
    xm_frame<kKind>(r, f, i, i + 1, fraction);
  }
  r.state->position = position;
}

template <int kKind>
void xm_forward(const TickRender& r) {
  const int start = r.loop.start, length = r.loop.length;
  float position = r.state->position;
  for (int f = 0; f < r.frames; f++) {
    int i = to_int<kKind>(position);
    float fraction = position - static_cast<float>(i);
    position += r.step;
    int j = i + 1;
    if (i >= start + length) {
      i = wrap_forward(start, length, i);
      position = static_cast<float>(i) + fraction + r.step;
    }
    if (j > start) j = wrap_forward(start, length, j);
    xm_frame<kKind>(r, f, i, j, fraction);
  }
  r.state->position = position;
}

template <int kKind>
void xm_ping_pong(const TickRender& r) {
  const int start = r.loop.start, length = r.loop.length;
  float position = r.state->position;
  for (int f = 0; f < r.frames; f++) {
    int i = to_int<kKind>(position);
    float fraction = position - static_cast<float>(i);
    position += r.step;
    int j = i + 1;
    if (i > start) {
      int offset = ping_pong_offset(start, length, i);
      i = fold_ping_pong(start, length, offset);
      position = static_cast<float>(start + offset) + fraction + r.step;
    }
    if (j > start) j = fold_ping_pong(start, length, ping_pong_offset(start, length, j));
    xm_frame<kKind>(r, f, i, j, fraction);
  }
  r.state->position = position;
}

template <template <int> class kLoop>
void render_tick(const TickRender& r) {
  if (!plain_tick(r.state->position, r.step, r.frames, r.gain, r.left_share)) {
    kLoop<FRAME_GUARDED>::run(r);
  } else if (r.left_share == 0.5f) {
    kLoop<FRAME_CENTRED>::run(r);
  } else {
    kLoop<FRAME_PLAIN>::run(r);
  }
}

template <int kKind>
struct ModOnce {
  static void run(const TickRender& r) { mod_once<kKind>(r); }
};
template <int kKind>
struct ModLooped {
  static void run(const TickRender& r) { mod_looped<kKind>(r); }
};
template <int kKind>
struct XmOnce {
  static void run(const TickRender& r) { xm_once<kKind>(r); }
};
template <int kKind>
struct XmForward {
  static void run(const TickRender& r) { xm_forward<kKind>(r); }
};
template <int kKind>
struct XmPingPong {
  static void run(const TickRender& r) { xm_ping_pong<kKind>(r); }
};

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
  const TickRender r = tick_render(channel, sample, step, gain, mus_channel_pan[channel]);
  if (r.loop.length > 2) {
    render_tick<ModLooped>(r);
  } else {
    render_tick<ModOnce>(r);
  }
}

void mus_render_xm_channel(int channel, const MusicSample* sample, float step, float gain,
                           float left_share) {
  const TickRender r = tick_render(channel, sample, step, gain, left_share);
  // A loop type with a loop of no length plays as no loop.
  int type = r.loop.length > 0 ? sample->loop_type : 0;
  if (type == 0) {
    render_tick<XmOnce>(r);
  } else if (type == 1) {
    render_tick<XmForward>(r);
  } else {
    render_tick<XmPingPong>(r);
  }
}
