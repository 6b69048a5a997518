// Period tables: the base curve of one octave in 96 steps and the 16 finetune rows built on it.
#include "sound/music_period.h"

#include <algorithm>
#include <cmath>

namespace {

int base_period_storage[MUS_BASE_PERIOD_COUNT];

bool fill_base_periods() {
  for (int k = MUS_BASE_PERIOD_FIRST; k < MUS_BASE_PERIOD_FIRST + MUS_BASE_PERIOD_COUNT; k++) {
    base_period_storage[k - MUS_BASE_PERIOD_FIRST] =
        static_cast<int>(std::floor(14494.37 * std::pow(2.0, -k / 96.0)));
  }
  return true;
}

const bool base_periods_filled = fill_base_periods();

}  // namespace

const int* const mus_base_periods = base_period_storage - MUS_BASE_PERIOD_FIRST;
int mus_period_table[MUS_FINETUNE_ROWS][MUS_PERIOD_NOTES];

int mus_compute_period(int note, int finetune) {
  (void)base_periods_filled;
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
}

float mus_amiga_frequency(int period) { return 28634112.0f / static_cast<float>(period); }
