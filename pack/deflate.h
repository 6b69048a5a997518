// Raw DEFLATE (RFC 1951) without zlib header or trailer: the inflater behind the PNG reader and
// packed rules files, the fixed-code deflater behind the screenshot writer, and packed blocks
// (inflate, then undo one of four byte filters).
// The inflater is told its input length and never reads past it; on a truncated or malformed stream
// it stops at the first bad item and returns what it produced. Nothing is printed.
// Module state (code tables, trees, the node pool, the globals) is shared: game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes the next pack_inflate call must produce (set by the caller).
extern uint32_t pack_inflate_size;
// Decode-tree nodes in use; callers clear it before and after pack_inflate.
extern int32_t pack_node_count;
// Byte size of the last pack_deflate output.
extern int32_t pack_deflate_size;
// Asks pack_write_block for fixed-code blocks. The PNG writer sets it; only fixed-code blocks are
// written whatever its value.
extern uint8_t pack_fixed_codes_only;

constexpr int PACK_NODE_POOL_SIZE = 32768;
constexpr int PACK_BLOCK_ITEMS = 2048;  // items (literals and matches) per deflated block
constexpr int PACK_ITEM_BUFFER_INTS = 16384;

// Byte filters a packed block may carry, undone after inflating.
enum PackFilterMode : int32_t {
  PACK_FILTER_NONE = 0,
  PACK_FILTER_TWO_PLANES = 1,  // even bytes then odd bytes, each delta-coded by 2 (16-bit data)
  PACK_FILTER_DELTA_1 = 2,
  PACK_FILTER_DELTA_4 = 3,
  PACK_FILTER_DELTA_3 = 4,
};

struct PackedBlock {
  int32_t mode;           // PackFilterMode
  int32_t packed_size;    // bytes of DEFLATE data readable at `data`
  int32_t unpacked_size;  // bytes after inflating, also the size of the result
  const uint8_t* data;    // raw DEFLATE data
};

// Inflates `data` (data_size bytes) into `output` (room for pack_inflate_size bytes) until
// pack_inflate_size bytes are produced, a final block ends, the input runs out or an invalid item
// is met. Returns the number of bytes written.
uint32_t pack_inflate(const uint8_t* data, size_t data_size, uint8_t* output);

// The number of bytes pack_inflate would write with pack_inflate_size = limit, found without
// writing them: a caller sizes its output by what the stream holds, not by what a header claims.
uint32_t pack_measure_inflate(const uint8_t* data, size_t data_size, uint32_t limit);

// The most bytes any stream of `data_size` bytes can inflate to: 258 for every two bits, a match
// of the longest length whose length and distance codes are one bit each. A caller whose header
// claims more than this can size its output by the stream without measuring it first.
uint64_t pack_inflate_bound(size_t data_size);

// Inflates block.packed_size bytes of block.data into unpacked_size bytes and undoes the filter.
// Returns a new heap buffer (malloc; the caller frees it) of unpacked_size bytes, with zeros where
// the stream produced nothing; null for a negative size or an unknown mode. When `inflated` is
// given it receives the number of bytes the stream produced, so callers can report short data.
uint8_t* pack_unpack_block(const PackedBlock& block, uint32_t* inflated = nullptr);

// Deflates `size` bytes with fixed codes. Returns a new zero-filled heap buffer (malloc; the
// caller frees it) holding the raw stream from its first bit; its byte size goes to
// pack_deflate_size. Null when the input is too large for a 32-bit size.
uint8_t* pack_deflate(const uint8_t* input, size_t size);

// Writes `count` ints of items (a literal is one int; a match four: length symbol, distance symbol,
// length extra, distance extra) as one fixed-code block at bit position `bit_position` of the
// zero-filled `output`, with the final-block bit when `final_block`. Returns the bit position after
// the block.
uint64_t pack_write_block(const int* items, int count, uint8_t* output, uint64_t bit_position,
                          bool final_block);

// Puts every global of the codec back to its start value, the fixed codes' tables unbuilt.
void pack_reset_state();
