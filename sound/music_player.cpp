// Shared tick machinery: player state, reading the row's cells, the row pass of both formats, the
// tick's order of passes, the note cut and the tick's level, and the advance of the song position
// (speed, pattern delay, breaks, jumps and the song's end).
#include "platform/numeric.h"
#include "sound/internal/music_player_internal.h"

#include <algorithm>
#include <cmath>

const int mus_sine_table[MUS_SINE_ENTRIES] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                              224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                              212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

void mus_reset_channels() {
  for (int c = 0; c < MUS_MAX_CHANNELS; c++) {
    mus_channel_pan[c] = 0.5f;
    MusicChannel* channel = &mus_channels[c];
    channel->position = 0.0f;
    channel->note_delay_tick = -1;
    channel->instrument = 0;
    channel->period = 0;
    channel->note_cut_tick = -1;
  }
  mus_channel_count = mus_current_song ? mus_current_song->channel_count : 0;
}

// ---- Reading cells ------------------------------------------------------------------------------

static const MusicPattern* pattern_at_order(const MusicSong* song, int order) {
  if (order < 0 || order >= MUS_MAX_ORDERS) return nullptr;
  int index = song->orders[order];
  // An order naming a pattern the file does not hold plays as an empty pattern.
  if (index < 0 || index >= song->pattern_count) return nullptr;
  return &song->patterns[index];
}

static int rows_at_order(const MusicSong* song, int order) {
  const MusicPattern* pattern = pattern_at_order(song, order);
  return pattern ? pattern->row_count : MUS_MOD_ROWS;
}

static PatternCell cell_at(const MusicSong* song, int order, int row, int channel) {
  const MusicPattern* pattern = pattern_at_order(song, order);
  if (!pattern || row < 0 || row >= pattern->row_count || !pattern->channels[channel]) {
    return PatternCell{-1, 0, 0, 0, 0};
  }
  return pattern->channels[channel][row];
}

void mus_read_row_cells(const MusicSong* song) {
  for (int c = 0; c < mus_channel_count; c++)
    mus_row_cells[c] = cell_at(song, mus_order, mus_row, c);
}

bool mus_cell_has_note(const PatternCell& cell, MusicFormat format) {
  // XM note bytes other than 1..97 are not notes: 0 is the format's empty note, and bytes above
  // key-off would index past the instrument's keymap.
  if (format == MUS_FORMAT_XM) return cell.note >= 1 && cell.note <= MUS_XM_KEY_OFF;
  return cell.note != -1;
}

// ---- Row pass -----------------------------------------------------------------------------------

int mus_volume_slide_of(int parameter) {
  int up = parameter >> 4, down = parameter & 0x0F;
  if (down != 0 && up == 0) return -down;
  if (up != 0 && down == 0) return up;
  return 0;
}

int mus_slide_toward(int period, int target, int amount) {
  if (period < target) return std::min(period + amount, target);
  return std::max(period - amount, target);
}

int mus_wave_value(int position, int depth, int divisor) {
  int p = position & 63;
  int value = mus_sine_table[p & 31] * depth / divisor;
  return p >= 32 ? -value : value;
}

void mus_cut_note_at_its_tick(MusicChannel* channel) {
  if (channel->note_cut_tick != -1 && channel->note_cut_tick == mus_tick) {
    channel->volume = 0;
    channel->note_cut_tick = -1;
  }
}

int mus_tick_level(MusicChannel* channel, const PatternCell& cell) {
  if (cell.effect == 0xC) channel->volume = cell.parameter;
  if (cell.effect == 0xA) channel->volume_slide = mus_volume_slide_of(cell.parameter);
  int tremolo = 0;
  if (cell.effect == 0x7) {
    tremolo = mus_wave_value(channel->tremolo_position, channel->tremolo_depth, 64);
    channel->tremolo_position = (channel->tremolo_position + channel->tremolo_speed) & 63;
  }
  channel->volume += mus_tick == 0 ? channel->fine_volume_slide : channel->volume_slide;
  channel->volume = std::clamp(channel->volume, 0, 63);
  return std::clamp(channel->volume + tremolo, 0, 63);
}

static void wrap_order_at_song_end(const MusicSong* song) {
  if (mus_order >= song->song_length) {
    mus_order = 0;
    mus_song_ended = 1;
  }
}

static void jump_to_order(const MusicSong* song, int order) {
  mus_order = order;
  mus_row = 0;
  mus_loop_row = 0;
  mus_tick = 0;
  // A jump beyond the song's end ends the song rather than play orders the song does not have.
  wrap_order_at_song_end(song);
  mus_read_row_cells(song);
}

static void pattern_loop(const MusicSong* song, int count) {
  if (count == 0) {
    mus_loop_row = mus_row;
    return;
  }
  mus_loop_count = mus_loop_count == 0 ? count : mus_loop_count - 1;
  if (mus_loop_count > 0) mus_row = mus_loop_row;
  mus_read_row_cells(song);
}

void mus_set_tempo(int bpm) {
  // The product is taken in double before it is stored: in single precision 2 x 42 x 0.2 rounds
  // above 16.8 and a tick would lose a frame.
  mus_ticks_per_second = static_cast<float>(2.0 * bpm * 0.2);
  mus_samples_per_tick = plat_float_to_int(44100.0f / mus_ticks_per_second);
}

static void set_speed_or_tempo(int value) {
  if (value <= 32) {
    mus_speed = value;
    return;
  }
  mus_set_tempo(value);
}

static void row_pass_extended(const MusicSong* song, int c, MusicFormat format, int sub, int y) {
  MusicChannel* channel = &mus_channels[c];
  switch (sub) {
    case 0x1:
      if (format == MUS_FORMAT_MOD) channel->portamento_up_speed = y;
      break;
    case 0x2:
      if (format == MUS_FORMAT_MOD) channel->portamento_down_speed = y;
      break;
    case 0x6: pattern_loop(song, y); break;
    case 0x8:
      if (format == MUS_FORMAT_XM) mus_channel_pan[c] = y / 16.0f;
      break;
    case 0xA: channel->fine_volume_slide = y; break;
    case 0xB: channel->fine_volume_slide = -y; break;
    case 0xC: channel->note_cut_tick = y; break;
    case 0xE:
      if (mus_pattern_delay == 0) mus_pattern_delay = y;
      break;
    default: break;
  }
}

void mus_row_pass(const MusicSong* song, int c, MusicFormat format) {
  MusicChannel* channel = &mus_channels[c];
  channel->volume_slide = 0;
  channel->fine_volume_slide = 0;
  channel->note_cut_tick = -1;
  channel->note_delay_tick = 0;
  const PatternCell cell = mus_row_cells[c];
  int parameter = cell.parameter, x = parameter >> 4, y = parameter & 0x0F;
  int portamento_scale = format == MUS_FORMAT_XM ? 8 : 1;
  bool note = mus_cell_has_note(cell, format);
  switch (cell.effect) {
    case 0x0:
      channel->arpeggio_step = 0;
      channel->arpeggio_offsets[0] = x;
      channel->arpeggio_offsets[1] = y;
      break;
    case 0x1:
      if (parameter) channel->portamento_up_speed = portamento_scale * parameter;
      break;
    case 0x2:
      if (parameter) channel->portamento_down_speed = portamento_scale * parameter;
      break;
    case 0x4:
      if (y) channel->vibrato_depth = y;
      if (x) channel->vibrato_speed = x;
      if (note) channel->vibrato_position = 0;
      break;
    case 0x6: channel->volume_slide = mus_volume_slide_of(parameter); break;
    case 0x7:
      if (y) channel->tremolo_depth = y;
      if (x) channel->tremolo_speed = x;
      if (note) channel->tremolo_position = 0;
      break;
    case 0x8:
      if (format == MUS_FORMAT_XM) mus_channel_pan[c] = parameter / 255.0f;
      break;
    case 0xB: jump_to_order(song, parameter); break;
    case 0xE: row_pass_extended(song, c, format, x, y); break;
    case 0xF: set_speed_or_tempo(parameter); break;
    default: break;
  }
}

// ---- Position advance ---------------------------------------------------------------------------

// A break (effect D) in any channel moves to its parameter's row of the next order; channels
// after it look at the cell of the new position, with their own parameter of this row.
static bool break_pattern(const MusicSong* song) {
  bool broke = false;
  for (int c = 0; c < mus_channel_count; c++) {
    if (cell_at(song, mus_order, mus_row, c).effect != 0xD) continue;
    mus_row = mus_row_cells[c].parameter;
    mus_order++;
    wrap_order_at_song_end(song);
    mus_tick = 0;
    broke = true;
  }
  return broke;
}

void mus_advance_position(const MusicSong* song, MusicFormat format) {
  mus_tick++;
  if (mus_tick < mus_speed) return;
  if (mus_pattern_delay == 0) {
    if (!break_pattern(song)) {
      mus_row++;
      mus_tick = 0;
    }
  } else {
    mus_pattern_delay--;
  }
  int rows = format == MUS_FORMAT_MOD ? MUS_MOD_ROWS : rows_at_order(song, mus_order);
  if (mus_row >= rows) {
    mus_order++;
    mus_loop_row = 0;
    mus_row = 0;
    wrap_order_at_song_end(song);
  }
}

void mus_play_tick(MusicSong* song, MusicFormat format, void (*play_channel)(MusicSong*, int)) {
  mus_channel_count = song->channel_count;
  mus_read_row_cells(song);
  if (mus_tick == 0) {
    for (int c = 0; c < mus_channel_count; c++) mus_row_pass(song, c, format);
  }
  for (int c = 0; c < mus_channel_count; c++) play_channel(song, c);
  mus_advance_position(song, format);
  mus_buffered_frames += mus_samples_per_tick;
}
