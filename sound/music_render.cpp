// Rendering one tick of a channel into its buffer: linear interpolation between two source
// samples, the loop rules of each format, and the split into left and right by the pan share.
// Every sample read is bounded by the data actually held, whatever the file's loop values say.
//
// The frame loop is compiled once for each loop rule, so a frame only tests what its rule needs. It
// runs in one of two kinds: the usual one, where the tick's gain, pan and positions are known to
// keep every conversion in range, converts directly; the guarded one, for the gains that
// out-of-range envelope points can produce, converts through the defined-result helper and
// saturates each side. Both compute the same float operations in the same order, so they agree
// wherever both apply.
#include "platform/numeric.h"
#include "sound/internal/music_lanes.h"
#include "sound/internal/music_player_internal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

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

// What one channel's tick renders: where it reads, where it writes, how loud and where to.
struct TickRender {
  MusicChannel* state;
  const int16_t* data;
  int length;
  MusicLoopSpan loop;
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
                    mus_loop_within_data(sample),
                    channel_out(channel),
                    mus_tick_frames(),
                    step,
                    gain,
                    left_share};
}

// Each loop rule reads a frame's samples from the index and fraction of its position, and may
// move the position (already advanced by the step) back into the loop, or end the sample: then it
// has silenced the rest of the tick and returns false.

// A MOD sample without a loop plays to its end, then silences the channel.
struct ModOnce {
  template <int kKind>
  static bool frame(const TickRender& r, int f, int i, float fraction, float&) {
    if (i > r.length) {
      r.state->period = 0;
      zero_frames(r.out, f, r.frames);
      return false;
    }
    // Index `length` reads the first of the zero samples kept after the data.
    int j = i + 1 >= r.length ? i : i + 1;
    write_frame<kKind>(r.out + 2 * f, r.data[i], r.data[j], fraction, r.gain, r.left_share);
    return true;
  }
};

struct ModLooped {
  template <int kKind>
  static bool frame(const TickRender& r, int f, int i, float fraction, float& position) {
    const int loop_end = r.loop.start + r.loop.length;
    if (i >= loop_end) {
      i = mus_wrap_forward(r.loop.start, r.loop.length, i);
      position = static_cast<float>(i) + fraction + r.step;
    }
    int j = i + 1;
    if (j >= loop_end) j = r.loop.start;
    if (j >= r.length) j--;
    write_frame<kKind>(r.out + 2 * f, r.data[i], r.data[j], fraction, r.gain, r.left_share);
    return true;
  }
};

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

struct XmOnce {
  template <int kKind>
  static bool frame(const TickRender& r, int f, int i, float fraction, float& position) {
    if (i >= r.length) {
      r.state->period = 0;
      position = 0.0f;
      zero_frames(r.out, f, r.frames);
      return false;
    }
    xm_frame<kKind>(r, f, i, i + 1, fraction);
    return true;
  }
};

struct XmForward {
  template <int kKind>
  static bool frame(const TickRender& r, int f, int i, float fraction, float& position) {
    const int start = r.loop.start, length = r.loop.length;
    int j = i + 1;
    if (i >= start + length) {
      i = mus_wrap_forward(start, length, i);
      position = static_cast<float>(i) + fraction + r.step;
    }
    if (j > start) j = mus_wrap_forward(start, length, j);
    xm_frame<kKind>(r, f, i, j, fraction);
    return true;
  }
};

struct XmPingPong {
  template <int kKind>
  static bool frame(const TickRender& r, int f, int i, float fraction, float& position) {
    const int start = r.loop.start, length = r.loop.length;
    int j = i + 1;
    if (i > start) {
      int offset = mus_ping_pong_offset(start, length, i);
      i = mus_fold_ping_pong(start, length, offset);
      position = static_cast<float>(start + offset) + fraction + r.step;
    }
    if (j > start) j = mus_fold_ping_pong(start, length, mus_ping_pong_offset(start, length, j));
    xm_frame<kKind>(r, f, i, j, fraction);
    return true;
  }
};

// A tick's frames one at a time by the rule: each frame's position is the last one plus the step.
template <typename Rule, int kKind>
void play_frames(const TickRender& r) {
  float position = r.state->position;
  for (int f = 0; f < r.frames; f++) {
    int i = to_int<kKind>(position);
    float fraction = position - static_cast<float>(i);
    position += r.step;
    if (!Rule::template frame<kKind>(r, f, i, fraction, position)) break;
  }
  r.state->position = position;
}

// ---- Paired frames ------------------------------------------------------------------------------
// With a sample's interpolation pairs, a tick's frames go four at a time, or eight where the
// processor has the wider registers: the positions are the ones the additions above give (a
// position taken back into a loop only where the loop rule moves it), then the frames are
// interpolated, scaled and split together. Only plain ticks take this path. A sample played once
// hands the group that reaches its end, and the frames after it, to the frame loop of its rule.

#if defined(__SSE2__)

// Where the rule moves a position: at or past `wrap_at` a loop takes it back (keeping its
// fraction); at or past `stop_at` a sample played once ends.
struct PairedLimits {
  float wrap_at;
  float stop_at;
};

PairedLimits paired_limits(const MusicFrameTable& t) {
  constexpr float NEVER = 3.0e38f;
  const float loop_end = static_cast<float>(t.loop_start + t.loop_length);
  switch (t.rule) {
    case MUS_RULE_MOD_ONCE: return {NEVER, static_cast<float>(t.sample_length + 1)};
    case MUS_RULE_XM_ONCE: return {NEVER, static_cast<float>(t.sample_length)};
    case MUS_RULE_XM_PING_PONG:
      return {static_cast<float>(t.loop_start + 2 * t.loop_length), NEVER};
    default: return {loop_end, NEVER};
  }
}

// The position a loop takes back, as the frame loops compute it: index taken into the loop (or,
// for ping-pong, into one forward-and-back pass) plus the fraction.
float wrapped_position(const MusicFrameTable& t, float position) {
  int i = static_cast<int32_t>(position);
  float fraction = position - static_cast<float>(i);
  if (t.rule == MUS_RULE_XM_PING_PONG)
    return static_cast<float>(t.loop_start + mus_ping_pong_offset(t.loop_start, t.loop_length, i)) +
           fraction;
  return static_cast<float>(mus_wrap_forward(t.loop_start, t.loop_length, i)) + fraction;
}

// Whole groups of lanes' frames from their positions, of `count`; returns how many it wrote.
// Each frame is interpolated, scaled and split with the same operations in the same order as
// write_frame.
template <typename Lanes>
int write_frames(int16_t* out, const float* pairs, const float* positions, int count, float gain,
                 float left_share, bool centred) {
  using Floats = typename Lanes::Floats;
  using Ints = typename Lanes::Ints;
  int f = 0;
  for (; f + Lanes::kLanes <= count; f += Lanes::kLanes) {
    Floats p;
    std::memcpy(&p, positions + f, sizeof p);
    const Ints index = __builtin_convertvector(p, Ints);
    const Floats fraction = p - __builtin_convertvector(index, Floats);
    Floats s0, delta;
    Lanes::pairs(pairs, index, &s0, &delta);
    const Ints value = __builtin_convertvector((s0 + delta * fraction) * gain, Ints);
    // v x 0.5 truncated is v / 2 rounded toward zero.
    const Ints left = centred ? value / 2
                              : __builtin_convertvector(
                                    __builtin_convertvector(value, Floats) * left_share, Ints);
    Lanes::store_frames(out + 2 * f, left, value - left);
  }
  return f;
}
template MUS_EIGHT_LANE_TARGET int write_frames<MusicEightLanes>(int16_t*, const float*,
                                                                 const float*, int, float, float,
                                                                 bool);

// A plain tick of a sample with pairs: what to render, and the rule's frame loop that takes
// over where whole groups end.
struct PairedTick {
  TickRender r;
  const MusicFrameTable* table;
  PairedLimits limits;
  bool centred;
  void (*rest)(const TickRender&);
};

// One paired tick's loop values held in registers: the frame stores go through a type that may
// alias anything, so values read through the tick's record would be read again every group.
struct PairedLane {
  const MusicFrameTable* table;
  const float* pairs;
  int16_t* out;
  float step, wrap_at, stop_at;
  float gain, left_share;
  bool centred;
  bool wide;  // eight frames at a time
};

PairedLane lane_of(const PairedTick& t) {
  return PairedLane{.table = t.table,
                    .pairs = t.table->pairs,
                    .out = t.r.out,
                    .step = t.r.step,
                    .wrap_at = t.limits.wrap_at,
                    .stop_at = t.limits.stop_at,
                    .gain = t.r.gain,
                    .left_share = t.r.left_share,
                    .centred = t.centred,
                    .wide = mus_wide_vectors_usable()};
}

// ---- Positions of a tick ------------------------------------------------------------------------
// The frame loops advance a position one frame at a time, position + step in floats. Inside one
// binade [2^e, 2^(e+1)) every float is a multiple of one unit, and each addition rounds the sum to
// the nearest multiple: the same increment every time, as long as the sum stays in the binade (a
// sum halfway between two multiples goes to the even one, which after one addition is again the
// same increment every time). So the positions run as x + k d for a constant d until the binade
// ends; such a run is computed directly, each position exactly the float the additions give, and
// only the frames where a run ends (a binade left, a loop wrapped, a sample's end) are taken one
// addition at a time.

constexpr int POSITION_CHUNK = 512;

// How many frames from position x, of at most `most`, run as x + k d below `limit`, with the
// increment d; 1 when the next frame must be taken by one addition (position x, then x + step).
// Counted in units of the binade, where x is X units with X from 2^23 to 2^24 - 1.
int linear_run(float x, float step, float limit, int most, float* increment) {
  // Positions this small (a fraction after a loop's start) go by single additions.
  if (!(x < limit) || !(x >= 0x1p-20f) || most <= 1) return 1;
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t exponent = bits & 0x7F800000u;
  const float top = std::bit_cast<float>(exponent + 0x00800000u);
  const float once = x + step, twice = once + step;
  if (once >= top) return 1;
  const float d = twice - once;
  // A first increment unlike the second is a halfway sum settling on the even unit.
  if (once - x != d) return 1;
  *increment = d;
  if (d == 0.0f) return most;  // a step under half a unit leaves the position where it is
  // Units per 1.0, 2^(150 - the biased exponent): a power of two, so the products are exact.
  const float units = std::bit_cast<float>((277u << 23) - exponent);
  const int64_t at = (bits & 0x007FFFFFu) | 0x00800000u;
  const auto by = static_cast<int64_t>(d * units);
  const auto ahead = static_cast<int64_t>(step * units);  // whole units of the step
  // Frame k's sum x + k d + step stays below the binade's end while k by <= room, and its
  // position below the limit while k by < limit - x.
  int64_t room = (int64_t{1} << 24) - at - ahead - 1;
  if (limit < top) room = std::min(room, static_cast<int64_t>(limit * units) - at - 1);
  if (room < by) return 1;
  const int64_t count = room / by + 1;
  return count >= most ? most : static_cast<int>(count);
}

// A run's positions x + k d, k from 0 to at least count - 1, whole groups of lanes: k d and the
// sum are exact, as the counts are whole numbers of units below the binade's end. The counter is
// an integer, so the groups do not wait on one another.
template <typename Lanes>
void write_run(float* out, float x, float d, int count) {
  using Floats = typename Lanes::Floats;
  typename Lanes::Ints k;
  for (int lane = 0; lane < Lanes::kLanes; lane++) k[lane] = lane;
  for (int i = 0; i < count; i += Lanes::kLanes) {
    const Floats positions = x + __builtin_convertvector(k, Floats) * d;
    std::memcpy(out + i, &positions, sizeof positions);
    k += Lanes::kLanes;
  }
}
template MUS_EIGHT_LANE_TARGET void write_run<MusicEightLanes>(float*, float, float, int);

// Fills up to `count` frame positions from *position on, each the one the rule's frame loop uses
// (a position taken back into the loop where the rule moves it); stops early at the end of a
// sample played once. *position is left at the next frame's. `out` has room for 7 more.
int fill_positions(const PairedLane& lane, float* position, float* out, int count) {
  const float limit = std::min(lane.wrap_at, lane.stop_at);
  float x = *position;
  int n = 0;
  while (n < count) {
    if (x >= lane.wrap_at) [[unlikely]]
      x = wrapped_position(*lane.table, x);
    if (x >= lane.stop_at) [[unlikely]]
      break;
    float d = 0.0f;
    const int run = linear_run(x, lane.step, limit, count - n, &d);
    if (run == 1) {
      out[n++] = x;
      x += lane.step;
      continue;
    }
    if (lane.wide) {
      write_run<MusicEightLanes>(out + n, x, d, run);
    } else {
      write_run<MusicFourLanes>(out + n, x, d, run);
    }
    n += run;
    x += static_cast<float>(run) * d;
  }
  *position = x;
  return n;
}

// Renders whole groups of four frames and hands the frames after them (and from the group that
// reaches the end of a sample played once) to the rule's frame loop.
void render_paired(const PairedTick& t) {
  const PairedLane lane = lane_of(t);
  const int frames = t.r.frames;
  float position = t.r.state->position;
  alignas(32) float positions[POSITION_CHUNK + 8];
  int f = 0;
  while (frames - f >= 4) {
    const int want = std::min(POSITION_CHUNK, (frames - f) & ~3);
    float next = position;
    const int got = fill_positions(lane, &next, positions, want);
    const int whole = got & ~3;
    int g = 0;
    if (lane.wide) {
      g = write_frames<MusicEightLanes>(lane.out + 2 * f, lane.pairs, positions, whole, lane.gain,
                                        lane.left_share, lane.centred);
    }
    write_frames<MusicFourLanes>(lane.out + 2 * (f + g), lane.pairs, positions + g, whole - g,
                                 lane.gain, lane.left_share, lane.centred);
    f += whole;
    if (got < want) {
      position = whole < got ? positions[whole] : next;
      break;
    }
    position = next;
  }
  t.r.state->position = position;
  TickRender rest = t.r;
  rest.out += 2 * f;
  rest.frames -= f;
  t.rest(rest);
}

#endif

template <typename Rule, int kKind>
void run_plain(const TickRender& r, const MusicFrameTable* table) {
#if defined(__SSE2__)
  if (table) {
    const PairedTick tick = {r, table, paired_limits(*table), kKind == FRAME_CENTRED,
                             play_frames<Rule, kKind>};
    render_paired(tick);
    return;
  }
#endif
  play_frames<Rule, kKind>(r);
}

template <typename Rule>
void render_tick(const TickRender& r, const MusicFrameTable* table) {
  if (!plain_tick(r.state->position, r.step, r.frames, r.gain, r.left_share)) {
    play_frames<Rule, FRAME_GUARDED>(r);
  } else if (r.left_share == 0.5f) {
    run_plain<Rule, FRAME_CENTRED>(r, table);
  } else {
    run_plain<Rule, FRAME_PLAIN>(r, table);
  }
}

}  // namespace

bool mus_wide_vectors_usable() {
#if defined(__SSE2__)
  return mus_wide_vectors && __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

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
  const MusicFrameTable* table = mus_frame_table_for(sample, mus_frame_shape(sample, false));
  if (r.loop.length > 2) {
    render_tick<ModLooped>(r, table);
  } else {
    render_tick<ModOnce>(r, table);
  }
}

void mus_render_xm_channel(int channel, const MusicSample* sample, float step, float gain,
                           float left_share) {
  const TickRender r = tick_render(channel, sample, step, gain, left_share);
  const MusicFrameTable* table = mus_frame_table_for(sample, mus_frame_shape(sample, true));
  // A loop type with a loop of no length plays as no loop.
  int type = r.loop.length > 0 ? sample->loop_type : 0;
  if (type == 0) {
    render_tick<XmOnce>(r, table);
  } else if (type == 1) {
    render_tick<XmForward>(r, table);
  } else {
    render_tick<XmPingPong>(r, table);
  }
}
