// Every mutable global of the codec, with its start value, and pack_reset_state, which puts each
// back to it. The library links nothing, so its section is named here rather than through
// platform/library_state.h; the state is plain data, cleared in place. The fixed codes' tables are
// built on first use, so the reset also sets them back to unbuilt.
#include <cstring>

#include "pack/deflate.h"
#include "pack/internal/inflate_tables.h"

#define PACK_STATE __attribute__((section("velloran_state_pack")))

// ---- What a caller sets and reads (deflate.h) ---------------------------------------------------
PACK_STATE uint32_t pack_inflate_size = 0;
PACK_STATE int32_t pack_node_count = 0;
PACK_STATE int32_t pack_deflate_size = 0;
PACK_STATE uint8_t pack_fixed_codes_only = 0;

// ---- The inflater's codes, trees and tables (inflate_tables.h) ----------------------------------
PACK_STATE PackCode pack_literal_codes[PACK_LITERAL_SYMBOLS];
PACK_STATE PackCode pack_distance_codes[PACK_DISTANCE_SYMBOLS];
PACK_STATE PackCode pack_length_codes[CODE_LENGTH_SYMBOLS];
PACK_STATE PackTreeNode pack_node_pool[PACK_NODE_POOL_SIZE];
PACK_STATE PackTree pack_literal_tree = {LITERAL_TABLE_BITS, {}};
PACK_STATE PackTree pack_distance_tree = {DISTANCE_TABLE_BITS, {}};
PACK_STATE PackTree pack_fixed_literal_tree = {LITERAL_TABLE_BITS, {}};
PACK_STATE PackTree pack_fixed_distance_tree = {DISTANCE_TABLE_BITS, {}};
PACK_STATE bool pack_fixed_trees_ready = false;
PACK_STATE uint16_t pack_length_table[1 << CODE_LENGTH_TABLE_BITS];

// A tree back at its start value: its table bits and an empty table.
static void pack_clear_tree(PackTree& tree, int table_bits) {
  std::memset(&tree, 0, sizeof tree);
  tree.table_bits = table_bits;
}

void pack_reset_state() {
  pack_inflate_size = 0;
  pack_node_count = 0;
  pack_deflate_size = 0;
  pack_fixed_codes_only = 0;
  std::memset(pack_literal_codes, 0, sizeof pack_literal_codes);
  std::memset(pack_distance_codes, 0, sizeof pack_distance_codes);
  std::memset(pack_length_codes, 0, sizeof pack_length_codes);
  std::memset(pack_node_pool, 0, sizeof pack_node_pool);
  pack_clear_tree(pack_literal_tree, LITERAL_TABLE_BITS);
  pack_clear_tree(pack_distance_tree, DISTANCE_TABLE_BITS);
  pack_clear_tree(pack_fixed_literal_tree, LITERAL_TABLE_BITS);
  pack_clear_tree(pack_fixed_distance_tree, DISTANCE_TABLE_BITS);
  pack_fixed_trees_ready = false;
  std::memset(pack_length_table, 0, sizeof pack_length_table);
}
