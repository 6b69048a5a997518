// What the deflater shares with the inflater: the alphabets' sizes, RFC 1951's length and distance
// tables, and the bit reversal that turns a canonical code into the form it has in the stream.
#pragma once

#include <cstdint>

constexpr int PACK_LITERAL_SYMBOLS = 288;
constexpr int PACK_DISTANCE_SYMBOLS = 32;
constexpr int PACK_END_OF_BLOCK = 256;

// Length symbols 257..285; the encoder's extra 259 bounds the last range.
inline constexpr uint16_t PACK_LENGTH_BASE[30] = {3,  4,  5,  6,   7,   8,   9,   10,  11,  13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51,  59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258, 259};
inline constexpr uint8_t PACK_LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr uint16_t PACK_DISTANCE_BASE[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr uint8_t PACK_DISTANCE_EXTRA[30] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                    4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                    9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr uint16_t pack_reverse_bits(uint32_t code, int length) {
  uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
  return static_cast<uint16_t>(reversed);
}
