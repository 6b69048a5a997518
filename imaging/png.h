// PNG reader (8-bit grey, RGB, palette and RGBA, not interlaced; several IDAT chunks) and the
// screenshot writer (8-bit RGB, Sub filter on every row, one IDAT of fixed-code DEFLATE).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/image.h"

// Fills `record` from a PNG file. A file that cannot be opened, or whose header the reader refuses
// (sizes beyond the limits, other bit depths, interlacing, other colour types), leaves the record
// untouched. A bad IHDR checksum gives the size, the flags and a zeroed picture; IDAT chunks with
// a bad checksum are left out.
void img_read_png(const char* path, ImageRecord* record);
// The same for a PNG file's bytes held in memory (`size` bytes at `bytes`).
void img_decode_png_bytes(const uint8_t* bytes, size_t size, ImageRecord* record);

// Writes pixels (4 bytes per pixel; R, G, B used) as an RGB PNG. Nothing is written when the file
// cannot be created or the record holds no picture.
void img_write_png(const char* path, const ImageRecord* record);

// CRC-32 of PNG chunks: the register after running the table over the bytes from 0xFFFFFFFF,
// without the final inversion (callers invert it).
uint32_t img_crc32(const uint8_t* bytes, size_t size);
void img_make_crc_table();

// Adler-32 (RFC 1950) of the bytes, as the zlib trailer holds it.
uint32_t img_adler32(const uint8_t* bytes, size_t size);
