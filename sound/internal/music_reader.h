// Bounds-checked reading of a module held in memory, shared by the MOD and XM readers only.
// A read past the end returns zeros and marks the reader as overrun, so a reader can take a whole
// header field by field and test once whether the file was long enough.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MusicByteReader {
  const uint8_t* bytes;
  size_t size;
  size_t position;
  bool overrun;
};

MusicByteReader mus_reader_open(const uint8_t* bytes, size_t size);
size_t mus_reader_remaining(const MusicByteReader* reader);
uint8_t mus_reader_u8(MusicByteReader* reader);
uint16_t mus_reader_u16_be(MusicByteReader* reader);
uint16_t mus_reader_u16_le(MusicByteReader* reader);
uint32_t mus_reader_u32_le(MusicByteReader* reader);
// Copies `count` bytes into `text` and terminates it (text holds count + 1 bytes).
void mus_reader_text(MusicByteReader* reader, char* text, size_t count);
void mus_reader_skip(MusicByteReader* reader, size_t count);
void mus_reader_seek(MusicByteReader* reader, size_t position);

// The whole file, or false when it cannot be opened or read.
bool mus_read_file(const char* path, std::vector<uint8_t>* bytes);
