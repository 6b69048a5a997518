// The PNG reader's own: the checksum tables and the room a decoded picture is written into. The
// reader (several IDAT chunks), the kept buffer and the writer are in the face.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/internal/image.h"

// img_crc_table[0] is the classic byte table; the other seven advance the register over a byte
// followed by 1 to 7 zero bytes, so eight bytes are folded in per step. Filled by the first
// checksum (img_make_crc_table), which sets img_crc_table_ready.
extern uint32_t img_crc_table[8][256];
extern bool img_crc_table_ready;

// Room for a decoded picture of `size` bytes: the kept buffer, grown when too small, or without
// one a new block (zeroed when `zeroed`; fresh pages from the system need no clearing). A kept
// buffer is handed back as it was left: callers clear what they do not write.
uint8_t* img_pixel_room(ImgKeptPixels* kept, size_t size, bool zeroed);

// Why a PNG file's bytes gave no picture, as a clause a diagnostic puts after the file's name:
// no signature, a short header, a size beyond the limits, an unread sample format, or damaged
// picture data. Writes into reason (capacity bytes).
void img_png_explain_refusal(const uint8_t* bytes, size_t size, char* reason, size_t capacity);
