// The PNG reader's own: the room a decoded picture is written into. The reader (several IDAT
// chunks), the kept buffer and the writer are in the face.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/internal/image.h"

// Room for a decoded picture of `size` bytes: the kept buffer, grown when too small, or without
// one a new block (zeroed when `zeroed`; fresh pages from the system need no clearing). A kept
// buffer is handed back as it was left: callers clear what they do not write.
uint8_t* img_pixel_room(ImgKeptPixels* kept, size_t size, bool zeroed);
