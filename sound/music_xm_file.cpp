// FastTracker 2 XM reader: header and order table, packed patterns, instruments with their
// envelopes and keymaps, 8- and 16-bit delta-coded sample data.
#include "platform/diagnostics.h"
#include "sound/internal/music_reader.h"
#include "sound/internal/music_song.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t XM_HEADER_SIZE_AT = 60;
constexpr uint32_t XM_HEADER_FIXED = 20;      // header bytes before the order table
constexpr uint32_t XM_PATTERN_HEADER = 9;     // bytes of a pattern header that are read
constexpr uint32_t XM_EMPTY_INSTRUMENT = 29;  // bytes read of an instrument without samples
constexpr uint32_t XM_INSTRUMENT_HEADER = 243;
constexpr uint32_t XM_SAMPLE_HEADER = 40;
// Below this tempo one tick no longer fits in a channel buffer of the streamer.
constexpr int XM_SLOWEST_BPM = 9;
// The format's own limit; larger counts would only make a corrupt file allocate without bound.
constexpr int XM_MAX_ROWS = 256;

bool refuse(const char* source, const char* why) {
  plat_printf("music: %s: %s", source, why);
  return false;
}

bool read_header(MusicByteReader* reader, MusicSong* song, const char* source) {
  mus_reader_seek(reader, 17);
  mus_reader_text(reader, song->name, 20);
  mus_reader_seek(reader, XM_HEADER_SIZE_AT);
  uint32_t header_size = mus_reader_u32_le(reader);
  song->song_length = mus_reader_u16_le(reader);
  mus_reader_u16_le(reader);  // restart position
  song->channel_count = mus_reader_u16_le(reader);
  song->pattern_count = mus_reader_u16_le(reader);
  song->instrument_count = mus_reader_u16_le(reader);
  song->linear_frequency = mus_reader_u16_le(reader) & 1;
  song->default_speed = mus_reader_u16_le(reader);
  song->default_bpm = mus_reader_u16_le(reader);
  if (reader->overrun) return refuse(source, "too short for an XM header");
  if (header_size < XM_HEADER_FIXED) return refuse(source, "header size too small");
  if (song->song_length == 0 || song->song_length > MUS_MAX_ORDERS) {
    return refuse(source, "song length outside 1..256");
  }
  if (song->channel_count > MUS_MAX_CHANNELS) return refuse(source, "more than 32 channels");
  if (song->instrument_count > MUS_MAX_XM_INSTRUMENTS)
    return refuse(source, "more than 128 instruments");
  if (song->default_bpm < XM_SLOWEST_BPM) return refuse(source, "default tempo below 9");
  uint32_t order_bytes = header_size - XM_HEADER_FIXED;
  for (uint32_t k = 0; k < order_bytes && k < MUS_MAX_ORDERS; k++)
    song->orders[k] = mus_reader_u8(reader);
  mus_reader_seek(reader, XM_HEADER_SIZE_AT + header_size);
  if (reader->overrun) return refuse(source, "file ends inside its header");
  return true;
}

// One cell: a byte with bit 7 set says which fields follow, otherwise it is the note and all four
// other fields follow. Fields past the packed data are left as they are.
void unpack_cell(MusicByteReader* packed, PatternCell* cell) {
  uint8_t flags = mus_reader_u8(packed);
  if (packed->overrun) return;
  if (!(flags & 0x80)) {
    cell->note = flags;
    flags = 0x1E;
  } else if (flags & 0x01) {
    uint8_t note = mus_reader_u8(packed);
    if (!packed->overrun) cell->note = note;
  }
  if (flags & 0x02) {
    int instrument = mus_reader_u8(packed);
    // Numbers beyond the 128-instrument table mean no instrument.
    cell->instrument = static_cast<uint8_t>(instrument <= MUS_MAX_XM_INSTRUMENTS ? instrument : 0);
  }
  if (flags & 0x04) cell->volume = mus_reader_u8(packed);
  if (flags & 0x08)
    cell->effect = mus_reader_u8(packed);  // effects above 15 are ignored by the players
  if (flags & 0x10) cell->parameter = mus_reader_u8(packed);
}

bool read_pattern(MusicByteReader* reader, MusicSong* song, MusicPattern* pattern,
                  const char* source) {
  uint32_t header_length = mus_reader_u32_le(reader);
  mus_reader_u8(reader);  // packing type
  pattern->row_count = mus_reader_u16_le(reader);
  uint16_t packed_size = mus_reader_u16_le(reader);
  if (reader->overrun) return refuse(source, "file ends inside a pattern header");
  if (header_length < XM_PATTERN_HEADER) return refuse(source, "pattern header size too small");
  if (pattern->row_count > XM_MAX_ROWS) return refuse(source, "pattern of more than 256 rows");
  mus_reader_skip(reader, header_length - XM_PATTERN_HEADER);
  if (mus_reader_remaining(reader) < packed_size)
    return refuse(source, "file ends inside a pattern");
  for (int c = 0; c < song->channel_count; c++) {
    // One spare cell keeps a 0-row pattern's array non-null.
    pattern->channels[c] =
        static_cast<PatternCell*>(calloc(pattern->row_count + 1, sizeof(PatternCell)));
    if (!pattern->channels[c]) return refuse(source, "out of memory");
    for (int row = 0; row < pattern->row_count; row++) pattern->channels[c][row].note = -1;
  }
  MusicByteReader packed = mus_reader_open(reader->bytes + reader->position, packed_size);
  for (int row = 0; row < pattern->row_count && mus_reader_remaining(&packed) > 0; row++) {
    for (int c = 0; c < song->channel_count; c++) unpack_cell(&packed, &pattern->channels[c][row]);
  }
  mus_reader_skip(reader, packed_size);
  return true;
}

void read_envelope(MusicByteReader* reader, EnvelopePoint* points) {
  for (int k = 0; k < MUS_ENVELOPE_POINTS; k++) {
    points[k].x = mus_reader_u16_le(reader);
    points[k].y = static_cast<int16_t>(mus_reader_u16_le(reader));
  }
}

void read_instrument_header(MusicByteReader* reader, MusicInstrument* instrument) {
  for (int k = 0; k < 96; k++) instrument->keymap[k] = mus_reader_u8(reader);
  read_envelope(reader, instrument->volume_envelope);
  read_envelope(reader, instrument->panning_envelope);
  instrument->volume_point_count = mus_reader_u8(reader);
  instrument->panning_point_count = mus_reader_u8(reader);
  instrument->volume_sustain_point = mus_reader_u8(reader);
  instrument->volume_loop_start_point = mus_reader_u8(reader);
  instrument->volume_loop_end_point = mus_reader_u8(reader);
  instrument->panning_sustain_point = mus_reader_u8(reader);
  instrument->panning_loop_start_point = mus_reader_u8(reader);
  instrument->panning_loop_end_point = mus_reader_u8(reader);
  instrument->volume_envelope_type = mus_reader_u8(reader);
  instrument->panning_envelope_type = mus_reader_u8(reader);
  instrument->vibrato_type = mus_reader_u8(reader);
  instrument->vibrato_sweep = mus_reader_u8(reader);
  instrument->vibrato_depth = mus_reader_u8(reader);
  instrument->vibrato_rate = mus_reader_u8(reader);
  instrument->volume_fadeout = mus_reader_u16_le(reader);
  mus_reader_u16_le(reader);  // reserved
}

// A 32-bit length as an int; lengths beyond int range cannot be in the file anyway.
int read_count(MusicByteReader* reader) {
  uint32_t value = mus_reader_u32_le(reader);
  return value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
}

void read_sample_header(MusicByteReader* reader, MusicSample* sample) {
  sample->length = read_count(reader);
  sample->loop_start = read_count(reader);
  sample->loop_length = read_count(reader);
  sample->volume = mus_reader_u8(reader);
  sample->finetune = static_cast<int8_t>(mus_reader_u8(reader));
  int type = mus_reader_u8(reader);
  sample->panning = mus_reader_u8(reader);
  sample->relative_note = static_cast<int8_t>(mus_reader_u8(reader));
  mus_reader_u8(reader);  // reserved
  mus_reader_text(reader, sample->name, 22);
  sample->sixteen_bit = (type & 0x10) ? 1 : 0;
  if (sample->sixteen_bit) {
    sample->length /= 2;
    sample->loop_start /= 2;
    sample->loop_length /= 2;
  }
  sample->loop_type = (type & 3) == 0 ? 0 : (type & 1) ? 1 : 2;
}

// A sample cut short by the end of the file ends where its data ends: what follows is silence,
// and a header's length, which may claim gigabytes, is never allocated past what the file holds.
// A loop that reached past the new end is cut to it (or dropped when it began beyond it).
void cut_sample_to(MusicSample* sample, size_t units) {
  sample->length = static_cast<int>(units);
  if (sample->loop_start >= sample->length) {
    sample->loop_type = 0;
    sample->loop_start = sample->loop_length = 0;
  } else if (sample->loop_length > sample->length - sample->loop_start) {
    sample->loop_length = sample->length - sample->loop_start;
  }
}

// A file cut inside its sample data keeps the whole units it holds, and *cut_short tells the
// caller.
bool read_sample_data(MusicByteReader* reader, MusicSample* sample, const char* source,
                      bool* cut_short) {
  if (sample->length == 0) return true;
  const size_t unit = sample->sixteen_bit ? 2 : 1;
  size_t present = mus_reader_remaining(reader) / unit;
  if (present < static_cast<size_t>(sample->length)) {
    *cut_short = true;
    cut_sample_to(sample, present);
    if (sample->length == 0) return true;
  } else {
    present = static_cast<size_t>(sample->length);
  }
  sample->data = static_cast<int16_t*>(calloc(sample->length, sizeof(int16_t)));
  if (!sample->data) return refuse(source, "out of memory");
  if (sample->sixteen_bit) {
    uint16_t value = 0;
    for (size_t i = 0; i < present; i++) {
      value = static_cast<uint16_t>(value + mus_reader_u16_le(reader));
      sample->data[i] = static_cast<int16_t>(value);
    }
  } else {
    uint8_t value = 0;
    for (size_t i = 0; i < present; i++) {
      value = static_cast<uint8_t>(value + mus_reader_u8(reader));
      sample->data[i] = static_cast<int16_t>(static_cast<int8_t>(value) * 256);
    }
  }
  return true;
}

bool read_instrument(MusicByteReader* reader, MusicInstrument* instrument, const char* source,
                     bool* cut_short) {
  uint32_t size = mus_reader_u32_le(reader);
  mus_reader_text(reader, instrument->name, 22);
  mus_reader_u8(reader);  // type
  instrument->sample_count = mus_reader_u16_le(reader);
  if (reader->overrun) return refuse(source, "file ends inside an instrument header");
  if (instrument->sample_count == 0) {
    if (size < XM_EMPTY_INSTRUMENT) return refuse(source, "instrument header size too small");
    mus_reader_skip(reader, size - XM_EMPTY_INSTRUMENT);
    return !reader->overrun || refuse(source, "file ends inside an instrument header");
  }
  uint32_t sample_header_size = mus_reader_u32_le(reader);
  read_instrument_header(reader, instrument);
  if (size < XM_INSTRUMENT_HEADER) return refuse(source, "instrument header size too small");
  if (sample_header_size < XM_SAMPLE_HEADER) return refuse(source, "sample header size too small");
  mus_reader_skip(reader, size - XM_INSTRUMENT_HEADER);
  if (reader->overrun || mus_reader_remaining(reader) / sample_header_size <
                             static_cast<size_t>(instrument->sample_count)) {
    return refuse(source, "file ends inside an instrument header");
  }
  instrument->samples =
      static_cast<MusicSample*>(calloc(instrument->sample_count, sizeof(MusicSample)));
  if (!instrument->samples) return refuse(source, "out of memory");
  for (int s = 0; s < instrument->sample_count; s++) {
    read_sample_header(reader, &instrument->samples[s]);
    mus_reader_skip(reader, sample_header_size - XM_SAMPLE_HEADER);
  }
  if (reader->overrun) return refuse(source, "file ends inside its sample headers");
  for (int s = 0; s < instrument->sample_count; s++) {
    if (!read_sample_data(reader, &instrument->samples[s], source, cut_short)) return false;
  }
  return true;
}

}  // namespace

int mus_parse_xm(MusicSong* song, const uint8_t* bytes, size_t size, const char* source) {
  MusicByteReader reader = mus_reader_open(bytes, size);
  song->type = MUS_TYPE_XM;
  if (!read_header(&reader, song, source)) return 0;
  // The count is any 16-bit number, but every pattern takes at least its 9-byte header, so the
  // file can hold no more than its remaining bytes / 9 of them: the pattern after those fails its
  // header read. The table holds one record past that (and past the count, so a song of no
  // patterns still has a table to free), and the count is cut to the table for the refusal paths
  // and the free; an accepted file's count is never cut.
  const int patterns_the_file_holds =
      static_cast<int>(std::min<size_t>(mus_reader_remaining(&reader) / XM_PATTERN_HEADER, 65535));
  song->pattern_count = std::min(song->pattern_count, patterns_the_file_holds + 1);
  song->patterns =
      static_cast<MusicPattern*>(calloc(song->pattern_count + 1, sizeof(MusicPattern)));
  if (!song->patterns) return refuse(source, "out of memory");
  for (int p = 0; p < song->pattern_count; p++) {
    if (!read_pattern(&reader, song, &song->patterns[p], source)) return 0;
  }
  // Instruments after a cut in sample data lie past the end of the file: they stay empty.
  bool cut_short = false;
  for (int i = 1; i <= song->instrument_count && !cut_short; i++) {
    if (!read_instrument(&reader, &song->instruments[i], source, &cut_short)) return 0;
  }
  if (cut_short)
    plat_printf("music: %s: file ends inside its sample data; the rest is silence", source);
  mus_build_frame_tables(song);
  return 1;
}

int mus_load_xm(MusicSong* song, const char* path) {
  std::vector<uint8_t> bytes;
  if (!mus_read_file(path, &bytes)) return refuse(path, "cannot be read");
  return mus_parse_xm(song, bytes.data(), bytes.size(), path);
}
