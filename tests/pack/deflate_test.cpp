// The DEFLATE codec against zlib (independent streams both ways), the deflater's block structure,
// the inflater's edge cases, malformed and truncated streams, and the packed-block filters.
#include "pack/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/writers/bench_inputs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Inputs -------------------------------------------------------------------------------------

uint32_t next_random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

Bytes random_bytes(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(next_random(seed));
  return bytes;
}

Bytes text_bytes(size_t size) {
  static const char* words[] = {"flipper ",
                                "bumper ",
                                "ramp ",
                                "the ",
                                "ball ",
                                "lock ",
                                "score ",
                                "EXTRABALL ",
                                "multiball\r\n",
                                "tilt ",
                                "if (BALLE.x > 10) ",
                                "{\r\n"};
  Bytes bytes;
  uint32_t seed = 7;
  while (bytes.size() < size) {
    const char* word = words[next_random(seed) % 12];
    bytes.insert(bytes.end(), word, word + std::strlen(word));
  }
  bytes.resize(size);
  return bytes;
}

Bytes run_bytes(size_t size, uint8_t value) { return Bytes(size, value); }

// Bytes in which no 3-byte sequence occurs twice, built greedily.
Bytes unique_trigram_bytes(size_t size) {
  std::vector<bool> seen(1u << 24);
  Bytes bytes;
  uint32_t seed = 99;
  while (bytes.size() < size) {
    uint8_t b = static_cast<uint8_t>(next_random(seed));
    if (bytes.size() >= 2) {
      auto key = [&](uint8_t c) {
        return bytes[bytes.size() - 2] | (bytes.back() << 8) | (c << 16);
      };
      while (seen[key(b)]) ++b;
      seen[key(b)] = true;
    }
    bytes.push_back(b);
  }
  return bytes;
}

// ---- zlib, raw streams (windowBits -15) ---------------------------------------------------------

struct ZlibPart {
  Bytes input;
  int level;
  int strategy;
};

// One raw stream whose parts are compressed with their own settings, each ending a block.
Bytes zlib_deflate_parts(const std::vector<ZlibPart>& parts) {
  z_stream z = {};
  EXPECT_EQ(deflateInit2(&z, parts[0].level, Z_DEFLATED, -15, 8, parts[0].strategy), Z_OK);
  Bytes out(1024);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(deflateParams(&z, parts[i].level, parts[i].strategy), Z_OK);
    }
    Bytes input = parts[i].input;
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(input.size());
    const int flush = i + 1 == parts.size() ? Z_FINISH : Z_FULL_FLUSH;
    int result;
    do {
      if (z.total_out + 65536 > out.size()) out.resize(out.size() * 2 + 65536);
      z.next_out = out.data() + z.total_out;
      z.avail_out = static_cast<uInt>(out.size() - z.total_out);
      result = deflate(&z, flush);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes zlib_deflate(const Bytes& input, int level, int strategy) {
  return zlib_deflate_parts({{input, level, strategy}});
}

// Inflates a raw stream with zlib; `complete` tells whether it reached the stream's end.
Bytes zlib_inflate(const Bytes& stream, size_t expected, bool* complete = nullptr) {
  z_stream z = {};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  Bytes out(expected + 1);
  Bytes in = stream;
  z.next_in = in.data();
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  if (complete) *complete = result == Z_STREAM_END;
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// ---- Our codec ----------------------------------------------------------------------------------

constexpr uint8_t CANARY = 0xA5;

// Inflates with pack_inflate into a buffer of `limit` bytes followed by canary bytes; checks the
// canary and the node pool afterwards. The input is copied into a buffer of its exact size so the
// sanitizer sees any read past it.
Bytes our_inflate(const Bytes& stream, size_t limit) {
  const Bytes exact(stream);
  Bytes out(limit + 16, CANARY);
  pack_inflate_size = static_cast<uint32_t>(limit);
  pack_node_count = 0;
  const uint32_t written =
      pack_inflate(exact.empty() ? nullptr : exact.data(), exact.size(), out.data());
  EXPECT_EQ(pack_node_count, 0);
  EXPECT_LE(written, limit);
  // Nothing past the bytes produced is touched: readers rely on what their buffer held there.
  static const Bytes canaries(4096, CANARY);
  for (size_t at = std::min<size_t>(written, limit); at < out.size(); at += canaries.size()) {
    const size_t count = std::min(canaries.size(), out.size() - at);
    EXPECT_EQ(std::memcmp(out.data() + at, canaries.data(), count), 0)
        << "wrote past the " << written << " bytes produced, near " << at;
  }
  out.resize(written);
  return out;
}

Bytes our_deflate(const Bytes& input) {
  uint8_t* packed = pack_deflate(input.data(), input.size());
  EXPECT_NE(packed, nullptr);
  EXPECT_GT(pack_deflate_size, 0);
  EXPECT_LE(static_cast<size_t>(pack_deflate_size), input.size() * 4 + 8);
  Bytes stream(packed, packed + pack_deflate_size);
  std::free(packed);
  return stream;
}

// A fixed-code stream of items as pack_write_block writes them (literals as ints, matches as four).
Bytes fixed_block(const std::vector<int>& items, bool final_block = true) {
  Bytes buffer(items.size() * 4 + 16, 0);
  const uint64_t bits =
      pack_write_block(items.data(), static_cast<int>(items.size()), buffer.data(), 0, final_block);
  buffer.resize((bits + 7) / 8);
  return buffer;
}

// Appends bits to a stream, first bit lowest, for streams written by hand.
struct BitWriter {
  Bytes bytes;
  size_t position = 0;
  void put(uint32_t value, int count) {  // a number, least significant bit first
    for (int i = 0; i < count; ++i, ++position) {
      if (position / 8 >= bytes.size()) bytes.push_back(0);
      bytes[position / 8] |= static_cast<uint8_t>(((value >> i) & 1) << (position % 8));
    }
  }
  void put_code(uint32_t code, int length) {  // a Huffman code, most significant bit first
    for (int i = length - 1; i >= 0; --i) put((code >> i) & 1, 1);
  }
};

// ---- Reading our deflater's blocks back, independently of the codec -----------------------------

struct ParsedItem {
  int literal;  // -1 for a match
  int length;
  int distance;
};

struct ParsedBlock {
  bool final_block;
  int type;
  std::vector<ParsedItem> items;
};

struct BitReader {
  const Bytes& bytes;
  size_t position = 0;
  int bit() {
    int value = (bytes.at(position / 8) >> (position % 8)) & 1;
    ++position;
    return value;
  }
  int number(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value |= bit() << i;
    return value;
  }
  int code(int count, int value) {
    for (int i = 0; i < count; ++i) value = (value << 1) | bit();
    return value;
  }
};

int read_fixed_symbol(BitReader& in) {
  int code = in.code(7, 0);
  if (code <= 23) return 256 + code;
  code = in.code(1, code);
  if (code >= 48 && code <= 191) return code - 48;
  if (code >= 192 && code <= 199) return 280 + code - 192;
  return 144 + in.code(1, code) - 400;
}

std::vector<ParsedBlock> parse_fixed_blocks(const Bytes& stream) {
  static const int length_base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int distance_base[] = {1,  2,  3,  4,  5,   7,   9,   13,  17,  25,
                                      33, 49, 65, 97, 129, 193, 257, 385, 513, 769};
  std::vector<ParsedBlock> blocks;
  BitReader in{stream};
  bool final_block = false;
  while (!final_block) {
    ParsedBlock block;
    block.final_block = final_block = in.bit();
    block.type = in.number(2);
    if (block.type != 1) {
      blocks.push_back(block);
      break;
    }
    for (int symbol = read_fixed_symbol(in); symbol != 256; symbol = read_fixed_symbol(in)) {
      if (symbol < 256) {
        block.items.push_back({symbol, 0, 0});
        continue;
      }
      int i = symbol - 257;
      int extra = i < 8 || i == 28 ? 0 : (i - 4) / 4;
      int length = length_base[i] + in.number(extra);
      int d = in.code(5, 0);
      int distance = distance_base[d] + in.number(d < 4 ? 0 : (d - 2) / 2);
      block.items.push_back({-1, length, distance});
    }
    blocks.push_back(block);
  }
  EXPECT_EQ((in.position + 7) / 8, static_cast<size_t>(pack_deflate_size));
  return blocks;
}

// ---- Tests --------------------------------------------------------------------------------------

struct NamedInput {
  const char* name;
  Bytes bytes;
};

std::vector<NamedInput> sample_inputs() {
  return {{"empty", {}},
          {"one byte", {0x42}},
          {"five bytes", {1, 2, 3, 1, 2}},
          {"six bytes", {9, 9, 9, 9, 9, 9}},
          {"258 equal bytes", run_bytes(258, 0)},
          {"1000 equal bytes", run_bytes(1000, 0x55)},
          {"text 3 KB", text_bytes(3000)},
          {"random 70 KB", random_bytes(70000, 1)},
          {"text 100 KB", text_bytes(100 * 1024)},
          {"runs 100 KB", [] {
             Bytes b;
             for (int i = 0; b.size() < 100 * 1024; ++i)
               b.insert(b.end(), 1 + i % 300, static_cast<uint8_t>(i));
             b.resize(100 * 1024);
             return b;
           }()}};
}

TEST(PackInflate, ZlibStreamsOfEveryBlockTypeInflateByteExact) {
  struct Form {
    const char* name;
    int level;
    int strategy;
    int first_block_type;  // expected BTYPE of the first block of a non-trivial input
  };
  const Form forms[] = {{"stored", 0, Z_DEFAULT_STRATEGY, 0},
                        {"fixed", 6, Z_FIXED, 1},
                        {"dynamic", 6, Z_DEFAULT_STRATEGY, 2},
                        {"dynamic best", 9, Z_DEFAULT_STRATEGY, 2},
                        {"dynamic huffman only", 6, Z_HUFFMAN_ONLY, 2}};
  for (const NamedInput& input : sample_inputs()) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(input.name) + ", " + form.name);
      const Bytes stream = zlib_deflate(input.bytes, form.level, form.strategy);
      if (std::string(input.name).starts_with("text")) {
        EXPECT_EQ((stream[0] >> 1) & 3, form.first_block_type);
      }
      EXPECT_EQ(our_inflate(stream, input.bytes.size()), input.bytes);
    }
  }
}

TEST(PackInflate, MultiBlockStreamMixingStoredFixedAndDynamicBlocks) {
  // Full flushes between the parts also put empty non-final stored blocks into the stream.
  const Bytes text = text_bytes(20000), noise = random_bytes(5000, 3), run = run_bytes(3000, 7);
  const Bytes stream = zlib_deflate_parts({{text, 6, Z_DEFAULT_STRATEGY},
                                           {noise, 0, Z_DEFAULT_STRATEGY},
                                           {text, 6, Z_FIXED},
                                           {run, 9, Z_DEFAULT_STRATEGY},
                                           {text, 1, Z_DEFAULT_STRATEGY}});
  Bytes expected = text;
  for (const Bytes* part : {&noise, &text, &run, &text})
    expected.insert(expected.end(), part->begin(), part->end());
  EXPECT_EQ(our_inflate(stream, expected.size()), expected);
}

TEST(PackDeflate, ZlibInflatesOurStreamsToTheInput) {
  for (const NamedInput& input : sample_inputs()) {
    SCOPED_TRACE(input.name);
    const Bytes stream = our_deflate(input.bytes);
    bool complete = false;
    EXPECT_EQ(zlib_inflate(stream, input.bytes.size(), &complete), input.bytes);
    EXPECT_TRUE(complete) << "the stream must end with a final block";
    EXPECT_EQ(our_inflate(stream, input.bytes.size()), input.bytes);
  }
}

TEST(PackDeflate, EmptyInputGivesAnEmptyFinalFixedBlock) {
  const Bytes stream = our_deflate({});
  const std::vector<ParsedBlock> blocks = parse_fixed_blocks(stream);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].final_block);
  EXPECT_EQ(blocks[0].type, 1);
  EXPECT_TRUE(blocks[0].items.empty());
  EXPECT_EQ(pack_deflate_size, 2);  // 3 header bits and the 7-bit end-of-block code
}

TEST(PackDeflate, FiveBytesOrFewerAreAllLiterals) {
  for (size_t size = 1; size <= 5; ++size) {
    const Bytes input = run_bytes(size, 0x33);
    const std::vector<ParsedBlock> blocks = parse_fixed_blocks(our_deflate(input));
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].items.size(), size);
    for (const ParsedItem& item : blocks[0].items) EXPECT_EQ(item.literal, 0x33);
  }
}

TEST(PackDeflate, LongRunIsFiveLiteralsThenDistanceOneMatchesAndALastLiteral) {
  const std::vector<ParsedBlock> blocks = parse_fixed_blocks(our_deflate(run_bytes(1000, 'x')));
  ASSERT_EQ(blocks.size(), 1u);
  const std::vector<ParsedItem>& items = blocks[0].items;
  // 5 literals, matches of 257, 257, 257 and the 223 that still leaves the last byte, a literal.
  ASSERT_EQ(items.size(), 10u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(items[i].literal, 'x');
  const int lengths[] = {257, 257, 257, 223};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[5 + i].literal, -1);
    EXPECT_EQ(items[5 + i].length, lengths[i]);
    EXPECT_EQ(items[5 + i].distance, 1);
  }
  EXPECT_EQ(items[9].literal, 'x');
}

TEST(PackDeflate, MatchesPreferTheNearestAndStayInsideTheWindow) {
  // "abcdefgh" then 300 noise bytes then "abcdefgh": too far back (over 255) to match.
  Bytes input = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  const Bytes noise = unique_trigram_bytes(300);
  input.insert(input.end(), noise.begin(), noise.end());
  input.insert(input.end(), {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'z'});
  for (const ParsedBlock& block : parse_fixed_blocks(our_deflate(input)))
    for (const ParsedItem& item : block.items) EXPECT_GE(item.literal, 0);

  // Two earlier copies of "qrst": the nearest one wins when the further one is no longer.
  const Bytes near = {'0', '1', '2', '3', '4', 'q', 'r', 's', 't', '5', 'q',
                      'r', 's', 't', '6', 'q', 'r', 's', 't', '7', '8'};
  bool found = false;
  for (const ParsedBlock& block : parse_fixed_blocks(our_deflate(near)))
    for (const ParsedItem& item : block.items)
      if (item.literal < 0) {
        EXPECT_EQ(item.distance, 5);
        found = true;
      }
  EXPECT_TRUE(found);
}

TEST(PackDeflate, BlocksHold2048ItemsAndOnlyTheLastIsFinal) {
  const std::vector<ParsedBlock> blocks =
      parse_fixed_blocks(our_deflate(unique_trigram_bytes(4096)));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_FALSE(blocks[0].final_block);
  EXPECT_TRUE(blocks[1].final_block);
  for (const ParsedBlock& block : blocks) {
    EXPECT_EQ(block.items.size(), 2048u);
    for (const ParsedItem& item : block.items) EXPECT_GE(item.literal, 0);
  }
  // One more byte starts a third block holding just it.
  const std::vector<ParsedBlock> three =
      parse_fixed_blocks(our_deflate(unique_trigram_bytes(4097)));
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].items.size(), 1u);
  EXPECT_TRUE(three[2].final_block);
  EXPECT_FALSE(three[1].final_block);
}

TEST(PackInflate, StoredBlockOfLengthZeroProducesNothing) {
  EXPECT_TRUE(our_inflate({0x01, 0x00, 0x00, 0xFF, 0xFF}, 100).empty());
  // A non-final empty stored block is followed by the next block.
  EXPECT_EQ(
      our_inflate({0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i'}, 100),
      (Bytes{'h', 'i'}));
}

TEST(PackInflate, LengthSymbol285AndDistanceOneRepeatTheLastByte) {
  const Bytes stream = fixed_block({'a', 285, 0, 0, 0, 'b', 257, 0, 0, 0});
  Bytes expected(259, 'a');
  expected.insert(expected.end(), {'b', 'b', 'b', 'b'});
  EXPECT_EQ(zlib_inflate(stream, expected.size()), expected)
      << "the crafted stream itself is valid";
  EXPECT_EQ(our_inflate(stream, expected.size()), expected);
}

TEST(PackInflate, OverlappingAndFarCopiesRepeatThePattern) {
  // Distance 3 over 10 bytes, then distance 12 with extra bits over 30 bytes.
  const Bytes stream = fixed_block({'x', 'y', 'z', 264, 2, 0, 0, 'q', 272, 6, 1, 3});
  Bytes expected = {'x', 'y', 'z'};
  for (int i = 0; i < 10; ++i) expected.push_back(expected[expected.size() - 3]);
  expected.push_back('q');
  const int length = 31 + 1,
            distance = 9 + 3;  // symbol 272 base 31 extra 1; distance symbol 6 base 9
  for (int i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
  EXPECT_EQ(zlib_inflate(stream, expected.size()), expected);
  EXPECT_EQ(our_inflate(stream, expected.size()), expected);
}

// The four ints of a match as pack_write_block takes them.
std::vector<int> match_items(int length, int distance) {
  static const int length_base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int distance_base[] = {1,  2,  3,  4,  5,   7,   9,   13,  17,  25,
                                      33, 49, 65, 97, 129, 193, 257, 385, 513, 769};
  int l = 28, d = 19;
  while (length_base[l] > length) --l;
  while (distance_base[d] > distance) --d;
  return {257 + l, d, length - length_base[l], distance - distance_base[d]};
}

// Matches of every short distance, overlapping themselves or not, and of lengths around the
// copy's 8-byte steps, against a byte-by-byte copy.
TEST(PackInflate, MatchesOfEveryShortDistanceCopyAsBytesOneAtATime) {
  const int lengths[] = {3, 4, 5, 7, 8, 9, 13, 15, 16, 17, 24, 31, 64, 100, 257, 258};
  for (int distance : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 15, 16, 17, 23, 40}) {
    SCOPED_TRACE("distance " + std::to_string(distance));
    std::vector<int> items;
    Bytes expected;
    for (int i = 0; i < distance; ++i) {
      items.push_back('a' + i % 26);
      expected.push_back(static_cast<uint8_t>('a' + i % 26));
    }
    for (int length : lengths) {
      const std::vector<int> match = match_items(length, distance);
      items.insert(items.end(), match.begin(), match.end());
      for (int i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
      items.push_back('#');  // breaks the period, so each match starts from new bytes
      expected.push_back('#');
    }
    const Bytes stream = fixed_block(items);
    ASSERT_EQ(zlib_inflate(stream, expected.size()), expected) << "the stream itself is valid";
    EXPECT_EQ(our_inflate(stream, expected.size()), expected);
    // The output ends inside each match: the copy stops exactly there.
    for (size_t limit = distance + 1; limit < expected.size(); limit += 37)
      EXPECT_EQ(our_inflate(stream, limit), Bytes(expected.begin(), expected.begin() + limit));
  }
}

TEST(PackInflate, OutputFullInTheMiddleOfAMatchStopsThere) {
  const Bytes stream = fixed_block({'a', 'b', 285, 1, 0, 0});
  for (size_t limit : {0u, 1u, 2u, 3u, 100u, 259u}) {
    const Bytes out = our_inflate(stream, limit);
    ASSERT_EQ(out.size(), limit);
    for (size_t i = 0; i < limit; ++i) EXPECT_EQ(out[i], i % 2 ? 'b' : 'a');
  }
}

TEST(PackInflate, FinalBlockEndsTheStreamBeforeTrailingBytes) {
  Bytes stream = fixed_block({'o', 'k'});
  const Bytes more = fixed_block({'n', 'o'});
  stream.insert(stream.end(), more.begin(), more.end());
  EXPECT_EQ(our_inflate(stream, 100), (Bytes{'o', 'k'}));
}

// A dynamic-block header whose code-length code gives every listed symbol length `lengths[i]`
// (in the order 16, 17, 18, 0, 8, ...), ready for code-length symbols written by the caller.
BitWriter dynamic_header(int literal_count, int distance_count,
                         const std::vector<int>& order_lengths) {
  BitWriter w;
  w.put(1, 1);
  w.put(2, 2);
  w.put(literal_count - 257, 5);
  w.put(distance_count - 1, 5);
  w.put(static_cast<uint32_t>(order_lengths.size()) - 4, 4);
  for (int length : order_lengths) w.put(length, 3);
  return w;
}

TEST(PackInflate, MalformedStreamsEndCleanlyWithWhatWasProduced) {
  // Code-length codes used below: symbols 16, 17, 18 and 0 of length 2 each (codes 00 01 10 11 in
  // symbol order: 0 -> 00, 16 -> 01, 17 -> 10, 18 -> 11).
  const std::vector<int> four_codes = {2, 2, 2, 2};
  BitWriter run_past_table = dynamic_header(257, 1, four_codes);
  for (int i = 0; i < 3; ++i) {  // 3 x 138 zeros > 258 lengths
    run_past_table.put_code(3, 2);
    run_past_table.put(127, 7);
  }
  BitWriter first_symbol_16 = dynamic_header(257, 1, four_codes);
  first_symbol_16.put_code(1, 2);
  first_symbol_16.put(0, 2);
  // Only symbol 0 has a code (length 1, code 0): a 1 bit matches no code-length code.
  BitWriter unmatched = dynamic_header(257, 1, {0, 0, 0, 1});
  unmatched.put(1, 1);
  // Every length zero: no literal can be decoded.
  BitWriter all_zero = dynamic_header(257, 1, four_codes);
  all_zero.put_code(3, 2);  // 138 + 120 zeros: exactly the 258 lengths
  all_zero.put(127, 7);
  all_zero.put_code(3, 2);
  all_zero.put(109, 7);
  all_zero.put(0, 16);
  // Three code-length codes of length 1: more codes than exist.
  BitWriter oversubscribed = dynamic_header(257, 1, {1, 1, 1, 0});
  oversubscribed.put(0, 16);

  struct Case {
    const char* name;
    Bytes stream;
    Bytes expected;
  };
  const Case cases[] = {
      {"distance before the start of the output", fixed_block({'a', 257, 1, 0, 0}), {'a'}},
      {"distance far before the start", fixed_block({'a', 'b', 257, 29, 0, 8000}), {'a', 'b'}},
      {"length symbol 286", fixed_block({'a', 'b', 286, 0, 0, 0}), {'a', 'b'}},
      {"length symbol 287", fixed_block({'a', 287, 0, 0, 0}), {'a'}},
      {"distance code 30", fixed_block({'a', 257, 30, 0, 0}), {'a'}},
      {"distance code 31", fixed_block({'a', 'c', 257, 31, 0, 0}), {'a', 'c'}},
      {"code-length run past the table", run_past_table.bytes, {}},
      {"first code-length symbol 16", first_symbol_16.bytes, {}},
      {"code-length symbol matching no code", unmatched.bytes, {}},
      {"all code lengths zero", all_zero.bytes, {}},
      {"oversubscribed code-length code", oversubscribed.bytes, {}},
      {"reserved block type 3", {0x07, 0xFF, 0xFF, 0xFF}, {}},
      {"stored block longer than the input", {0x01, 0x10, 0x00, 0xEF, 0xFF, 'a', 'b'}, {'a', 'b'}},
      {"stored header cut short", {0x01, 0x10, 0x00}, {}},
      {"empty input", {}, {}},
      {"non-final block then nothing", fixed_block({'a', 'b'}, false), {'a', 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(our_inflate(c.stream, 1000), c.expected);
  }
}

// The densest stream there is: one literal, then matches of 258 bytes at distance 1 whose length
// and distance codes are one bit each. It reaches within a few percent of the bound, and no
// further: the bound is what lets the PNG reader size its rows by the stream.
TEST(PackInflate, TheDensestStreamStaysWithinTheBound) {
  // Code-length codes 0, 1, 2 and 18, two bits each: 00, 01, 10, 11 in symbol order.
  BitWriter w = dynamic_header(286, 1, {0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2});
  const auto zeros = [&w](int count) {  // symbol 18: 11 to 138 zeros
    w.put_code(3, 2);
    w.put(static_cast<uint32_t>(count - 11), 7);
  };
  w.put_code(2, 2);  // literal 0: length 2
  zeros(138);
  zeros(117);        // literals 1 to 255 unused
  w.put_code(2, 2);  // end of block: length 2
  zeros(28);         // lengths 257 to 284 unused
  w.put_code(1, 2);  // length 285: length 1
  w.put_code(1, 2);  // distance 1: length 1
  // Canonical codes: 285 is 0; literal 0 is 10, end of block 11; distance 1 is 0.
  constexpr int MATCHES = 4000;
  w.put_code(2, 2);
  for (int i = 0; i < MATCHES; ++i) w.put_code(0, 2);
  w.put_code(3, 2);
  const Bytes expected(1 + size_t{258} * MATCHES, 0);
  ASSERT_EQ(zlib_inflate(w.bytes, expected.size() + 1), expected) << "the stream itself is valid";
  EXPECT_EQ(our_inflate(w.bytes, expected.size() + 1), expected);
  const uint64_t bound = pack_inflate_bound(w.bytes.size());
  EXPECT_LE(expected.size(), bound);
  EXPECT_GT(expected.size(), bound * 97 / 100);
  EXPECT_EQ(pack_inflate_bound(0), 0u);
  EXPECT_EQ(pack_inflate_bound(1), 4u * 258);
}

// Canonical codes for the lengths, in symbol order (RFC 1951 3.2.2), written out independently of
// the codec.
std::vector<uint32_t> canonical_codes(const std::vector<int>& lengths) {
  int per_length[16] = {};
  for (int length : lengths) per_length[length]++;
  per_length[0] = 0;
  uint32_t next[16] = {}, code = 0;
  for (int length = 1; length < 16; ++length)
    next[length] = code = (code + per_length[length - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] > 0) codes[s] = next[lengths[s]]++;
  return codes;
}

// Codes of every length from 1 to 15 bits in both alphabets: those longer than the decoder's
// lookup tables continue in its trees, on the fast path and item by item near either end.
TEST(PackInflate, CodesOfEveryLengthUpTo15BitsDecodeExactly) {
  // Literals 'A' to 'L' take 1 to 12 bits, length symbols 257 and 258 13 and 14, the end of the
  // block and 'Z' 15; distance symbols 0 to 13 take 1 to 14 bits, 14 and 15 15. Both codes are
  // complete.
  std::vector<int> literal_lengths(259, 0), distance_lengths(16, 0);
  for (int i = 0; i < 12; ++i) literal_lengths['A' + i] = 1 + i;
  literal_lengths[257] = 13;
  literal_lengths[258] = 14;
  literal_lengths[256] = literal_lengths['Z'] = 15;
  for (int d = 0; d < 14; ++d) distance_lengths[d] = 1 + d;
  distance_lengths[14] = distance_lengths[15] = 15;
  // The code-length code gives symbols 0 to 15 four bits each (16, 17 and 18, listed first, none).
  std::vector<int> order_lengths(19, 4);
  order_lengths[0] = order_lengths[1] = order_lengths[2] = 0;
  BitWriter w = dynamic_header(259, 16, order_lengths);
  for (int length : literal_lengths) w.put_code(length, 4);
  for (int length : distance_lengths) w.put_code(length, 4);
  const std::vector<uint32_t> literal_codes = canonical_codes(literal_lengths);
  const std::vector<uint32_t> distance_codes = canonical_codes(distance_lengths);
  const auto put_symbol = [&](int symbol) {
    w.put_code(literal_codes[symbol], literal_lengths[symbol]);
  };
  static const int distance_base[] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193};

  Bytes expected;
  uint32_t seed = 15;
  const auto put_literal = [&](int literal) {
    put_symbol(literal);
    expected.push_back(static_cast<uint8_t>(literal));
  };
  for (int i = 0; i < 300; ++i) put_literal(i % 13 == 12 ? 'Z' : 'A' + i % 13);
  for (int round = 0; round < 40; ++round) {
    for (int d = 0; d < 16; ++d) {
      const int length = 3 + (round + d) % 2;
      const int extra_bits = d < 4 ? 0 : (d - 2) / 2;
      const uint32_t extra = next_random(seed) % (1u << extra_bits);
      put_symbol(254 + length);
      w.put_code(distance_codes[d], distance_lengths[d]);
      w.put(extra, extra_bits);
      const size_t distance = distance_base[d] + extra;
      for (int i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
      put_literal(next_random(seed) % 4 ? 'A' + next_random(seed) % 12 : 'Z');
    }
  }
  put_symbol(256);
  ASSERT_EQ(zlib_inflate(w.bytes, expected.size() + 1), expected) << "the stream itself is valid";
  EXPECT_EQ(our_inflate(w.bytes, expected.size() + 1), expected);
  for (size_t limit = 1; limit < expected.size(); limit += 97)
    EXPECT_EQ(our_inflate(w.bytes, limit), Bytes(expected.begin(), expected.begin() + limit));
  // Cut inputs end at the last item whose bits are all there.
  for (size_t cut = 1; cut < w.bytes.size(); cut += 23) {
    const Bytes out = our_inflate(Bytes(w.bytes.begin(), w.bytes.begin() + cut), expected.size());
    ASSERT_TRUE(std::equal(out.begin(), out.end(), expected.begin())) << "cut at " << cut;
  }
}

TEST(PackInflate, TruncatedStreamsGiveAPrefixOfTheData) {
  const Bytes text = text_bytes(3000);
  const Bytes streams[] = {zlib_deflate(text, 6, Z_DEFAULT_STRATEGY),
                           zlib_deflate(text, 6, Z_FIXED),
                           zlib_deflate(text, 0, Z_DEFAULT_STRATEGY), our_deflate(text)};
  for (const Bytes& whole : streams) {
    for (size_t cut = 0; cut < whole.size(); cut += 1 + cut / 64) {
      const Bytes out = our_inflate(Bytes(whole.begin(), whole.begin() + cut), text.size());
      ASSERT_LE(out.size(), text.size()) << "cut at " << cut;
      ASSERT_TRUE(std::equal(out.begin(), out.end(), text.begin())) << "cut at " << cut;
    }
  }
}

// Beside staying in its buffer (our_inflate's checks), the inflater reads a damaged stream as zlib
// does up to where either of them stops.
TEST(PackInflate, RandomAndCorruptedStreamsNeverOverrunOrHang) {
  uint32_t seed = 12345;
  const Bytes valid = zlib_deflate(text_bytes(4000), 6, Z_DEFAULT_STRATEGY);
  for (int round = 0; round < 2000; ++round) {
    Bytes stream;
    if (round % 2) {
      stream = random_bytes(next_random(seed) % 200, next_random(seed));
    } else {
      stream = valid;  // a few flipped bytes in a real stream
      for (int k = 0; k < 3; ++k)
        stream[next_random(seed) % stream.size()] ^= 1 << (next_random(seed) % 8);
    }
    const size_t limit = round % 3 ? 5000 : 1 << 16;
    const Bytes ours = our_inflate(stream, limit);
    const Bytes theirs = zlib_inflate(stream, limit);
    const size_t common = std::min(ours.size(), theirs.size());
    ASSERT_TRUE(std::equal(ours.begin(), ours.begin() + common, theirs.begin()))
        << "round " << round;
  }
}

// Measuring must agree with inflating on every stream, whole, cut, damaged or random, and for
// limits below and above what the stream holds: readers size their output by it.
TEST(PackInflate, MeasuringCountsExactlyWhatInflatingWrites) {
  uint32_t seed = 777;
  const Bytes text = text_bytes(3000);
  std::vector<Bytes> streams = {zlib_deflate(text, 0, Z_DEFAULT_STRATEGY),
                                zlib_deflate(text, 6, Z_FIXED),
                                zlib_deflate(text, 9, Z_DEFAULT_STRATEGY),
                                our_deflate(text),
                                {}};
  for (int round = 0; round < 200; ++round) {
    Bytes damaged = streams[round % 4];
    if (round % 2) damaged.resize(next_random(seed) % damaged.size());
    damaged.push_back(static_cast<uint8_t>(next_random(seed)));
    damaged[next_random(seed) % damaged.size()] ^= 1 << (next_random(seed) % 8);
    streams.push_back(damaged);
    streams.push_back(random_bytes(next_random(seed) % 64, next_random(seed)));
  }
  for (size_t i = 0; i < streams.size(); ++i) {
    for (uint32_t limit : {0u, 100u, 3000u, 1u << 20}) {
      const Bytes out = our_inflate(streams[i], limit);
      ASSERT_EQ(pack_measure_inflate(streams[i].data(), streams[i].size(), limit), out.size())
          << "stream " << i << ", limit " << limit;
    }
  }
}

TEST(PackInflate, NoOutputBufferOrZeroSizeWritesNothing) {
  const Bytes stream = fixed_block({'a'});
  pack_inflate_size = 10;
  EXPECT_EQ(pack_inflate(stream.data(), stream.size(), nullptr), 0u);
  EXPECT_TRUE(our_inflate(stream, 0).empty());
}

// ---- Recorded outputs ---------------------------------------------------------------------------

// FNV-1a over everything an inflate gives: its byte count, its bytes, and the measuring pass's
// count.
struct OutputDigest {
  uint64_t value = 14695981039346656037ull;
  void add(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
  void add_number(uint64_t number) {
    uint8_t bytes[8];
    std::memcpy(bytes, &number, 8);
    add(bytes, 8);
  }
  void add_inflate(const Bytes& stream, size_t limit) {
    const Bytes out = our_inflate(stream, limit);
    add_number(out.size());
    add(out.data(), out.size());
    add_number(pack_measure_inflate(stream.data(), stream.size(), static_cast<uint32_t>(limit)));
  }
};

std::string hex(uint64_t value) {
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Damaged copies of a stream: cut at spread points, and with single bits flipped, every other one
// in the first block's header.
std::vector<Bytes> damaged_copies(const Bytes& stream, int cuts, int flips, uint32_t seed) {
  std::vector<Bytes> copies;
  for (int k = 1; k <= cuts; ++k)
    copies.emplace_back(stream.begin(), stream.begin() + stream.size() * k / (cuts + 1));
  for (int k = 0; k < flips && !stream.empty(); ++k) {
    Bytes flipped = stream;
    const size_t reach = k % 2 ? std::min<size_t>(flipped.size(), 64) : flipped.size();
    flipped[next_random(seed) % reach] ^= static_cast<uint8_t>(1 << (next_random(seed) % 8));
    copies.push_back(flipped);
  }
  return copies;
}

// What the inflater makes of the benchmark's stream, of the test streams and of damaged and random
// streams, recorded before the decoder was last reworked: every byte of it, and where each damaged
// stream stops, must stay as it was. The zlib streams themselves are recorded too, so that a
// different zlib shows as such rather than as a decoder fault.
TEST(PackInflate, OutputsStayAsRecorded) {
  const Bytes input = bench_inputs::mixed_input(bench_inputs::MIXED_SIZE);
  const Bytes bench_stream = zlib_deflate(input, 6, Z_DEFAULT_STRATEGY);
  OutputDigest zlib_streams;
  zlib_streams.add(bench_stream.data(), bench_stream.size());

  OutputDigest bench;
  const Bytes whole = our_inflate(bench_stream, input.size());
  ASSERT_EQ(whole, input);
  bench.add(whole.data(), whole.size());

  OutputDigest bench_damaged;
  for (const Bytes& copy : damaged_copies(bench_stream, 5, 5, 59))
    bench_damaged.add_inflate(copy, input.size());

  OutputDigest samples;
  const int forms[][2] = {{0, Z_DEFAULT_STRATEGY},
                          {6, Z_FIXED},
                          {6, Z_DEFAULT_STRATEGY},
                          {9, Z_DEFAULT_STRATEGY},
                          {6, Z_HUFFMAN_ONLY}};
  uint32_t seed = 2026;
  for (const NamedInput& sample : sample_inputs()) {
    std::vector<Bytes> streams = {our_deflate(sample.bytes)};
    for (const auto& form : forms) streams.push_back(zlib_deflate(sample.bytes, form[0], form[1]));
    for (size_t i = 1; i < streams.size(); ++i)
      zlib_streams.add(streams[i].data(), streams[i].size());
    for (const Bytes& stream : streams) {
      for (const Bytes& copy : damaged_copies(stream, 3, 6, next_random(seed))) {
        samples.add_inflate(copy, sample.bytes.size());
        samples.add_inflate(copy, sample.bytes.size() / 3 + 1);
      }
    }
  }

  OutputDigest random;
  for (int round = 0; round < 3000; ++round)
    random.add_inflate(random_bytes(next_random(seed) % 300, next_random(seed)), 5000);

  EXPECT_EQ(hex(zlib_streams.value), "0xcbc003f8a6c736fc")
      << "zlib's streams are not the recorded ones";
  EXPECT_EQ(hex(bench.value), "0x9e11259868ff837b");
  EXPECT_EQ(hex(bench_damaged.value), "0x6c4b4513a675fb64");
  EXPECT_EQ(hex(samples.value), "0xd7f870d1d612180b");
  EXPECT_EQ(hex(random.value), "0x2cbf46fbc647d85e");
}

// ---- Packed blocks ------------------------------------------------------------------------------

Bytes unpack(int mode, const Bytes& inflated, uint32_t* produced = nullptr, int size = -1) {
  uint8_t* packed = pack_deflate(inflated.data(), inflated.size());
  PackedBlock block = {mode, pack_deflate_size,
                       size < 0 ? static_cast<int32_t>(inflated.size()) : size, packed};
  uint8_t* result = pack_unpack_block(block, produced);
  std::free(packed);
  if (!result) return {0xDE, 0xAD};
  Bytes out(result, result + block.unpacked_size);
  std::free(result);
  return out;
}

TEST(PackUnpackBlock, FilterModesTable) {
  struct Case {
    const char* name;
    int mode;
    Bytes inflated;
    Bytes expected;
  };
  const uint8_t A = 10, B = 20, C = 30, D = 40;
  const Case cases[] = {
      {"mode 0 copies", 0, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {"mode 0 empty", 0, {}, {}},
      {"mode 1 planes", 1, {A, B, C, D}, {A, C, A + B, C + D}},
      {"mode 1 odd size", 1, {1, 2, 3, 4, 5}, {1, 4, 3, 9, 6}},
      {"mode 1 one byte", 1, {7}, {7}},
      {"mode 1 wraps", 1, {200, 100, 50, 150}, {200, 50, 44, 200}},
      {"mode 2 delta 1 wraps", 2, {1, 1, 1, 250, 10}, {1, 2, 3, 253, 7}},
      {"mode 3 delta 4", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 6, 8, 10, 12, 15}},
      {"mode 3 shorter than 4", 3, {9, 8, 7}, {9, 8, 7}},
      {"mode 4 delta 3", 4, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 5, 7, 9, 12}},
      {"mode 4 shorter than 3", 4, {5, 6}, {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t produced = 0;
    EXPECT_EQ(unpack(c.mode, c.inflated, &produced), c.expected);
    EXPECT_EQ(produced, c.inflated.size());
  }
}

TEST(PackUnpackBlock, TwoPlaneFilterRoundTripsOddLengthUtf16Text) {
  // The forward filter the packing tools apply: delta by 2, then even bytes first, odd bytes after.
  static const char utf16[] = "\xFF\xFEP\0R\0O\0G\0 \0{\0\r\0\n\0}\0";
  Bytes text(utf16, utf16 + sizeof utf16 - 1);
  text.push_back('!');  // odd length
  Bytes delta(text.size());
  for (size_t k = 0; k < text.size(); ++k)
    delta[k] = static_cast<uint8_t>(text[k] - (k >= 2 ? text[k - 2] : 0));
  Bytes planes;
  for (size_t k = 0; k < delta.size(); k += 2) planes.push_back(delta[k]);
  for (size_t k = 1; k < delta.size(); k += 2) planes.push_back(delta[k]);
  EXPECT_EQ(unpack(1, planes), text);
}

TEST(PackUnpackBlock, ShortStreamLeavesZerosAndReportsWhatItProduced) {
  uint32_t produced = 99;
  EXPECT_EQ(unpack(0, {1, 2, 3}, &produced, 6), (Bytes{1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(produced, 3u);
  PackedBlock nothing = {2, 0, 4, nullptr};
  uint8_t* zeros = pack_unpack_block(nothing);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(Bytes(zeros, zeros + 4), Bytes(4, 0));
  std::free(zeros);
}

TEST(PackUnpackBlock, UnknownModeOrNegativeSizeIsRefused) {
  const Bytes stream = fixed_block({'a'});
  for (PackedBlock block :
       {PackedBlock{5, 3, 1, stream.data()}, PackedBlock{-1, 3, 1, stream.data()},
        PackedBlock{0, 3, -1, stream.data()}})
    EXPECT_EQ(pack_unpack_block(block), nullptr);
}

}  // namespace
