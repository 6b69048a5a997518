// Raw DEFLATE decoding. Each alphabet is decoded through a lookup table over the first bits of its
// codes: an entry holds what an item means, a literal, the base of a length or a distance with its
// count of extra bits, or the end of the block, so that most items cost one table read. A code
// longer than the table continues in a binary tree of nodes from the pool, below the entry of its
// first bits.
//
// A block is decoded on a fast path while at least 16 input bytes and a whole item's output
// remain: the input is read a word at a time into a bit buffer held in a register, runs of
// literals go out without refilling it, and matches are copied a word at a time. Near either end
// items are decoded one at a time through a bounded bit reader, so the inflater never reads past
// its input nor writes past the bytes it produces, and a stream ends at the same item whichever
// path reaches it.
//
// Sections: tables and globals, canonical codes, decode tables, bit reader, copying matches, fast
// path, item by item, blocks.
#include <algorithm>
#include <bit>
#include <cstring>

#include "pack/deflate.h"
#include "pack/internal/inflate.h"
#include "pack/internal/inflate_tables.h"

// ---- Tables and globals -------------------------------------------------------------------------

// The codes, trees, node pool and tables are defined in pack_state.cpp (inflate_tables.h).

namespace {

constexpr int MAX_CODE_LENGTH = 15;
constexpr int LAST_LENGTH_SYMBOL = 285;
constexpr int LAST_DISTANCE_SYMBOL = 29;

constexpr uint8_t CODE_LENGTH_ORDER[CODE_LENGTH_SYMBOLS] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// A decoding entry in 32 bits: the bits its item takes from the stream (the code, and for a length
// or a distance its extra bits) in bits 0 to 7, the code's length in bits 8 to 11, the kind in bits
// 12 to 14 and the value in bits 16 to 31: the literal byte, the base of a length or a distance, or
// the pool index of the node at the table's depth where longer codes continue.
enum PackEntryKind : uint32_t {
  KIND_LITERAL = 0,
  KIND_BASE = 1,  // a length or a distance: its base, and extra bits after the code
  KIND_END = 2,
  KIND_NODE = 3,
  KIND_INVALID = 4,  // no code starts with these bits
};

constexpr uint32_t pack_entry(PackEntryKind kind, uint32_t value, uint32_t extra_bits) {
  return value << 16 | kind << 12 | extra_bits;
}
constexpr uint32_t PACK_INVALID_ENTRY = pack_entry(KIND_INVALID, 0, 0);

// The entry of a code of `length` bits whose symbol has the entry `meaning` (its length unset).
constexpr uint32_t pack_with_length(uint32_t meaning, uint32_t length) {
  return meaning + (length << 8) + length;
}

inline uint32_t pack_entry_kind(uint32_t entry) { return (entry >> 12) & 7; }
inline uint32_t pack_entry_bits(uint32_t entry) { return entry & 0xFF; }
inline uint32_t pack_entry_value(uint32_t entry) { return entry >> 16; }
// The base plus the extra bits that follow the code in `bits` (stream bits, first bit lowest).
inline uint32_t pack_entry_number(uint32_t entry, uint64_t bits) {
  const uint64_t item = bits & ((uint64_t{1} << pack_entry_bits(entry)) - 1);
  return pack_entry_value(entry) + static_cast<uint32_t>(item >> ((entry >> 8) & 0xF));
}

struct PackSymbolMeanings {
  uint32_t literal[LAST_LENGTH_SYMBOL + 1];
  uint32_t distance[LAST_DISTANCE_SYMBOL + 1];
};

constexpr PackSymbolMeanings pack_make_symbol_meanings() {
  PackSymbolMeanings meanings = {};
  for (int s = 0; s < PACK_END_OF_BLOCK; ++s) meanings.literal[s] = pack_entry(KIND_LITERAL, s, 0);
  meanings.literal[PACK_END_OF_BLOCK] = pack_entry(KIND_END, 0, 0);
  for (int s = PACK_END_OF_BLOCK + 1; s <= LAST_LENGTH_SYMBOL; ++s)
    meanings.literal[s] =
        pack_entry(KIND_BASE, PACK_LENGTH_BASE[s - 257], PACK_LENGTH_EXTRA[s - 257]);
  for (int s = 0; s <= LAST_DISTANCE_SYMBOL; ++s)
    meanings.distance[s] = pack_entry(KIND_BASE, PACK_DISTANCE_BASE[s], PACK_DISTANCE_EXTRA[s]);
  return meanings;
}

constexpr PackSymbolMeanings pack_symbol_meanings = pack_make_symbol_meanings();

// ---- Canonical codes ----------------------------------------------------------------------------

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

// ---- Decode tables ------------------------------------------------------------------------------

int32_t pack_new_node() {
  if (pack_node_count >= PACK_NODE_POOL_SIZE) return -1;
  PackTreeNode& node = pack_node_pool[pack_node_count];
  node = {-1, 0, 0, {-1, -1}, PACK_INVALID_ENTRY};
  return pack_node_count++;
}

// Inserts the bits of a code past the first `depth` under `node`, creating missing nodes from the
// pool; the leaf keeps the entry the code decodes to.
bool pack_tree_insert(int32_t node, int depth, int symbol, const PackCode& code, uint32_t entry) {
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
  pack_node_pool[node].entry = entry;
  return true;
}

// Builds the lookup table of `count` symbols (their meanings in `meanings`) over the first
// table_bits bits. A code that fits the table fills every entry it prefixes; a longer one continues
// in a tree of nodes below the entry of its first table_bits bits (the codes are prefix-free, so no
// short code shares that entry).
bool pack_build_tree(PackTree& tree, const PackCode* codes, int count, const uint32_t* meanings) {
  const int table_size = 1 << tree.table_bits;
  std::fill(tree.table, tree.table + table_size, PACK_INVALID_ENTRY);
  for (int s = 0; s < count; ++s) {
    const PackCode& code = codes[s];
    if (code.length == 0) continue;
    const uint32_t entry = pack_with_length(meanings[s], code.length);
    if (code.length <= tree.table_bits) {
      for (int i = code.reversed; i < table_size; i += 1 << code.length) tree.table[i] = entry;
      continue;
    }
    uint32_t& first_bits = tree.table[code.reversed & (table_size - 1)];
    if (pack_entry_kind(first_bits) != KIND_NODE) {
      const int32_t node = pack_new_node();
      if (node < 0) return false;
      first_bits = pack_with_length(pack_entry(KIND_NODE, static_cast<uint32_t>(node), 0),
                                    static_cast<uint32_t>(tree.table_bits));
    }
    if (!pack_tree_insert(static_cast<int32_t>(pack_entry_value(first_bits)), tree.table_bits, s,
                          code, entry))
      return false;
  }
  return true;
}

// The literal/length tree for symbols 0 to 285 and the distance tree for 0 to 29.
bool pack_build_trees() {
  return pack_build_tree(pack_literal_tree, pack_literal_codes, LAST_LENGTH_SYMBOL + 1,
                         pack_symbol_meanings.literal) &&
         pack_build_tree(pack_distance_tree, pack_distance_codes, LAST_DISTANCE_SYMBOL + 1,
                         pack_symbol_meanings.distance);
}

// Follows a code longer than the table from its node entry: the walk takes the bits past the
// table's and stops at the first node without a child for the next bit. The entry of the leaf it
// stops at, or the invalid entry when it stops at an inner node.
[[gnu::noinline]] uint32_t pack_tree_continue(uint32_t node_entry, uint64_t bits, int depth) {
  int32_t node = static_cast<int32_t>(pack_entry_value(node_entry));
  while (depth < MAX_CODE_LENGTH) {
    const int32_t child = pack_node_pool[node].child[(bits >> depth) & 1];
    if (child < 0) break;
    node = child;
    ++depth;
  }
  return pack_node_pool[node].entry;
}

// The entry of the code at the start of `bits`; the invalid entry for bits no code of the tree
// starts.
inline uint32_t pack_tree_lookup(const PackTree& tree, uint64_t bits) {
  const uint32_t entry = tree.table[bits & ((1u << tree.table_bits) - 1)];
  if (pack_entry_kind(entry) != KIND_NODE) return entry;
  return pack_tree_continue(entry, bits, tree.table_bits);
}

// ---- Bit reader ---------------------------------------------------------------------------------

struct PackBitReader {
  const uint8_t* data;
  size_t size;
  uint64_t position;  // bits from the start of data
  uint64_t end;       // size in bits
};

inline uint64_t pack_load_word(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// At least 57 stream bits from the current position, zeros past the end of the input.
inline uint64_t pack_peek_bits(const PackBitReader& reader) {
  size_t byte = static_cast<size_t>(reader.position >> 3);
  uint64_t word = 0;
  if (byte + 8 <= reader.size) {
    word = pack_load_word(reader.data + byte);
  } else {
    for (size_t i = 0; byte + i < reader.size; ++i)
      word |= uint64_t{reader.data[byte + i]} << (8 * i);
  }
  return word >> (reader.position & 7);
}

inline uint32_t pack_low_bits(uint64_t bits, int count) {
  return static_cast<uint32_t>(bits & ((uint64_t{1} << count) - 1));
}

// ---- Copying matches ----------------------------------------------------------------------------

struct PackOutput {
  uint8_t* bytes;
  uint32_t written;
  uint32_t limit;
};

inline void pack_copy_8(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 8); }

// Copies `length` bytes from at least 8 bytes back, exactly: whole words while more than a word
// remains, then the last word of the match, which overlaps bytes already copied with the same
// values. Every word read lies before the bytes it is written to.
[[gnu::always_inline]] inline void pack_copy_far(uint8_t* to, const uint8_t* from,
                                                 uint32_t length) {
  if (length < 8) {
    if (length >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + length - 4, from + length - 4, 4);
    } else {
      for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
    }
    return;
  }
  uint8_t* const end = to + length;
  const uint32_t distance = static_cast<uint32_t>(to - from);
  if (distance >= 16) {
    for (; end - to > 16; to += 16, from += 16) std::memcpy(to, from, 16);
  }
  for (; end - to > 8; to += 8, from += 8) pack_copy_8(to, from);
  pack_copy_8(end - 8, end - 8 - distance);
}

// The word of 8 bytes that repeats the `distance` bytes at `from`, for a distance of 1, 2 or 4.
inline uint64_t pack_repeated_word(const uint8_t* from, uint32_t distance) {
  if (distance == 1) return *from * 0x0101010101010101ull;
  if (distance == 2) {
    uint16_t pair;
    std::memcpy(&pair, from, 2);
    return pair * 0x0001000100010001ull;
  }
  uint32_t quad;
  std::memcpy(&quad, from, 4);
  return quad | uint64_t{quad} << 32;
}

// Writes `length` bytes of a pattern whose period divides 8, given as the word of its next 8 bytes
// in memory order.
[[gnu::always_inline]] inline void pack_fill_pattern(uint8_t* to, uint64_t pattern,
                                                     uint32_t length) {
  constexpr bool big = std::endian::native == std::endian::big;
  for (; length >= 8; length -= 8, to += 8) std::memcpy(to, &pattern, 8);
  if (length & 4) {
    std::memcpy(to, &pattern, 4);
    to += 4;
    pattern = big ? pattern << 32 : pattern >> 32;
  }
  if (length & 2) {
    std::memcpy(to, &pattern, 2);
    to += 2;
    pattern = big ? pattern << 16 : pattern >> 16;
  }
  if (length & 1) std::memcpy(to, &pattern, 1);
}

// Copies `length` bytes from `distance` back, as a byte-by-byte copy would (overlaps repeat), and
// writes nothing past them. A match nearer than 8 bytes repeats its first `distance` bytes: with a
// period of 1, 2 or 4 they make a word written over and over; with another the first bytes go one
// by one until the match can continue from a multiple of its distance 8 or more bytes back.
[[gnu::always_inline]] inline void pack_copy_match(uint8_t* to, uint32_t distance,
                                                   uint32_t length) {
  const uint8_t* from = to - distance;
  if (distance >= 8) return pack_copy_far(to, from, length);
  if (distance == 1 || distance == 2 || distance == 4)
    return pack_fill_pattern(to, pack_repeated_word(from, distance), length);
  const uint32_t period = distance * ((8 + distance - 1) / distance);
  const uint32_t lead = length < period - distance ? length : period - distance;
  for (uint32_t i = 0; i < lead; ++i) to[i] = from[i];
  pack_copy_far(to + lead, to + lead - period, length - lead);
}

// The fast path's copy, which may write up to 15 bytes past the match in whole words and puts back
// what those bytes held: no branch on the length, and the output past the bytes produced stays as
// it was. A match nearer than 8 bytes first widens its period to 8 or more bytes: with a distance
// of 1, 2 or 4 as a word of the repeated bytes, with another a step of `distance` at a time.
[[gnu::always_inline]] inline void pack_copy_match_over(uint8_t* to, uint32_t distance,
                                                        uint32_t length) {
  uint8_t* const end = to + length;
  uint8_t held[16];
  std::memcpy(held, end, 16);
  const uint8_t* from = to - distance;
  if (distance >= 16) {
    do {
      std::memcpy(to, from, 16);
      to += 16;
      from += 16;
    } while (to < end);
  } else {
    if (distance == 1 || distance == 2 || distance == 4) {
      const uint64_t pattern = pack_repeated_word(from, distance);
      do {
        std::memcpy(to, &pattern, 8);
        to += 8;
      } while (to < end);
      std::memcpy(end, held, 16);
      return;
    }
    if (distance < 8) {
      // The word at `to - distance` starts with `distance` right bytes; each step adds as many.
      while (to - from < 8) {
        uint64_t word;
        std::memcpy(&word, to - distance, 8);
        std::memcpy(to, &word, 8);
        to += distance;
      }
    }
    do {
      pack_copy_8(to, from);
      to += 8;
      from += 8;
    } while (to < end);
  }
  std::memcpy(end, held, 16);
}

// ---- Fast path ----------------------------------------------------------------------------------

// How a run of items ended: it may go on (item by item, near an end of the input or output), or
// its block ended at its end-of-block code, or it met an invalid item.
enum PackItemsEnd { ITEMS_GO_ON, ITEMS_BLOCK_ENDED, ITEMS_BROKEN };

// The fast path runs while this much input is left, room for two refills of the bit buffer...
constexpr size_t FAST_INPUT_ROOM = 16;
// ...and this much output: two literals, the longest match and the 16 bytes its copy may write
// past it.
constexpr uint32_t FAST_OUTPUT_ROOM = 2 + 258 + 16;

// The bit buffer: `bits` holds `count` stream bits, first bit lowest, and above them the stream's
// next bits as far as the last word read (read again at the next refill, to the same values);
// `next` is the first byte not yet counted in.
struct PackBitBuffer {
  const uint8_t* next;
  uint64_t bits;
  uint32_t count;
};

// Tops the buffer up to 56 bits or more, reading one word at `next`, without a branch.
[[gnu::always_inline]] inline void pack_refill(PackBitBuffer& buffer) {
  buffer.bits |= pack_load_word(buffer.next) << buffer.count;
  buffer.next += (63 - buffer.count) >> 3;
  buffer.count |= 56;
}

[[gnu::always_inline]] inline void pack_consume(PackBitBuffer& buffer, uint32_t count) {
  buffer.bits >>= count;
  buffer.count -= count;
}

// Decodes items while the input and output have room for a whole item: every bit it reads lies
// inside the input, no match is cut by the output's end, and the output is written only with the
// bytes the items give. Leaves the reader and output after the last whole item.
template <bool kWrite>
PackItemsEnd pack_decode_fast(PackBitReader& reader, PackOutput& out, const PackTree& literals,
                              const PackTree& distances) {
  if (reader.size < FAST_INPUT_ROOM || out.limit - out.written < FAST_OUTPUT_ROOM)
    return ITEMS_GO_ON;
  const uint8_t* const last_start = reader.data + reader.size - FAST_INPUT_ROOM;
  PackBitBuffer buffer = {reader.data + (reader.position >> 3), 0, 0};
  if (buffer.next > last_start) return ITEMS_GO_ON;
  pack_refill(buffer);
  pack_consume(buffer, static_cast<uint32_t>(reader.position & 7));

  const uint32_t* const literal_table = literals.table;
  const uint32_t* const distance_table = distances.table;
  const uint64_t literal_mask = (uint64_t{1} << literals.table_bits) - 1;
  const uint64_t distance_mask = (uint64_t{1} << distances.table_bits) - 1;
  uint8_t* const bytes = out.bytes;
  uint32_t written = out.written;
  const uint32_t last_written = out.limit - FAST_OUTPUT_ROOM;
  PackItemsEnd end = ITEMS_GO_ON;
  do {
    pack_refill(buffer);
    uint32_t entry = literal_table[buffer.bits & literal_mask];
    if (pack_entry_kind(entry) == KIND_LITERAL) {
      // A literal of the table takes at most 11 bits: two leave 34 or more for the next entry.
      pack_consume(buffer, pack_entry_bits(entry));
      if constexpr (kWrite) bytes[written] = static_cast<uint8_t>(pack_entry_value(entry));
      written++;
      entry = literal_table[buffer.bits & literal_mask];
      if (pack_entry_kind(entry) == KIND_LITERAL) {
        pack_consume(buffer, pack_entry_bits(entry));
        if constexpr (kWrite) bytes[written] = static_cast<uint8_t>(pack_entry_value(entry));
        written++;
        entry = literal_table[buffer.bits & literal_mask];
      }
      pack_refill(buffer);  // a match may take 48 bits
    }
    if (pack_entry_kind(entry) == KIND_NODE)
      entry = pack_tree_continue(entry, buffer.bits, literals.table_bits);
    if (pack_entry_kind(entry) == KIND_LITERAL) {
      pack_consume(buffer, pack_entry_bits(entry));
      if constexpr (kWrite) bytes[written] = static_cast<uint8_t>(pack_entry_value(entry));
      written++;
      continue;
    }
    if (pack_entry_kind(entry) != KIND_BASE) {
      if (pack_entry_kind(entry) == KIND_END) {
        pack_consume(buffer, pack_entry_bits(entry));
        end = ITEMS_BLOCK_ENDED;
      } else {
        end = ITEMS_BROKEN;
      }
      break;
    }
    const uint32_t length = pack_entry_number(entry, buffer.bits);
    pack_consume(buffer, pack_entry_bits(entry));
    entry = distance_table[buffer.bits & distance_mask];
    if (pack_entry_kind(entry) == KIND_NODE)
      entry = pack_tree_continue(entry, buffer.bits, distances.table_bits);
    if (pack_entry_kind(entry) != KIND_BASE) {
      end = ITEMS_BROKEN;
      break;
    }
    const uint32_t distance = pack_entry_number(entry, buffer.bits);
    pack_consume(buffer, pack_entry_bits(entry));
    if (distance > written) {
      end = ITEMS_BROKEN;
      break;
    }
    if constexpr (kWrite) pack_copy_match_over(bytes + written, distance, length);
    written += length;
  } while (buffer.next <= last_start && written <= last_written);
  reader.position = uint64_t(buffer.next - reader.data) * 8 - buffer.count;
  out.written = written;
  return end;
}

// ---- Item by item -------------------------------------------------------------------------------

// Decodes one item through the bounded reader. An item whose bits run past the end of the input
// is invalid, whatever the zeros read there would give; a match is cut at the output's end.
template <bool kWrite>
PackItemsEnd pack_decode_item(PackBitReader& reader, PackOutput& out, const PackTree& literals,
                              const PackTree& distances) {
  const uint64_t bits = pack_peek_bits(reader);
  const uint32_t entry = pack_tree_lookup(literals, bits);
  uint32_t used = pack_entry_bits(entry);
  switch (pack_entry_kind(entry)) {
    case KIND_LITERAL:
      if (reader.position + used > reader.end) return ITEMS_BROKEN;
      reader.position += used;
      if constexpr (kWrite) out.bytes[out.written] = static_cast<uint8_t>(pack_entry_value(entry));
      out.written++;
      return ITEMS_GO_ON;
    case KIND_END:
      reader.position += used;
      return reader.position <= reader.end ? ITEMS_BLOCK_ENDED : ITEMS_BROKEN;
    case KIND_BASE: break;
    default: return ITEMS_BROKEN;
  }
  uint32_t length = pack_entry_number(entry, bits);
  const uint32_t distance_entry = pack_tree_lookup(distances, bits >> used);
  if (pack_entry_kind(distance_entry) != KIND_BASE) return ITEMS_BROKEN;
  const uint32_t distance = pack_entry_number(distance_entry, bits >> used);
  used += pack_entry_bits(distance_entry);
  if (reader.position + used > reader.end || distance > out.written) return ITEMS_BROKEN;
  reader.position += used;
  if (length > out.limit - out.written) length = out.limit - out.written;
  if constexpr (kWrite) pack_copy_match(out.bytes + out.written, distance, length);
  out.written += length;
  return ITEMS_GO_ON;
}

// Decodes the items of one compressed block. True at its end-of-block code or a full output;
// false at an invalid item or the end of the input. Without kWrite it only counts the bytes the
// block gives.
template <bool kWrite>
bool pack_inflate_codes(PackBitReader& reader, PackOutput& out, const PackTree& literals,
                        const PackTree& distances) {
  for (;;) {
    PackItemsEnd end = pack_decode_fast<kWrite>(reader, out, literals, distances);
    if (end == ITEMS_GO_ON) {
      if (out.written >= out.limit) return true;
      end = pack_decode_item<kWrite>(reader, out, literals, distances);
    }
    if (end != ITEMS_GO_ON) return end == ITEMS_BLOCK_ENDED;
  }
}

// ---- Blocks -------------------------------------------------------------------------------------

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
  PackCode literal_codes[PACK_LITERAL_SYMBOLS];
  uint8_t lengths[PACK_LITERAL_SYMBOLS];
  for (int s = 0; s < PACK_LITERAL_SYMBOLS; ++s)
    lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  pack_set_lengths(literal_codes, PACK_LITERAL_SYMBOLS, lengths, PACK_LITERAL_SYMBOLS);
  PackCode distance_codes[PACK_DISTANCE_SYMBOLS];
  uint8_t distance_lengths[PACK_DISTANCE_SYMBOLS];
  std::memset(distance_lengths, 5, sizeof distance_lengths);
  pack_set_lengths(distance_codes, PACK_DISTANCE_SYMBOLS, distance_lengths, PACK_DISTANCE_SYMBOLS);
  pack_build_tree(pack_fixed_literal_tree, literal_codes, LAST_LENGTH_SYMBOL + 1,
                  pack_symbol_meanings.literal);
  pack_build_tree(pack_fixed_distance_tree, distance_codes, LAST_DISTANCE_SYMBOL + 1,
                  pack_symbol_meanings.distance);
  pack_fixed_trees_ready = true;
}

// The lookup table of the code-length codes, each at most 7 bits; patterns no code starts stay
// invalid.
void pack_build_length_table() {
  std::memset(pack_length_table, 0, sizeof pack_length_table);
  for (int s = 0; s < CODE_LENGTH_SYMBOLS; ++s) {
    const PackCode& code = pack_length_codes[s];
    if (code.length == 0) continue;
    const uint16_t entry = static_cast<uint16_t>(s | code.length << 8);
    for (int i = code.reversed; i < (1 << CODE_LENGTH_TABLE_BITS); i += 1 << code.length)
      pack_length_table[i] = entry;
  }
}

// One code-length symbol; -1 when no code-length code matches.
int pack_look_up_code_length(uint64_t bits, int& length) {
  const uint16_t entry = pack_length_table[bits & ((1u << CODE_LENGTH_TABLE_BITS) - 1)];
  if (entry == 0) return -1;
  length = entry >> 8;
  return entry & 0xFF;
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
  uint8_t lengths[PACK_LITERAL_SYMBOLS + PACK_DISTANCE_SYMBOLS] = {};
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
  return pack_set_lengths(pack_literal_codes, PACK_LITERAL_SYMBOLS, lengths, literal_count) &&
         pack_set_lengths(pack_distance_codes, PACK_DISTANCE_SYMBOLS, lengths + literal_count,
                          distance_count);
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
