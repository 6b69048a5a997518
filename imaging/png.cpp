// PNG reading and writing over our own DEFLATE codec. The reader takes the file whole, checks each
// chunk against the file's end, joins the IDAT chunks whose checksum holds, inflates the filtered
// rows, undoes each row's filter in place and converts the rows into the record's pixel layout. A
// file cut short inside its picture data gives what it holds, the rest blank, and a line saying
// so.
//
// Sections: checksums, reading, writing.
#include "imaging/internal/png.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pack/deflate.h"
#include "platform/files.h"
#include "platform/memory_poison.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- Checksums ----------------------------------------------------------------------------------

void img_make_crc_table() {
  if (img_crc_table_ready) return;
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    img_crc_table[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n)
    for (int t = 1; t < 8; ++t)
      img_crc_table[t][n] =
          img_crc_table[0][img_crc_table[t - 1][n] & 0xFF] ^ (img_crc_table[t - 1][n] >> 8);
  img_crc_table_ready = true;
}

namespace {

// The register after `size` more bytes. Table lookups only: the fuzz build leaves it without
// coverage callbacks.
uint32_t img_crc32_update(uint32_t c, const uint8_t* bytes, size_t size) {
  const auto& t = img_crc_table;
  for (; size >= 8; size -= 8, bytes += 8) {
    const uint32_t low =
        c ^ (bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24));
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
        t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
  }
  for (; size > 0; --size, ++bytes) c = t[0][(c ^ *bytes) & 0xFF] ^ (c >> 8);
  return c;
}

}  // namespace

uint32_t img_crc32(const uint8_t* bytes, size_t size) {
  img_make_crc_table();
  return img_crc32_update(0xFFFFFFFFu, bytes, size);
}

uint32_t img_adler32(const uint8_t* bytes, size_t size) {
  constexpr uint32_t MODULUS = 65521;
  constexpr size_t RUN = 5552;  // most bytes summed before the 32-bit sums could overflow
  uint32_t a = 1, b = 0;
  while (size > 0) {
    const size_t run = size < RUN ? size : RUN;
    for (size_t i = 0; i < run; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= MODULUS;
    b %= MODULUS;
    bytes += run;
    size -= run;
  }
  return (b << 16) | a;
}

// ---- Reading ------------------------------------------------------------------------------------

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t IHDR_DATA_SIZE = 13;
constexpr size_t IHDR_END = 8 + 8 + IHDR_DATA_SIZE + 4;  // signature, length and type, data, CRC
constexpr int PNG_PALETTE_ENTRIES = 256;

enum PngColourType : uint8_t { PNG_GREY = 0, PNG_RGB = 2, PNG_PALETTE = 3, PNG_RGBA = 6 };

void img_put_be32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

int img_png_bytes_per_pixel(uint8_t colour_type) {
  switch (colour_type) {
    case PNG_GREY:
    case PNG_PALETTE: return 1;
    case PNG_RGB: return 3;
    case PNG_RGBA: return 4;
    default: return 0;
  }
}

struct PngChunk {
  uint32_t length;
  const uint8_t* type;  // the 4 type letters, followed by the data
  const uint8_t* data;
};

// The chunk at `offset`, or false when the file ends before its checksum.
bool img_png_chunk_at(const uint8_t* file, size_t size, size_t offset, PngChunk& chunk) {
  if (offset > size || size - offset < 12) return false;
  chunk.length = img_be32(file + offset);
  if (chunk.length > size - offset - 12) return false;
  chunk.type = file + offset + 4;
  chunk.data = chunk.type + 4;
  return true;
}

bool img_png_checksum_holds(const PngChunk& chunk) {
  return ~img_crc32(chunk.type, chunk.length + 4) == img_be32(chunk.data + chunk.length);
}

bool img_png_chunk_is(const PngChunk& chunk, const char* type) {
  return std::memcmp(chunk.type, type, 4) == 0;
}

struct PngStream {
  const uint8_t* idat;  // the IDAT data: the one chunk's in the file, or `joined`
  size_t idat_size;
  uint8_t* joined;  // the data of several IDAT chunks joined (malloc), or null
  uint8_t palette[PNG_PALETTE_ENTRIES * 3];
  bool cut;  // the file ends before its IEND chunk
};

// Walks the chunks after IHDR up to IEND or the end of the file: keeps the palette and takes the
// IDAT data whose checksum holds, in file order. The data of a single such chunk is read where it
// lies in the file; several are joined in a buffer of their own.
bool img_png_gather(const uint8_t* file, size_t size, PngStream& stream) {
  std::vector<PngChunk> pieces;
  PngChunk chunk;
  stream.cut = true;
  for (size_t offset = IHDR_END; img_png_chunk_at(file, size, offset, chunk);
       offset += chunk.length + 12) {
    if (img_png_chunk_is(chunk, "PLTE")) {
      const uint32_t entries =
          chunk.length / 3 < PNG_PALETTE_ENTRIES ? chunk.length / 3 : PNG_PALETTE_ENTRIES;
      std::memcpy(stream.palette, chunk.data, entries * 3);
    } else if (img_png_chunk_is(chunk, "IDAT") && img_png_checksum_holds(chunk)) {
      pieces.push_back(chunk);
    } else if (img_png_chunk_is(chunk, "IEND")) {
      stream.cut = false;
      break;
    }
  }
  stream.idat = nullptr;
  stream.idat_size = 0;
  stream.joined = nullptr;
  if (pieces.size() == 1) {
    stream.idat = pieces[0].data;
    stream.idat_size = pieces[0].length;
  } else if (pieces.size() > 1) {
    size_t total = 0;
    for (const PngChunk& piece : pieces) total += piece.length;
    stream.joined = static_cast<uint8_t*>(std::malloc(total));
    if (!stream.joined) return false;
    for (const PngChunk& piece : pieces) {
      std::memcpy(stream.joined + stream.idat_size, piece.data, piece.length);
      stream.idat_size += piece.length;
    }
    stream.idat = stream.joined;
  }
  return true;
}

// The nearest of left, up and upper left to left + up - upper left; ties go to left, then up.
// The distances are written without the estimate so the compiler can select without branches;
// left wins when it is no farther than the nearer of the other two.
[[gnu::always_inline]] inline uint8_t img_paeth(int left, int up, int up_left) {
  const int to_left = std::abs(up - up_left);
  const int to_up = std::abs(left - up_left);
  const int to_up_left = std::abs(left + up - 2 * up_left);
  const int nearer = to_up <= to_up_left ? up : up_left;
  return static_cast<uint8_t>(to_left <= std::min(to_up, to_up_left) ? left : nearer);
}

// The four filters for rows of BPP-byte pixels. Each reads the filtered row `in` and writes the
// unfiltered row to `out`, which is `in` itself or lies before it (rows are moved down over their
// filter bytes while they are undone); a forward loop reads every byte before it can be
// overwritten. `up` is the previous unfiltered row (zeros for row 0); the left neighbour of the
// first pixel is 0. None, Sub, Up and Average are plain byte sums: the fuzz build leaves them
// without coverage callbacks.
template <int BPP>
void img_unfilter_none(uint8_t* out, const uint8_t* in, size_t length) {
  if (out != in) std::memmove(out, in, length);
}

template <int BPP>
void img_unfilter_sub(uint8_t* out, const uint8_t* in, size_t length) {
  for (size_t i = 0; i < BPP && i < length; ++i) out[i] = in[i];
  for (size_t i = BPP; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - BPP]);
}

using ByteLanes = uint8_t __attribute__((vector_size(16)));

// Sixteen bytes at a time: each block is read whole before it is stored, so an `out` at or before
// `in` is safe.
template <int BPP>
void img_unfilter_up(uint8_t* out, const uint8_t* in, const uint8_t* up, size_t length) {
  size_t i = 0;
  for (; i + sizeof(ByteLanes) <= length; i += sizeof(ByteLanes)) {
    ByteLanes sum, above;
    std::memcpy(&sum, in + i, sizeof sum);
    std::memcpy(&above, up + i, sizeof above);
    sum += above;
    std::memcpy(out + i, &sum, sizeof sum);
  }
  for (; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + up[i]);
}

template <int BPP>
void img_unfilter_average(uint8_t* out, const uint8_t* in, const uint8_t* up, size_t length) {
  for (size_t i = 0; i < BPP && i < length; ++i)
    out[i] = static_cast<uint8_t>(in[i] + (up[i] >> 1));
  for (size_t i = BPP; i < length; ++i)
    out[i] = static_cast<uint8_t>(in[i] + ((out[i - BPP] + up[i]) >> 1));
}

// Paeth works a pixel at a time. Grey rows go byte by byte (as RGB and RGBA rows do without SSE2);
// with SSE2 the channels of an RGB or RGBA pixel are predicted together in the lanes of one
// register, the selections made by lane masks rather than branches.
template <int BPP>
void img_unfilter_paeth(uint8_t* out, const uint8_t* in, const uint8_t* up, size_t length) {
  for (size_t at = 0; at < BPP && at < length; ++at)  // no left or upper left neighbour
    out[at] = static_cast<uint8_t>(in[at] + up[at]);
  for (size_t at = BPP; at < length; ++at)
    out[at] = static_cast<uint8_t>(in[at] + img_paeth(out[at - BPP], up[at], up[at - BPP]));
}

#if defined(__SSE2__)
// A pixel's channels in the low 16-bit lanes of an SSE2 register, zeros above.
// Three-byte pixels are put together in a register: a copy of three bytes through memory would
// make the vector load wait for stores it cannot take its bytes from.
template <int BPP>
inline __m128i img_paeth_load(const uint8_t* at) {
  uint32_t word = at[0] | at[1] << 8 | at[2] << 16;
  if constexpr (BPP == 4) std::memcpy(&word, at, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128());
}

template <int BPP>
inline void img_paeth_store(uint8_t* at, __m128i lanes) {
  const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
  if constexpr (BPP == 4) {
    std::memcpy(at, &word, 4);
  } else {
    at[0] = static_cast<uint8_t>(word);
    at[1] = static_cast<uint8_t>(word >> 8);
    at[2] = static_cast<uint8_t>(word >> 16);
  }
}

inline __m128i img_paeth_abs(__m128i x) {
  return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// a where the mask is set, b elsewhere.
inline __m128i img_paeth_select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// img_paeth on every lane, given what depends on the row above alone (the upper neighbours'
// difference, and its size: the estimate's distance to left), so that only the rest waits for the
// pixel to the left.
inline __m128i img_paeth_lanes(__m128i left, __m128i up, __m128i up_left, __m128i up_rise,
                               __m128i to_left) {
  const __m128i left_rise = _mm_sub_epi16(left, up_left);
  const __m128i to_up = img_paeth_abs(left_rise);
  const __m128i to_up_left = img_paeth_abs(_mm_add_epi16(left_rise, up_rise));
  const __m128i up_left_is_nearer = _mm_cmpgt_epi16(to_up, to_up_left);
  const __m128i nearer = img_paeth_select(up_left_is_nearer, up_left, up);
  const __m128i left_loses = _mm_cmpgt_epi16(to_left, _mm_min_epi16(to_up, to_up_left));
  return img_paeth_select(left_loses, nearer, left);
}

template <int BPP>
void img_unfilter_paeth_pixels(uint8_t* out, const uint8_t* in, const uint8_t* up, size_t length) {
  if (length < BPP) return;  // rows hold whole pixels: only an empty row is shorter
  const __m128i low_bytes = _mm_set1_epi16(0xFF);
  __m128i up_left = img_paeth_load<BPP>(up);
  __m128i left = _mm_and_si128(_mm_add_epi16(img_paeth_load<BPP>(in), up_left), low_bytes);
  img_paeth_store<BPP>(out, left);
  for (size_t at = BPP; at + BPP <= length; at += BPP) {
    // The pixel is read whole before its result is stored: `out` may lie over `in`.
    const __m128i filtered = img_paeth_load<BPP>(in + at);
    const __m128i above = img_paeth_load<BPP>(up + at);
    const __m128i up_rise = _mm_sub_epi16(above, up_left);
    const __m128i predicted =
        img_paeth_lanes(left, above, up_left, up_rise, img_paeth_abs(up_rise));
    left = _mm_and_si128(_mm_add_epi16(filtered, predicted), low_bytes);
    img_paeth_store<BPP>(out + at, left);
    up_left = above;
  }
}

template <>
void img_unfilter_paeth<3>(uint8_t* out, const uint8_t* in, const uint8_t* up, size_t length) {
  img_unfilter_paeth_pixels<3>(out, in, up, length);
}

template <>
void img_unfilter_paeth<4>(uint8_t* out, const uint8_t* in, const uint8_t* up, size_t length) {
  img_unfilter_paeth_pixels<4>(out, in, up, length);
}
#endif

template <int BPP>
void img_unfilter_row(uint8_t filter, uint8_t* out, const uint8_t* in, const uint8_t* up,
                      size_t length) {
  switch (filter) {
    case 0: img_unfilter_none<BPP>(out, in, length); break;
    case 1: img_unfilter_sub<BPP>(out, in, length); break;
    case 2: img_unfilter_up<BPP>(out, in, up, length); break;
    case 3: img_unfilter_average<BPP>(out, in, up, length); break;
    default: img_unfilter_paeth<BPP>(out, in, up, length); break;  // 4, and every higher value
  }
}

void img_unfilter_row(int bytes_per_pixel, uint8_t filter, uint8_t* out, const uint8_t* in,
                      const uint8_t* up, size_t length) {
  switch (bytes_per_pixel) {
    case 1: img_unfilter_row<1>(filter, out, in, up, length); break;
    case 3: img_unfilter_row<3>(filter, out, in, up, length); break;
    default: img_unfilter_row<4>(filter, out, in, up, length); break;
  }
}

// RGB and palette rows widened to RGBA (a tRNS chunk is not read: every palette entry is opaque).
// Plain copies: the fuzz build leaves them without coverage callbacks.
void img_widen_rgb_row(const uint8_t* row, uint32_t width, uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x, row += 3, out += 4) {
    out[0] = row[0];
    out[1] = row[1];
    out[2] = row[2];
    out[3] = 255;
  }
}

void img_widen_palette_row(const uint8_t* row, uint32_t width, const uint8_t* palette,
                           uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x, out += 4) {
    const uint8_t* entry = palette + 3 * row[x];
    out[0] = entry[0];
    out[1] = entry[1];
    out[2] = entry[2];
    out[3] = 255;
  }
}

void img_widen_row(uint8_t colour_type, const uint8_t* row, uint32_t width, const uint8_t* palette,
                   uint8_t* out) {
  if (colour_type == PNG_RGB)
    img_widen_rgb_row(row, width, out);
  else
    img_widen_palette_row(row, width, palette, out);
}

// Inflates the IDAT data (after the two zlib header bytes; the Adler-32 is not read) into
// `filtered`, of height x (1 + row length) bytes. Returns the bytes the stream produced; nothing
// past them is written.
uint32_t img_png_inflate(const PngStream& stream, uint8_t* filtered, size_t filtered_size) {
  if (stream.idat_size <= 2) return 0;
  pack_inflate_size = static_cast<uint32_t>(filtered_size);
  pack_node_count = 0;
  const uint32_t produced = pack_inflate(stream.idat + 2, stream.idat_size - 2, filtered);
  pack_node_count = 0;
  return produced;
}

void img_free_kept_block(uint8_t*& block, size_t& capacity) {
  ASAN_UNPOISON_MEMORY_REGION(block, capacity);
  std::free(block);
  block = nullptr;
  capacity = 0;
}

// A kept block larger than what is asked has the rest marked out of bounds, so that the address
// sanitizer catches an overrun past it as it would past a block of the size asked.
uint8_t* img_kept_room(uint8_t*& block, size_t& capacity, size_t size) {
  if (capacity < size) {
    img_free_kept_block(block, capacity);
    block = static_cast<uint8_t*>(std::malloc(size));
    capacity = block ? size : 0;
  }
  if (!block) return nullptr;
  ASAN_UNPOISON_MEMORY_REGION(block, size);
  ASAN_POISON_MEMORY_REGION(block + size, capacity - size);
  return block;
}

// Grey and RGBA rows already have the pixel layout: they are inflated into the pixel buffer itself
// (height bytes longer than the picture) and each row is undone into its final place. A new buffer
// is allocated zeroed rather than cleared after the stream: a short stream leaves most of a large
// picture untouched. A row whose final place starts past the inflated bytes is zeros filtered with
// None over zeros still untouched: it and every row after it are already done.
uint8_t* img_png_decode_in_place(const PngStream& stream, uint32_t width, uint32_t height,
                                 int bytes_per_pixel, const uint8_t* zero_row, ImgKeptPixels* kept,
                                 bool* short_rows) {
  const size_t row_length = size_t{width} * bytes_per_pixel;
  const size_t filtered_size = size_t{height} * (row_length + 1);
  uint8_t* pixels = img_pixel_room(kept, filtered_size, true);
  if (!pixels) return nullptr;
  const uint32_t produced = img_png_inflate(stream, pixels, filtered_size);
  *short_rows = produced < filtered_size;
  if (kept) std::memset(pixels + produced, 0, filtered_size - produced);
  const uint8_t* up = zero_row;
  for (uint32_t y = 0; y < height && y * row_length < produced; ++y) {
    const uint8_t* row = pixels + y * (row_length + 1);
    uint8_t* out = pixels + y * row_length;
    img_unfilter_row(bytes_per_pixel, row[0], out, row + 1, up, row_length);
    up = out;
  }
  return pixels;
}

// The bytes of filtered rows the stream can fill, in whole rows: all of them, or fewer when the
// stream is too short to reach the end of the picture whatever it holds. A few hundred bytes can
// declare a picture of hundreds of megabytes.
size_t img_png_rows_room(const PngStream& stream, size_t filtered_row_length, uint32_t height) {
  const size_t filtered_size = size_t{height} * filtered_row_length;
  const uint64_t most = stream.idat_size > 2 ? pack_inflate_bound(stream.idat_size - 2) : 0;
  if (most >= filtered_size) return filtered_size;
  return (static_cast<size_t>(most) / filtered_row_length + 1) * filtered_row_length;
}

// RGB and palette rows go through a buffer of their own and are widened into the pixels. Only the
// rows the stream reached are undone: every row after them holds zero samples filtered with None,
// so it widens to the same row of the colour of sample 0, copied down the rest of the picture.
uint8_t* img_png_decode_widened(const PngStream& stream, uint32_t width, uint32_t height,
                                uint8_t colour_type, const uint8_t* zero_row, ImgKeptPixels* kept,
                                bool* short_rows) {
  const int bytes_per_pixel = img_png_bytes_per_pixel(colour_type);
  const size_t row_length = size_t{width} * bytes_per_pixel;
  const size_t filtered_size = img_png_rows_room(stream, row_length + 1, height);
  const size_t out_row_length = size_t{width} * 4;
  uint8_t* filtered = kept ? img_kept_room(kept->rows, kept->rows_capacity, filtered_size)
                           : static_cast<uint8_t*>(std::malloc(filtered_size));
  uint8_t* pixels = img_pixel_room(kept, out_row_length * height, false);
  if (!filtered || !pixels) {
    if (!kept) {
      std::free(filtered);
      std::free(pixels);
    }
    return nullptr;
  }
  const uint32_t produced = img_png_inflate(stream, filtered, filtered_size);
  *short_rows = produced < size_t{height} * (row_length + 1);
  // Rows the stream reached, the last of them cleared past the stream's end.
  const size_t reached = (produced + row_length) / (row_length + 1);
  std::memset(filtered + produced, 0, reached * (row_length + 1) - produced);
  const uint8_t* up = zero_row;
  for (size_t y = 0; y < reached; ++y) {
    uint8_t* row = filtered + y * (row_length + 1);
    img_unfilter_row(bytes_per_pixel, row[0], row + 1, row + 1, up, row_length);
    img_widen_row(colour_type, row + 1, width, stream.palette, pixels + y * out_row_length);
    up = row + 1;
  }
  if (reached < height) {
    uint8_t* blank = pixels + reached * out_row_length;
    img_widen_row(colour_type, zero_row, width, stream.palette, blank);
    for (size_t y = reached + 1; y < height; ++y)
      std::memcpy(pixels + y * out_row_length, blank, out_row_length);
  }
  if (!kept) std::free(filtered);
  return pixels;
}

// Decodes the rows into a new pixel buffer; short_rows tells whether the data ended before the
// last row.
uint8_t* img_png_decode_rows(const PngStream& stream, uint32_t width, uint32_t height,
                             uint8_t colour_type, ImgKeptPixels* kept, bool* short_rows) {
  const int bytes_per_pixel = img_png_bytes_per_pixel(colour_type);
  uint8_t* zero_row = static_cast<uint8_t*>(std::calloc(size_t{width} * bytes_per_pixel, 1));
  if (!zero_row) return nullptr;
  uint8_t* pixels =
      colour_type == PNG_GREY || colour_type == PNG_RGBA
          ? img_png_decode_in_place(stream, width, height, bytes_per_pixel, zero_row, kept,
                                    short_rows)
          : img_png_decode_widened(stream, width, height, colour_type, zero_row, kept, short_rows);
  std::free(zero_row);
  return pixels;
}

// What a decode gave: a picture whose file ends inside its picture data is taken, its rows past
// the data blank, and its reader says so.
enum PngOutcome { PNG_WHOLE, PNG_REFUSED, PNG_CUT_INSIDE_DATA };

PngOutcome img_decode_png(const uint8_t* file, size_t size, ImageRecord* record,
                          ImgKeptPixels* kept) {
  int32_t declared_width = 0, declared_height = 0;
  if (!img_png_declared_size(file, size, &declared_width, &declared_height)) return PNG_REFUSED;
  const uint8_t* ihdr = file + 16;
  const uint32_t width = static_cast<uint32_t>(declared_width);
  const uint32_t height = static_cast<uint32_t>(declared_height);
  const uint8_t colour_type = ihdr[9];
  const bool grey = colour_type == PNG_GREY;
  const bool header_holds =
      size >= IHDR_END && ~img_crc32(file + 12, 4 + IHDR_DATA_SIZE) == img_be32(ihdr + 13);
  uint8_t* pixels = nullptr;
  bool cut_inside_data = false;
  if (header_holds) {
    PngStream stream = {};
    if (!img_png_gather(file, size, stream)) return PNG_REFUSED;
    bool short_rows = false;
    pixels = img_png_decode_rows(stream, width, height, colour_type, kept, &short_rows);
    cut_inside_data = stream.cut && short_rows;
    std::free(stream.joined);
  } else {  // the size and flags as the header gives them, over a blank picture
    const size_t picture_size = size_t{width} * height * (grey ? 1 : 4);
    pixels = img_pixel_room(kept, picture_size, true);
    if (pixels && kept) std::memset(pixels, 0, picture_size);
  }
  if (!pixels) return PNG_REFUSED;
  record->pixels = pixels;
  record->width = static_cast<int32_t>(width);
  record->height = static_cast<int32_t>(height);
  record->has_alpha = colour_type == PNG_RGBA;
  record->is_grey = grey;
  return cut_inside_data ? PNG_CUT_INSIDE_DATA : PNG_WHOLE;
}

}  // namespace

bool img_png_declared_size(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height) {
  if (!bytes || size < 8 + 8 + IHDR_DATA_SIZE) return false;
  const uint8_t* ihdr = bytes + 16;
  const uint32_t declared_width = img_be32(ihdr), declared_height = img_be32(ihdr + 4);
  const uint8_t bit_depth = ihdr[8], colour_type = ihdr[9], interlace = ihdr[12];
  if (!img_size_is_acceptable(declared_width, declared_height) || bit_depth != 8 ||
      interlace != 0 || img_png_bytes_per_pixel(colour_type) == 0)
    return false;
  *width = static_cast<int32_t>(declared_width);
  *height = static_cast<int32_t>(declared_height);
  return true;
}

void img_png_explain_refusal(const uint8_t* bytes, size_t size, char* reason, size_t capacity) {
  const uint8_t* ihdr = bytes + 16;
  if (size < sizeof PNG_SIGNATURE || std::memcmp(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0) {
    std::snprintf(reason, capacity, "is not a PNG picture (no PNG signature)");
  } else if (size < 8 + 8 + IHDR_DATA_SIZE) {
    std::snprintf(reason, capacity, "ends inside its PNG header");
  } else if (!img_size_is_acceptable(img_be32(ihdr), img_be32(ihdr + 4))) {
    std::snprintf(reason, capacity,
                  "declares %u x %u pixels, beyond the %d a side and %lld in all that a picture "
                  "may have",
                  img_be32(ihdr), img_be32(ihdr + 4), IMG_MAX_SIDE,
                  static_cast<long long>(IMG_MAX_PIXELS));
  } else if (ihdr[8] != 8) {
    std::snprintf(reason, capacity, "has %d-bit samples; only 8-bit pictures are read", ihdr[8]);
  } else if (ihdr[12] != 0) {
    std::snprintf(reason, capacity, "is interlaced; only non-interlaced pictures are read");
  } else if (img_png_bytes_per_pixel(ihdr[9]) == 0) {
    std::snprintf(reason, capacity, "has PNG colour type %d, which is not read", ihdr[9]);
  } else {
    std::snprintf(reason, capacity, "holds picture data that cannot be decoded");
  }
}

void img_read_png(const char* path, ImageRecord* record) {
  if (!record) return;
  size_t size = 0;
  uint8_t* file = img_read_file(path, &size);
  if (!file) return;
  const bool palette = size > 25 && file[25] == PNG_PALETTE;
  if (img_decode_png(file, size, record, nullptr) == PNG_CUT_INSIDE_DATA) {
    // Blank rows are zero samples: black, or the palette's first colour.
    img_print("%s: ends inside its picture data; the rest is %s", path,
              palette ? "the palette's first colour" : "black");
  }
  std::free(file);
}

void img_decode_png_bytes(const uint8_t* bytes, size_t size, ImageRecord* record) {
  if (record && bytes) img_decode_png(bytes, size, record, nullptr);
}

void img_decode_png_bytes_kept(const uint8_t* bytes, size_t size, ImageRecord* record,
                               ImgKeptPixels* kept) {
  if (record && bytes && kept) img_decode_png(bytes, size, record, kept);
}

void img_free_kept_pixels(ImgKeptPixels* kept) {
  img_free_kept_block(kept->buffer, kept->capacity);
  img_free_kept_block(kept->rows, kept->rows_capacity);
}

uint8_t* img_pixel_room(ImgKeptPixels* kept, size_t size, bool zeroed) {
  if (!kept) return static_cast<uint8_t*>(zeroed ? std::calloc(size, 1) : std::malloc(size));
  return img_kept_room(kept->buffer, kept->capacity, size);
}

// ---- Writing ------------------------------------------------------------------------------------

namespace {

// Every row as filter type 1 (Sub) over R, G and B.
uint8_t* img_sub_filter_rows(const ImageRecord* record, size_t& size) {
  const size_t width = static_cast<size_t>(record->width);
  const size_t row_length = 1 + 3 * width;
  size = row_length * static_cast<size_t>(record->height);
  uint8_t* rows = static_cast<uint8_t*>(std::malloc(size));
  if (!rows) return nullptr;
  for (size_t y = 0; y < static_cast<size_t>(record->height); ++y) {
    const uint8_t* in = record->pixels + y * width * 4;
    uint8_t* out = rows + y * row_length;
    *out++ = 1;
    for (int c = 0; c < 3; ++c) out[c] = in[c];
    for (size_t x = 1; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<uint8_t>(in[4 * x + c] - in[4 * (x - 1) + c]);
  }
  return rows;
}

// Appends one chunk (length, type, data, CRC of type and data) at `at`; returns the end.
uint8_t* img_put_chunk(uint8_t* at, const char* type, const uint8_t* data, size_t length) {
  img_put_be32(at, static_cast<uint32_t>(length));
  std::memcpy(at + 4, type, 4);
  if (length) std::memmove(at + 8, data, length);
  img_put_be32(at + 8 + length, ~img_crc32(at + 4, length + 4));
  return at + 12 + length;
}

}  // namespace

void img_write_png(const char* path, const ImageRecord* record) {
  if (!record || !record->pixels || !img_size_is_acceptable(record->width, record->height)) return;
  size_t rows_size = 0;
  uint8_t* rows = img_sub_filter_rows(record, rows_size);
  if (!rows) return;
  pack_fixed_codes_only = 1;
  uint8_t* deflated = pack_deflate(rows, rows_size);
  const uint32_t adler = img_adler32(rows, rows_size);
  std::free(rows);
  if (!deflated) return;

  // zlib stream: header 78 9C, the DEFLATE data, the Adler-32 of the filtered rows.
  const size_t zlib_size = 2 + static_cast<size_t>(pack_deflate_size) + 4;
  uint8_t* zlib = static_cast<uint8_t*>(std::malloc(zlib_size));
  const size_t file_size = sizeof PNG_SIGNATURE + (12 + IHDR_DATA_SIZE) + (12 + zlib_size) + 12;
  uint8_t* file = static_cast<uint8_t*>(std::malloc(file_size));
  if (zlib && file) {
    zlib[0] = 0x78;
    zlib[1] = 0x9C;
    std::memcpy(zlib + 2, deflated, static_cast<size_t>(pack_deflate_size));
    img_put_be32(zlib + zlib_size - 4, adler);

    uint8_t header[IHDR_DATA_SIZE] = {};
    img_put_be32(header, static_cast<uint32_t>(record->width));
    img_put_be32(header + 4, static_cast<uint32_t>(record->height));
    header[8] = 8;        // bit depth
    header[9] = PNG_RGB;  // compression, filter and interlace methods stay 0
    std::memcpy(file, PNG_SIGNATURE, sizeof PNG_SIGNATURE);
    uint8_t* at = img_put_chunk(file + sizeof PNG_SIGNATURE, "IHDR", header, sizeof header);
    at = img_put_chunk(at, "IDAT", zlib, zlib_size);
    img_put_chunk(at, "IEND", nullptr, 0);

    if (FILE* out = plat_fopen(path, "wb")) {
      std::fwrite(file, 1, file_size, out);
      std::fclose(out);
    }
  }
  std::free(deflated);
  std::free(zlib);
  std::free(file);
}
