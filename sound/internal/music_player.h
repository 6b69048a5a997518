// The module players: one call advances the current song by one tick, rendering that tick of
// every pattern channel into the channel's own buffer. The streamer sums the buffers and owns the
// timing values; the players only read and advance them as the song's effects ask.
#pragma once

#include "sound/internal/music_song.h"

#include <cstdint>

constexpr int MUS_SINE_ENTRIES = 32;

// The ProTracker vibrato and tremolo wave; positions 32..63 take the entries negated.
extern const int mus_sine_table[MUS_SINE_ENTRIES];

// Whether the channel renders and the mix may take eight and sixteen samples at a time in the
// processor's wider vectors, where it has them; they give the same samples as the narrower path,
// which the tests hold them to by clearing mus_wide_vectors.
extern bool mus_wide_vectors;
bool mus_wide_vectors_usable();

// Tempo in beats per minute (the F effect above 32, an XM song's default): ticks per second and
// the frames of one tick.
void mus_set_tempo(int bpm);

// Envelope values of an instrument of the current song at a position in ticks.
float mus_xm_volume_envelope(int instrument, int position);
float mus_xm_volume_envelope_loop(int instrument, int position);
float mus_xm_volume_envelope_clamped(int instrument, int position);
float mus_xm_panning_envelope(int instrument, int position);
float mus_xm_panning_envelope_loop(int instrument, int position);
float mus_xm_panning_envelope_clamped(int instrument, int position);
