// JPEG 2000 pictures through OpenJPEG: the codestream is found in the file by its
// start-of-codestream and SIZ markers (so a .jp2 container is read by skipping its boxes) and
// decoded from memory. The decode into a kept buffer is in the face.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/internal/image.h"

// Fills `record` from the ".jp2" or ".j2k" file at `path` (exact name). 1 component gives a grey
// picture, 3 an RGB one with alpha 255, 4 an RGBA one; each sample gives its low 8 bits. A file
// without a codestream, one the decoder rejects, another component count, or components of
// different sizes (subsampled) leave the record untouched.
void img_read_jpeg2000(const char* path, ImageRecord* record);
// The same for a file's bytes held in memory (`size` bytes at `bytes`).
void img_decode_jpeg2000_bytes(const uint8_t* bytes, size_t size, ImageRecord* record);
