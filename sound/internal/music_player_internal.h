// Tick machinery shared by the MOD and XM players; only the player files include it.
#pragma once

#include "sound/internal/music_player.h"

enum MusicFormat { MUS_FORMAT_MOD, MUS_FORMAT_XM };

// The cells of the current row, one per channel, read at the start of every tick (and again
// after a position jump or a pattern loop).
extern PatternCell mus_row_cells[MUS_MAX_CHANNELS];

void mus_read_row_cells(const MusicSong* song);
bool mus_cell_has_note(const PatternCell& cell, MusicFormat format);
void mus_row_pass(const MusicSong* song, int channel, MusicFormat format);
void mus_advance_position(const MusicSong* song, MusicFormat format);
// The signed change per tick of a volume-slide parameter xy.
int mus_volume_slide_of(int parameter);
// A tone portamento's step: `period` moved by `amount` toward `target`, never past it.
int mus_slide_toward(int period, int target, int amount);
// Sine-wave offset of a vibrato or tremolo position, scaled by depth / divisor.
int mus_wave_value(int position, int depth, int divisor);
// A note cut (ECx) silences the channel on its tick.
void mus_cut_note_at_its_tick(MusicChannel* channel);
// This tick's level of the channel, 0..63, as both formats take it: the volume the cell sets (C)
// or slides (A, and the fine slides on the row's first tick), and the tremolo (7) on top, which
// it advances.
int mus_tick_level(MusicChannel* channel, const PatternCell& cell);
// One tick of a song in either format: the row's cells read, each channel's row pass on the row's
// first tick, then each channel played by the format's player, and the position advanced.
void mus_play_tick(MusicSong* song, MusicFormat format, void (*play_channel)(MusicSong*, int));

// Frames this tick may write into a channel buffer without passing its end.
int mus_tick_frames();
void mus_render_silence(int channel);
// Frequency in source samples per output frame of a tick's period (floored at 1).
float mus_step_of_frequency(float frequency);
void mus_render_mod_channel(int channel, const MusicSample* sample, float step, float gain);
void mus_render_xm_channel(int channel, const MusicSample* sample, float step, float gain,
                           float left_share);

float mus_envelope_value(const MusicInstrument* instrument, int position, bool panning);

// ---- Interpolation pairs ------------------------------------------------------------------------

struct MusicLoopSpan {
  int start;
  int length;  // 0: no loop
};
// The sample's loop cut to its data; a loop that starts past the data or has no length is none.
MusicLoopSpan mus_loop_within_data(const MusicSample* sample);
// An index past the loop start taken back into the loop.
int mus_wrap_forward(int start, int length, int i);
// The offset from the loop start of an index past it, within one forward-and-back pass.
int mus_ping_pong_offset(int start, int length, int i);
// A ping-pong offset folded back into the loop's span.
int mus_fold_ping_pong(int start, int length, int r);

// Which loop rule a sample plays by.
enum MusicFrameRule {
  MUS_RULE_MOD_ONCE,
  MUS_RULE_MOD_LOOPED,
  MUS_RULE_XM_ONCE,
  MUS_RULE_XM_FORWARD,
  MUS_RULE_XM_PING_PONG
};

// For each source index u below count (indices past a loop already taken back into it; for a
// ping-pong loop, the unfolded index), pairs[2u] is the first sample the rule interpolates from
// and pairs[2u + 1] the difference to the second.
struct MusicFrameTable {
  int rule;
  int loop_start;
  int loop_length;
  int sample_length;
  const int16_t* data;
  int count;
  float* pairs;
};

// The rule, loop and index count a sample plays by now (no pairs).
MusicFrameTable mus_frame_shape(const MusicSample* sample, bool xm);
// The sample's table when it was built for that shape, else null.
const MusicFrameTable* mus_frame_table_for(const MusicSample* sample, const MusicFrameTable& shape);
