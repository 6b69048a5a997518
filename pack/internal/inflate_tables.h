// The inflater's working records: the canonical codes of the block being read, its decode
// tables and the pool of nodes that codes longer than a table continue in, the fixed codes'
// tables (built on first use) and the code-length code's lookup. pack_state.cpp defines them.
#pragma once

#include <cstdint>

#include "pack/deflate.h"
#include "pack/internal/inflate.h"

constexpr int CODE_LENGTH_SYMBOLS = 19;
constexpr int LITERAL_TABLE_BITS = 11;
constexpr int DISTANCE_TABLE_BITS = 9;
constexpr int CODE_LENGTH_TABLE_BITS = 7;

struct PackCode {
  uint8_t length;  // 0: symbol unused
  uint16_t code;
  uint16_t reversed;  // the code as it appears in the stream, first bit lowest
};

extern PackCode pack_literal_codes[PACK_LITERAL_SYMBOLS];
extern PackCode pack_distance_codes[PACK_DISTANCE_SYMBOLS];
extern PackCode pack_length_codes[CODE_LENGTH_SYMBOLS];

struct PackTreeNode {
  int16_t symbol;  // -1 on inner nodes
  uint16_t reversed_code;
  uint8_t length;
  int32_t child[2];  // pool indices, -1 when absent
  uint32_t entry;    // on a leaf, the entry its code decodes to
};

extern PackTreeNode pack_node_pool[PACK_NODE_POOL_SIZE];

struct PackTree {
  int table_bits;
  uint32_t table[1 << LITERAL_TABLE_BITS];  // the distance trees use the first 1 << 9
};

extern PackTree pack_literal_tree;
extern PackTree pack_distance_tree;
// The fixed codes' tables, built once: every fixed code fits its table, so they use no nodes.
extern PackTree pack_fixed_literal_tree;
extern PackTree pack_fixed_distance_tree;
extern bool pack_fixed_trees_ready;

// The code-length code by direct lookup over its longest code (7 bits): the symbol in bits 0 to 7
// and the code's length in bits 8 to 15, or 0 where no code starts.
extern uint16_t pack_length_table[1 << CODE_LENGTH_TABLE_BITS];
