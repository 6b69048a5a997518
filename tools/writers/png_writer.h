// PNG files of 8-bit samples for the demo data, the tests and the fuzz seeds: written by the
// project's own encoder (one IDAT of unfiltered rows, IHDR and IEND around it), or by libpng at
// its default compression when a test wants a file made by another encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the own encoder makes the rows' zlib stream.
enum PngBlocks {
  PNG_STORED_BLOCKS,  // stored DEFLATE blocks, the pixels readable as they are in the file
  PNG_FIXED_CODES,    // the project's deflater with its fixed Huffman codes only
  PNG_DYNAMIC_CODES,  // the project's deflater choosing its codes, for the smallest files
};

// Bytes per pixel of an 8-bit PNG colour type: 1 (grey, palette), 2 (grey and alpha), 3 (RGB)
// or 4 (RGBA).
int png_sample_bytes(int colour_type);

// A PNG of `channels` samples a pixel (1 grey, 3 RGB or 4 RGBA), rows back to back.
std::vector<uint8_t> png_file_bytes(const uint8_t* samples, int width, int height, int channels,
                                    PngBlocks blocks);

// Writes 8-bit samples with libpng at its default compression, letting it choose among all filters.
bool libpng_write(const std::string& path, uint32_t width, uint32_t height, int colour_type,
                  const std::vector<uint8_t>& samples, const std::vector<uint8_t>& palette = {});
