// The texture manager's pixel work: nearest-pixel resampling, the 2 x 2 ordered dither, the
// 16- and 32-bit packings, the halving and coverage filters of the mip levels, the uploads that
// fill a record and the per-frame rectangle refresh. Whole-number channel arithmetic with shifts
// throughout.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/internal/lib3d_texmgr.h"

namespace {

// Dither steps by brightness class k and position p = 2 x (column & 1) + (row & 1).
constexpr uint8_t kDither[5][4] = {
    {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}};

// Caps the upper end alone, so the value must not be negative. The ditherer relies on it: red 255
// gives 248 + 8 = 256, which would wrap to 0 without the cap.
uint8_t saturate(int32_t value) { return static_cast<uint8_t>(std::min(value, 255)); }

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha. RGB (255, 128, 0) becomes
// 31 << 11 | 32 << 5 | 0 = 0xFC00.
uint32_t pack_r5g6b5(const uint8_t* p) { return (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3; }
// Five bits a channel; the unused top bit stays 0.
uint32_t pack_x1r5g5b5(const uint8_t* p) {
  return (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3;
}
// The 16-bit packing that carries alpha, four bits a channel with alpha on top.
uint32_t pack_a4r4g4b4(const uint8_t* p) {
  return (p[3] >> 4) << 12 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | p[2] >> 4;
}
// Alpha is widened before its shift because a byte promotes to signed int, where 255 << 24 would
// overflow. The other shifts stay within 24 bits.
uint32_t pack_a8r8g8b8(const uint8_t* p) {
  return static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
}

// Pairs a format to ask the device for with the one noted in the record when that texture is
// created; pack and bytes_of go by the noted one.
struct FormatChoice {
  D3DFORMAT device_format;
  int32_t record_format;
};

// The record's pixel in the device format of the record's format (RGBA source pixel).
uint32_t pack(int32_t record_format, const uint8_t* rgba) {
  // Formats without a case take the 32-bit packing. For X8R8G8B8 the source alpha then lands in
  // the byte that the device ignores.
  switch (record_format) {
    case LIB3D_TEXFMT_R5G6B5: return pack_r5g6b5(rgba);
    case LIB3D_TEXFMT_X1R5G5B5: return pack_x1r5g5b5(rgba);
    case LIB3D_TEXFMT_A4R4G4B4: return pack_a4r4g4b4(rgba);
    default: return pack_a8r8g8b8(rgba);
  }
}

// The sign of the record format carries the pixel size: zero and up means 2 bytes, negative means
// 4. A new format constant must keep to this, or rows are written with the wrong stride.
int32_t bytes_of(int32_t record_format) { return record_format >= 0 ? 2 : 4; }

// Copies through memcpy, so the target needs no alignment. With 2 bytes the low half of the value
// is kept.
void store(uint8_t* at, uint32_t value, int32_t bytes) {
  if (bytes == 2) {
    const uint16_t half = static_cast<uint16_t>(value);
    std::memcpy(at, &half, 2);
  } else {
    std::memcpy(at, &value, 4);
  }
}

// A width x height RGBA copy of the source, sampled by nearest pixel when the sizes differ.
uint8_t* resample(const uint8_t* source, int32_t width, int32_t height, int32_t source_width,
                  int32_t source_height, bool dither) {
  // The caller frees the image. Widening the first factor keeps the whole product in size_t.
  uint8_t* image = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
  if (!image) return nullptr;
  const bool same = source_width == width && source_height == height;
  // Source columns per output column in 1/256ths, rounded down, so that sx stays below
  // source_width. From 100 to 64 columns the step is 25600 / 64 = 400, and the last column reads
  // 63 x 400 >> 8 = 98.
  const int64_t step = int64_t{source_width} * 256 / width;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t sy = same ? y : static_cast<int32_t>(int64_t{y} * source_height / height);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t sx = same ? x : static_cast<int32_t>((x * step) >> 8);
      uint8_t* out = image + (static_cast<size_t>(y) * width + x) * 4;
      std::memcpy(out, source + (static_cast<size_t>(sy) * source_width + sx) * 4, 4);
      // The dither position is that of the source pixel, so when a picture is enlarged the copies
      // of one source pixel all come out alike.
      if (dither) lib3d_texmgr_dither_pixel(out, sx, sy);
    }
  }
  return image;
}

// Packs an RGBA image into one mip level. The image must have exactly the level's size; if the
// lock fails, the level is left unwritten.
void write_level(IDirect3DTexture9* texture, UINT level, const uint8_t* image, int32_t width,
                 int32_t height, int32_t record_format) {
  D3DLOCKED_RECT locked;
  if (texture->LockRect(level, &locked, nullptr, 0) != D3D_OK) return;
  const int32_t bytes = bytes_of(record_format);
  for (int32_t y = 0; y < height; ++y) {
    // Rows are found by the device's pitch, which may be larger than width times the pixel size.
    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
    const uint8_t* source = image + static_cast<size_t>(y) * width * 4;
    for (int32_t x = 0; x < width; ++x)
      store(row + x * bytes, pack(record_format, source + x * 4), bytes);
  }
  texture->UnlockRect(level);
}

// The result belongs to the caller. It is null when a side would shrink to 0 or memory runs out.
uint8_t* halve(TextureMipFilter filter, const uint8_t* image, int32_t width, int32_t height) {
  return filter == LIB3D_MIP_COVERAGE ? lib3d_texmgr_halve_coverage(image, width, height)
                                      : lib3d_texmgr_halve_image(image, width, height);
}

// Level 0 from the image, then each further level from the halving of the one before.
void write_levels(IDirect3DTexture9* texture, int32_t levels, const uint8_t* image, int32_t width,
                  int32_t height, int32_t record_format, TextureMipFilter filter) {
  write_level(texture, 0, image, width, height, record_format);
  // The caller's image is read but not freed here; with a single level no halving is made.
  uint8_t* current = levels > 1 ? halve(filter, image, width, height) : nullptr;
  // A failed halving ends the loop and leaves the remaining levels unwritten.
  for (int32_t level = 1; level < levels && current; ++level) {
    width /= 2;
    height /= 2;
    write_level(texture, static_cast<UINT>(level), current, width, height, record_format);
    // The next level is made from the current one before that is freed, and width and height
    // already describe the current level at this point.
    uint8_t* next = level + 1 < levels ? halve(filter, current, width, height) : nullptr;
    std::free(current);
    current = next;
  }
  std::free(current);
}

// What both uploads share; `formats` in the order they are tried.
void upload(TextureRecord& record, int32_t width, int32_t height, const uint8_t* pixels,
            int32_t source_width, int32_t source_height, bool mip, bool dither, bool clamp,
            TextureMipFilter filter, std::initializer_list<FormatChoice> formats,
            int32_t none_format) {
  // The old texture and material go first, whatever becomes of the new upload, so a refused one
  // leaves the record without a texture rather than with the former picture.
  if (record.texture) record.texture->Release();
  delete record.material;
  record.texture = nullptr;
  record.material = nullptr;
  record.clamp = clamp ? 1 : 0;
  record.mip = mip ? 1 : 0;
  record.size = std::max(width, height);
  record.width = width;
  record.height = height;
  // Stands until a texture is created, so each early return leaves none_format together with a
  // null texture.
  record.format = none_format;
  // Checked after the record's fields are filled: a refused upload still notes the requested size
  // and flags. The source sizes must be positive for the sampling in resample.
  if (width <= 0 || height <= 0 || width > LIB3D_TEXTURE_MAX_SIDE ||
      height > LIB3D_TEXTURE_MAX_SIDE || !pixels || source_width <= 0 || source_height <= 0)
    return;
  const int32_t levels = lib3d_texmgr_mip_levels(width, height, mip);
  // The first format the device accepts wins, so the order of the list is the order of preference.
  for (const FormatChoice& choice : formats) {
    if (!record.device) break;
    // The managed pool keeps a system memory copy, so the texture survives a device reset without
    // a new upload.
    if (record.device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height),
                                     static_cast<UINT>(levels), 0, choice.device_format,
                                     D3DPOOL_MANAGED, &record.texture, nullptr) == D3D_OK) {
      record.format = choice.record_format;
      break;
    }
    record.texture = nullptr;
  }
  if (!record.texture) return;
  uint8_t* image = resample(pixels, width, height, source_width, source_height, dither);
  if (image) write_levels(record.texture, levels, image, width, height, record.format, filter);
  std::free(image);
}

// Rectangle refreshes bring three bytes a pixel, so alpha has to be supplied here; in A4R4G4B4 the
// pixel becomes fully opaque.
uint32_t refresh_value(int32_t record_format, const uint8_t* rgb) {
  const uint8_t opaque[4] = {rgb[0], rgb[1], rgb[2], 0xFF};
  switch (record_format) {
    case LIB3D_TEXFMT_R5G6B5: return pack_r5g6b5(opaque);
    case LIB3D_TEXFMT_X1R5G5B5: return pack_x1r5g5b5(opaque);
    case LIB3D_TEXFMT_A4R4G4B4: return pack_a4r4g4b4(opaque);
    default: return static_cast<uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];  // alpha 0
  }
}

}  // namespace

// Counts levels by the lowest set bit, above bit 0, of the smaller side. 256 x 64 gives bit 6 and
// 7 levels, down to 4 x 1; a side of 48 gives bit 4 and 5 levels: 48, 24, 12, 6, 3. The smaller
// side stays at least 1 throughout, so the halvings in write_levels do not run out of pixels.
int32_t lib3d_texmgr_mip_levels(int32_t width, int32_t height, bool mip) {
  if (!mip) return 1;
  const uint32_t smaller = static_cast<uint32_t>(std::max(std::min(width, height), 0));
  // Bit 0 is passed over, so an odd side may still get levels: 5 is 101 in binary, which gives bit
  // 2 and 3 levels of 5, 2 and 1. A side of 1 or 0 finds no bit and gets one level.
  for (int32_t bit = 1; bit < 31; ++bit) {
    if (smaller >> bit & 1) return bit + 1;
  }
  return 1;
}

// Rounds a pixel to the steps of a 5-6-5 format, up or down by its place in a 2 x 2 block, so that
// the block's average comes near the lost value. Alpha is left alone.
void lib3d_texmgr_dither_pixel(uint8_t* rgba, int32_t column, int32_t row) {
  const int p = 2 * (column & 1) + (row & 1);
  for (int channel : {0, 2}) {
    // Red and blue lose 3 bits, and remainders of 4 to 7 share the class that rounds up
    // everywhere. Red 10 has base 8 and remainder 2: positions 0 and 3 give 16, the others 8, on
    // average 12.
    const int k = std::min(rgba[channel] & 7, 4);
    rgba[channel] = saturate((rgba[channel] & ~7) + 8 * kDither[k][p]);
  }
  // Green loses 2 bits, so its remainder of 0 to 3 is the class itself and the step is 4.
  const int k = rgba[1] & 3;
  rgba[1] = saturate((rgba[1] & ~3) + 4 * kDither[k][p]);
}

// Each output pixel is the even-placed source pixel with weight 4 plus its four direct neighbours
// with weight 1, divided by 8. A centre of 200 among neighbours of 100 gives (800 + 400) >> 3 =
// 150. The caller frees the result.
uint8_t* lib3d_texmgr_halve_image(const uint8_t* pixels, int32_t width, int32_t height) {
  const int32_t half_width = width / 2, half_height = height / 2;
  if (half_width <= 0 || half_height <= 0) return nullptr;
  uint8_t* out =
      static_cast<uint8_t*>(std::malloc(static_cast<size_t>(half_width) * half_height * 4));
  if (!out) return nullptr;
  auto at = [&](int32_t x, int32_t y, int channel) -> int32_t {
    return pixels[(static_cast<size_t>(y) * width + x) * 4 + channel];
  };
  for (int32_t y = 0; y < half_height; ++y) {
    for (int32_t x = 0; x < half_width; ++x) {
      for (int channel = 0; channel < 4; ++channel) {
        const int32_t c = at(2 * x, 2 * y, channel);
        // On the left and top edges the centre stands in for the missing neighbour, which keeps
        // the weights at 8. The right and lower neighbours exist, since 2x + 1 is below width and
        // 2y + 1 below height.
        const int32_t l = x > 0 ? at(2 * x - 1, 2 * y, channel) : c;
        const int32_t u = y > 0 ? at(2 * x, 2 * y - 1, channel) : c;
        const int32_t sum =
            4 * c + l + at(2 * x + 1, 2 * y, channel) + u + at(2 * x, 2 * y + 1, channel);
        out[(static_cast<size_t>(y) * half_width + x) * 4 + channel] =
            static_cast<uint8_t>(sum >> 3);
      }
    }
  }
  return out;
}

// Averages 2 x 2 blocks with colour weighted by alpha, so transparent pixels do not tint the
// edges. One opaque white pixel among three transparent black ones stays white (255) with alpha
// (255 + 2) / 4 = 64. The caller frees the result.
uint8_t* lib3d_texmgr_halve_coverage(const uint8_t* pixels, int32_t width, int32_t height) {
  const int32_t half_width = width / 2, half_height = height / 2;
  if (half_width <= 0 || half_height <= 0) return nullptr;
  uint8_t* out =
      static_cast<uint8_t*>(std::malloc(static_cast<size_t>(half_width) * half_height * 4));
  if (!out) return nullptr;
  for (int32_t y = 0; y < half_height; ++y) {
    const uint8_t* rows[2] = {pixels + static_cast<size_t>(2 * y) * width * 4,
                              pixels + static_cast<size_t>(2 * y + 1) * width * 4};
    for (int32_t x = 0; x < half_width; ++x) {
      // Two source pixels of 4 bytes go into each output column, hence 8 bytes per x.
      const uint8_t* block[4] = {rows[0] + 8 * x, rows[0] + 8 * x + 4, rows[1] + 8 * x,
                                 rows[1] + 8 * x + 4};
      int32_t alpha = 0;
      for (const uint8_t* p : block) alpha += p[3];
      uint8_t* pixel = out + (static_cast<size_t>(y) * half_width + x) * 4;
      for (int channel = 0; channel < 3; ++channel) {
        int32_t weighted = 0, plain = 0;
        for (const uint8_t* p : block) {
          weighted += p[channel] * p[3];
          plain += p[channel];
        }
        // Both divisions round to nearest. A wholly transparent block has no weights to divide by
        // and takes the plain average of its colours.
        pixel[channel] =
            static_cast<uint8_t>(alpha > 0 ? (weighted + alpha / 2) / alpha : (plain + 2) / 4);
      }
      pixel[3] = static_cast<uint8_t>((alpha + 2) / 4);
    }
  }
  return out;
}

// With alpha there is one format to try; without it, A4R4G4B4 is the last resort after the two
// formats with more colour bits. If the device takes none, the record ends up without a texture
// and with the 16-bit none format.
void lib3d_texmgr_upload_16bit(TextureRecord& record, int32_t width, int32_t height,
                               const uint8_t* pixels, int32_t source_width, int32_t source_height,
                               bool alpha, bool mip, bool dither, bool clamp,
                               TextureMipFilter filter) {
  if (alpha) {
    upload(record, width, height, pixels, source_width, source_height, mip, dither, clamp, filter,
           {{D3DFMT_A4R4G4B4, LIB3D_TEXFMT_A4R4G4B4}}, LIB3D_TEXFMT_NONE_16);
  } else {
    upload(record, width, height, pixels, source_width, source_height, mip, dither, clamp, filter,
           {{D3DFMT_R5G6B5, LIB3D_TEXFMT_R5G6B5},
            {D3DFMT_X1R5G5B5, LIB3D_TEXFMT_X1R5G5B5},
            {D3DFMT_A4R4G4B4, LIB3D_TEXFMT_A4R4G4B4}},
           LIB3D_TEXFMT_NONE_16);
  }
}

// Takes no dither flag, because all 8 bits of each channel are kept.
void lib3d_texmgr_upload_32bit(TextureRecord& record, int32_t width, int32_t height,
                               const uint8_t* pixels, int32_t source_width, int32_t source_height,
                               bool alpha, bool mip, bool clamp, TextureMipFilter filter) {
  if (alpha) {
    upload(record, width, height, pixels, source_width, source_height, mip, false, clamp, filter,
           {{D3DFMT_A8R8G8B8, LIB3D_TEXFMT_A8R8G8B8}}, LIB3D_TEXFMT_NONE_32);
  } else {
    upload(record, width, height, pixels, source_width, source_height, mip, false, clamp, filter,
           {{D3DFMT_X8R8G8B8, LIB3D_TEXFMT_X8R8G8B8}, {D3DFMT_A8R8G8B8, LIB3D_TEXFMT_A8R8G8B8}},
           LIB3D_TEXFMT_NONE_32);
  }
}

// Top comes before left in the arguments. The rgb rows are packed tightly, width x 3 bytes each,
// and describe the whole rectangle even where it lies outside the texture.
void lib3d_texmgr_update_rect(int32_t top, int32_t left, TextureRecord* record, int32_t width,
                              int32_t height, const uint8_t* rgb) {
  if (!record || !rgb || width <= 0 || height <= 0) return;
  // Only the part inside the texture is refreshed (and announced).
  const int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
  // The sum is taken in 64 bits so that a large left plus width cannot overflow before it is cut
  // to the texture.
  const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{left} + width, record->width));
  const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{top} + height, record->height));
  if (x1 <= x0 || y1 <= y0) return;
  // Noted before the texture is looked at or locked, so the list grows by a rectangle even when no
  // pixels can be written.
  list_append_quad(record->dirty_rects, x0, y0, x1, y1);
  if (!record->texture) return;
  // The frame end marks the merged rectangle dirty once; this lock must not.
  const RECT area = {x0, y0, x1, y1};
  D3DLOCKED_RECT locked;
  if (record->texture->LockRect(0, &locked, &area, D3DLOCK_NO_DIRTY_UPDATE) != D3D_OK) return;
  const int32_t bytes = bytes_of(record->format);
  for (int32_t y = y0; y < y1; ++y) {
    // Locking an area makes pBits point at its top left corner, so rows count from y0 and columns
    // from 0.
    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y - y0) * locked.Pitch;
    // Skips the source pixels that were cut off: with left -2, x0 is 0 and each row starts 2
    // pixels, or 6 bytes, in.
    const uint8_t* source =
        rgb + (static_cast<size_t>(y - top) * width + static_cast<size_t>(x0 - left)) * 3;
    for (int32_t x = 0; x < x1 - x0; ++x)
      store(row + x * bytes, refresh_value(record->format, source + x * 3), bytes);
  }
  record->texture->UnlockRect(0);
}
