// PNG bytes and files: the project's own stored or deflated IDAT of unfiltered rows between IHDR
// and IEND, with their checksums; or libpng's default encoding where a test wants another
// encoder's file.
#include "tools/writers/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "imaging/imaging.h"
#include "pack/deflate.h"

using Bytes = std::vector<uint8_t>;

namespace {

void png_put_be32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The chunk CRC covers the type and data but not the length, so those two are joined in one buffer
// before hashing. `type` must supply four characters; the length counts the data alone, so IEND is
// written with length 0.
void png_put_chunk(Bytes& out, const char* type, const Bytes& data) {
  png_put_be32(out, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  png_put_be32(out, ~img_crc32(typed.data(), typed.size()));
}

// The DEFLATE data of stored blocks of at most 65535 bytes; one empty final block for no bytes.
Bytes png_stored_blocks(const Bytes& raw) {
  Bytes out;
  // Empty input has to enter the loop once to emit its final block, and the break at the bottom is
  // what ends that case. Otherwise `at` advances by `len`: 70000 bytes give a block of 65535 and
  // then a final one of 4465.
  for (size_t at = 0; at < raw.size() || raw.empty();) {
    const size_t len = raw.size() - at > 65535 ? 65535 : raw.size() - at;
    // Bit 0 marks the last block and the two type bits above it are 0 for stored. Stored data ends
    // on a byte boundary, so each block header can start with a whole byte.
    out.push_back(at + len == raw.size() ? 1 : 0);
    out.push_back(static_cast<uint8_t>(len));
    out.push_back(static_cast<uint8_t>(len >> 8));
    // The length is repeated as its one's complement, low byte first: 65535 is written FF FF 00
    // 00.
    out.push_back(static_cast<uint8_t>(~len));
    out.push_back(static_cast<uint8_t>(~len >> 8));
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + len);
    at += len;
    if (raw.empty()) break;
  }
  return out;
}

// The project's deflater's data, with its code choice set for this stream only.
Bytes png_deflated(const Bytes& raw, bool fixed_codes_only) {
  // The code choice is a global shared with other users of the deflater, so it is saved here and
  // put back straight after the call.
  const uint8_t kept_choice = pack_fixed_codes_only;
  pack_fixed_codes_only = fixed_codes_only ? 1 : 0;
  uint8_t* deflated = pack_deflate(raw.data(), raw.size());
  pack_fixed_codes_only = kept_choice;
  // A null result becomes an empty vector. The bytes are copied before the buffer, which this
  // function must release, is freed.
  Bytes out(deflated, deflated + (deflated ? pack_deflate_size : 0));
  std::free(deflated);
  return out;
}

}  // namespace

int png_sample_bytes(int colour_type) {
  return colour_type == 2 ? 3 : colour_type == 6 ? 4 : colour_type == 4 ? 2 : 1;
}

Bytes png_file_bytes(const uint8_t* samples, int width, int height, int channels,
                     PngBlocks blocks) {
  const size_t row_bytes = static_cast<size_t>(width) * channels;
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    // Each row grows by this one byte, so a 2 x 2 RGB image gives 2 * (1 + 6) = 14 bytes to
    // compress.
    rows.push_back(0);  // filter type None
    rows.insert(rows.end(), samples + y * row_bytes, samples + (y + 1) * row_bytes);
  }
  // The zlib header: deflate with a 32 KB window, and a second byte that makes 0x7801 = 30721
  // divisible by 31.
  Bytes idat = {0x78, 0x01};
  const Bytes data = blocks == PNG_STORED_BLOCKS ? png_stored_blocks(rows)
                                                 : png_deflated(rows, blocks == PNG_FIXED_CODES);
  idat.insert(idat.end(), data.begin(), data.end());
  // The checksum is taken over the uncompressed rows, filter bytes included, and closes the zlib
  // stream in big-endian order.
  png_put_be32(idat, img_adler32(rows.data(), rows.size()));

  Bytes header;
  png_put_be32(header, static_cast<uint32_t>(width));
  png_put_be32(header, static_cast<uint32_t>(height));
  const uint8_t colour_type = channels == 1 ? 0 : channels == 3 ? 2 : 6;
  header.insert(header.end(), {8, colour_type, 0, 0, 0});
  Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  png_put_chunk(file, "IHDR", header);
  png_put_chunk(file, "IDAT", idat);
  png_put_chunk(file, "IEND", {});
  return file;
}

bool libpng_write(const std::string& path, uint32_t width, uint32_t height, int colour_type,
                  const Bytes& samples, const Bytes& palette) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Errors in the libpng calls below jump back here, where the writer is destroyed and the file
  // closed. Whatever was already written stays on disk.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette must be set before png_write_info, which writes it out. Bytes beyond the last
  // whole RGB triple are ignored.
  if (colour_type == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> colours(palette.size() / 3);
    for (size_t i = 0; i < colours.size(); ++i)
      colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  // Rows are tightly packed, so `samples` must hold at least height * row_length bytes.
  const size_t row_length = width * png_sample_bytes(colour_type);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, samples.data() + y * row_length);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return true;
}
