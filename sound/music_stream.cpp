// The block renderer: fades and the ceiling, one song tick at a time, the queued-song switch and
// the playlist advance, then the saturating mix of the channel buffers.
#include "sound/internal/music_stream.h"

#include "sound/internal/music_lanes.h"
#include "sound/internal/music_player.h"
#include "sound/internal/music_song.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

float mus_volume_limit() {
  return std::bit_cast<float>(mus_volume_limit_bits.load(std::memory_order_relaxed));
}
float mus_fade_step() {
  return std::bit_cast<float>(mus_fade_step_bits.load(std::memory_order_relaxed));
}

void mus_set_fade_mode(int mode) { mus_fade_mode.store(mode, std::memory_order_relaxed); }

void mus_set_volume(float limit) {
  mus_fade_mode.store(MUS_HOLD, std::memory_order_relaxed);
  mus_volume_limit_bits.store(std::bit_cast<int32_t>(limit), std::memory_order_relaxed);
}

void mus_queue_song(int index) { mus_queued_song.store(index, std::memory_order_relaxed); }
void mus_set_fade_step(float step) {
  mus_fade_step_bits.store(std::bit_cast<int32_t>(step), std::memory_order_relaxed);
}
void mus_set_loop_song(int loop) { mus_loop_song.store(loop, std::memory_order_relaxed); }

void mus_fade_in_song(int index, float step) {
  mus_set_fade_mode(MUS_MUTE);
  mus_queue_song(index);
  mus_set_fade_step(step);
  mus_set_fade_mode(MUS_FADE_IN);
}

void mus_build_clip_table() {
  if (!mus_clip_table)
    mus_clip_table = static_cast<int16_t*>(malloc(MUS_CLIP_ENTRIES * sizeof(int16_t)));
  if (!mus_clip_table) return;
  for (int k = 0; k < MUS_CLIP_ENTRIES; k++)
    mus_clip_table[k] = static_cast<int16_t>(std::clamp(k - 65536, -32767, 32767));
}

void mus_free_clip_table() {
  free(mus_clip_table);
  mus_clip_table = nullptr;
}

void mus_restart_current_song() {
  mus_ticks_per_second = 50.0f;
  mus_samples_per_tick = 882;
  mus_reset_channels();
  mus_speed = 6;
  mus_song_ended = 0;
  mus_order = mus_row = mus_tick = 0;
  MusicSong* song = mus_current_song;
  if (song && song->type == MUS_TYPE_XM) {
    mus_speed = song->default_speed;
    mus_set_tempo(song->default_bpm);
  }
}

static void apply_fade() {
  const int mode = mus_fade_mode.load(std::memory_order_relaxed);
  if (mode == MUS_FADE_OUT) {
    mus_volume -= mus_fade_step();
    if (mus_volume < 0.0f) {
      mus_volume = 0.0f;
      mus_fade_mode.store(MUS_FADE_NONE, std::memory_order_relaxed);
    }
  } else if (mode == MUS_FADE_IN) {
    mus_volume += mus_fade_step();
    if (mus_volume > 1.0f) {
      mus_volume = 1.0f;
      mus_fade_mode.store(MUS_FADE_NONE, std::memory_order_relaxed);
    }
  } else if (mode == MUS_MUTE || mode == MUS_FULL) {
    mus_volume = mode == MUS_MUTE ? 0.0f : 1.0f;
    mus_fade_mode.store(MUS_FADE_NONE, std::memory_order_relaxed);
  }
  mus_volume = std::min(mus_volume, mus_volume_limit());
}

static void switch_to_song(int index) {
  mus_playlist_position = index;
  mus_current_song = mus_songs[index];
  mus_restart_current_song();
}

// After a tick: a queued song takes over, or a finished song restarts or gives way to the next.
static void follow_playlist() {
  if (!mus_song_loaded || mus_song_count <= 0) return;
  const int queued = mus_queued_song.load(std::memory_order_relaxed);
  if (queued != -1) {
    mus_queued_song.store(-1, std::memory_order_relaxed);
    // An index past the playlist names no song; it is dropped rather than read out of bounds.
    if (queued >= 0 && queued < mus_song_count) switch_to_song(queued);
    return;
  }
  if (!mus_song_ended) return;
  int next = mus_playlist_position;
  if (mus_loop_song.load(std::memory_order_relaxed) != 1) next = (next + 1) % mus_song_count;
  switch_to_song(std::clamp(next, 0, mus_song_count - 1));
}

static void tick_current_song() {
  MusicSong* song = mus_current_song;
  if (song->type == MUS_TYPE_XM) {
    mus_tick_xm(song);
  } else {
    mus_tick_mod(song);
  }
}

// The channels are summed in order with the saturation after every addition, exactly as a
// lookup of mus_clip_table at (sum + sample + 65536) gives: every sum of a clipped value and a
// 16-bit sample lies inside the table, whose entries are that sum clamped to -32767..32767.
// Saturating to 16 bits and raising -32768 to -32767 is that clamp, a register of samples at a
// time.
static int16_t clip_sum(int sum, int16_t sample) {
  return static_cast<int16_t>(std::clamp(sum + sample, -32767, 32767));
}

#if defined(__SSE2__)
// Whole registers of samples from `from` on, every channel summed into each; returns where it
// stopped.
template <typename Lanes>
static int mix_lanes(int from, int samples, int channels) {
  using Samples = typename Lanes::Samples;
  int i = from;
  for (; i + 2 * Lanes::kLanes <= samples; i += 2 * Lanes::kLanes) {
    Samples sum = {};
    for (int c = 0; c < channels; c++) {
      Samples more;
      std::memcpy(&more, mus_channel_buffers[c] + i, sizeof more);
      sum = Lanes::add_samples(sum, more);
    }
    std::memcpy(mus_output_block + i, &sum, sizeof sum);
  }
  return i;
}
template MUS_EIGHT_LANE_TARGET int mix_lanes<MusicEightLanes>(int, int, int);
#endif

static void mix(int frames) {
  const int samples = 2 * frames;
  const int channels = mus_channel_count;
  int i = 0;
#if defined(__SSE2__)
  if (mus_wide_vectors_usable()) i = mix_lanes<MusicEightLanes>(i, samples, channels);
  i = mix_lanes<MusicFourLanes>(i, samples, channels);
#endif
  for (; i < samples; i++) {
    int16_t sum = 0;
    for (int c = 0; c < channels; c++) sum = clip_sum(sum, mus_channel_buffers[c][i]);
    mus_output_block[i] = sum;
  }
}

// Frames rendered past the block move to the start of every buffer, for the next block.
static void keep_rest(int frames) {
  const int rest =
      std::clamp(2 * (mus_buffered_frames - frames), 0, MUS_CHANNEL_BUFFER_SAMPLES - 2 * frames);
  if (rest > 0) {
    for (int c = 0; c < MUS_MAX_CHANNELS; c++) {
      memmove(mus_channel_buffers[c], mus_channel_buffers[c] + 2 * frames,
              static_cast<size_t>(rest) * sizeof(int16_t));
    }
  }
  mus_buffered_frames = std::max(mus_buffered_frames - frames, 0);
}

int16_t* mus_render(int frames) {
  frames = std::clamp(frames, 0, MUS_BLOCK_FRAMES);
  // With no song (every module refused or missing) the stream plays silence.
  if (!mus_song_loaded || !mus_current_song || !mus_clip_table) {
    mus_channel_count = 0;
    memset(mus_output_block, 0, sizeof mus_output_block);
    mus_buffered_frames = 0;
    return mus_output_block;
  }
  mus_channel_count = std::clamp(mus_current_song->channel_count, 0, MUS_MAX_CHANNELS);
  while (mus_buffered_frames < frames) {
    const int before = mus_buffered_frames;
    apply_fade();
    tick_current_song();
    follow_playlist();
    // A tick that adds no frames would never fill the block; the rest stays silent.
    if (mus_buffered_frames <= before) break;
  }
  mix(frames);
  keep_rest(frames);
  return mus_output_block;
}

void mus_copy_bytes(void* to, const void* from, int count) {
  if (count > 0) memmove(to, from, static_cast<size_t>(count));
}
