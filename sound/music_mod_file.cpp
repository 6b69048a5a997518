// ProTracker MOD reader: 31 samples, 4/6/8/16 channels told apart by the tag, 64-row patterns whose
// periods become period-table note indices, 8-bit sample data widened to 16 bits.
#include "platform/diagnostics.h"
#include "sound/internal/music_period.h"
#include "sound/internal/music_reader.h"
#include "sound/internal/music_song.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Byte offsets from the start of the file. The 31 headers of 30 bytes run from 20 up to 950; 128
// orders from 952 end at the usual tag, and 256 orders end at the 16-channel one.
constexpr size_t MOD_SAMPLE_HEADERS = 20;
constexpr size_t MOD_SONG_LENGTH = 950;
constexpr size_t MOD_ORDERS = 952;
constexpr size_t MOD_TAG = 1080;
constexpr size_t MOD_16CH_TAG = 1208;

// Always returns false, which also serves as the 0 of the int-returning loaders, so a failure can
// be reported and returned in one statement.
bool refuse(const char* source, const char* why) {
  plat_printf("music: %s: %s", source, why);
  return false;
}

void read_sample_header(MusicByteReader* reader, MusicSample* sample) {
  mus_reader_text(reader, sample->name, 22);
  // Lengths and loop points are stored as big-endian counts of two-byte words. Doubling gives
  // bytes, which are also sample counts because the data is 8-bit: a stored 16 means 32 samples.
  sample->length = 2 * mus_reader_u16_be(reader);
  // Only the low nibble is the finetune; a stray high nibble would index past the period table.
  int nibble = mus_reader_u8(reader) & 0x0F;
  // Reads the nibble as a signed four-bit number, -8..7: 7 stays 7, 8 becomes -8 and 15 becomes
  // -1.
  sample->finetune = nibble >= 8 ? nibble - 16 : nibble;
  sample->volume = mus_reader_u8(reader);
  sample->loop_start = 2 * mus_reader_u16_be(reader);
  sample->loop_length = 2 * mus_reader_u16_be(reader);
}

int channels_of_tag(char first) {
  switch (first) {
    case '1': return 16;
    case '8': return 8;
    case '6': return 6;
    // A tag starting with any other character, such as "M.K.", means four channels.
    default: return 4;
  }
}

PatternCell read_cell(MusicByteReader* reader) {
  // The four reads must stay in this order, since each one moves the reader on.
  uint8_t b0 = mus_reader_u8(reader), b1 = mus_reader_u8(reader);
  uint8_t b2 = mus_reader_u8(reader), b3 = mus_reader_u8(reader);
  PatternCell cell{};
  // The period is the low nibble of the first byte over the whole second byte; the instrument
  // number is split between the high nibbles of the first and third. Bytes 11 AC 2F 06 (hex) give
  // period 428, instrument 18, effect 15 and parameter 6.
  cell.note = mus_note_of_mod_period((b0 & 0x0F) << 8 | b1);
  int instrument = (b0 & 0xF0) | (b2 >> 4);
  // Numbers above the 31 samples would index past the sample table: they mean no instrument.
  cell.instrument = static_cast<uint8_t>(instrument <= MUS_MOD_SAMPLE_COUNT ? instrument : 0);
  cell.effect = b2 & 0x0F;
  cell.parameter = b3;
  return cell;
}

bool read_patterns(MusicByteReader* reader, MusicSong* song, const char* source) {
  size_t pattern_bytes = size_t{MUS_MOD_ROWS} * song->channel_count * 4;
  // Checking the total first means no cell read below can overrun. A four-channel pattern takes 64
  // * 4 * 4 = 1024 bytes.
  if (mus_reader_remaining(reader) < pattern_bytes * song->pattern_count) {
    return refuse(source, "file ends inside its patterns");
  }
  song->patterns = static_cast<MusicPattern*>(calloc(song->pattern_count, sizeof(MusicPattern)));
  if (!song->patterns) return refuse(source, "out of memory");
  for (int p = 0; p < song->pattern_count; p++) {
    MusicPattern* pattern = &song->patterns[p];
    pattern->row_count = MUS_MOD_ROWS;
    for (int c = 0; c < song->channel_count; c++) {
      pattern->channels[c] = static_cast<PatternCell*>(calloc(MUS_MOD_ROWS, sizeof(PatternCell)));
      // What was allocated so far stays attached to the song; nothing is freed here.
      if (!pattern->channels[c]) return refuse(source, "out of memory");
    }
    // The file stores a row across all channels before the next row, while memory keeps one column
    // per channel, so the loops must nest this way for the cells to land correctly.
    for (int row = 0; row < MUS_MOD_ROWS; row++) {
      for (int c = 0; c < song->channel_count; c++) pattern->channels[c][row] = read_cell(reader);
    }
  }
  return true;
}

// A file cut inside its sample data keeps what it holds: the missing bytes stay zero, silence,
// and *cut_short tells the caller to say so once.
bool read_sample_data(MusicByteReader* reader, MusicSample* sample, const char* source,
                      bool* cut_short) {
  // An empty sample takes no bytes from the file and gets no data array.
  if (sample->length == 0) return true;
  size_t present = mus_reader_remaining(reader);
  if (present < static_cast<size_t>(sample->length)) {
    *cut_short = true;
  } else {
    present = static_cast<size_t>(sample->length);
  }
  sample->data =
      static_cast<int16_t*>(calloc(sample->length + MUS_MOD_SAMPLE_PAD, sizeof(int16_t)));
  if (!sample->data) return refuse(source, "out of memory");
  for (size_t i = 0; i < present; i++) {
    // The byte is made signed before scaling, so 0x80 becomes -32768 and 0x7F becomes 32512. The
    // zeroed pad after the data is left untouched.
    sample->data[i] = static_cast<int16_t>(static_cast<int8_t>(mus_reader_u8(reader)) * 256);
  }
  return true;
}

}  // namespace

// Reads the header by fixed offsets, then patterns and sample data in sequence from one reader.
// Returns 1, or 0 after printing the reason, with the song possibly part-filled.
int mus_parse_mod(MusicSong* song, const uint8_t* bytes, size_t size, const char* source) {
  if (size < MOD_TAG + 4) return refuse(source, "too short for a MOD header");
  MusicByteReader reader = mus_reader_open(bytes, size);
  song->type = MUS_TYPE_MOD;
  mus_reader_text(&reader, song->name, 20);
  mus_reader_seek(&reader, MOD_SAMPLE_HEADERS);
  for (int s = 1; s <= MUS_MOD_SAMPLE_COUNT; s++) read_sample_header(&reader, &song->samples[s]);
  mus_reader_seek(&reader, MOD_SONG_LENGTH);
  song->song_length = mus_reader_u8(&reader);
  if (song->song_length == 0) return refuse(source, "song length is 0");

  // The longer order list moves the tag, so this must be settled before orders, channel count or
  // pattern start are read. The size test keeps the comparison inside the file.
  bool sixteen = size >= MOD_16CH_TAG + 4 && memcmp(bytes + MOD_16CH_TAG, "16CH", 4) == 0;
  int order_count = sixteen ? 256 : 128;
  size_t tag = sixteen ? MOD_16CH_TAG : MOD_TAG;
  for (int k = 0; k < order_count; k++) song->orders[k] = bytes[MOD_ORDERS + k];
  song->channel_count = channels_of_tag(static_cast<char>(bytes[tag]));
  mus_reader_seek(&reader, tag + 4);

  int largest = 0;
  for (int k = 0; k < song->song_length; k++)
    largest = song->orders[k] > largest ? song->orders[k] : largest;
  // Patterns are numbered from 0, so orders 0, 2, 1 mean three patterns. This count also fixes
  // where the sample data begins.
  song->pattern_count = largest + 1;
  if (!read_patterns(&reader, song, source)) return 0;
  bool cut_short = false;
  for (int s = 1; s <= MUS_MOD_SAMPLE_COUNT; s++) {
    if (!read_sample_data(&reader, &song->samples[s], source, &cut_short)) return 0;
  }
  if (cut_short)
    plat_printf("music: %s: file ends inside its sample data; the rest is silence", source);
  // Comes last because the tables are computed from the loaded sample data and loop points.
  mus_build_frame_tables(song);
  return 1;
}

// The song keeps no pointer into the file bytes, which are released on return.
int mus_load_mod(MusicSong* song, const char* path) {
  std::vector<uint8_t> bytes;
  if (!mus_read_file(path, &bytes)) return refuse(path, "cannot be read");
  return mus_parse_mod(song, bytes.data(), bytes.size(), path);
}
