// The XM player: note pass and tick pass of each channel over the shared tick machinery, with
// instruments, keymaps, envelopes, fadeout, the volume column and panning.
// Periods always come from the computed (Amiga) curve: the linear-frequency flag is cleared.
#include "platform/numeric.h"
#include "sound/internal/music_period.h"
#include "sound/internal/music_player_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// Fadeout volume of a freshly struck note. The gain divisor 4194304 in xm_tick_pass is 64 times
// this, so changing one means changing the other.
constexpr int XM_FULL_FADEOUT = 65536;

// Instrument numbers start at 1. Number 0, which a key-off leaves in the channel, gives null, and
// callers treat that as nothing to play.
const MusicInstrument* channel_instrument(const MusicSong* song, const MusicChannel* channel) {
  if (channel->instrument < 1 || channel->instrument > MUS_MAX_XM_INSTRUMENTS) return nullptr;
  return &song->instruments[channel->instrument];
}

bool has_samples(const MusicInstrument* instrument) {
  // Both the count and the array are tested because read_instrument stores the count before it
  // allocates the array.
  return instrument && instrument->sample_count > 0 && instrument->samples;
}

// The instrument's sample at a sample index, or null when the index names none (a keymap entry
// at or beyond the sample count).
const MusicSample* sample_of(const MusicInstrument* instrument, int index) {
  if (!has_samples(instrument) || index < 0 || index >= instrument->sample_count) return nullptr;
  return &instrument->samples[index];
}

void set_slide_memories(MusicChannel* channel, int effect, int parameter) {
  // A zero parameter keeps the earlier speed, and effect 5 slides at that speed too, since its own
  // parameter is a volume slide. Parameter 4 gives 32 period units a tick.
  if (effect == 0x3 && parameter) channel->tone_portamento_speed = 8 * parameter;
  if (effect == 0x5) channel->volume_slide = mus_volume_slide_of(parameter);
}

void xm_note(const MusicSong* song, MusicChannel* channel, const PatternCell& cell) {
  int effect = cell.effect, parameter = cell.parameter;
  // While a pattern delay is pending, a note neither restarts its sample nor reloads the sample's
  // volume.
  bool delay_pending = mus_pattern_delay != 0;
  // Under a tone portamento the running sample keeps its position and the new note only supplies
  // the target period.
  bool sliding = effect == 0x3 || effect == 0x5;
  channel->fadeout_volume = XM_FULL_FADEOUT;
  channel->volume_envelope_position = 0;
  channel->panning_envelope_position = 0;
  channel->volume_slide = 0;
  // A cell without an instrument number keeps the channel's last one, so this has to precede the
  // lookup below.
  if (cell.instrument) channel->instrument = cell.instrument;
  if (!sliding && !delay_pending) channel->position = 0.0f;
  const MusicInstrument* instrument = channel_instrument(song, channel);
  const MusicSample* keyed =
      has_samples(instrument) ? sample_of(instrument, instrument->keymap[cell.note]) : nullptr;
  // The sample's own volume is taken only when the cell names an instrument. Effects 5 and 6 carry
  // on from the current volume, and effect C below overrides either.
  if (cell.instrument && effect != 0x5 && effect != 0x6 && !delay_pending && keyed) {
    channel->volume = keyed->volume;
  }
  if (effect == 0xC) channel->volume = parameter;
  if (instrument) {
    if (has_samples(instrument)) {
      channel->sample_index = instrument->keymap[cell.note];
      if (keyed) {
        channel->finetune = keyed->finetune;
        // The sum is kept because the arpeggio recomputes periods from it on later ticks: note 48
        // with relative note 12 gives 60.
        channel->note_index = keyed->relative_note + cell.note;
        int period = mus_compute_period(channel->note_index, channel->finetune);
        if (sliding) {
          channel->tone_portamento_target = period;
        } else {
          channel->period = period;
          channel->fadeout_speed = instrument->volume_fadeout;
        }
      } else if (!sliding) {
        channel->period = 0;  // the keymap names no sample: silent until the next note
      }
    }
    set_slide_memories(channel, effect, parameter);
  }
  // Comes last so that it undoes the period and volume set above. With the instrument cleared as
  // well, later notes stay silent until a cell names an instrument.
  if (cell.note == MUS_XM_KEY_OFF) {
    channel->period = 0;
    channel->instrument = 0;
    channel->volume = 0;
  }
}

void xm_note_pass(const MusicSong* song, int c) {
  MusicChannel* channel = &mus_channels[c];
  const PatternCell cell = mus_row_cells[c];
  // Fades once per row, not per tick, and stops at 0. At speed 4096 a note is gone after 16 rows;
  // a new note sets the volume back to full in xm_note.
  channel->fadeout_volume = std::max(channel->fadeout_volume - channel->fadeout_speed, 0);
  if (mus_cell_has_note(cell, MUS_FORMAT_XM)) {
    xm_note(song, channel, cell);
  } else {
    set_slide_memories(channel, cell.effect, cell.parameter);
  }
  // Has to follow xm_note, which rewinds the position to 0. Parameter 16 starts at sample 4096.
  if (cell.effect == 0x9) channel->position = static_cast<float>(cell.parameter * 256);
}

// Periods shrink as pitch rises, so the top note 95 bounds upward slides and note 0 bounds
// downward ones.
int lowest_period() { return mus_compute_period(95, 0); }
int highest_period() { return mus_compute_period(0, 0); }

void xm_extended_tick(int c, MusicChannel* channel, const PatternCell& cell) {
  int sub = cell.parameter >> 4, y = cell.parameter & 0x0F;
  if (sub == 0x1 && mus_tick == 0)
    channel->period = std::max(channel->period - 8 * y, lowest_period());
  if (sub == 0x2 && mus_tick == 0)
    channel->period = std::min(channel->period + 8 * y, highest_period());
  // The pan outlasts the row. It runs from 0 to 0.9375 (15 / 16), and 8 gives the centre, 0.5.
  if (sub == 0x8) mus_channel_pan[c] = y / 16.0f;
}

// Effects that shape this tick's period; returns it.
int xm_tick_period(MusicChannel* channel, const PatternCell& cell) {
  bool first = mus_tick == 0;
  int tick_period = channel->period;
  switch (cell.effect) {
    case 0x0:
      if (cell.parameter) {
        int step = channel->arpeggio_step;
        // Steps run 0, 1, 2 and wrap: the plain note, then the two stored offsets. The channel's
        // own period is untouched, so the note returns once the effect ends.
        int offset = step == 0 ? 0 : 16 * channel->arpeggio_offsets[step - 1];
        tick_period = mus_compute_period(channel->note_index,
                                         std::clamp(channel->finetune + offset, -128, 127));
        channel->arpeggio_step = (step + 1) % 3;
      }
      break;
    case 0x4:
    case 0x6:
      // Only this tick's period is bent. The wave position wraps within 64 steps: 60 plus a speed
      // of 8 becomes 4.
      tick_period += 8 * mus_wave_value(channel->vibrato_position, channel->vibrato_depth, 128);
      channel->vibrato_position = (channel->vibrato_position + channel->vibrato_speed) & 63;
      break;
    case 0x1:
      // Slides skip tick 0, so a row of 6 ticks moves the period 5 times.
      if (!first)
        channel->period = std::max(channel->period - channel->portamento_up_speed, lowest_period());
      tick_period = channel->period;
      break;
    case 0x2:
      if (!first)
        channel->period =
            std::min(channel->period + channel->portamento_down_speed, highest_period());
      tick_period = channel->period;
      break;
    case 0x3:
    case 0x5:
      // The tick keeps the period it started with; the slide is heard from the next tick.
      if (!first) {
        channel->period = mus_slide_toward(channel->period, channel->tone_portamento_target,
                                           channel->tone_portamento_speed);
      }
      break;
    default: break;
  }
  return tick_period;
}

// The left share of a pan from 0 (right) to 1 (left), with equal power at the centre.
float left_share_of(float pan) {
  pan = std::clamp(pan, 0.0f, 1.0f);
  // The two branches mirror each other and keep the root's argument from going negative: 0.75
  // gives about 0.854 and 0.25 about 0.146.
  if (pan >= 0.5f) return 0.5f + 0.5f * std::sqrt(2.0f * pan - 1.0f);
  return 0.5f - 0.5f * std::sqrt(1.0f - 2.0f * pan);
}

void xm_tick_pass(const MusicSong* song, int c) {
  MusicChannel* channel = &mus_channels[c];
  const PatternCell cell = mus_row_cells[c];
  mus_cut_note_at_its_tick(channel);
  // Volume column values 0x10 to 0x50 mean 0 to 64. This is applied again on every tick, after the
  // note pass, so it wins over the sample's volume and effect C.
  if (cell.volume >= 0x10 && cell.volume <= 0x50) channel->volume = cell.volume - 0x10;
  const MusicInstrument* instrument = channel_instrument(song, channel);
  const MusicSample* sample = sample_of(instrument, channel->sample_index);
  // Data is null for a sample of length 0. Returning here also skips the effects below, so slides,
  // vibrato and arpeggio stand still while the channel is silent.
  if (channel->period == 0 || !sample || !sample->data) {
    mus_render_silence(c);
    return;
  }
  // Runs before xm_tick_period, which reads the channel's period, so a fine slide is heard on tick
  // 0 itself.
  if (cell.effect == 0xE) xm_extended_tick(c, channel, cell);
  int tick_period = xm_tick_period(channel, cell);
  int level = mus_tick_level(channel, cell);

  // Vibrato can push a high note's period to 0 or below, where the frequency has no meaning.
  float step = mus_step_of_frequency(mus_amiga_frequency(std::max(tick_period, 1)));
  // Level 64, music volume 1 and full fadeout give exactly 1.0; halving both level and fadeout
  // gives 0.25.
  float gain = static_cast<float>(level) * mus_volume *
               static_cast<float>(channel->fadeout_volume) / 4194304.0f;
  if (instrument->volume_envelope_type != 0) {
    gain *= mus_envelope_value(instrument, channel->volume_envelope_position, false);
  }
  // An active panning envelope replaces both the sample's panning and the channel pan; otherwise
  // the two are multiplied.
  float pan = instrument->panning_envelope_type == 0
                  ? static_cast<float>(sample->panning) / 255.0f * mus_channel_pan[c]
                  : mus_envelope_value(instrument, channel->panning_envelope_position, true);
  mus_render_xm_channel(c, sample, step, gain, left_share_of(pan));
}

}  // namespace

void mus_tick_xm(MusicSong* song) {
  song->linear_frequency = 0;
  mus_play_tick(song, MUS_FORMAT_XM, [](MusicSong* playing, int c) {
    MusicChannel* channel = &mus_channels[c];
    // Positions advance before the note pass, so a note struck on tick 0 resets them and that tick
    // reads its envelopes at 0.
    channel->volume_envelope_position++;
    channel->panning_envelope_position++;
    if (mus_tick == 0) xm_note_pass(playing, c);
    xm_tick_pass(playing, c);
  });
}
