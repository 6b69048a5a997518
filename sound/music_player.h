// The module players: one call advances the current song by one tick, rendering that tick of
// every pattern channel into the channel's own buffer. The streamer sums the buffers and owns the
// timing values; the players only read and advance them as the song's effects ask.
#pragma once

#include "sound/music_song.h"

#include <cstdint>

// Room of one channel buffer, in 16-bit samples (interleaved stereo frames).
constexpr int MUS_CHANNEL_BUFFER_SAMPLES = 31894;
constexpr int MUS_CHANNEL_BUFFER_FRAMES = MUS_CHANNEL_BUFFER_SAMPLES / 2;
constexpr int MUS_SINE_ENTRIES = 32;

struct MusicChannel {
  int period;  // base period of the sounding note; 0 is silent
  int tremolo_depth;
  int tremolo_speed;
  int instrument;  // MOD sample or XM instrument, 0 for none
  float position;  // samples from the start of the sample data
  int volume;      // 0..63
  int volume_slide;
  int note_cut_tick;  // -1 for none
  int note_index;
  int finetune;  // MOD finetune row 0..15, XM finetune -128..127
  int fine_volume_slide;
  int vibrato_depth;
  int vibrato_speed;
  int note_delay_tick;  // MOD
  int saved_volume;
  float saved_position;
  int saved_period;
  int arpeggio_step;
  int arpeggio_offsets[2];
  int portamento_up_speed;
  int portamento_down_speed;
  int vibrato_position;  // used modulo 64
  int tremolo_position;
  int tone_portamento_speed;
  int tone_portamento_target;
  // XM only.
  int fadeout_volume;  // 0..65536
  int fadeout_speed;
  int sample_index;
  int volume_envelope_position;  // ticks since the note
  int panning_envelope_position;
};

extern MusicChannel mus_channels[MUS_MAX_CHANNELS];

// Song position.
extern int mus_order;
extern int mus_row;
extern int mus_tick;
extern int mus_speed;  // ticks per row
extern int mus_loop_row;
extern int mus_loop_count;
extern int mus_pattern_delay;

// Timing and buffers, driven by the streamer.
extern int mus_channel_count;
extern float mus_ticks_per_second;
extern int mus_samples_per_tick;  // frames per tick
extern int mus_buffered_frames;   // frames rendered and not yet mixed
extern int16_t mus_channel_buffers[MUS_MAX_CHANNELS][MUS_CHANNEL_BUFFER_SAMPLES];
extern float mus_channel_pan[MUS_MAX_CHANNELS];  // left share
extern float mus_volume;                         // 0..1, multiplied into every channel's level

// The ProTracker vibrato and tremolo wave; positions 32..63 take the entries negated.
extern const int mus_sine_table[MUS_SINE_ENTRIES];

// Tempo in beats per minute (the F effect above 32, an XM song's default): ticks per second and
// the frames of one tick.
void mus_set_tempo(int bpm);

void mus_tick_mod(MusicSong* song);
void mus_tick_xm(MusicSong* song);
// Centres every pan and silences every channel; other channel fields carry over.
void mus_reset_channels();

// Envelope values of an instrument of the current song at a position in ticks.
float mus_xm_volume_envelope(int instrument, int position);
float mus_xm_volume_envelope_loop(int instrument, int position);
float mus_xm_volume_envelope_clamped(int instrument, int position);
float mus_xm_panning_envelope(int instrument, int position);
float mus_xm_panning_envelope_loop(int instrument, int position);
float mus_xm_panning_envelope_clamped(int instrument, int position);
