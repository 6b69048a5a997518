// Picture fixtures made by the tests: PNG files assembled chunk by chunk with zlib (any colour
// type, per-row filters, split IDATs, ancillary chunks, broken checksums), PNGs written and read by
// libpng, and JPEG 2000 codestreams and .jp2 files written by OpenJPEG's encoder.
#pragma once

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/internal/image.h"
#include "tests/support/temp_folder.h"
#include "tools/writers/jpeg2000_writer.h"
#include "tools/writers/png_writer.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

inline uint32_t next_random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

inline Bytes random_bytes(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(next_random(seed));
  return bytes;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A record whose fields show whether a reader touched it.
inline ImageRecord untouched_record() {
  static uint8_t sentinel;
  return ImageRecord{&sentinel, -7, -7, -7, -7};
}

inline bool is_untouched(const ImageRecord& record) {
  const ImageRecord fresh = untouched_record();
  return record.pixels == fresh.pixels && record.width == -7 && record.height == -7 &&
         record.has_alpha == -7 && record.is_grey == -7;
}

inline Bytes pixels_of(const ImageRecord& record) {
  const size_t size = size_t(record.width) * record.height * (record.is_grey ? 1 : 4);
  return Bytes(record.pixels, record.pixels + size);
}

// ---- PNG files assembled by hand ----------------------------------------------------------------

inline void put_be32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void put_chunk(Bytes& out, const char* type, const Bytes& data,
                      bool break_checksum = false) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  uint32_t crc = static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
  put_be32(out, break_checksum ? crc ^ 0x1234 : crc);
}

using ::png_sample_bytes;

inline uint8_t paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters one row as the PNG format defines; filter types above 4 are filtered as Paeth.
inline Bytes filter_row(int type, const Bytes& row, const Bytes& up, int bpp) {
  Bytes out(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    int a = i >= size_t(bpp) ? row[i - bpp] : 0, b = up[i], c = i >= size_t(bpp) ? up[i - bpp] : 0;
    int predictor = type == 0   ? 0
                    : type == 1 ? a
                    : type == 2 ? b
                    : type == 3 ? (a + b) / 2
                                : paeth(a, b, c);
    out[i] = static_cast<uint8_t>(row[i] - predictor);
  }
  return out;
}

struct PngFixture {
  uint32_t width = 0, height = 0;
  int colour_type = 2;
  int bit_depth = 8;
  int interlace = 0;
  Bytes samples;                   // rows back to back, png_sample_bytes per pixel
  std::vector<int> filters = {0};  // filter type of row y is filters[y % size]
  int idat_pieces = 1;             // the zlib stream split into this many IDAT chunks
  Bytes palette;                   // PLTE data when not empty
  std::vector<std::pair<std::string, Bytes>> ancillary;  // chunks written before the first IDAT
  bool break_ihdr_checksum = false;
  int broken_idat = -1;    // index of an IDAT chunk whose checksum is broken
  int left_out_idat = -1;  // index of an IDAT chunk not written at all
};

inline Bytes filtered_rows(const PngFixture& fixture) {
  const size_t row_length = fixture.width * png_sample_bytes(fixture.colour_type);
  Bytes out, up(row_length, 0);
  for (uint32_t y = 0; y < fixture.height; ++y) {
    Bytes row(fixture.samples.begin() + y * row_length,
              fixture.samples.begin() + (y + 1) * row_length);
    const int type = fixture.filters[y % fixture.filters.size()];
    out.push_back(static_cast<uint8_t>(type));
    Bytes filtered = filter_row(type, row, up, png_sample_bytes(fixture.colour_type));
    out.insert(out.end(), filtered.begin(), filtered.end());
    up = row;
  }
  return out;
}

inline Bytes zlib_compress(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
  out.resize(size);
  return out;
}

inline Bytes make_png(const PngFixture& fixture) {
  Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  put_be32(header, fixture.width);
  put_be32(header, fixture.height);
  header.insert(header.end(),
                {static_cast<uint8_t>(fixture.bit_depth), static_cast<uint8_t>(fixture.colour_type),
                 0, 0, static_cast<uint8_t>(fixture.interlace)});
  put_chunk(file, "IHDR", header, fixture.break_ihdr_checksum);
  for (const auto& [type, data] : fixture.ancillary) put_chunk(file, type.c_str(), data);
  if (!fixture.palette.empty()) put_chunk(file, "PLTE", fixture.palette);
  const Bytes stream = zlib_compress(filtered_rows(fixture));
  const size_t piece = (stream.size() + fixture.idat_pieces - 1) / fixture.idat_pieces;
  for (int i = 0; i < fixture.idat_pieces; ++i) {
    const size_t begin = std::min(stream.size(), i * piece),
                 end = std::min(stream.size(), (i + 1) * piece);
    if (i != fixture.left_out_idat)
      put_chunk(file, "IDAT", Bytes(stream.begin() + begin, stream.begin() + end),
                i == fixture.broken_idat);
  }
  put_chunk(file, "IEND", {});
  return file;
}

// The pixels our reader must produce for a PNG of this fixture (8-bit, colour types 0, 2, 3 and 6).
inline Bytes expected_pixels(const PngFixture& fixture) {
  Bytes out;
  const size_t count = size_t(fixture.width) * fixture.height;
  for (size_t i = 0; i < count; ++i) {
    switch (fixture.colour_type) {
      case 0: out.push_back(fixture.samples[i]); break;
      case 2:
        out.insert(out.end(), {fixture.samples[3 * i], fixture.samples[3 * i + 1],
                               fixture.samples[3 * i + 2], 255});
        break;
      case 3: {
        const size_t entry = 3 * size_t(fixture.samples[i]);
        for (int c = 0; c < 3; ++c)
          out.push_back(entry + c < fixture.palette.size() ? fixture.palette[entry + c] : 0);
        out.push_back(255);
        break;
      }
      default:
        out.insert(out.end(), fixture.samples.begin() + 4 * i, fixture.samples.begin() + 4 * i + 4);
        break;
    }
  }
  return out;
}

// ---- libpng -------------------------------------------------------------------------------------

using ::libpng_write;

// Reads a PNG with libpng's simplified API as 8-bit RGB; empty on any error or warning.
inline Bytes libpng_read_rgb(const std::string& path, uint32_t& width, uint32_t& height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) &&
                  image.warning_or_error == 0;
  width = image.width;
  height = image.height;
  png_image_free(&image);
  return ok ? pixels : Bytes{};
}

// ---- JPEG 2000 through OpenJPEG's encoder -------------------------------------------------------

using ::j2k_component_side;
using ::j2k_fixture;
using ::J2kFixture;
using ::make_j2k;

}  // namespace fixtures
