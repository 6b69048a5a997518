// The MOD player: note pass and tick pass of each channel over the shared tick machinery.
// Periods come from the finetune rows of the period table; levels are 0..63 sixty-fourths.
#include "platform/numeric.h"
#include "sound/internal/music_period.h"
#include "sound/internal/music_player_internal.h"

#include <algorithm>

namespace {

// Plays one MOD tick, channel by channel, for the shared tick driver. On tick 0 the note pass
// turns the row's cell into channel state: instrument, volume, and a period or slide target. On
// each tick the tick pass then applies cuts, delays, pitch and volume, and renders sound or
// silence. The shared row pass must run first, as it stores effect values these passes read or
// clear. Table lookups clamp both indexes to the nearest entry.
int table_period(int finetune_row, int note_index) {
  return mus_period_table[std::clamp(finetune_row, 0, MUS_FINETUNE_ROWS - 1)]
                         [std::clamp(note_index, 0, MUS_TABLE_NOTES - 1)];
}

// Periods fall as pitch rises, so row 15 holds the smallest entry and row 0 the largest; slides
// stay between them.
int lowest_period() { return mus_period_table[15][71]; }
int highest_period() { return mus_period_table[0][0]; }

void mod_note_pass(MusicSong* song, int c) {
  MusicChannel* channel = &mus_channels[c];
  const PatternCell cell = mus_row_cells[c];
  int effect = cell.effect, parameter = cell.parameter;
  bool delay_pending = mus_pattern_delay != 0;
  bool has_note = mus_cell_has_note(cell, MUS_FORMAT_MOD);
  // With neither note nor instrument the sounding note carries on. Effect 5's volume slide is set
  // here because the row pass zeroes it on each row.
  if (!has_note && cell.instrument == 0) {
    if (effect == 0x3 && parameter) channel->tone_portamento_speed = parameter;
    if (effect == 0x5) channel->volume_slide = mus_volume_slide_of(parameter);
  } else {
    // Also drops the slide the row pass took from effect 6, so it does not run on this row.
    channel->volume_slide = 0;
    if (cell.instrument) channel->instrument = cell.instrument;
    bool sliding = effect == 0x3 || effect == 0x5;
    if (!sliding && !delay_pending) channel->position = 0.0f;
    // Cleared after the row pass set them: a vibrato on a note's own row waits for a later row.
    channel->vibrato_depth = 0;
    channel->vibrato_speed = 0;
    channel->vibrato_position = 0;
    if (cell.instrument && effect != 0x5 && effect != 0x6 && !delay_pending) {
      channel->volume = song->samples[channel->instrument].volume;
    }
    if (effect == 0xC) channel->volume = parameter;
    if (channel->instrument) {
      // Signed finetune to table row: -8 gives row 0, 0 gives row 8, 7 gives row 15.
      channel->finetune = song->samples[channel->instrument].finetune + 8;
      if (has_note) channel->note_index = cell.note;
      int period = table_period(channel->finetune, channel->note_index);
      // A sliding note only sets the target; the old period keeps sounding and the tick pass moves
      // it.
      if (sliding) {
        channel->tone_portamento_target = period;
        if (effect == 0x3 && parameter) channel->tone_portamento_speed = parameter;
        if (effect == 0x5) channel->volume_slide = mus_volume_slide_of(parameter);
      } else {
        channel->period = period;
      }
    }
  }
  if (effect == 0x9) channel->position = static_cast<float>(parameter * 256);
}

// Holds a note back: with delay 3, tick 0 stashes its state and mutes it, ticks 0 to 2 render
// silence, and tick 3 restores it before rendering.
void note_delay(MusicChannel* channel, int delay) {
  if (mus_tick == 0) {
    channel->saved_position = channel->position;
    channel->saved_volume = channel->volume;
    channel->saved_period = channel->period;
    channel->volume = 0;
    channel->note_delay_tick = delay;
  } else if (mus_tick == channel->note_delay_tick) {
    channel->position = channel->saved_position;
    channel->volume = channel->saved_volume;
    channel->period = channel->saved_period;
    channel->note_delay_tick = -1;
  }
}

// Effects that shape this tick's period; returns it.
int mod_tick_period(MusicChannel* channel, const PatternCell& cell) {
  bool first = mus_tick == 0;
  // Vibrato changes only this local value, so its swing does not build up; the other effects here
  // write channel->period, where the next tick starts.
  int tick_period = channel->period;
  switch (cell.effect) {
    case 0x0:
      if (cell.parameter) {
        int step = channel->arpeggio_step;
        int offset = step == 0 ? 0 : channel->arpeggio_offsets[step - 1];
        channel->period = table_period(channel->finetune + offset, channel->note_index);
        tick_period = channel->period;
        channel->arpeggio_step = (step + 1) % 3;
      }
      break;
    case 0x4:
    case 0x6:
      // The table holds twice a MOD file's period units, hence the doubling: depth 8 peaks at 255
      // * 8 / 256 = 7, a swing of 14.
      tick_period = channel->period +
                    2 * mus_wave_value(channel->vibrato_position, channel->vibrato_depth, 256);
      channel->vibrato_position = (channel->vibrato_position + channel->vibrato_speed) & 63;
      break;
    case 0x1:
      // Tick 0 does not slide: at speed 6 with parameter 3, ticks 1 to 5 lower the period by 5 * 6
      // = 30.
      if (!first) channel->period -= 2 * channel->portamento_up_speed;
      channel->period = std::max(channel->period, lowest_period());
      tick_period = channel->period;
      break;
    case 0x2:
      if (!first) channel->period += 2 * channel->portamento_down_speed;
      channel->period = std::min(channel->period, highest_period());
      tick_period = channel->period;
      break;
    case 0x3:
    case 0x5:
      if (!first) {
        channel->period = mus_slide_toward(channel->period, channel->tone_portamento_target,
                                           2 * channel->tone_portamento_speed);
      }
      tick_period = channel->period;
      break;
    default: break;
  }
  return tick_period;
}

void mod_extended_tick(MusicSong* song, MusicChannel* channel, const PatternCell& cell) {
  int sub = cell.parameter >> 4, y = cell.parameter & 0x0F;
  if (sub == 0x1 || sub == 0x2) {
    if (mus_tick == 0) channel->period += sub == 0x1 ? -2 * y : 2 * y;
    channel->period = std::clamp(channel->period, lowest_period(), highest_period());
  } else if (sub == 0x5) {
    // Written to the song's own sample, so it outlasts the row and affects other channels' later
    // notes. The nibble is signed: 15 means -1.
    song->samples[channel->instrument].finetune = y >= 8 ? y - 16 : y;
  }
}

void mod_tick_pass(MusicSong* song, int c) {
  MusicChannel* channel = &mus_channels[c];
  const PatternCell cell = mus_row_cells[c];
  mus_cut_note_at_its_tick(channel);
  if (cell.effect == 0xE && (cell.parameter >> 4) == 0xD)
    note_delay(channel, cell.parameter & 0x0F);
  const MusicSample* sample = channel->instrument ? &song->samples[channel->instrument] : nullptr;
  if (channel->period == 0 || !sample || !sample->data) {
    mus_render_silence(c);
    return;
  }
  if (cell.effect == 0xE) mod_extended_tick(song, channel, cell);
  int tick_period = mod_tick_period(channel, cell);
  // This call also steps the volume slide and tremolo, so it must run exactly once a tick.
  int level = mus_tick_level(channel, cell);
  int scaled = std::clamp(plat_float_to_int(static_cast<float>(level) * mus_volume), 0, 63);
  float gain = static_cast<float>(scaled) / 64.0f;
  // Vibrato can push a tiny period to 0 or below, where the frequency has no meaning.
  float frequency = 14318181.0f / static_cast<float>(2 * std::max(tick_period, 1));
  float step = mus_step_of_frequency(frequency);
  // Without a delay the field is 0 or -1, which no tick is below.
  if (mus_tick < channel->note_delay_tick) {
    mus_render_silence(c);
    return;
  }
  mus_render_mod_channel(c, sample, step, gain);
}

}  // namespace

void mus_tick_mod(MusicSong* song) {
  mus_play_tick(song, MUS_FORMAT_MOD, [](MusicSong* playing, int c) {
    if (mus_tick == 0) mod_note_pass(playing, c);
    mod_tick_pass(playing, c);
  });
}
