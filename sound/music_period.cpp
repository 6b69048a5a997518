// Period tables: the base curve of one octave in 96 steps and the 16 finetune rows built on it.
#include "sound/internal/music_period.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

// The base curve's storage and the MOD period lookup, defined in snd_state.cpp.
extern int mus_base_period_storage[MUS_BASE_PERIOD_COUNT];
extern int16_t mus_note_of_mod_period_lookup[MUS_MOD_PERIOD_LIMIT];
extern bool mus_note_lookup_built;

// Run once when the program starts (snd_state.cpp), before the sound state's start values are
// copied.
void mus_fill_base_periods() {
  for (int k = MUS_BASE_PERIOD_FIRST; k < MUS_BASE_PERIOD_FIRST + MUS_BASE_PERIOD_COUNT; k++) {
    mus_base_period_storage[k - MUS_BASE_PERIOD_FIRST] =
        static_cast<int>(std::floor(14494.37 * std::pow(2.0, -k / 96.0)));
  }
}

const int* const mus_base_periods = mus_base_period_storage - MUS_BASE_PERIOD_FIRST;

namespace {

int16_t search_note_of_mod_period(int period) {
  for (int k = 0; k < MUS_TABLE_NOTES; k++) {
    if (std::abs(period - mus_period_table[MUS_UNTUNED_ROW][k] / 2) <= 2)
      return static_cast<int16_t>(k);
  }
  return -1;
}

// Each note claims the periods within 2 of its half-period that no lower note claimed, as the
// search takes the first note that fits.
void build_note_lookup() {
  std::fill(std::begin(mus_note_of_mod_period_lookup), std::end(mus_note_of_mod_period_lookup), -1);
  for (int k = 0; k < MUS_TABLE_NOTES; k++) {
    int half = mus_period_table[MUS_UNTUNED_ROW][k] / 2;
    for (int period = std::max(half - 2, 0); period <= half + 2 && period < MUS_MOD_PERIOD_LIMIT;
         period++) {
      if (mus_note_of_mod_period_lookup[period] < 0)
        mus_note_of_mod_period_lookup[period] = static_cast<int16_t>(k);
    }
  }
  mus_note_lookup_built = true;
}

}  // namespace

int16_t mus_note_of_mod_period(int period) {
  if (mus_note_lookup_built && period >= 0 && period < MUS_MOD_PERIOD_LIMIT)
    return mus_note_of_mod_period_lookup[period];
  return search_note_of_mod_period(period);
}

int mus_compute_period(int note, int finetune) {
  // Notes outside the table (a negative XM relative note, a corrupt byte) would index past the
  // base curve: they take the nearest end.
  note = std::clamp(note, 0, MUS_PERIOD_NOTES - 1);
  finetune = std::clamp(finetune, -128, 127);
  int whole = finetune >= 0 ? finetune / 16 : -((-finetune + 15) / 16);
  double fraction = (finetune - 16 * whole) / 16.0;
  int octave = note / 12;
  int semitone = note % 12;
  int p0 = mus_base_periods[8 * semitone + whole];
  int p1 = mus_base_periods[8 * semitone + whole + 1];
  int c = octave > 0 ? (2 * p0) >> (octave - 1) : 4 * p0;
  int d = octave > 0 ? (2 * p1) >> (octave - 1) : 4 * p1;
  return static_cast<int>((1.0 - fraction) * c + fraction * d);
}

void mus_build_period_table() {
  for (int row = 0; row < MUS_FINETUNE_ROWS; row++) {
    for (int note = 0; note < MUS_PERIOD_NOTES; note++) {
      mus_period_table[row][note] =
          note < MUS_TABLE_NOTES ? mus_compute_period(note, 8 * row - 64) / 4 : 0;
    }
  }
  build_note_lookup();
}

float mus_amiga_frequency(int period) { return 28634112.0f / static_cast<float>(period); }
