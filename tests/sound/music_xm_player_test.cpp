// The XM player heard tick by tick: the volume column, envelopes, fadeout and key-off, panning,
// periods with the linear flag and sample tuning, and notes without a sample.
#include "music_player_fixture.h"

#include <vector>

namespace {

constexpr int XM_DC = 1;  // instrument numbers of the fixtures
constexpr int XM_RAMP = 2;

// Tests edit module and then call start(), which writes it to XM bytes, parses them and plays the
// result. An edit made after start() is not heard until start() runs again.
struct XmPlayer : MusicPlayerTest {
  ModwXm module = player_xm();
  ModwXmCell& cell(int row, int channel = 0, int pattern = 0) {
    return modw_xm_cell(&module, pattern, row, channel);
  }
  ModwXmInstrument& instrument(int number) { return module.instruments[number - 1]; }
  ModwXmSample& sample(int number) { return instrument(number).samples[0]; }
  void start() { play(parse_xm(modw_write_xm(module))); }
  // The level heard: the constant sample of 16384 renders 256 per level step at full fadeout.
  double level(int channel = 0) const { return value(channel) / 256.0; }
};

}  // namespace

// ---- Levels: volume column, envelopes, fadeout, key-off -----------------------------------------

TEST_F(XmPlayer, VolumeColumnAndVolumeEffects) {
  struct Case {
    const char* what;
    ModwXmCell cell;
    int tick;
    int level;
  };
  // A cell lists note, instrument, volume column, effect and parameter. Column values 0x10 to 0x50
  // set the volume to the value less 0x10, so 0x50 gives 64, cut to 63. The A slide skips tick 0:
  // by tick 3 it has taken 15 three times, 63 - 45 = 18. With 0x30 in the column the volume
  // returns to 32 on each tick before the slide takes 1, so tick 3 reads 31 and not 29.
  const Case cases[] = {
      {"the sample's volume, clamped to 63", {49, XM_DC}, 0, 63},
      {"volume column 0x30", {49, XM_DC, 0x30}, 0, 32},
      {"volume column 0x50 clamps", {49, XM_DC, 0x50}, 0, 63},
      {"volume column 0x10 is silence", {49, XM_DC, 0x10}, 2, 0},
      {"other volume column values do nothing", {49, XM_DC, 0x65}, 0, 63},
      {"C sets the volume", {49, XM_DC, 0, 0xC, 0x20}, 0, 32},
      {"A slides after the first tick", {49, XM_DC, 0, 0xA, 0x0F}, 3, 18},
      {"the volume column holds every tick against a slide", {49, XM_DC, 0x30, 0xA, 0x01}, 3, 31},
      {"EC cuts at its tick", {49, XM_DC, 0, 0xE, 0xC3}, 3, 0},
  };
  for (const Case& c : cases) {
    module = player_xm();
    cell(0) = c.cell;
    start();
    // Ticks in the table count from 0, so hearing tick 3 takes four ticks.
    ticks(c.tick + 1);
    EXPECT_EQ(level(), c.level) << c.what;
  }
}

// With six ticks to a row, the checks fall on the last tick of row 0 and on the first ticks of
// rows 1, 2 and 3. Note byte 97 is the key-off.
TEST_F(XmPlayer, KeyOffSilencesUntilTheNextNote) {
  cell(0) = {49, XM_DC};
  cell(1) = {97};
  cell(2) = {49};  // no instrument: the channel's instrument was cleared by the key-off
  cell(3) = {49, XM_DC};
  start();
  ticks(6);
  EXPECT_EQ(level(), 63);
  tick();
  EXPECT_TRUE(silent(0));
  EXPECT_EQ(mus_channels[0].instrument, 0);
  ticks(6);
  EXPECT_TRUE(silent(0));
  ticks(6);
  EXPECT_EQ(level(), 63);
}

TEST_F(XmPlayer, FadeoutDropsOncePerRow) {
  instrument(XM_DC).volume_fadeout = 4096;
  cell(0) = {49, XM_DC};
  start();
  // The fadeout counts down from 65536, so 4096 takes 1/16 of the full level at each new row. The
  // first row still sounds in full.
  const double per_row[] = {63, 63 * 0.9375, 63 * 0.875, 63 * 0.8125};
  for (double expected : per_row) {
    tick();
    EXPECT_NEAR(level(), expected, 1 / 256.0);
    ticks(5);
    EXPECT_NEAR(level(), expected, 1 / 256.0);
  }
}

TEST_F(XmPlayer, VolumeEnvelopeEndsLoopsOrHolds) {
  // Points (0, 64), (4, 32): the value falls by 1/8 a tick from the note on.
  struct Case {
    const char* what;
    int type;
    std::vector<double> per_tick;
  };
  // The type is a set of bits: 1 switches the envelope on, 2 adds the sustain, 4 the loop.
  // Position 4 is the last point: plain, it already counts as past the end and gives 0; with
  // sustain it stays at 32/64 = 0.5; in the loop it is position 0 again.
  const Case cases[] = {
      {"plain: silent after the last point", 1, {1, 0.875, 0.75, 0.625, 0, 0}},
      {"sustain: held at the sustain point", 3, {1, 0.875, 0.75, 0.625, 0.5, 0.5, 0.5}},
      {"loop: back to the loop start", 5, {1, 0.875, 0.75, 0.625, 1, 0.875, 0.75}},
      {"off", 0, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    module = player_xm();
    // After the type come the sustain point, loop start and loop end, as indices into the points
    // and not as ticks.
    instrument(XM_DC).volume_envelope = {{{0, 64}, {4, 32}}, c.type, 1, 0, 1};
    cell(0) = {49, XM_DC};
    cell(0, 1) = {0, 0, 0, 0xF, 0x1F};  // speed 31: one note for all the ticks
    start();
    for (size_t k = 0; k < c.per_tick.size(); k++) {
      tick();
      EXPECT_EQ(level(), 63 * c.per_tick[k]) << c.what << " tick " << k;
    }
  }
}

// Calls the readers directly, after start() has put the song in place for them. Both envelopes
// have type 1, yet the loop and clamped readers still loop and hold: they don't check the type, so
// the caller must pick the right one.
TEST_F(XmPlayer, EnvelopeReaders) {
  ModwXmInstrument& shaped = instrument(XM_DC);
  shaped.volume_envelope = {{{0, 0}, {10, 64}, {20, 32}}, 1, 1, 1, 2};
  shaped.panning_envelope = {{{0, 0}, {10, 64}, {10, 32}}, 1, 0, 1, 2};
  start();
  struct Case {
    float (*reader)(int, int);
    int position;
    float expected;
  };
  // Values are fractions of 64, interpolated between points: position 15 lies midway between 64
  // and 32, so 48 / 64 = 0.75. Panning points 1 and 2 share position 10, which makes the loop's
  // length zero, a length that no remainder can be taken by.
  const Case cases[] = {
      {mus_xm_volume_envelope, 5, 0.5f},
      {mus_xm_volume_envelope, 15, 0.75f},
      {mus_xm_volume_envelope, 20, 0.0f},  // past the last point
      {mus_xm_volume_envelope_loop, 5, 0.5f},
      {mus_xm_volume_envelope_loop, 25, 0.75f},  // 10 + (25 - 10) mod 10
      {mus_xm_volume_envelope_loop, 20, 1.0f},
      {mus_xm_volume_envelope_clamped, 5, 0.5f},
      {mus_xm_volume_envelope_clamped, 15, 1.0f},  // held at the sustain point
      {mus_xm_volume_envelope_clamped, 1000, 1.0f},
      {mus_xm_panning_envelope, 5, 0.5f},
      {mus_xm_panning_envelope, 50, 0.5f},          // past the last point: centre
      {mus_xm_panning_envelope_loop, 50, 1.0f},     // a loop of no length stays on its start
      {mus_xm_panning_envelope_clamped, 50, 0.0f},  // sustain point 0
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(c.reader(XM_DC, c.position), c.expected) << c.position;
  EXPECT_EQ(mus_xm_volume_envelope(XM_RAMP, 5), 0.0f);  // no points
  EXPECT_EQ(mus_xm_volume_envelope(200, 5), 0.0f);      // no such instrument
}

TEST_F(XmPlayer, PanLaw) {
  struct Case {
    const char* what;
    int sample_panning;
    ModwXmCell cell;
    std::vector<std::pair<int, int>> panning_points;
    double left_share;
  };
  // Envelope value 16 is a quarter of 64, half way from the centre to the edge. The square root of
  // that half, 0.7071, is halved and taken from 0.5, leaving 0.1464: 2361 of the 16128 on the
  // left.
  const double quarter = 0.5 - 0.5 * std::sqrt(0.5);
  const Case cases[] = {
      {"sample panning 255 on a centred channel", 255, {49, XM_DC}, {}, 0.5},
      {"sample panning 0", 0, {49, XM_DC}, {}, 0.0},
      {"8FF pans the channel fully", 255, {49, XM_DC, 0, 0x8, 0xFF}, {}, 1.0},
      {"E80 pans the channel fully right", 255, {49, XM_DC, 0, 0xE, 0x80}, {}, 0.0},
      {"a panning envelope replaces the pans", 0, {49, XM_DC}, {{0, 16}, {100, 16}}, quarter},
  };
  for (const Case& c : cases) {
    module = player_xm();
    sample(XM_DC).panning = c.sample_panning;
    instrument(XM_DC).panning_envelope = {c.panning_points, c.panning_points.empty() ? 0 : 1};
    cell(0) = c.cell;
    start();
    ticks(2);
    EXPECT_EQ(value(0), 16128) << c.what;
    EXPECT_EQ(left(0), static_cast<int>(16128 * c.left_share)) << c.what;
  }
}

// ---- Periods ------------------------------------------------------------------------------------

TEST_F(XmPlayer, PeriodEffects) {
  const int p49 = mus_compute_period(49, 0), p51 = mus_compute_period(51, 0);
  struct Case {
    const char* what;
    ModwXmCell row0, row1;
    std::vector<int> heard;
  };
  // Row 1 starts at the seventh entry of heard. Upward slides subtract, since a higher note has a
  // smaller period. Vibrato 0x8F repeats every eight ticks and reaches -232 on row 1's first tick,
  // so the new row does not restart it. Tone portamento 0x10 moves 128 a tick, and std::max stops
  // it at p51, the target.
  const Case cases[] = {
      {"a plain note", {49, XM_DC}, {}, {p49, p49, p49}},
      {"portamento up moves 8 per unit after the first tick",
       {49, XM_DC, 0, 0x1, 0x02},
       {},
       {p49, p49 - 16, p49 - 32}},
      {"portamento down", {49, XM_DC, 0, 0x2, 0x02}, {}, {p49, p49 + 16, p49 + 32}},
      {"fine portamento up on the first tick only",
       {49, XM_DC, 0, 0xE, 0x12},
       {},
       {p49 - 16, p49 - 16}},
      {"fine portamento down", {49, XM_DC, 0, 0xE, 0x22}, {}, {p49 + 16, p49 + 16}},
      {"arpeggio steps the finetune by 16 per unit",
       {49, XM_DC, 0, 0x0, 0x47},
       {},
       {p49, mus_compute_period(49, 64), mus_compute_period(49, 112), p49}},
      {"vibrato starts on the note's own row and runs on",
       {49, XM_DC, 0, 0x4, 0x8F},
       {0, 0, 0, 0x4, 0x8F},
       {p49, p49 + 168, p49 + 232, p49 + 168, p49, p49 - 168, p49 - 232, p49 - 168, p49,
        p49 + 168}},
      {"tone portamento is heard one tick late",
       {49, XM_DC},
       {51, 0, 0, 0x3, 0x10},
       {p49, p49, p49, p49, p49, p49, p49, p49, std::max(p49 - 128, p51),
        std::max(p49 - 256, p51)}},
  };
  for (const Case& c : cases) {
    module = player_xm();
    cell(0) = c.row0;
    cell(1) = c.row1;
    start();
    // heard_period() renders a tick itself, so each call moves the song on by one.
    for (size_t k = 0; k < c.heard.size(); k++)
      EXPECT_EQ(heard_period(0), c.heard[k]) << c.what << " tick " << k;
  }
}

// The relative note lifts 49 by an octave to 61 before the period is computed, and the sample's
// finetune is passed on as it is. The header's flag asks for linear frequencies, but the parsed
// song holds 0 for it.
TEST_F(XmPlayer, SampleTuningAndTheLinearFlag) {
  module.flags = 1;
  sample(XM_DC).relative_note = 12;
  sample(XM_DC).finetune = -16;
  cell(0) = {49, XM_DC};
  start();
  EXPECT_EQ(heard_period(0), mus_compute_period(61, -16));
  EXPECT_EQ(song->linear_frequency, 0);
}

TEST_F(XmPlayer, VibratoCannotPushAPeriodBelowOne) {
  // So small a period runs through the data quickly; the long loop keeps the sample sounding, so
  // the level can stay constant throughout.
  sample(XM_DC).loop_type = 1;
  sample(XM_DC).loop_length = 60000;
  cell(0) = {96, XM_DC, 0, 0x4, 0x8F};  // depth 15 swings 232, more than note 96's period of 226
  cell(1) = {0, 0, 0, 0x4, 0x8F};
  start();
  // Twelve ticks cover both rows. The lowest swing comes on tick 6, where 226 - 232 would give -6.
  for (int k = 0; k < 12; k++) {
    tick();
    for (int f = 0; f < mus_samples_per_tick; f++) ASSERT_EQ(value(0, f), 16128) << k << " " << f;
  }
}

TEST_F(XmPlayer, NotesWithoutASampleAreSilent) {
  struct Case {
    const char* what;
    ModwXmCell cell;
  };
  instrument(XM_DC).keymap[50] = 3;  // the instrument has one sample
  const Case cases[] = {
      {"a note byte beyond key-off", {120, XM_DC}},
      {"a keymap entry beyond the samples", {50, XM_DC}},
      {"an instrument the song lacks", {49, 7}},
      {"an instrument without samples", {49, 3}},
  };
  // Copied after the keymap edit, so each case keeps it. Growing the list to three adds an
  // instrument with no samples, and number 7 stays outside the list.
  ModwXm base = module;
  base.instruments.resize(3);
  for (const Case& c : cases) {
    module = base;
    cell(0) = c.cell;
    start();
    for (int k = 0; k < 3; k++) {
      tick();
      EXPECT_TRUE(silent(0)) << c.what;
    }
  }
}

TEST_F(XmPlayer, OrdersNamingMissingPatternsPlayAsEmpty64RowPatterns) {
  module.orders = {0, 5, 0};
  module.patterns[0] = modw_empty_xm_pattern(2, 4);
  // Speed 1 makes every row one tick, so two rows of pattern 0 and 64 of the missing pattern take
  // 66 ticks.
  cell(0) = {0, 0, 0, 0xF, 0x01};
  start();
  for (int k = 0; k < 2 + 64; k++) tick();
  EXPECT_EQ(mus_order, 2);
  EXPECT_EQ(mus_row, 0);
}

TEST_F(XmPlayer, ShortPatternsEndAtTheirRowCount) {
  module.orders = {0, 1};
  module.patterns = {modw_empty_xm_pattern(3, 4), modw_empty_xm_pattern(2, 4)};
  cell(0) = {0, 0, 0, 0xF, 0x01};
  start();
  std::vector<std::pair<int, int>> positions;
  for (int k = 0; k < 6; k++) {
    // Read before the tick, so each pair is the row about to play. The patterns have 3 + 2 rows,
    // so the sixth reading shows the wrap to the start.
    positions.emplace_back(mus_order, mus_row);
    tick();
  }
  EXPECT_EQ(positions,
            (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {0, 0}}));
  EXPECT_EQ(mus_song_ended, 1);
}

// ---- Sample loops, with the step set to a power of two so positions are exact -------------------

struct XmLoop : XmPlayer {
  // Frame k reads the sample at index k * step until a loop or the end intervenes. The step is the
  // note's frequency over the output rate, and that rate is 8 * mus_ticks_per_second here, which
  // gives the formula below. Both globals are set after start() so that they replace the song's
  // own timing.
  std::vector<int> frames(int tick_count, float step) {
    start();
    mus_samples_per_tick = 8;
    mus_ticks_per_second = mus_amiga_frequency(mus_compute_period(49, 0)) / (8.0f * step);
    std::vector<int> values;
    for (int k = 0; k < tick_count; k++) {
      tick();
      for (int f = 0; f < 8; f++) values.push_back(value(0, f));
    }
    return values;
  }
  void loop(int type, int start, int length) {
    sample(XM_RAMP).loop_type = type;
    sample(XM_RAMP).loop_start = start;
    sample(XM_RAMP).loop_length = length;
    cell(0) = {49, XM_RAMP};
  }
};

// The ramp holds 100 i at index i; rendered at gain 63/64.
int xm_ramp(double index) { return static_cast<int>(index * 100.0 * 63.0 / 64.0); }

std::vector<int> ramp_at(const std::vector<double>& indices) {
  std::vector<int> values;
  for (double index : indices) values.push_back(xm_ramp(index));
  return values;
}

TEST_F(XmLoop, NoLoopPlaysToTheEndThenStops) {
  loop(0, 0, 0);
  // 14 ticks give 112 frames, 12 more than the ramp's 100 samples. Reaching the end clears the
  // channel's period and position.
  std::vector<int> got = frames(14, 1.0f);
  for (int k = 0; k < 100; k++) EXPECT_EQ(got[k], xm_ramp(k)) << k;
  for (size_t k = 100; k < got.size(); k++) EXPECT_EQ(got[k], 0) << k;
  EXPECT_EQ(mus_channels[0].period, 0);
  EXPECT_EQ(mus_channels[0].position, 0.0f);
}

TEST_F(XmLoop, LoopTypeWithoutLengthPlaysAsNoLoop) {
  loop(1, 10, 0);
  std::vector<int> got = frames(14, 1.0f);
  EXPECT_EQ(got[99], xm_ramp(99));
  for (size_t k = 100; k < got.size(); k++) EXPECT_EQ(got[k], 0) << k;
}

TEST_F(XmLoop, ForwardLoop) {
  loop(1, 90, 5);
  // Half a sample a frame puts index 93 at frame 186. The loop holds 90 to 94, so index 94.5
  // blends 94 with 90 and reads as 92.
  std::vector<int> got = frames(25, 0.5f);
  // Between index 94 and the next sample, the loop start; index 95 wraps to 90.
  std::vector<double> tail = {93, 93.5, 94, (94 + 90) / 2.0, 90, 90.5, 91};
  std::vector<int> want = ramp_at(tail);
  EXPECT_EQ(std::vector<int>(got.begin() + 186, got.begin() + 193), want);
}

TEST_F(XmLoop, PingPongLoopFoldsBack) {
  loop(2, 90, 5);
  std::vector<int> got = frames(14, 1.0f);
  // Up to one past the loop's end, back down to its start, and up again.
  std::vector<double> indices = {89, 90, 91, 92, 93, 94, 95, 94, 93, 92, 91, 90, 91, 92};
  EXPECT_EQ(std::vector<int>(got.begin() + 89, got.begin() + 103), ramp_at(indices));
}

TEST_F(XmLoop, PingPongLoopEndingTheDataNeverReadsPastIt) {
  loop(2, 95, 5);
  std::vector<int> got = frames(14, 1.0f);
  // The turn one past the loop's end would be index 100, beyond the 100 samples. That frame
  // repeats sample 99, so 99 stands three times: going up, at the turn and coming down.
  std::vector<double> indices = {98, 99, 99, 99, 98, 97, 96, 95, 96};
  EXPECT_EQ(std::vector<int>(got.begin() + 98, got.begin() + 107), ramp_at(indices));
}

// ---- Rows and orders, counted by each pattern's own row count -----------------------------------

TEST_F(XmPlayer, RowFlowEffects) {
  using Trace = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    std::vector<std::pair<int, ModwXmCell>> row_cells;
    Trace start;
  };
  const ModwXmCell speed_one = {0, 0, 0, 0xF, 0x01};
  // The first four cases run at speed 1, one tick a row. The jump uses up row 0 of order 1 within
  // its own tick, so the next reading is row 1, while a break's target row is still to come. E60
  // marks row 1 and E61 goes back once, leaving row 2 twice in the trace.
  const Case cases[] = {
      {"a break goes to its row of the next order",
       {{0, speed_one}, {1, {0, 0, 0, 0xD, 0x05}}},
       {{0, 0}, {0, 1}, {1, 5}, {1, 6}}},
      {"a jump takes the new order's row 0 at once",
       {{0, speed_one}, {1, {0, 0, 0, 0xB, 0x01}}},
       {{0, 0}, {0, 1}, {1, 1}, {1, 2}}},
      {"a pattern delay adds ticks",
       {{0, speed_one}, {1, {0, 0, 0, 0xE, 0xE2}}},
       {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 2}}},
      {"a pattern loop repeats rows",
       {{0, speed_one}, {1, {0, 0, 0, 0xE, 0x60}}, {2, {0, 0, 0, 0xE, 0x61}}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 2}, {0, 3}}},
      {"the header's speed holds each row",
       {},
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    module = player_xm();
    module.orders = {0, 1};
    module.patterns = {modw_empty_xm_pattern(8, 4), modw_empty_xm_pattern(8, 4)};
    for (const auto& [row, value] : c.row_cells) cell(row, 0) = value;
    start();
    Trace positions;
    for (size_t k = 0; k < c.start.size(); k++) {
      positions.emplace_back(mus_order, mus_row);
      tick();
    }
    EXPECT_EQ(positions, c.start) << c.what;
  }
}

// Parameter 0x21 is a tempo of 33, not a speed: 33 * 0.4 = 13.2 ticks a second. At 44100 frames a
// second that is 3340.9 frames, cut to 3340. 0x2A is 42, which gives 16.8 ticks and exactly 2625
// frames.
TEST_F(XmPlayer, TempoFromTheEffect) {
  cell(0) = {0, 0, 0, 0xF, 0x21};
  start();
  tick();
  EXPECT_FLOAT_EQ(mus_ticks_per_second, 13.2f);
  EXPECT_EQ(mus_samples_per_tick, 3340);
  cell(0) = {0, 0, 0, 0xF, 0x2A};
  start();
  tick();
  EXPECT_EQ(mus_samples_per_tick, 2625);
}

// ---- Where a tick lands in the channel buffer ---------------------------------------------------

TEST_F(XmPlayer, TicksRenderAfterTheFramesAlreadyBuffered) {
  cell(0) = {49, XM_DC};
  start();
  mus_channel_buffers[0][0] = 77;
  mus_buffered_frames = 100;
  // A tick is 882 frames here, so it must fill frames 100 to 981 and leave the count at 982.
  mus_tick_xm(song.get());
  EXPECT_EQ(mus_channel_buffers[0][0], 77);
  EXPECT_EQ(value(0, 100), 16128);
  EXPECT_EQ(value(0, 100 + 881), 16128);
  EXPECT_EQ(mus_buffered_frames, 982);
}

TEST_F(XmPlayer, ATickNeverWritesPastTheChannelBuffer) {
  cell(0) = {49, XM_DC};
  start();
  mus_channel_buffers[1][0] = 55;  // the next buffer in memory
  // Leaves room for 10 frames of the tick. One frame more would overwrite the 55 at the start of
  // channel 1.
  mus_buffered_frames = MUS_CHANNEL_BUFFER_FRAMES - 10;
  mus_tick_xm(song.get());
  EXPECT_EQ(value(0, MUS_CHANNEL_BUFFER_FRAMES - 1), 16128);
  EXPECT_EQ(mus_channel_buffers[1][0], 55);
  mus_buffered_frames = MUS_CHANNEL_BUFFER_FRAMES + 5;
  mus_tick_xm(song.get());  // no room at all: nothing is written
}
