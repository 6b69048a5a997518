// Period tables shared by the MOD and XM readers and players.
// A period is a sample-stepping interval: larger is lower. Eight base entries make one semitone.
#pragma once

#include <cstdint>

#include "sound/sound.h"

constexpr int MUS_BASE_PERIOD_FIRST = -8;
constexpr int MUS_BASE_PERIOD_COUNT = 128;  // indices -8..119
constexpr int MUS_FINETUNE_ROWS = 16;
constexpr int MUS_PERIOD_NOTES = 120;
constexpr int MUS_TABLE_NOTES = 108;  // 9 octaves of 12 are filled
constexpr int MUS_UNTUNED_ROW = 8;
constexpr int MUS_MOD_PERIOD_LIMIT = 4096;  // a MOD cell holds a 12-bit period

// Entry k (k from -8) at index k + 8: floor(14494.37 * 2^(-k/96)).
extern const int* const mus_base_periods;
// Row r belongs to the finetune offset 8r - 64.
extern int mus_period_table[MUS_FINETUNE_ROWS][MUS_PERIOD_NOTES];

// The first untuned note whose half-period lies within 2 of `period`, -1 when none.
int16_t mus_note_of_mod_period(int period);
// Playback frequency of an XM period.
float mus_amiga_frequency(int period);
