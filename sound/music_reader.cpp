// The MOD and XM readers' byte reader over a module in memory, and the whole-file read that feeds
// it. A read past the end gives zeros and marks the reader overrun instead of failing, so a header
// is read field by field and checked once.
#include "sound/internal/music_reader.h"

#include "platform/files.h"

#include <cstdio>
#include <cstring>

// Decodes integers and text from a byte block that the caller must keep alive, since the reader
// holds only a pointer to it. Reads and skips pass one shared bounds check before they move the
// position. The overrun flag stays set once raised, even after a seek back, so a single test
// covers all earlier reads.
MusicByteReader mus_reader_open(const uint8_t* bytes, size_t size) {
  return MusicByteReader{bytes, size, 0, false};
}

size_t mus_reader_remaining(const MusicByteReader* reader) {
  return reader->position < reader->size ? reader->size - reader->position : 0;
}

// Leaves advancing to the caller. Comparing with the bytes left avoids a sum that could wrap for a
// huge count.
static bool take(MusicByteReader* reader, size_t count) {
  if (count > mus_reader_remaining(reader)) {
    reader->overrun = true;
    reader->position = reader->size;
    return false;
  }
  return true;
}

uint8_t mus_reader_u8(MusicByteReader* reader) {
  if (!take(reader, 1)) return 0;
  return reader->bytes[reader->position++];
}

uint16_t mus_reader_u16_be(MusicByteReader* reader) {
  if (!take(reader, 2)) return 0;
  const uint8_t* at = reader->bytes + reader->position;
  reader->position += 2;
  return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

uint16_t mus_reader_u16_le(MusicByteReader* reader) {
  if (!take(reader, 2)) return 0;
  const uint8_t* at = reader->bytes + reader->position;
  reader->position += 2;
  return static_cast<uint16_t>(at[1] << 8 | at[0]);
}

uint32_t mus_reader_u32_le(MusicByteReader* reader) {
  if (!take(reader, 4)) return 0;
  const uint8_t* at = reader->bytes + reader->position;
  reader->position += 4;
  // Widened before shifting, as a top byte of 0x80 or more would not fit a signed int.
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The buffer needs count + 1 bytes for the terminator; a short read leaves an empty string.
void mus_reader_text(MusicByteReader* reader, char* text, size_t count) {
  memset(text, 0, count + 1);
  if (!take(reader, count)) return;
  memcpy(text, reader->bytes + reader->position, count);
  reader->position += count;
}

void mus_reader_skip(MusicByteReader* reader, size_t count) {
  if (take(reader, count)) reader->position += count;
}

void mus_reader_seek(MusicByteReader* reader, size_t position) {
  if (position > reader->size) {
    reader->overrun = true;
    reader->position = reader->size;
    return;
  }
  reader->position = position;
}

bool mus_read_file(const char* path, std::vector<uint8_t>* bytes) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) return false;
  bytes->clear();
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes->insert(bytes->end(), chunk, chunk + got);
  // fread returns 0 at the end and on an error alike, so the stream is asked before it closes.
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}
