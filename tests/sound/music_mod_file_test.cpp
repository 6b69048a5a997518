// Reading MOD files: channel counts from the tag, the 16-channel layout, samples, orders and
// cells, signed finetunes, refused files, sample data cut short, and records read afresh.
#include "music_fixtures.h"
#include "platform/diagnostics_capture.h"

TEST(MusicModFile, TagGivesTheChannelCount) {
  struct Case {
    const char* tag;
    int channels_written;
    int expected;
  };
  // The tag picks a layout, and its number is not always the channel count: FLT8 reads as 4
  // channels and 12CH as 16, so those two files are written with the widths they are read at.
  const Case cases[] = {
      {"M.K.", 4, 4}, {"6CHN", 6, 6},   {"8CHN", 8, 8},
      {"FLT8", 4, 4}, {"12CH", 16, 16}, {"16CH", 16, 16},
  };
  for (const Case& c : cases) {
    ModwModule module = small_mod();
    module.tag = c.tag;
    module.channel_count = c.channels_written;
    module.patterns = {modw_empty_mod_pattern(c.channels_written)};
    // The note goes in the pattern's last cell, row 63 of the highest channel: with 8 channels
    // that is cell 63 * 8 + 7 = 511 of 512. A reader stepping rows by the wrong width would not
    // find it there.
    modw_mod_cell(&module, 0, 63, c.channels_written - 1) = {modw_note_period(24), 1, 0, 0};
    SongPtr song = parse_mod(modw_write_mod(module));
    ASSERT_TRUE(song) << c.tag;
    EXPECT_EQ(song->channel_count, c.expected) << c.tag;
    EXPECT_EQ(song->patterns[0].channels[c.expected - 1][63].note, 24) << c.tag;
    // The slot after the last channel must be null. With 16 channels this reads slot 16, so the
    // pointer array needs more than 16 entries.
    EXPECT_EQ(song->patterns[0].channels[c.expected], nullptr);
  }
}

// 201 orders are more than the 128 the usual MOD header holds. Pattern 1 is named only by order
// 200, so a pattern count of 2 shows that the search for the largest pattern reaches the last
// order.
TEST(MusicModFile, SixteenChannelLayoutHas256Orders) {
  ModwModule module = small_mod();
  module.tag = "16CH";
  module.channel_count = 16;
  module.orders.assign(201, 0);
  module.orders[200] = 1;
  module.patterns = {modw_empty_mod_pattern(16), modw_empty_mod_pattern(16)};
  SongPtr song = parse_mod(modw_write_mod(module));
  ASSERT_TRUE(song);
  EXPECT_EQ(song->song_length, 201);
  EXPECT_EQ(song->orders[200], 1);
  EXPECT_EQ(song->pattern_count, 2);
}

TEST(MusicModFile, SamplesOrdersAndCellsReadBack) {
  ModwModule module = small_mod();
  module.name = "demo tune";
  module.orders = {0, 3, 1};
  module.song_length = 2;
  module.patterns.assign(4, modw_empty_mod_pattern(4));
  // The writer's samples count from 0 and the song's from 1, so this is instrument 17 in the cell
  // below and samples[17] when read back.
  ModwSample& sample = module.samples[16];
  sample.name = "bass";
  sample.data = {0, 1, -1, 127, -128, 64};
  sample.finetune = -3;
  sample.volume = 40;
  sample.loop_start = 2;
  sample.loop_length = 4;
  modw_mod_cell(&module, 3, 5, 2) = {856, 17, 0xC, 0x20};
  modw_mod_cell(&module, 3, 6, 0) = {4000, 0x50, 0xF, 0x7D};  // between two notes; no such sample
  SongPtr song = parse_mod(modw_write_mod(module));
  ASSERT_TRUE(song);
  EXPECT_EQ(song->type, MUS_TYPE_MOD);
  EXPECT_STREQ(song->name, "demo tune");
  EXPECT_EQ(song->song_length, 2);
  EXPECT_EQ(song->pattern_count, 4);  // 1 + the largest of the first two orders
  EXPECT_EQ(song->orders[1], 3);
  EXPECT_EQ(song->patterns[3].row_count, 64);

  const MusicSample& read = song->samples[17];
  EXPECT_STREQ(read.name, "bass");
  EXPECT_EQ(read.length, 6);
  EXPECT_EQ(read.finetune, -3);
  EXPECT_EQ(read.volume, 40);
  EXPECT_EQ(read.loop_start, 2);
  EXPECT_EQ(read.loop_length, 4);
  // Each 8-bit value is multiplied by 256: 127 becomes 32512 and -128 becomes -32768, the lowest
  // int16_t.
  const int16_t widened[] = {0, 256, -256, 32512, -32768, 16384};
  for (int i = 0; i < 6; i++) EXPECT_EQ(read.data[i], widened[i]) << i;
  // The player can read the index just past the data, so the padding has to be silence.
  for (int i = 6; i < 6 + MUS_MOD_SAMPLE_PAD; i++) EXPECT_EQ(read.data[i], 0) << i;
  EXPECT_EQ(song->samples[1].data, nullptr);

  const PatternCell& cell = song->patterns[3].channels[2][5];
  EXPECT_EQ(cell.note, 37);  // period 856
  EXPECT_EQ(cell.instrument, 17);
  // The C effect stays in the effect and parameter fields; loading does not turn it into a cell
  // volume.
  EXPECT_EQ(cell.volume, 0);
  EXPECT_EQ(cell.effect, 0xC);
  EXPECT_EQ(cell.parameter, 0x20);
  const PatternCell& odd = song->patterns[3].channels[0][6];
  // A period that matches no note gives -1, just as period 0 does, and dropping the note and
  // instrument leaves the cell's effect in place.
  EXPECT_EQ(odd.note, -1);
  EXPECT_EQ(odd.instrument, 0);  // 0x50 is beyond the 31 samples
  EXPECT_EQ(odd.effect, 0xF);
  EXPECT_EQ(song->patterns[0].channels[0][0].note, -1);  // period 0
}

TEST(MusicModFile, FinetuneNibbleIsSigned) {
  for (int finetune = -8; finetune <= 7; finetune++) {
    ModwModule module = small_mod();
    module.samples[0].finetune = finetune;
    std::vector<uint8_t> bytes = modw_write_mod(module);
    // Offset 44 is the 20-byte title plus the first sample's 22-byte name and 2-byte length. For
    // -3 the nibble is 0xD, the byte becomes 0x7D, and its low nibble still reads as 13 - 16 = -3.
    bytes[20 + 24] |= 0x70;  // stray high bits beside the nibble are not part of the finetune
    SongPtr song = parse_mod(bytes);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->samples[1].finetune, finetune);
  }
}

TEST(MusicModFile, MalformedFilesAreRefused) {
  ModwModule module = small_mod();
  module.samples[0].data.assign(100, 1);
  std::vector<uint8_t> good = modw_write_mod(module);
  // The uncut file has to load, or the refusals below would prove nothing about the cuts.
  ASSERT_TRUE(parse_mod(good));

  ModwModule no_length = module;
  no_length.song_length = 0;
  EXPECT_FALSE(parse_mod(modw_write_mod(no_length)));

  // The header takes 1084 bytes and the single pattern 64 * 4 * 4 = 1024, so patterns end at 2108.
  // The sizes are an empty file, a cut inside the header, a header without its pattern, and a
  // pattern one byte short.
  for (size_t size : {size_t{0}, size_t{1000}, size_t{1084}, size_t{2107}}) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + size);
    EXPECT_FALSE(parse_mod(cut)) << size;
  }
}

// A file cut inside its sample data plays what it holds: the patterns and the bytes that are
// there, the missing bytes as silence, with one line naming the file.
TEST(MusicModFile, SampleDataCutShortIsSilenceAfterItsEnd) {
  ModwModule module = small_mod();
  module.samples[0].data.assign(100, 1);
  std::vector<uint8_t> whole = modw_write_mod(module);
  // The 100 sample bytes end the file, so removing 40 leaves indexes 0 to 59. The length read
  // stays at the 100 the header claims.
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 40);
  plat_diagnostics_capture_start();
  SongPtr song = parse_mod(cut);
  const std::string said = plat_diagnostics_capture_take();
  ASSERT_TRUE(song);
  const MusicSample& sample = song->samples[1];
  ASSERT_EQ(sample.length, 100);
  EXPECT_EQ(sample.data[59], 256);
  for (int i = 60; i < 100; i++) EXPECT_EQ(sample.data[i], 0) << i;
  EXPECT_NE(said.find("test.mod"), std::string::npos) << said;
  EXPECT_NE(said.find("sample data"), std::string::npos) << said;
}

// A record cleared after a larger song reads a smaller one as a fresh record does.
TEST(MusicModFile, AClearedSongReadsTheNextFileAfresh) {
  // This test calls the parsers directly, so it builds the period table that parse_mod would
  // otherwise build first.
  mus_build_period_table();
  ModwModule large = small_mod();
  large.name = "large tune";
  large.tag = "8CHN";
  large.channel_count = 8;
  large.orders = {0, 2, 1};
  large.patterns.assign(3, modw_empty_mod_pattern(8));
  large.samples[16].data = {1, 2, 3, 4};
  modw_mod_cell(&large, 2, 7, 6) = {856, 17, 0xC, 0x20};
  std::vector<uint8_t> large_bytes = modw_write_mod(large);
  std::vector<uint8_t> small_bytes = modw_write_mod(small_mod());
  std::vector<uint8_t> xm_bytes = modw_write_xm(small_xm());
  SongPtr song(mus_alloc_song());
  ASSERT_TRUE(mus_parse_mod(song.get(), large_bytes.data(), large_bytes.size(), "large.mod"));
  // Clearing empties the record but keeps it allocated, so the same pointer goes to the next
  // parser. The XM in between checks that nothing carries over from one format to the other.
  mus_clear_song(song.get());
  ASSERT_TRUE(mus_parse_xm(song.get(), xm_bytes.data(), xm_bytes.size(), "small.xm"));
  mus_clear_song(song.get());
  ASSERT_TRUE(mus_parse_mod(song.get(), small_bytes.data(), small_bytes.size(), "small.mod"));
  SongPtr fresh = parse_mod(small_bytes);
  ASSERT_TRUE(fresh);
  EXPECT_STREQ(song->name, "small");
  EXPECT_EQ(song->channel_count, 4);
  EXPECT_EQ(song->pattern_count, 1);
  // The large song had 2 here, data in sample 17 and a channel 4, so these checks would show any
  // of them left behind.
  EXPECT_EQ(song->orders[1], 0);
  EXPECT_EQ(song->samples[17].data, nullptr);
  EXPECT_EQ(song->patterns[0].channels[4], nullptr);
  for (int s = 1; s <= MUS_MOD_SAMPLE_COUNT; s++) {
    EXPECT_EQ(song->samples[s].length, fresh->samples[s].length) << s;
    EXPECT_EQ(song->samples[s].data == nullptr, fresh->samples[s].data == nullptr) << s;
  }
}
