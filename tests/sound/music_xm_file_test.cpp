// Reading XM files: header fields and orders, packed pattern cells, instruments, envelopes and
// delta-coded samples, refused files, sample data cut short and held pattern counts.
#include "music_fixtures.h"
#include "platform/diagnostics_capture.h"

namespace {

// Offset of the first pattern header: 60 bytes come before the header size field, and the size of
// 276 counts from that field, 20 bytes of fields plus 256 order bytes. It holds only for modules
// that keep this header size.
constexpr size_t XM_FIRST_PATTERN = 60 + 276;

ModwXmInstrument one_sample_instrument(ModwXmSample sample) {
  ModwXmInstrument instrument;
  // InstrumentsEnvelopesAndSamples compares this name after reading, so the two must change
  // together.
  instrument.name = "lead";
  instrument.samples = {std::move(sample)};
  return instrument;
}

}  // namespace

TEST(MusicXmFile, HeaderFieldsAndOrders) {
  ModwXm module = small_xm();
  module.name = "header test";
  module.channel_count = 6;
  module.orders = {0, 1, 0};
  // The patterns are built for the same 6 channels as the header declares, since cells are stored
  // row by row with one for each channel.
  module.patterns = {modw_empty_xm_pattern(64, 6), modw_empty_xm_pattern(32, 6)};
  module.flags = 1;
  module.default_speed = 3;
  module.default_bpm = 140;
  // The patterns now start at 60 + 316 = 376, so they are found only by following the stored size,
  // not a fixed offset.
  module.header_size = 276 + 40;  // a longer order table: the bytes beyond 256 are skipped
  SongPtr song = parse_xm(modw_write_xm(module));
  ASSERT_TRUE(song);
  EXPECT_EQ(song->type, MUS_TYPE_XM);
  EXPECT_STREQ(song->name, "header test");
  // The length is not set above; it follows from the three orders.
  EXPECT_EQ(song->song_length, 3);
  EXPECT_EQ(song->channel_count, 6);
  EXPECT_EQ(song->pattern_count, 2);
  EXPECT_EQ(song->instrument_count, 0);
  EXPECT_EQ(song->linear_frequency, 1);
  EXPECT_EQ(song->default_speed, 3);
  EXPECT_EQ(song->default_bpm, 140);
  EXPECT_EQ(song->orders[1], 1);
  EXPECT_EQ(song->patterns[1].row_count, 32);
}

TEST(MusicXmFile, EmptyCellsPackToOneByteEach) {
  std::vector<uint8_t> bytes = modw_write_xm(small_xm());
  // The pattern is a 9-byte header and 64 rows of 4 cells, 256 bytes at one byte per cell. 0x80 is
  // the packing flag with no field bits set.
  ASSERT_EQ(bytes.size(), XM_FIRST_PATTERN + 9 + 256);
  for (size_t k = XM_FIRST_PATTERN + 9; k < bytes.size(); k++) ASSERT_EQ(bytes[k], 0x80);
  SongPtr song = parse_xm(bytes);
  ASSERT_TRUE(song);
  for (int c = 0; c < 4; c++) {
    for (int row = 0; row < 64; row++) {
      const PatternCell& cell = song->patterns[0].channels[c][row];
      // An absent note reads as -1, while the other absent fields read as 0.
      ASSERT_EQ(cell.note, -1);
      ASSERT_EQ(cell.instrument | cell.volume | cell.effect | cell.parameter, 0);
    }
  }
}

TEST(MusicXmFile, FullAndPartialCellsUnpack) {
  ModwXm module = small_xm();
  // The writer's cell helper takes pattern, row, channel, but the parsed song is indexed by
  // channel first and then row.
  modw_xm_cell(&module, 0, 0, 0) = {49, 1, 0x40, 0xC, 0x20};  // all five fields: unpacked form
  modw_xm_cell(&module, 0, 0, 3) = {0, 0, 0x30, 0, 0};        // volume only
  modw_xm_cell(&module, 0, 1, 1) = {97, 0, 0, 0xE, 0xC3};
  modw_xm_cell(&module, 0, 63, 2) = {12, 200, 0, 0, 0};  // no such instrument
  std::vector<uint8_t> bytes = modw_write_xm(module);
  EXPECT_EQ(bytes[XM_FIRST_PATTERN + 9], 49);  // the note byte itself starts an unpacked cell
  SongPtr song = parse_xm(bytes);
  ASSERT_TRUE(song);
  MusicPattern& p = song->patterns[0];
  const PatternCell full = p.channels[0][0];
  EXPECT_EQ(full.note, 49);
  // Instrument 1 is kept although this module has no instruments, so a cell's number is not
  // checked against the song's own count.
  EXPECT_EQ(full.instrument, 1);
  EXPECT_EQ(full.volume, 0x40);
  EXPECT_EQ(full.effect, 0xC);
  EXPECT_EQ(full.parameter, 0x20);
  // Only the volume was stored, so the note takes the value of an empty cell.
  EXPECT_EQ(p.channels[3][0].note, -1);
  EXPECT_EQ(p.channels[3][0].volume, 0x30);
  // 97 is the XM key-off and comes through as a plain note number.
  EXPECT_EQ(p.channels[1][1].note, 97);
  EXPECT_EQ(p.channels[1][1].effect, 0xE);
  EXPECT_EQ(p.channels[1][1].parameter, 0xC3);
  EXPECT_EQ(p.channels[2][63].note, 12);
  // The number 200 becomes 0, but the note beside it is kept.
  EXPECT_EQ(p.channels[2][63].instrument, 0);
}

TEST(MusicXmFile, UnpackingStopsAtThePackedSize) {
  ModwXm module = small_xm();
  module.channel_count = 2;
  module.patterns = {modw_empty_xm_pattern(2, 2)};
  for (int row = 0; row < 2; row++) {
    // Every field is non-zero, so each cell takes 5 bytes and the pattern 20. The note is 10 in
    // row 0 and 11 in row 1, which tells the rows apart.
    for (int c = 0; c < 2; c++) modw_xm_cell(&module, 0, row, c) = {10 + row, 1, 0x20, 1, 2};
  }
  std::vector<uint8_t> bytes = modw_write_xm(module);
  // The packed size is the 16-bit field at offset 7 of the pattern header, after the header length
  // (4 bytes), packing type (1) and row count (2). With 6 declared, 14 bytes of cells remain that
  // must not be unpacked.
  put_u16_le_at(&bytes, XM_FIRST_PATTERN + 7, 6);  // one whole cell and the note of the next
  SongPtr song = parse_xm(bytes);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->patterns[0].channels[0][0].note, 10);
  EXPECT_EQ(song->patterns[0].channels[1][0].note, 10);  // the second cell's first byte is its note
  EXPECT_EQ(song->patterns[0].channels[1][0].instrument, 0);  // its other bytes lie beyond
  // Row 1 was never reached, so its cells keep the empty value.
  EXPECT_EQ(song->patterns[0].channels[0][1].note, -1);
}

TEST(MusicXmFile, InstrumentsEnvelopesAndSamples) {
  ModwXmSample first;
  first.name = "loop";
  first.sixteen_bit = true;
  first.loop_type = 3;  // both loop bits: forward
  first.data = {0, 32767, -32768, 100, -100, 5};
  first.loop_start = 2;
  first.loop_length = 4;
  first.volume = 50;
  first.finetune = -16;
  first.panning = 200;
  first.relative_note = -12;
  ModwXmSample second;
  second.data = {0, 127, -128, 5, -1};
  second.loop_type = 2;
  ModwXmInstrument lead = one_sample_instrument(first);
  lead.samples.push_back(second);
  lead.keymap[40] = 1;
  // After the points come the type, sustain point, loop start and loop end. Type 3 is the on and
  // sustain bits; the panning envelope's 5 is on and loop.
  lead.volume_envelope = {{{0, 64}, {10, 32}, {20, 0}}, 3, 1, 0, 2};
  lead.panning_envelope = {{{0, 0}, {5, 64}}, 5, 0, 0, 1};
  lead.volume_fadeout = 1024;
  lead.sample_header_size = 48;  // larger sample headers: the extra bytes are skipped

  ModwXm module = small_xm();
  module.instruments = {ModwXmInstrument{}, lead};  // the first has no samples
  module.instruments[0].name = "empty";
  SongPtr song = parse_xm(modw_write_xm(module));
  ASSERT_TRUE(song);
  ASSERT_EQ(song->instrument_count, 2);
  // Instruments are numbered from 1 as in pattern cells, so the file's first is at index 1 and the
  // second at index 2.
  EXPECT_STREQ(song->instruments[1].name, "empty");
  EXPECT_EQ(song->instruments[1].sample_count, 0);
  EXPECT_EQ(song->instruments[1].samples, nullptr);

  const MusicInstrument& read = song->instruments[2];
  EXPECT_STREQ(read.name, "lead");
  ASSERT_EQ(read.sample_count, 2);
  EXPECT_EQ(read.keymap[40], 1);
  // The file maps 96 notes, 0 to 95; the entry just past them must read as 0.
  EXPECT_EQ(read.keymap[96], 0);
  EXPECT_EQ(read.volume_envelope[1].x, 10);
  EXPECT_EQ(read.volume_envelope[1].y, 32);
  EXPECT_EQ(read.volume_point_count, 3);
  EXPECT_EQ(read.volume_envelope_type, 3);
  EXPECT_EQ(read.volume_sustain_point, 1);
  EXPECT_EQ(read.volume_loop_end_point, 2);
  EXPECT_EQ(read.panning_envelope[1].y, 64);
  EXPECT_EQ(read.panning_envelope_type, 5);
  EXPECT_EQ(read.panning_loop_end_point, 1);
  EXPECT_EQ(read.volume_fadeout, 1024);

  const MusicSample& wide = read.samples[0];
  EXPECT_STREQ(wide.name, "loop");
  EXPECT_EQ(wide.sixteen_bit, 1);
  // The low two bits give the loop and 0x10 marks 16-bit data. With both loop bits set the result
  // is 1, forward, not 3.
  EXPECT_EQ(wide.loop_type, 1);  // type byte 0x13
  EXPECT_EQ(wide.length, 6);     // the stored byte lengths are halved
  // Loop points are stored in bytes too: 4 and 8 in the file become 2 and 4 samples, and the loop
  // ends at 6, the sample's length.
  EXPECT_EQ(wide.loop_start, 2);
  EXPECT_EQ(wide.loop_length, 4);
  EXPECT_EQ(wide.volume, 50);
  EXPECT_EQ(wide.finetune, -16);
  EXPECT_EQ(wide.panning, 200);
  EXPECT_EQ(wide.relative_note, -12);
  for (int i = 0; i < 6; i++) EXPECT_EQ(wide.data[i], first.data[i]) << i;

  const MusicSample& narrow = read.samples[1];
  EXPECT_EQ(narrow.sixteen_bit, 0);
  EXPECT_EQ(narrow.loop_type, 2);
  // 8-bit data is widened to 16 bits by a factor of 256, so 127 reads as 32512 and -128 as -32768.
  for (int i = 0; i < 5; i++) EXPECT_EQ(narrow.data[i], second.data[i] * 256) << i;
}

TEST(MusicXmFile, SampleDataIsDeltaCoded) {
  ModwXmSample narrow;
  narrow.data = {16, 0, -128, 127};
  ModwXmSample wide;
  wide.sixteen_bit = true;
  wide.data = {-32768, 32767};
  ModwXmInstrument instrument = one_sample_instrument(narrow);
  instrument.samples.push_back(wide);
  ModwXm module = small_xm();
  module.instruments = {instrument};
  std::vector<uint8_t> bytes = modw_write_xm(module);
  // Each byte or word is the change from the one before, wrapping.
  const uint8_t tail[] = {0x10, 0xF0, 0x80, 0xFF, 0x00, 0x80, 0xFF, 0xFF};
  ASSERT_GE(bytes.size(), sizeof tail);
  for (size_t k = 0; k < sizeof tail; k++)
    EXPECT_EQ(bytes[bytes.size() - sizeof tail + k], tail[k]) << k;
  SongPtr song = parse_xm(bytes);
  ASSERT_TRUE(song);
  // The decoded bytes 16, 0, -128 and 127, each times 256.
  const int16_t narrow_read[] = {4096, 0, -32768, 32512};
  for (int i = 0; i < 4; i++) EXPECT_EQ(song->instruments[1].samples[0].data[i], narrow_read[i]);
  EXPECT_EQ(song->instruments[1].samples[1].data[0], -32768);
  EXPECT_EQ(song->instruments[1].samples[1].data[1], 32767);
}

TEST(MusicXmFile, MalformedFilesAreRefused) {
  ModwXmSample sample;
  sample.data.assign(50, 3);
  ModwXm base = small_xm();
  base.instruments = {one_sample_instrument(sample)};
  std::vector<uint8_t> good = modw_write_xm(base);
  // The unchanged module has to load, or the refusals below would prove nothing about the single
  // change each case makes.
  ASSERT_TRUE(parse_xm(good));

  struct Case {
    const char* what;
    void (*change)(ModwXm*);
  };
  const Case cases[] = {
      {"33 channels",
       [](ModwXm* m) {
         m->channel_count = 33;
         // The pattern is rebuilt with 33 channels so that its cells agree with the header and the
         // channel count is the only thing wrong.
         m->patterns = {modw_empty_xm_pattern(1, 33)};
       }},
      {"129 instruments", [](ModwXm* m) { m->instruments.resize(129); }},
      {"song length 0", [](ModwXm* m) { m->song_length = 0; }},
      {"song length 257", [](ModwXm* m) { m->orders.assign(257, 0); }},
      {"tempo 0", [](ModwXm* m) { m->default_bpm = 0; }},
      {"header size 19", [](ModwXm* m) { m->header_size = 19; }},
      {"pattern of 257 rows", [](ModwXm* m) { m->patterns = {modw_empty_xm_pattern(257, 4)}; }},
      {"instrument header 242", [](ModwXm* m) { m->instruments[0].header_size = 242; }},
      {"sample header 39", [](ModwXm* m) { m->instruments[0].sample_header_size = 39; }},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh copy, so changes do not add up.
    ModwXm module = base;
    c.change(&module);
    EXPECT_FALSE(parse_xm(modw_write_xm(module))) << c.what;
  }
  for (size_t size : {size_t{0}, size_t{70}, size_t{XM_FIRST_PATTERN - 1}, XM_FIRST_PATTERN + 5,
                      XM_FIRST_PATTERN + 100, XM_FIRST_PATTERN + 265 + 30}) {
    // The cuts fall in the header, one byte before the first pattern, in the pattern header, in
    // its cells, and 30 bytes into the instrument header (a pattern takes 9 + 256 = 265 bytes).
    // None reaches the sample data, where a shortened file is accepted.
    std::vector<uint8_t> cut(good.begin(), good.begin() + size);
    EXPECT_FALSE(parse_xm(cut)) << size;
  }
}

// A file cut inside its sample data plays the whole units it holds and the sample ends there, its
// loop cut to that end; instruments after the cut are left empty.
TEST(MusicXmFile, SampleDataCutShortIsSilenceAfterItsEnd) {
  ModwXmSample wide;
  wide.sixteen_bit = true;
  wide.data.assign(20, 1000);
  wide.loop_type = 1;
  wide.loop_start = 10;
  wide.loop_length = 10;
  ModwXmSample later;
  later.data.assign(10, 5);
  ModwXm module = small_xm();
  module.instruments = {one_sample_instrument(wide), one_sample_instrument(later)};
  const std::vector<uint8_t> whole = modw_write_xm(module);
  ASSERT_TRUE(parse_xm(whole));
  // Cut the second instrument away with the last 5 words and a half of the first one's data.
  const size_t second_instrument = 263 + 40 + 10;
  std::vector<uint8_t> cut(whole.begin(), whole.end() - static_cast<long>(second_instrument + 11));
  // Capture has to be running before the parse, since the message checked at the end is produced
  // during it.
  plat_diagnostics_capture_start();
  SongPtr song = parse_xm(cut);
  const std::string said = plat_diagnostics_capture_take();
  ASSERT_TRUE(song);
  const MusicSample& sample = song->instruments[1].samples[0];
  // Of the 40 data bytes 29 are left, which hold 14 whole words; the odd byte is dropped.
  ASSERT_EQ(sample.length, 14);
  EXPECT_EQ(sample.data[13], 1000);
  EXPECT_EQ(sample.loop_start, 10);
  // The loop ran from 10 to 20 and now ends at the new length, 14 - 10 = 4.
  EXPECT_EQ(sample.loop_length, 4);
  EXPECT_EQ(song->instruments[2].sample_count, 0);
  // The report must name the file that was cut.
  EXPECT_NE(said.find("test.xm"), std::string::npos) << said;
}

TEST(MusicXmFile, PatternCountIsHeldToWhatTheFileCanHold) {
  // Two empty 0-row patterns, 9 bytes each, end the file. The header may claim any 16-bit count:
  // the reader keeps a table only for the patterns the bytes can hold (and frees it cleanly).
  ModwXm module = small_xm();
  module.patterns = {modw_empty_xm_pattern(0, 4), modw_empty_xm_pattern(0, 4)};
  const std::vector<uint8_t> bytes = modw_write_xm(module);
  // With no rows a pattern is just its 9-byte header, so 18 bytes hold two patterns and no more.
  ASSERT_EQ(bytes.size(), XM_FIRST_PATTERN + 2 * 9);
  constexpr size_t PATTERN_COUNT_AT = 70;
  struct Case {
    int declared;
    size_t cut;
    bool accepted;
  };
  // Declaring 1 leaves the second pattern unread and is accepted. Cutting one byte leaves 17 of
  // the 18 needed for two, and declaring 3 would need 27, so both are refused; 65535 is the
  // largest count the field can hold.
  const Case cases[] = {{2, 0, true},  {1, 0, true},  {2, 1, false},
                        {3, 0, false}, {4, 0, false}, {65535, 0, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file(bytes.begin(), bytes.end() - static_cast<long>(c.cut));
    // The count is overwritten in the finished bytes, so the header can disagree with the patterns
    // that follow it.
    put_u16_le_at(&file, PATTERN_COUNT_AT, c.declared);
    SongPtr song = parse_xm(file);
    EXPECT_EQ(song != nullptr, c.accepted) << c.declared << " patterns, " << c.cut << " cut";
    if (song) {
      EXPECT_EQ(song->pattern_count, c.declared);
    }
  }
}
