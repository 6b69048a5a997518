// The MOD player heard tick by tick: levels and volume effects, periods and their effects,
// sample loops and offsets, and the order and row the song is at.
#include "music_player_fixture.h"

#include <vector>

namespace {

using Trace = std::vector<std::pair<int, int>>;

// (order, row) at the start of each of `count` ticks.
Trace trace_positions(MusicPlayerTest* test, int count);

// Tests edit module, then call start(), which writes it to bytes and parses those; later edits to
// module do not reach the playing song. Note that cell() takes row, channel, pattern, while
// modw_mod_cell takes the pattern first.
struct ModPlayer : MusicPlayerTest {
  ModwModule module = player_mod();
  ModwCell& cell(int row, int channel = 0, int pattern = 0) {
    return modw_mod_cell(&module, pattern, row, channel);
  }
  void start() { play(parse_mod(modw_write_mod(module))); }
  // The table must already be built. start() does that through parse_mod, so a test that needs a
  // period earlier has to call mus_build_period_table itself.
  int untuned(int note) const { return mus_period_table[MUS_UNTUNED_ROW][note]; }
  Trace trace(int count) { return trace_positions(this, count); }
};

Trace trace_positions(MusicPlayerTest* test, int count) {
  Trace positions;
  for (int k = 0; k < count; k++) {
    // The position is taken before the tick moves it, so the first entry is where the song stood
    // on entry and the place reached by the last tick is not recorded.
    positions.emplace_back(mus_order, mus_row);
    test->ticks(1);
  }
  return positions;
}

// Both ends are included: rows 5 to 10 give six entries.
Trace rows_of_order(int order, int first, int last) {
  Trace rows;
  for (int row = first; row <= last; row++) rows.emplace_back(order, row);
  return rows;
}

Trace operator+(Trace a, const Trace& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// ---- Levels: a constant sample of 16384 renders 256 per level step (gain = level / 64) ----------

TEST_F(ModPlayer, LevelsFollowVolumeEffectsAndTheMusicVolume) {
  struct Case {
    const char* what;
    int effect, parameter, sample_volume;
    float music_volume;
    int tick, level;
  };
  // Clamping comes before the music volume: 63 * 0.5 = 31.5 truncates to 31, where scaling 64
  // would give 32. Slides skip tick 0, so A0F from 40 is 40 - 2 * 15 = 10 at tick 2 and held at 0
  // by tick 4. In the effect 6 case the sample's 40 is not loaded; if it were, tick 2 would give
  // 40 - 2 * 2 = 36.
  const Case cases[] = {
      {"full volume clamps to 63", 0, 0, 64, 1.0f, 0, 63},
      {"music volume scales and truncates", 0, 0, 64, 0.5f, 0, 31},
      {"C sets the volume", 0xC, 0x20, 64, 1.0f, 0, 32},
      {"C above 63 clamps", 0xC, 0x50, 64, 1.0f, 3, 63},
      {"A slides down after the first tick", 0xA, 0x0F, 40, 1.0f, 2, 10},
      {"A slide stops at 0", 0xA, 0x0F, 40, 1.0f, 4, 0},
      {"A slides up to 63", 0xA, 0x50, 40, 1.0f, 5, 63},
      {"A with both nibbles does nothing", 0xA, 0x55, 40, 1.0f, 5, 40},
      {"EA adds on the first tick only", 0xE, 0xA5, 40, 1.0f, 3, 45},
      {"EB takes on the first tick only", 0xE, 0xB5, 40, 1.0f, 3, 35},
      {"6 on a note keeps the channel's earlier volume", 0x6, 0x02, 40, 1.0f, 2, 0},
  };
  for (const Case& c : cases) {
    // A new module for each case drops the previous case's cell and sample volume.
    module = player_mod();
    module.samples[MOD_DC - 1].volume = c.sample_volume;
    cell(0) = mod_note(36, MOD_DC, c.effect, c.parameter);
    start();
    mus_volume = c.music_volume;
    // Ticks count from 0, so tick + 1 calls leave the wanted tick as the one last rendered.
    ticks(c.tick + 1);
    EXPECT_EQ(value(0), 256 * c.level) << c.what;
    EXPECT_EQ(left(0), 128 * c.level) << c.what;  // centred: half to each side
  }
}

TEST_F(ModPlayer, TremoloAddsToTheLevelOfEachTickOnly) {
  module.samples[MOD_DC - 1].volume = 32;
  cell(0) = mod_note(36, MOD_DC, 0x7, 0x84);  // speed 8, depth 4
  start();
  // The wave starts at 0 and moves an eighth of its cycle each tick, giving offsets of 0, 11, 15,
  // 11, 0 and -11 around the volume of 32.
  const int expected[] = {32, 43, 47, 43, 32, 21};
  for (int level : expected) {
    tick();
    EXPECT_EQ(value(0), 256 * level);
  }
  // The offset goes only into the rendered level. If it were stored in the channel, each tick
  // would add to the last one's result.
  EXPECT_EQ(mus_channels[0].volume, 32);
}

// Both effects name tick 2: the cut channel sounds for ticks 0 and 1 and is then silent, and the
// delayed one does the reverse.
TEST_F(ModPlayer, NoteCutAndNoteDelay) {
  cell(0, 0) = mod_note(36, MOD_DC, 0xE, 0xC2);
  cell(0, 1) = mod_note(36, MOD_DC, 0xE, 0xD2);
  start();
  const int cut[] = {63, 63, 0, 0, 0, 0};
  const int delayed[] = {0, 0, 63, 63, 63, 63};
  for (int k = 0; k < 6; k++) {
    tick();
    EXPECT_EQ(value(0), 256 * cut[k]) << k;
    EXPECT_EQ(value(1), 256 * delayed[k]) << k;
    // After tick 1 the delayed channel has been through two ticks, the last before its note
    // sounds, and must still be at the sample's start or the note would lose its beginning.
    if (k == 1) {
      EXPECT_EQ(mus_channels[1].position, 0.0f);  // the delayed note has not moved
    }
  }
}

TEST_F(ModPlayer, SampleOffsetStartsInsideTheSample) {
  cell(0, 0) = mod_note(36, MOD_DC);
  cell(0, 1) = mod_note(36, MOD_DC, 0x9, 0x02);
  start();
  tick();
  // The parameter counts blocks of 256 samples, so 2 starts at 512. Both channels play the same
  // note for one tick, so their equal advance cancels in the difference.
  EXPECT_NEAR(mus_channels[1].position - mus_channels[0].position, 512.0f, 0.05f);
}

// ---- Periods heard, one tick at a time ----------------------------------------------------------

TEST_F(ModPlayer, PeriodEffects) {
  // The expected periods are read from the table before any start() has built it.
  mus_build_period_table();
  const int p36 = untuned(36), p38 = untuned(38);
  const int lowest = mus_period_table[15][71];
  struct Case {
    const char* what;
    ModwCell row0, row1;
    // One period per tick from tick 0. At the default speed of 6, entries 0 to 5 belong to row 0
    // and entries from 6 on to row 1.
    std::vector<int> heard;
  };
  // Slides move the period by twice the parameter: 0x10 takes 32 a tick, E14 takes 8 once and 0x30
  // moves 96 towards its target. Arpeggio adds its nibbles to the finetune row, 8 + 4 = 12 and 8 +
  // 7 = 15, and keeps note 36. Vibrato 8F runs through 0, 20, 28, 20, 0 and -20, an eighth of a
  // wave per tick.
  const Case cases[] = {
      {"a plain note", mod_note(36, MOD_DC), {}, {p36, p36, p36, p36, p36, p36}},
      {"vibrato on the note's own row does nothing",
       mod_note(36, MOD_DC, 0x4, 0x8F),
       {},
       {p36, p36, p36, p36, p36, p36}},
      {"vibrato on a later row",
       mod_note(36, MOD_DC, 0x4, 0x8F),
       {0, 0, 0x4, 0x8F},
       {p36, p36, p36, p36, p36, p36, p36, p36 + 20, p36 + 28, p36 + 20, p36, p36 - 20}},
      {"arpeggio 047 walks finetune rows 8, 12 and 15",
       mod_note(36, MOD_DC, 0x0, 0x47),
       {},
       {p36, mus_period_table[12][36], mus_period_table[15][36], p36}},
      {"portamento up after the first tick",
       mod_note(36, MOD_DC, 0x1, 0x10),
       {},
       {p36, p36 - 32, p36 - 64, p36 - 96}},
      {"portamento up stops at the lowest period",
       mod_note(70, MOD_DC, 0x1, 0xFF),
       {},
       {untuned(70), lowest, lowest}},
      {"a note above the lowest period is held to it",
       mod_note(84, MOD_DC, 0x1, 0x01),
       {},
       {lowest, lowest}},
      {"fine portamento on the first tick only",
       mod_note(36, MOD_DC, 0xE, 0x14),
       {},
       {p36 - 8, p36 - 8, p36 - 8}},
      {"fine portamento down", mod_note(36, MOD_DC, 0xE, 0x24), {}, {p36 + 8, p36 + 8}},
      {"tone portamento slides to its target and stops",
       mod_note(36, MOD_DC),
       mod_note(38, 0, 0x3, 0x30),
       {p36, p36, p36, p36, p36, p36, p36, std::max(p36 - 96, p38), std::max(p36 - 192, p38), p38,
        p38}},
  };
  for (const Case& c : cases) {
    module = player_mod();
    cell(0) = c.row0;
    cell(1) = c.row1;
    start();
    // heard_period renders a tick itself, so this loop advances the song without calling tick().
    for (size_t k = 0; k < c.heard.size(); k++)
      EXPECT_EQ(heard_period(0), c.heard[k]) << c.what << " tick " << k;
  }
}

TEST_F(ModPlayer, PortamentoDownStopsAtTheHighestPeriod) {
  cell(0, 0) = mod_note(12, MOD_DC, 0x2, 0xFF);
  // Speed 31 on a second channel keeps row 0 going for all 18 ticks; at speed 6 the slide's row
  // would end after six. The first tick does not slide, and each later one adds 2 * 255 = 510
  // until the highest period holds it.
  cell(0, 1) = {0, 0, 0xF, 0x1F};
  start();
  const int highest = mus_period_table[0][0];
  for (int k = 0; k < 18; k++)
    EXPECT_EQ(heard_period(0), std::min(untuned(12) + 510 * k, highest)) << k;
}

TEST_F(ModPlayer, FinetuneSetByE5AppliesFromTheNextNote) {
  // The nibble is signed, so 0xF is -1 and the next note uses the row just below the untuned one.
  // The note sharing the row with E5 still sounds untuned.
  cell(0) = mod_note(36, MOD_DC, 0xE, 0x5F);  // finetune -1
  cell(1) = mod_note(36, MOD_DC);
  start();
  EXPECT_EQ(heard_period(0), untuned(36));
  // With the tick heard_period rendered, these five complete row 0's six, so the next period heard
  // is row 1's note.
  ticks(5);
  EXPECT_EQ(heard_period(0), mus_period_table[MUS_UNTUNED_ROW - 1][36]);
}

// ---- Sample loops, with the step set to a power of two so positions are exact -------------------

struct ModLoop : ModPlayer {
  // Frames of `tick_count` ticks of 8 frames each, stepping `step` source samples per frame.
  std::vector<int> frames(int tick_count, float step) {
    start();
    // These follow start() so that they replace the rate the song begins with. Eight frames a tick
    // keep the expected values few.
    mus_samples_per_tick = 8;
    float frequency = 14318181.0f / static_cast<float>(2 * untuned(36));
    // The output runs at 8 * mus_ticks_per_second frames a second, so dividing the note's
    // frequency by that gives exactly step. The frequency is that of note 36, so callers have to
    // play that note untuned.
    mus_ticks_per_second = frequency / (8.0f * step);
    std::vector<int> values;
    for (int k = 0; k < tick_count; k++) {
      tick();
      // A tick's frames are read before the next tick is rendered, since value() looks at the
      // latest one.
      for (int f = 0; f < 8; f++) values.push_back(value(0, f));
    }
    return values;
  }
};

// The ramp holds i at index i; rendered at gain 63/64 that is 252 per index.
int ramp(double index) { return static_cast<int>(index * 256.0 * 63.0 / 64.0); }

TEST_F(ModLoop, ForwardLoopWrapsAndInterpolatesAcrossTheWrap) {
  module.samples[MOD_RAMP - 1].loop_start = 10;
  module.samples[MOD_RAMP - 1].loop_length = 20;
  cell(0) = mod_note(36, MOD_RAMP);
  std::vector<int> got = frames(10, 0.5f);
  std::vector<int> want;
  for (int k = 0; k < 80; k++) {
    double position = k * 0.5;
    // The loop covers 10 to 29, so position 30 is 10 again. The 80 half steps reach 39.5, which
    // maps to 19.5, so the loop wraps once.
    if (position >= 30) position = 10 + std::fmod(position - 10, 20.0);
    double at = std::floor(position), fraction = position - at;
    // The neighbour of the last loop sample is the loop's first, not index 30. At position 29.5
    // the result lies halfway between 29 and 10, which is 19.5.
    double next = at + 1 >= 30 ? 10 : at + 1;
    want.push_back(ramp(at + (next - at) * fraction));
  }
  EXPECT_EQ(got, want);
}

TEST_F(ModLoop, LoopLengthTwoPlaysOnceThenSilencesTheChannel) {
  module.samples[MOD_RAMP - 1].loop_start = 0;
  // A loop length of 2 is how a MOD file marks a sample that does not loop, so it must not repeat
  // samples 0 and 1.
  module.samples[MOD_RAMP - 1].loop_length = 2;
  cell(0) = mod_note(36, MOD_RAMP);
  std::vector<int> got = frames(14, 1.0f);
  for (int k = 0; k < 100; k++) EXPECT_EQ(got[k], k == 99 ? ramp(99) : ramp(k)) << k;
  EXPECT_EQ(got[100], 0);  // index `length` reads the zero kept after the data
  for (size_t k = 101; k < got.size(); k++) EXPECT_EQ(got[k], 0) << k;
  // A period of 0 marks the channel as idle once the sample has run out.
  EXPECT_EQ(mus_channels[0].period, 0);
}

TEST_F(ModLoop, LoopPastTheDataIsCutToIt) {
  module.samples[MOD_RAMP - 1].loop_start = 90;
  module.samples[MOD_RAMP - 1].loop_length = 40;  // the file claims 30 samples the sample lacks
  cell(0) = mod_note(36, MOD_RAMP);
  std::vector<int> got = frames(30, 1.0f);
  // The loop is cut to 90 to 99, ten samples. Frame 100 reads index 90, frame 109 reads 99 and
  // frame 110 is back at 90.
  for (size_t k = 100; k < got.size(); k++) EXPECT_EQ(got[k], ramp(90 + (k - 90) % 10)) << k;
}

// ---- Rows and orders ----------------------------------------------------------------------------

TEST_F(ModPlayer, SpeedAndTempo) {
  struct Case {
    int parameter;
    int speed;
    float ticks_per_second;
    int frames;
  };
  // Parameters up to 0x20 set the speed and larger ones the tempo, leaving the speed at 6. 0x21 is
  // 33 * 0.4 = 13.2 ticks a second, and 44100 / 13.2 = 3340.9 truncates to 3340 frames.
  const Case cases[] = {
      {0x00, 0, 50.0f, 882}, {0x20, 32, 50.0f, 882}, {0x21, 6, 13.2f, 3340}, {0x7D, 6, 50.0f, 882}};
  for (const Case& c : cases) {
    module = player_mod();
    cell(0) = {0, 0, 0xF, c.parameter};
    start();
    // This rate and the single frame below differ from every expected result, so a tempo effect
    // that failed to write either one would show.
    mus_ticks_per_second = 33.0f;
    if (c.parameter > 0x20) mus_samples_per_tick = 1;
    tick();
    EXPECT_EQ(mus_speed, c.speed) << c.parameter;
    if (c.parameter > 0x20) {
      EXPECT_FLOAT_EQ(mus_ticks_per_second, c.ticks_per_second) << c.parameter;
      EXPECT_EQ(mus_samples_per_tick, c.frames) << c.parameter;
    }
  }
}

// 44100 / (0.4 x xx) frames, truncated: the product must not round past the exact tempo (F2A is
// 16.8 ticks per second, 2625 frames, not 2624).
TEST_F(ModPlayer, EveryTempoGivesTheTruncatedFramesOfItsExactRate) {
  for (int tempo = 33; tempo <= 255; tempo++) {
    module = player_mod();
    cell(0) = {0, 0, 0xF, tempo};
    start();
    tick();
    // 44100 / (0.4 * tempo) equals 110250 / tempo, and integer division truncates it without
    // rounding error. Tempos start at 33 because lower parameters set the speed.
    EXPECT_EQ(mus_samples_per_tick, 110250 / tempo) << tempo;
  }
}

TEST_F(ModPlayer, SpeedZeroAdvancesARowEveryTickAndSpeed32HoldsARow32Ticks) {
  cell(0) = {0, 0, 0xF, 0x00};
  start();
  EXPECT_EQ(trace(4), rows_of_order(0, 0, 3));
  module = player_mod();
  cell(0) = {0, 0, 0xF, 0x20};
  start();
  Trace held = trace(33);
  // Entry 31 is the 32nd tick, the last on row 0, and entry 32 is the first on row 1.
  EXPECT_EQ(held[31], std::make_pair(0, 0));
  EXPECT_EQ(held[32], std::make_pair(0, 1));
}

// EE3 adds 3 ticks to the row's 6, so entries 0 to 8 stay on row 0. Repeating the whole row three
// more times would hold it for 24 ticks.
TEST_F(ModPlayer, PatternDelayAddsTicksNotRows) {
  cell(0) = {0, 0, 0xE, 0xE3};
  start();
  Trace positions = trace(10);
  for (int k = 0; k < 9; k++) EXPECT_EQ(positions[k], std::make_pair(0, 0)) << k;
  EXPECT_EQ(positions[9], std::make_pair(0, 1));
}

TEST_F(ModPlayer, PatternLoopPlaysItsRowsFourTimes) {
  // Speed 1 makes every tick a row, so the trace lists rows directly. The loop start is set on
  // channel 0 and used by channel 1, so the two effects need not share a channel.
  cell(0) = {0, 0, 0xF, 0x01};
  cell(4) = {0, 0, 0xE, 0x60};
  cell(10, 1) = {0, 0, 0xE, 0x63};
  start();
  // At each row-10 tick that loops, row 4's cells replace row 10's, so rows 4 to 9 sound four
  // times and row 10 once; the position then moves on from row 5.
  Trace pass = rows_of_order(0, 5, 10);
  // The count is 11 ticks for rows 0 to 10, three passes of six for rows 5 to 10, and two more to
  // show the song moving on.
  EXPECT_EQ(trace(11 + 3 * 6 + 2),
            rows_of_order(0, 0, 10) + pass + pass + pass + rows_of_order(0, 11, 12));
}

TEST_F(ModPlayer, BreakAndJump) {
  module.orders = {0, 1, 2};
  // The patterns are replaced before any cell is written, since assigning them afterwards would
  // wipe the effects.
  module.patterns.assign(3, modw_empty_mod_pattern(4));
  cell(0) = {0, 0, 0xF, 0x01};
  cell(1, 2) = {0, 0, 0xD, 0x10};      // break to row 16 (the raw byte) of the next order
  cell(17, 3, 1) = {0, 0, 0xB, 0x00};  // jump to order 0 at once
  start();
  // The tick that starts at (1, 17) takes the jump and also passes row 0 of order 0, so the next
  // position recorded is (0, 1). A jump backwards does not count as the song's end.
  EXPECT_EQ(trace(5), Trace({{0, 0}, {0, 1}, {1, 16}, {1, 17}, {0, 1}}));
  EXPECT_EQ(mus_song_ended, 0);
}

TEST_F(ModPlayer, JumpBeyondTheSongEndsIt) {
  cell(0) = {0, 0, 0xB, 0x05};
  start();
  tick();
  EXPECT_EQ(mus_order, 0);
  // The song has one order, so a jump to order 5 returns to order 0 and sets the flag on the first
  // tick, without waiting for the row to finish.
  EXPECT_EQ(mus_song_ended, 1);
}

TEST_F(ModPlayer, SongPlaysToItsEnd) {
  module.orders = {0, 1, 0};
  module.patterns.assign(2, modw_empty_mod_pattern(4));
  cell(0) = {0, 0, 0xF, 0x01};
  cell(3, 1) = {0, 0, 0xD, 0x02};
  start();
  // Pattern 0 breaks at row 3, so order 1 begins at row 2 and order 2, which plays pattern 0
  // again, stops after row 3. That makes 4 + 62 + 4 = 70 ticks.
  Trace expected = rows_of_order(0, 0, 3) + rows_of_order(1, 2, 63) + rows_of_order(2, 0, 3);
  Trace played;
  for (size_t k = 0; k < expected.size(); k++) {
    // Checked before every tick, the flag has to stay 0 until the last expected row has been
    // played.
    EXPECT_EQ(mus_song_ended, 0) << k;
    played.emplace_back(mus_order, mus_row);
    tick();
  }
  EXPECT_EQ(played, expected);
  EXPECT_EQ(mus_song_ended, 1);
  // The last break has no next order, so it wraps to order 0 but keeps its target row 2. The tick
  // that ends the song still renders its full 882 frames.
  EXPECT_EQ(std::make_pair(mus_order, mus_row), std::make_pair(0, 2));
  EXPECT_EQ(mus_buffered_frames, 882);
}

TEST_F(ModPlayer, ResetSilencesAndCentresEveryChannel) {
  cell(0) = mod_note(36, MOD_DC);
  start();
  tick();
  // A value off centre makes the reset to 0.5 visible.
  mus_channel_pan[3] = 0.1f;
  mus_reset_channels();
  EXPECT_EQ(mus_channels[0].period, 0);
  EXPECT_EQ(mus_channels[0].instrument, 0);
  // For both the cut and the delay, -1 means that none is pending; 0 could not say so, because it
  // is the number of a row's first tick.
  EXPECT_EQ(mus_channels[0].note_cut_tick, -1);
  EXPECT_EQ(mus_channels[0].note_delay_tick, -1);
  EXPECT_EQ(mus_channels[0].volume, 63);  // kept
  EXPECT_EQ(mus_channel_pan[3], 0.5f);
  EXPECT_EQ(mus_channel_count, 4);
  // The volume of 63 survives the reset, so it is the cleared period and instrument that leave the
  // channel silent in this tick.
  tick();
  EXPECT_TRUE(silent(0));
}
