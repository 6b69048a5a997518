// The period tables: the base curve, computed periods by octave and finetune, notes outside the
// table, the Amiga frequency, and MOD periods finding their first note.
#include "sound/internal/music_period.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(MusicPeriods, BaseCurveSpotValues) {
  EXPECT_EQ(mus_base_periods[0], 14494);
  EXPECT_EQ(mus_base_periods[8], 13680);
  EXPECT_EQ(mus_base_periods[-8], 15356);
  EXPECT_EQ(mus_base_periods[119], 6138);
}

TEST(MusicPeriods, ComputedPeriodsFollowOctaveAndFinetune) {
  struct Case {
    int note, finetune, period;
  };
  const Case cases[] = {
      {0, 0, 57976},     // octave 0: four times the base entry
      {37, 0, 6840},     // octave 3
      {95, 0, 239},      // the XM player's lowest bound
      {5, -1, 43451},    // a negative finetune takes the entry below with fraction 15/16
      {14, -20, 26059},  // octave 1, two entries down, fraction 3/4
      {71, 56, 935},     // fraction 1/2 between two entries
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mus_compute_period(c.note, c.finetune), c.period) << c.note << " " << c.finetune;
  }
}

TEST(MusicPeriods, NotesOutsideTheTableTakeTheNearestEnd) {
  EXPECT_EQ(mus_compute_period(-30, 0), mus_compute_period(0, 0));
  EXPECT_EQ(mus_compute_period(500, 0), mus_compute_period(119, 0));
}

TEST(MusicPeriods, TableRowsAreFinetuneOffsets) {
  mus_build_period_table();
  EXPECT_EQ(mus_period_table[MUS_UNTUNED_ROW][0], 14494);
  EXPECT_EQ(mus_period_table[MUS_UNTUNED_ROW][37], 1710);
  EXPECT_EQ(mus_period_table[0][0], 14919);  // the MOD player's highest bound
  EXPECT_EQ(mus_period_table[15][71], 233);  // and its lowest
  EXPECT_EQ(mus_period_table[MUS_UNTUNED_ROW][MUS_TABLE_NOTES], 0);
}

TEST(MusicPeriods, AmigaFrequency) { EXPECT_NEAR(mus_amiga_frequency(3420), 8372.547f, 0.01f); }

// Every 12-bit period gives the first untuned note within 2 of its half-period, as a search of
// the table row finds it; neighbouring notes' windows overlap at the high end.
TEST(MusicPeriods, ModPeriodsFindTheFirstNoteInReach) {
  mus_build_period_table();
  for (int period = 0; period < MUS_MOD_PERIOD_LIMIT; period++) {
    int expected = -1;
    for (int k = 0; k < MUS_TABLE_NOTES && expected < 0; k++)
      if (std::abs(period - mus_period_table[MUS_UNTUNED_ROW][k] / 2) <= 2) expected = k;
    ASSERT_EQ(mus_note_of_mod_period(period), expected) << period;
  }
  EXPECT_EQ(mus_note_of_mod_period(-1), -1);
  EXPECT_EQ(mus_note_of_mod_period(MUS_MOD_PERIOD_LIMIT + 3000), -1);
}
