// Packed blocks and the fixed-code deflater behind the screenshot writer (the inflater is in
// inflate.cpp).
//
// Sections: packed blocks, deflater.
#include <cstdlib>
#include <cstring>

#include "pack/deflate.h"
#include "pack/internal/inflate.h"

// ---- Packed blocks ------------------------------------------------------------------------------

namespace {

// Works in place and front to back, so each byte adds a neighbour that is already restored: with
// distance 1, the bytes 5, 1, 1 become 5, 6, 7. The first `distance` bytes are kept as stored,
// sums wrap at 256, and a buffer no longer than `distance` is left unchanged.
void pack_undo_delta(uint8_t* bytes, size_t size, size_t distance) {
  for (size_t k = distance; k < size; ++k)
    bytes[k] = static_cast<uint8_t>(bytes[k] + bytes[k - distance]);
}

// Two byte planes: the first ceil(n/2) bytes go to the even positions, the rest to the odd ones.
void pack_interleave_planes(const uint8_t* planes, uint8_t* out, size_t size) {
  // Rounding up gives the odd byte to the first plane: for size 5, planes[0..2] go to positions 0,
  // 2, 4 and planes[3..4] to 1, 3.
  const size_t even_count = (size + 1) / 2;
  for (size_t k = 0; k < even_count; ++k) out[2 * k] = planes[k];
  for (size_t k = 0; even_count + k < size; ++k) out[2 * k + 1] = planes[even_count + k];
}

}  // namespace

// Inflates into a zeroed block of the declared size, then undoes the filter that block.mode names.
// A negative size, an unknown mode or a failed allocation gives null; otherwise the caller owns
// the heap block returned. An unpacked size of zero still yields a one-byte allocation, so null
// keeps meaning failure.
uint8_t* pack_unpack_block(const PackedBlock& block, uint32_t* inflated) {
  if (inflated) *inflated = 0;
  if (block.unpacked_size < 0 || block.mode < PACK_FILTER_NONE || block.mode > PACK_FILTER_DELTA_3)
    return nullptr;
  const size_t size = static_cast<size_t>(block.unpacked_size);
  uint8_t* work = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
  if (!work) return nullptr;
  const size_t packed_size =
      block.data && block.packed_size > 0 ? static_cast<size_t>(block.packed_size) : 0;
  // The call to pack_inflate passes no output size, so the size of `work` has to be in this global
  // beforehand.
  pack_inflate_size = static_cast<uint32_t>(size);
  pack_node_count = 0;
  const uint32_t produced = pack_inflate(block.data, packed_size, work);
  pack_node_count = 0;
  if (inflated) *inflated = produced;

  switch (block.mode) {
    case PACK_FILTER_TWO_PLANES: {
      uint8_t* result = static_cast<uint8_t*>(std::malloc(size ? size : 1));
      if (!result) break;
      // Interleaving cannot be done in place, hence the second buffer. It must come before the
      // delta step: distance 2 then adds each byte to the same half of the previous pair, with no
      // carry between the halves.
      pack_interleave_planes(work, result, size);
      std::free(work);
      pack_undo_delta(result, size, 2);
      return result;
    }
    case PACK_FILTER_DELTA_1: pack_undo_delta(work, size, 1); return work;
    case PACK_FILTER_DELTA_4: pack_undo_delta(work, size, 4); return work;
    case PACK_FILTER_DELTA_3: pack_undo_delta(work, size, 3); return work;
    default: return work;
  }
  std::free(work);
  return nullptr;
}

// ---- Deflater -----------------------------------------------------------------------------------

namespace {

constexpr int MATCH_MIN = 3;
constexpr int MATCH_MAX = 257;  // one short of DEFLATE's 258
constexpr size_t WINDOW_LOOKBACK = 256;
// 2 MiB, enough for every 24-bit key pack_trigram can produce, so distinct sequences never share a
// bit.
constexpr size_t SEEN_SET_BYTES = (size_t{1} << 24) / 8;  // one bit per 3-byte sequence

// Fixed literal/length codes in stream order, with their lengths.
struct PackFixedCodes {
  uint16_t reversed[PACK_LITERAL_SYMBOLS];
  uint8_t length[PACK_LITERAL_SYMBOLS];
};

// Builds the fixed code of RFC 1951 at compile time. Codes are stored reversed because Huffman
// codes go out highest bit first while pack_put_bits writes lowest bit first: symbol 65 has the
// 8-bit code 48 + 65 = 113 (01110001), stored as 142 (10001110).
constexpr PackFixedCodes pack_make_fixed_codes() {
  PackFixedCodes fixed = {};
  for (int s = 0; s < PACK_LITERAL_SYMBOLS; ++s) {
    uint32_t code = 0;
    int length = 0;
    if (s < 144) {
      code = 48 + s;
      length = 8;
    } else if (s < 256) {
      code = 400 + (s - 144);
      length = 9;
    } else if (s < 280) {
      code = s - 256;
      length = 7;
    } else {
      code = 192 + (s - 280);
      length = 8;
    }
    fixed.reversed[s] = pack_reverse_bits(code, length);
    fixed.length[s] = static_cast<uint8_t>(length);
  }
  return fixed;
}

constexpr PackFixedCodes pack_fixed_codes = pack_make_fixed_codes();

// Adds `count` (at most 16) bits into the zero-filled output; touches at most 3 bytes.
inline void pack_put_bits(uint8_t* output, uint64_t& position, uint32_t value, int count) {
  // At most 7 bits of offset plus 16 of value make 23, which is why three bytes suffice. The bytes
  // are ORed in, so bits from `position` onwards must still be zero.
  const uint32_t shifted = (value & ((1u << count) - 1)) << (position & 7);
  uint8_t* at = output + (position >> 3);
  at[0] |= static_cast<uint8_t>(shifted);
  at[1] |= static_cast<uint8_t>(shifted >> 8);
  at[2] |= static_cast<uint8_t>(shifted >> 16);
  position += count;
}

inline uint32_t pack_trigram(const uint8_t* at) { return at[0] | (at[1] << 8) | (at[2] << 16); }

// A filter in front of the match search. A clear bit skips the search; a set bit only says the
// sequence occurred somewhere earlier, perhaps out of reach, so pack_find_match still has to
// compare the bytes.
struct PackSeenSet {
  uint8_t* bits;
  bool test(uint32_t key) const { return bits[key >> 3] & (1u << (key & 7)); }
  void mark(uint32_t key) { bits[key >> 3] |= static_cast<uint8_t>(1u << (key & 7)); }
};

struct PackMatch {
  int length;  // 0: none
  int distance;
};

// Searches the 255 bytes before p; stops at the second strict improvement.
PackMatch pack_find_match(const uint8_t* input, size_t size, size_t p) {
  PackMatch best = {0, 0};
  int improvements = 0;
  const size_t lower = p > WINDOW_LOOKBACK ? p - WINDOW_LOOKBACK : 0;
  // Needs p of at least 1 and p + 3 < size, which pack_deflate ensures. Going from near to far and
  // replacing only on a strictly longer match keeps the smallest distance among equals. `lower`
  // itself is excluded, so distances stay at 255 or less and fit distance_index.
  for (size_t candidate = p - 1; candidate > lower; --candidate) {
    if (std::memcmp(input + candidate, input + p, MATCH_MIN) != 0) continue;
    int length = MATCH_MIN;
    // The bound keeps p + length below size, so at least one byte always follows a match;
    // pack_deflate reads that byte when it marks sequences. The candidate may run into p itself,
    // as DEFLATE allows overlapping copies.
    while (length < MATCH_MAX && p + length + 1 < size &&
           input[p + length] == input[candidate + length])
      ++length;
    if (length > best.length) {
      best = {length, static_cast<int>(p - candidate)};
      if (++improvements == 2) break;
    }
  }
  return best;
}

// A literal takes one int and a match four, so the two counts differ: item_count decides when a
// block is full, int_count is what pack_write_block walks.
struct PackItemBuffer {
  int ints[PACK_ITEM_BUFFER_INTS];
  int int_count;
  int item_count;
};

struct PackSymbolTables {
  uint8_t length_index[MATCH_MAX + 1];  // match length -> index into PACK_LENGTH_BASE
  uint8_t distance_index[WINDOW_LOOKBACK];
};

constexpr PackSymbolTables pack_make_symbol_tables() {
  PackSymbolTables tables = {};
  for (int length = MATCH_MIN, i = 0; length <= MATCH_MAX; ++length) {
    while (PACK_LENGTH_BASE[i + 1] <= length) ++i;
    tables.length_index[length] = static_cast<uint8_t>(i);
  }
  for (int distance = 1, i = 0; distance < static_cast<int>(WINDOW_LOOKBACK); ++distance) {
    while (PACK_DISTANCE_BASE[i + 1] <= distance) ++i;
    tables.distance_index[distance] = static_cast<uint8_t>(i);
  }
  return tables;
}

constexpr PackSymbolTables pack_symbol_tables = pack_make_symbol_tables();

// Stores symbol, distance symbol, length extra, distance extra. Length 20 at distance 100 becomes
// 269, 13, 1, 3, from the bases 19 and 97.
void pack_add_match(PackItemBuffer& items, int length, int distance) {
  const int length_index = pack_symbol_tables.length_index[length];
  const int distance_index = pack_symbol_tables.distance_index[distance];
  int* at = items.ints + items.int_count;
  at[0] = 257 + length_index;
  at[1] = distance_index;
  at[2] = length - PACK_LENGTH_BASE[length_index];
  at[3] = distance - PACK_DISTANCE_BASE[distance_index];
  items.int_count += 4;
  items.item_count++;
}

}  // namespace

// Appends one block at any bit offset and returns the position after it, where the next block
// continues without byte alignment. The length extra bits are written before the distance symbol,
// unlike their order in `items`.
uint64_t pack_write_block(const int* items, int count, uint8_t* output, uint64_t bit_position,
                          bool final_block) {
  const PackFixedCodes& fixed = pack_fixed_codes;
  pack_put_bits(output, bit_position, final_block ? 1 : 0, 1);
  pack_put_bits(output, bit_position, 1, 2);
  for (int i = 0; i < count; ++i) {
    const int symbol = items[i];
    if (symbol < 0 || symbol >= PACK_LITERAL_SYMBOLS) continue;
    pack_put_bits(output, bit_position, fixed.reversed[symbol], fixed.length[symbol]);
    if (symbol <= PACK_END_OF_BLOCK) continue;
    if (i + 3 >= count) break;
    const int length_index = symbol - 257;
    if (length_index < 29)
      pack_put_bits(output, bit_position, items[i + 2], PACK_LENGTH_EXTRA[length_index]);
    const int distance_symbol = items[i + 1] & 31;
    // Fixed distance codes are the symbol itself in five bits, reversed like the others: 13
    // (01101) goes out as 22 (10110).
    pack_put_bits(output, bit_position, pack_reverse_bits(distance_symbol, 5), 5);
    if (distance_symbol < 30)
      pack_put_bits(output, bit_position, items[i + 3], PACK_DISTANCE_EXTRA[distance_symbol]);
    // With the loop's own increment this steps over all four ints of a match.
    i += 3;
  }
  pack_put_bits(output, bit_position, fixed.reversed[PACK_END_OF_BLOCK],
                fixed.length[PACK_END_OF_BLOCK]);
  return bit_position;
}

// Returns a zero-filled heap buffer the caller frees, with the used byte count in
// pack_deflate_size; on failure it returns null and that count stays 0.
uint8_t* pack_deflate(const uint8_t* input, size_t size) {
  pack_deflate_size = 0;
  // Four times the input as the Part's callers expect, plus room for an empty stream's final block
  // and the 3-byte reach of the last bit write.
  if (size > (INT32_MAX - 8) / 4) return nullptr;
  const size_t capacity = size * 4 + 8;
  uint8_t* output = static_cast<uint8_t*>(std::calloc(capacity, 1));
  PackSeenSet seen = {static_cast<uint8_t*>(std::calloc(SEEN_SET_BYTES, 1))};
  PackItemBuffer* items = static_cast<PackItemBuffer*>(std::malloc(sizeof(PackItemBuffer)));
  if (!output || !seen.bits || !items) {
    std::free(output);
    std::free(seen.bits);
    std::free(items);
    return nullptr;
  }
  items->int_count = items->item_count = 0;
  uint64_t bit_position = 0;
  bool wrote_final = false;
  size_t p = 0;
  while (p < size) {
    // The first five bytes and the last three are always literals, which keeps the three-byte
    // reads and the search inside the input.
    if (p <= 4 || p + 3 >= size) {
      if (p + 3 < size) seen.mark(pack_trigram(input + p));
      items->ints[items->int_count++] = input[p++];
      items->item_count++;
    } else if (!seen.test(pack_trigram(input + p))) {
      seen.mark(pack_trigram(input + p));
      items->ints[items->int_count++] = input[p++];
      items->item_count++;
    } else {
      const PackMatch match = pack_find_match(input, size, p);
      if (match.length == 0) {
        items->ints[items->int_count++] = input[p++];
        items->item_count++;
      } else {
        pack_add_match(*items, match.length, match.distance);
        // Only two sequences near the match's end are marked. A sequence left unmarked can cost a
        // later match but never the correctness of the output.
        seen.mark(pack_trigram(input + p + match.length - 3));
        seen.mark(pack_trigram(input + p + match.length - 2));
        p += match.length;
      }
    }
    if (items->item_count == PACK_BLOCK_ITEMS) {
      // When the input ends exactly as a block fills, that block carries the final flag and the
      // write after the loop is skipped.
      wrote_final = p >= size;
      bit_position =
          pack_write_block(items->ints, items->int_count, output, bit_position, wrote_final);
      items->int_count = items->item_count = 0;
    }
  }
  if (!wrote_final)
    bit_position = pack_write_block(items->ints, items->int_count, output, bit_position, true);
  std::free(seen.bits);
  std::free(items);
  // Rounds up to whole bytes: empty input gives 3 header bits and a 7-bit end code, so 10 bits and
  // a size of 2.
  pack_deflate_size = static_cast<int32_t>((bit_position + 7) / 8);
  return output;
}
