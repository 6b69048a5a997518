// Raw DEFLATE codec. Decoding walks binary code trees built from a node pool; a lookup table over
// the first bits of each tree jumps straight to the symbol of a short code (or to the tree node
// where a long code continues), so most symbols cost one table read. Every read of the input goes
// through a bounded bit reader, and every item is checked before it touches the output.
//
// Sections: tables and globals, canonical codes, decode trees, bit reader, inflater, packed blocks,
// deflater.
#include "imaging/deflate.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

// ---- Tables and globals ------------------------------------------------------------------------

uint32_t pack_inflate_size = 0;
int32_t pack_node_count = 0;
int32_t pack_deflate_size = 0;
uint8_t pack_fixed_codes_only = 0;

namespace {

constexpr int LITERAL_SYMBOLS = 288;
constexpr int DISTANCE_SYMBOLS = 32;
constexpr int CODE_LENGTH_SYMBOLS = 19;
constexpr int MAX_CODE_LENGTH = 15;
constexpr int END_OF_BLOCK = 256;
constexpr int LAST_LENGTH_SYMBOL = 285;
constexpr int LAST_DISTANCE_SYMBOL = 29;

// Length symbols 257..285; the encoder's extra 259 bounds the last range.
constexpr uint16_t LENGTH_BASE[30] = {3,  4,  5,  6,   7,   8,   9,   10,  11,  13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51,  59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258, 259};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DISTANCE_BASE[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t CODE_LENGTH_ORDER[CODE_LENGTH_SYMBOLS] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

struct PackCode {
  uint8_t length;  // 0: symbol unused
  uint16_t code;
  uint16_t reversed;  // the code as it appears in the stream, first bit lowest
};

PackCode pack_literal_codes[LITERAL_SYMBOLS];
PackCode pack_distance_codes[DISTANCE_SYMBOLS];
PackCode pack_length_codes[CODE_LENGTH_SYMBOLS];

struct PackTreeNode {
  int16_t symbol;  // -1 on inner nodes
  uint16_t reversed_code;
  uint8_t length;
  int32_t child[2];  // pool indices, -1 when absent
};

PackTreeNode pack_node_pool[PACK_NODE_POOL_SIZE];

enum PackEntryKind : uint8_t { ENTRY_INVALID, ENTRY_SYMBOL, ENTRY_NODE };

struct PackLookupEntry {
  uint16_t value;  // the symbol, or the pool index of the node at depth table_bits
  uint8_t length;  // code length of a symbol entry
  uint8_t kind;
};

constexpr int LITERAL_TABLE_BITS = 10;
constexpr int DISTANCE_TABLE_BITS = 8;

struct PackTree {
  int table_bits;
  PackLookupEntry table[1 << LITERAL_TABLE_BITS];
};

PackTree pack_literal_tree = {LITERAL_TABLE_BITS, {}};
PackTree pack_distance_tree = {DISTANCE_TABLE_BITS, {}};
// The fixed codes' tables, built once: every fixed code fits its table, so they use no nodes.
PackTree pack_fixed_literal_tree = {LITERAL_TABLE_BITS, {}};
PackTree pack_fixed_distance_tree = {DISTANCE_TABLE_BITS, {}};
bool pack_fixed_trees_ready = false;

// The code-length code by direct lookup over its longest code (7 bits).
constexpr int CODE_LENGTH_TABLE_BITS = 7;
PackLookupEntry pack_length_table[1 << CODE_LENGTH_TABLE_BITS];

// ---- Canonical codes ---------------------------------------------------------------------------

constexpr uint16_t pack_reverse_bits(uint32_t code, int length) {
  uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
  return static_cast<uint16_t>(reversed);
}

// Assigns canonical codes (RFC 1951 3.2.2) to the lengths already in `codes`. Refuses a set of
// lengths that asks for more codes than exist (it would make two symbols share a prefix).
bool pack_assign_codes(PackCode* codes, int count) {
  int per_length[MAX_CODE_LENGTH + 1] = {};
  for (int s = 0; s < count; ++s) per_length[codes[s].length]++;
  per_length[0] = 0;
  int free_codes = 1;
  for (int length = 1; length <= MAX_CODE_LENGTH; ++length) {
    free_codes = free_codes * 2 - per_length[length];
    if (free_codes < 0) return false;
  }
  uint32_t next_code[MAX_CODE_LENGTH + 1] = {};
  uint32_t code = 0;
  for (int length = 1; length <= MAX_CODE_LENGTH; ++length) {
    code = (code + per_length[length - 1]) << 1;
    next_code[length] = code;
  }
  for (int s = 0; s < count; ++s) {
    int length = codes[s].length;
    if (length == 0) continue;
    codes[s].code = static_cast<uint16_t>(next_code[length]++);
    codes[s].reversed = pack_reverse_bits(codes[s].code, length);
  }
  return true;
}

bool pack_set_lengths(PackCode* codes, int count, const uint8_t* lengths, int given) {
  for (int s = 0; s < count; ++s) codes[s] = {s < given ? lengths[s] : uint8_t{0}, 0, 0};
  return pack_assign_codes(codes, count);
}

// ---- Decode trees ------------------------------------------------------------------------------

int32_t pack_new_node() {
  if (pack_node_count >= PACK_NODE_POOL_SIZE) return -1;
  PackTreeNode& node = pack_node_pool[pack_node_count];
  node = {-1, 0, 0, {-1, -1}};
  return pack_node_count++;
}

// Inserts the bits of a code past the first `depth` under `node`, creating missing nodes from the
// pool.
bool pack_tree_insert(int32_t node, int depth, int symbol, const PackCode& code) {
  for (int i = depth; i < code.length; ++i) {
    int bit = (code.reversed >> i) & 1;
    int32_t child = pack_node_pool[node].child[bit];
    if (child < 0) {
      child = pack_new_node();
      if (child < 0) return false;
      pack_node_pool[node].child[bit] = child;
    }
    node = child;
  }
  pack_node_pool[node].symbol = static_cast<int16_t>(symbol);
  pack_node_pool[node].reversed_code = code.reversed;
  pack_node_pool[node].length = code.length;
  return true;
}

// Builds the lookup table of `count` symbols over the first table_bits bits. A code that fits the
// table fills every entry it prefixes; a longer one continues in a tree of nodes below the entry
// of its first table_bits bits (the codes are prefix-free, so no short code shares that entry).
bool pack_build_tree(PackTree& tree, const PackCode* codes, int count) {
  const int table_size = 1 << tree.table_bits;
  std::memset(tree.table, 0, sizeof(PackLookupEntry) * table_size);
  for (int s = 0; s < count; ++s) {
    const PackCode& code = codes[s];
    if (code.length == 0) continue;
    if (code.length <= tree.table_bits) {
      PackLookupEntry entry = {static_cast<uint16_t>(s), code.length, ENTRY_SYMBOL};
      for (int i = code.reversed; i < table_size; i += 1 << code.length) tree.table[i] = entry;
      continue;
    }
    PackLookupEntry& entry = tree.table[code.reversed & (table_size - 1)];
    if (entry.kind != ENTRY_NODE) {
      const int32_t node = pack_new_node();
      if (node < 0) return false;
      entry = {static_cast<uint16_t>(node), 0, ENTRY_NODE};
    }
    if (!pack_tree_insert(entry.value, tree.table_bits, s, code)) return false;
  }
  return true;
}

// The literal/length tree for symbols 0 to 285 and the distance tree for 0 to 29.
bool pack_build_trees() {
  return pack_build_tree(pack_literal_tree, pack_literal_codes, LAST_LENGTH_SYMBOL + 1) &&
         pack_build_tree(pack_distance_tree, pack_distance_codes, LAST_DISTANCE_SYMBOL + 1);
}

// Decodes one symbol from `bits` (stream bits, first bit lowest). Returns the symbol and sets
// `length`, or -1 for a bit pattern that is no code of the tree.
inline int pack_tree_lookup(const PackTree& tree, uint64_t bits, int& length) {
  const PackLookupEntry& entry = tree.table[bits & ((1u << tree.table_bits) - 1)];
  if (entry.kind == ENTRY_SYMBOL) {
    length = entry.length;
    return entry.value;
  }
  if (entry.kind == ENTRY_INVALID) return -1;
  int32_t node = entry.value;
  int depth = tree.table_bits;
  while (depth < MAX_CODE_LENGTH) {
    int32_t child = pack_node_pool[node].child[(bits >> depth) & 1];
    if (child < 0) break;
    node = child;
    ++depth;
  }
  length = depth;
  return pack_node_pool[node].symbol;
}

// ---- Bit reader --------------------------------------------------------------------------------

struct PackBitReader {
  const uint8_t* data;
  size_t size;
  uint64_t position;  // bits from the start of data
  uint64_t end;       // size in bits
};

// At least 57 stream bits from the current position, zeros past the end of the input.
inline uint64_t pack_peek_bits(const PackBitReader& reader) {
  size_t byte = static_cast<size_t>(reader.position >> 3);
  uint64_t word = 0;
  if (byte + 8 <= reader.size) {
    std::memcpy(&word, reader.data + byte, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  } else {
    for (size_t i = 0; byte + i < reader.size; ++i)
      word |= uint64_t{reader.data[byte + i]} << (8 * i);
  }
  return word >> (reader.position & 7);
}

inline uint32_t pack_low_bits(uint64_t bits, int count) {
  return static_cast<uint32_t>(bits & ((uint64_t{1} << count) - 1));
}

// ---- Inflater ----------------------------------------------------------------------------------

struct PackOutput {
  uint8_t* bytes;
  uint32_t written;
  uint32_t limit;
};

// A stored block: LEN at the next byte boundary, NLEN not checked, then LEN bytes.
template <bool kWrite>
bool pack_inflate_stored(PackBitReader& reader, PackOutput& out) {
  size_t start = static_cast<size_t>((reader.position + 7) >> 3);
  if (start + 4 > reader.size) return false;
  uint32_t length = reader.data[start] | (reader.data[start + 1] << 8);
  start += 4;
  uint32_t available =
      static_cast<uint32_t>(reader.size - start < length ? reader.size - start : length);
  uint32_t room = out.limit - out.written;
  uint32_t count = available < room ? available : room;
  if constexpr (kWrite) std::memcpy(out.bytes + out.written, reader.data + start, count);
  out.written += count;
  reader.position = uint64_t{start + length} * 8;
  return available == length;
}

// The fixed codes' tables, made at the first fixed-code block and kept: a stream of many small
// blocks would otherwise rebuild the same 288 codes for each.
void pack_make_fixed_trees() {
  if (pack_fixed_trees_ready) return;
  PackCode literal_codes[LITERAL_SYMBOLS];
  uint8_t lengths[LITERAL_SYMBOLS];
  for (int s = 0; s < LITERAL_SYMBOLS; ++s)
    lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  pack_set_lengths(literal_codes, LITERAL_SYMBOLS, lengths, LITERAL_SYMBOLS);
  PackCode distance_codes[DISTANCE_SYMBOLS];
  uint8_t distance_lengths[DISTANCE_SYMBOLS];
  std::memset(distance_lengths, 5, sizeof distance_lengths);
  pack_set_lengths(distance_codes, DISTANCE_SYMBOLS, distance_lengths, DISTANCE_SYMBOLS);
  pack_build_tree(pack_fixed_literal_tree, literal_codes, LAST_LENGTH_SYMBOL + 1);
  pack_build_tree(pack_fixed_distance_tree, distance_codes, LAST_DISTANCE_SYMBOL + 1);
  pack_fixed_trees_ready = true;
}

// The lookup table of the code-length codes, each at most 7 bits; patterns no code starts stay
// invalid.
void pack_build_length_table() {
  std::memset(pack_length_table, 0, sizeof pack_length_table);
  for (int s = 0; s < CODE_LENGTH_SYMBOLS; ++s) {
    const PackCode& code = pack_length_codes[s];
    if (code.length == 0) continue;
    const PackLookupEntry entry = {static_cast<uint16_t>(s), code.length, ENTRY_SYMBOL};
    for (int i = code.reversed; i < (1 << CODE_LENGTH_TABLE_BITS); i += 1 << code.length)
      pack_length_table[i] = entry;
  }
}

// One code-length symbol; -1 when no code-length code matches.
int pack_look_up_code_length(uint64_t bits, int& length) {
  const PackLookupEntry& entry = pack_length_table[bits & ((1u << CODE_LENGTH_TABLE_BITS) - 1)];
  if (entry.kind != ENTRY_SYMBOL) return -1;
  length = entry.length;
  return entry.value;
}

// Reads a dynamic block's code lengths into the literal/length and distance tables.
bool pack_read_dynamic_codes(PackBitReader& reader) {
  uint64_t bits = pack_peek_bits(reader);
  const int literal_count = pack_low_bits(bits, 5) + 257;
  const int distance_count = pack_low_bits(bits >> 5, 5) + 1;
  const int length_code_count = pack_low_bits(bits >> 10, 4) + 4;
  reader.position += 14;
  uint8_t code_lengths[CODE_LENGTH_SYMBOLS] = {};
  for (int i = 0; i < length_code_count; ++i) {
    code_lengths[CODE_LENGTH_ORDER[i]] =
        static_cast<uint8_t>(pack_low_bits(pack_peek_bits(reader), 3));
    reader.position += 3;
  }
  if (!pack_set_lengths(pack_length_codes, CODE_LENGTH_SYMBOLS, code_lengths, CODE_LENGTH_SYMBOLS))
    return false;
  pack_build_length_table();

  const int total = literal_count + distance_count;
  uint8_t lengths[LITERAL_SYMBOLS + DISTANCE_SYMBOLS] = {};
  int filled = 0;
  while (filled < total) {
    if (reader.position > reader.end) return false;
    bits = pack_peek_bits(reader);
    int code_length = 0;
    int symbol = pack_look_up_code_length(bits, code_length);
    if (symbol < 0) return false;
    reader.position += code_length;
    bits >>= code_length;
    if (symbol < 16) {
      lengths[filled++] = static_cast<uint8_t>(symbol);
      continue;
    }
    int repeat = 0;
    uint8_t value = 0;
    if (symbol == 16) {
      if (filled == 0) return false;
      value = lengths[filled - 1];
      repeat = 3 + pack_low_bits(bits, 2);
      reader.position += 2;
    } else if (symbol == 17) {
      repeat = 3 + pack_low_bits(bits, 3);
      reader.position += 3;
    } else {
      repeat = 11 + pack_low_bits(bits, 7);
      reader.position += 7;
    }
    if (filled + repeat > total) return false;
    std::memset(lengths + filled, value, repeat);
    filled += repeat;
  }
  if (reader.position > reader.end) return false;
  return pack_set_lengths(pack_literal_codes, LITERAL_SYMBOLS, lengths, literal_count) &&
         pack_set_lengths(pack_distance_codes, DISTANCE_SYMBOLS, lengths + literal_count,
                          distance_count);
}

// Copies `length` bytes from `distance` back, as a byte-by-byte copy would (overlaps repeat), in
// 8-byte steps and a tail of 4, 2 and 1 bytes: a fixed-size copy is two plain accesses, where a
// call of memcpy costs more than a short match. A match nearer than 8 bytes repeats itself with any
// multiple of its distance as the period, so once its first bytes are out it continues from the
// nearest multiple of 8 bytes or more back.
inline void pack_copy_match(uint8_t* to, uint32_t distance, uint32_t length) {
  const uint8_t* from = to - distance;
  if (distance == 1) {
    std::memset(to, *from, length);
    return;
  }
  if (distance < 8) {
    const uint32_t period = distance * ((8 + distance - 1) / distance);
    const uint32_t lead = std::min(length, period - distance);
    for (uint32_t i = 0; i < lead; ++i) *to++ = *from++;
    length -= lead;
    from = to - period;
  }
  for (; length >= 8; length -= 8, to += 8, from += 8) std::memcpy(to, from, 8);
  if (length & 4) {
    std::memcpy(to, from, 4);
    to += 4;
    from += 4;
  }
  if (length & 2) {
    std::memcpy(to, from, 2);
    to += 2;
    from += 2;
  }
  if (length & 1) *to = *from;
}

// Decodes the symbols of one compressed block. True at its end-of-block symbol or a full output;
// false at an invalid item or the end of the input. Works on local copies of the positions: the
// byte stores would otherwise force them back to memory after every symbol. Without kWrite it
// only counts the bytes the block gives.
template <bool kWrite>
bool pack_inflate_codes(PackBitReader& stream, PackOutput& destination,
                        const PackTree& literal_tree, const PackTree& distance_tree) {
  PackBitReader reader = stream;
  uint8_t* const bytes = destination.bytes;
  uint32_t written = destination.written;
  const uint32_t limit = destination.limit;
  bool ended_cleanly = true;
  while (written < limit) {
    const uint64_t bits = pack_peek_bits(reader);
    int used = 0;
    const int symbol = pack_tree_lookup(literal_tree, bits, used);
    if (symbol < END_OF_BLOCK) {
      if (symbol < 0 || reader.position + used > reader.end) {
        ended_cleanly = false;
        break;
      }
      reader.position += used;
      if constexpr (kWrite) bytes[written] = static_cast<uint8_t>(symbol);
      written++;
      continue;
    }
    if (symbol == END_OF_BLOCK) {
      reader.position += used;
      ended_cleanly = reader.position <= reader.end;
      break;
    }
    if (symbol > LAST_LENGTH_SYMBOL) {
      ended_cleanly = false;
      break;
    }
    const int length_index = symbol - 257;
    uint32_t length =
        LENGTH_BASE[length_index] + pack_low_bits(bits >> used, LENGTH_EXTRA[length_index]);
    used += LENGTH_EXTRA[length_index];
    int distance_used = 0;
    const int distance_symbol = pack_tree_lookup(distance_tree, bits >> used, distance_used);
    if (distance_symbol < 0 || distance_symbol > LAST_DISTANCE_SYMBOL) {
      ended_cleanly = false;
      break;
    }
    used += distance_used;
    const uint32_t distance = DISTANCE_BASE[distance_symbol] +
                              pack_low_bits(bits >> used, DISTANCE_EXTRA[distance_symbol]);
    used += DISTANCE_EXTRA[distance_symbol];
    if (reader.position + used > reader.end || distance > written) {
      ended_cleanly = false;
      break;
    }
    reader.position += used;
    if (length > limit - written) length = limit - written;
    if constexpr (kWrite) pack_copy_match(bytes + written, distance, length);
    written += length;
  }
  stream.position = reader.position;
  destination.written = written;
  return ended_cleanly;
}

template <bool kWrite>
bool pack_inflate_compressed(PackBitReader& reader, PackOutput& out, int block_type) {
  bool ok = false;
  if (block_type == 1) {
    pack_make_fixed_trees();
    ok = pack_inflate_codes<kWrite>(reader, out, pack_fixed_literal_tree, pack_fixed_distance_tree);
  } else {
    ok = pack_read_dynamic_codes(reader) && pack_build_trees() &&
         pack_inflate_codes<kWrite>(reader, out, pack_literal_tree, pack_distance_tree);
  }
  pack_node_count = 0;
  return ok;
}

template <bool kWrite>
uint32_t pack_run_inflate(const uint8_t* data, size_t data_size, PackOutput out) {
  PackBitReader reader = {data, data ? data_size : 0, 0, 0};
  reader.end = uint64_t{reader.size} * 8;
  while (out.written < out.limit && reader.position + 3 <= reader.end) {
    const uint64_t header = pack_peek_bits(reader);
    const bool final_block = header & 1;
    const int block_type = static_cast<int>((header >> 1) & 3);
    reader.position += 3;
    bool ok = false;
    if (block_type == 0)
      ok = pack_inflate_stored<kWrite>(reader, out);
    else if (block_type != 3)  // 3 is reserved: the stream is corrupt
      ok = pack_inflate_compressed<kWrite>(reader, out, block_type);
    if (!ok || final_block) break;
  }
  pack_node_count = 0;
  return out.written;
}

}  // namespace

uint32_t pack_inflate(const uint8_t* data, size_t data_size, uint8_t* output) {
  return pack_run_inflate<true>(data, data_size, {output, 0, output ? pack_inflate_size : 0});
}

uint32_t pack_measure_inflate(const uint8_t* data, size_t data_size, uint32_t limit) {
  return pack_run_inflate<false>(data, data_size, {nullptr, 0, limit});
}

uint64_t pack_inflate_bound(size_t data_size) {
  // Every item takes at least one bit and gives one byte; only a match gives more, at most 258
  // bytes for its two codes of one bit or more. Extra bits and block headers only lower the
  // figure.
  constexpr uint64_t longest_match = 258;
  return (uint64_t{data_size} * 8 + 1) / 2 * longest_match;
}

// ---- Packed blocks -----------------------------------------------------------------------------

namespace {

void pack_undo_delta(uint8_t* bytes, size_t size, size_t distance) {
  for (size_t k = distance; k < size; ++k)
    bytes[k] = static_cast<uint8_t>(bytes[k] + bytes[k - distance]);
}

// Two byte planes: the first ceil(n/2) bytes go to the even positions, the rest to the odd ones.
void pack_interleave_planes(const uint8_t* planes, uint8_t* out, size_t size) {
  const size_t even_count = (size + 1) / 2;
  for (size_t k = 0; k < even_count; ++k) out[2 * k] = planes[k];
  for (size_t k = 0; even_count + k < size; ++k) out[2 * k + 1] = planes[even_count + k];
}

}  // namespace

uint8_t* pack_unpack_block(const PackedBlock& block, uint32_t* inflated) {
  if (inflated) *inflated = 0;
  if (block.unpacked_size < 0 || block.mode < PACK_FILTER_NONE || block.mode > PACK_FILTER_DELTA_3)
    return nullptr;
  const size_t size = static_cast<size_t>(block.unpacked_size);
  uint8_t* work = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
  if (!work) return nullptr;
  const size_t packed_size =
      block.data && block.packed_size > 0 ? static_cast<size_t>(block.packed_size) : 0;
  pack_inflate_size = static_cast<uint32_t>(size);
  pack_node_count = 0;
  const uint32_t produced = pack_inflate(block.data, packed_size, work);
  pack_node_count = 0;
  if (inflated) *inflated = produced;

  switch (block.mode) {
    case PACK_FILTER_TWO_PLANES: {
      uint8_t* result = static_cast<uint8_t*>(std::malloc(size ? size : 1));
      if (!result) break;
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

// ---- Deflater ----------------------------------------------------------------------------------

namespace {

constexpr int MATCH_MIN = 3;
constexpr int MATCH_MAX = 257;  // one short of DEFLATE's 258
constexpr size_t WINDOW_LOOKBACK = 256;
constexpr size_t SEEN_SET_BYTES = (size_t{1} << 24) / 8;  // one bit per 3-byte sequence

// Fixed literal/length codes in stream order, with their lengths.
struct PackFixedCodes {
  uint16_t reversed[LITERAL_SYMBOLS];
  uint8_t length[LITERAL_SYMBOLS];
};

constexpr PackFixedCodes pack_make_fixed_codes() {
  PackFixedCodes fixed = {};
  for (int s = 0; s < LITERAL_SYMBOLS; ++s) {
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
  const uint32_t shifted = (value & ((1u << count) - 1)) << (position & 7);
  uint8_t* at = output + (position >> 3);
  at[0] |= static_cast<uint8_t>(shifted);
  at[1] |= static_cast<uint8_t>(shifted >> 8);
  at[2] |= static_cast<uint8_t>(shifted >> 16);
  position += count;
}

inline uint32_t pack_trigram(const uint8_t* at) { return at[0] | (at[1] << 8) | (at[2] << 16); }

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
  for (size_t candidate = p - 1; candidate > lower; --candidate) {
    if (std::memcmp(input + candidate, input + p, MATCH_MIN) != 0) continue;
    int length = MATCH_MIN;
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

struct PackItemBuffer {
  int ints[PACK_ITEM_BUFFER_INTS];
  int int_count;
  int item_count;
};

struct PackSymbolTables {
  uint8_t length_index[MATCH_MAX + 1];  // match length -> index into LENGTH_BASE
  uint8_t distance_index[WINDOW_LOOKBACK];
};

constexpr PackSymbolTables pack_make_symbol_tables() {
  PackSymbolTables tables = {};
  for (int length = MATCH_MIN, i = 0; length <= MATCH_MAX; ++length) {
    while (LENGTH_BASE[i + 1] <= length) ++i;
    tables.length_index[length] = static_cast<uint8_t>(i);
  }
  for (int distance = 1, i = 0; distance < static_cast<int>(WINDOW_LOOKBACK); ++distance) {
    while (DISTANCE_BASE[i + 1] <= distance) ++i;
    tables.distance_index[distance] = static_cast<uint8_t>(i);
  }
  return tables;
}

constexpr PackSymbolTables pack_symbol_tables = pack_make_symbol_tables();

void pack_add_match(PackItemBuffer& items, int length, int distance) {
  const int length_index = pack_symbol_tables.length_index[length];
  const int distance_index = pack_symbol_tables.distance_index[distance];
  int* at = items.ints + items.int_count;
  at[0] = 257 + length_index;
  at[1] = distance_index;
  at[2] = length - LENGTH_BASE[length_index];
  at[3] = distance - DISTANCE_BASE[distance_index];
  items.int_count += 4;
  items.item_count++;
}

}  // namespace

uint64_t pack_write_block(const int* items, int count, uint8_t* output, uint64_t bit_position,
                          bool final_block) {
  const PackFixedCodes& fixed = pack_fixed_codes;
  pack_put_bits(output, bit_position, final_block ? 1 : 0, 1);
  pack_put_bits(output, bit_position, 1, 2);
  for (int i = 0; i < count; ++i) {
    const int symbol = items[i];
    if (symbol < 0 || symbol >= LITERAL_SYMBOLS) continue;
    pack_put_bits(output, bit_position, fixed.reversed[symbol], fixed.length[symbol]);
    if (symbol <= END_OF_BLOCK) continue;
    if (i + 3 >= count) break;
    const int length_index = symbol - 257;
    if (length_index < 29)
      pack_put_bits(output, bit_position, items[i + 2], LENGTH_EXTRA[length_index]);
    const int distance_symbol = items[i + 1] & 31;
    pack_put_bits(output, bit_position, pack_reverse_bits(distance_symbol, 5), 5);
    if (distance_symbol < 30)
      pack_put_bits(output, bit_position, items[i + 3], DISTANCE_EXTRA[distance_symbol]);
    i += 3;
  }
  pack_put_bits(output, bit_position, fixed.reversed[END_OF_BLOCK], fixed.length[END_OF_BLOCK]);
  return bit_position;
}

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
        seen.mark(pack_trigram(input + p + match.length - 3));
        seen.mark(pack_trigram(input + p + match.length - 2));
        p += match.length;
      }
    }
    if (items->item_count == PACK_BLOCK_ITEMS) {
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
  pack_deflate_size = static_cast<int32_t>((bit_position + 7) / 8);
  return output;
}
