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
// The size a PNG file's header declares, when it is a header the reader decodes (8-bit, not
// interlaced, a known colour type, sizes within the limits); false otherwise. The file's other
// chunks and checksums are not looked at.
bool img_png_declared_size(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height);

// A pixel buffer kept by a caller that decodes picture after picture, so that each one costs
// neither an allocation nor, for a large picture, fresh pages from the system; with it the
// filtered rows of RGB and palette pictures, which are decoded through a buffer of their own.
struct ImgKeptPixels {
  uint8_t* buffer;  // malloc'd, grown as pictures need; freed by img_free_kept_pixels
  size_t capacity;
  uint8_t* rows;  // the same for the filtered rows
  size_t rows_capacity;
};
// img_decode_png_bytes into the kept buffer: the same record, except that its pixels point into
// `kept` (not the caller's to free) and stay valid until the next decode into it.
void img_decode_png_bytes_kept(const uint8_t* bytes, size_t size, ImageRecord* record,
                               ImgKeptPixels* kept);
void img_free_kept_pixels(ImgKeptPixels* kept);
// Room for a decoded picture of `size` bytes: the kept buffer, grown when too small, or without
// one a new block (zeroed when `zeroed`; fresh pages from the system need no clearing). A kept
// buffer is handed back as it was left: callers clear what they do not write.
uint8_t* img_pixel_room(ImgKeptPixels* kept, size_t size, bool zeroed);

// Writes pixels (4 bytes per pixel; R, G, B used) as an RGB PNG. Nothing is written when the file
// cannot be created or the record holds no picture.
void img_write_png(const char* path, const ImageRecord* record);

// CRC-32 of PNG chunks: the register after running the table over the bytes from 0xFFFFFFFF,
// without the final inversion (callers invert it).
uint32_t img_crc32(const uint8_t* bytes, size_t size);
void img_make_crc_table();

// Adler-32 (RFC 1950) of the bytes, as the zlib trailer holds it.
uint32_t img_adler32(const uint8_t* bytes, size_t size);
