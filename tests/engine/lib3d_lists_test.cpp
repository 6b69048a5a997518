// The engine's own list kinds over the geometry library's list operations.
#include "engine/lib3d_lists.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Follows only the next links from the head, so duplicates show up in list order; the result is
// empty for an empty list.
std::vector<uint32_t> keys(const KeyedList& list) {
  std::vector<uint32_t> out;
  for (const KeyedNode* n = list.head; n != nullptr; n = n->next) out.push_back(n->key);
  return out;
}

// The list isn't kept sorted, and a key already in it can be missed. Asking for 5 then 3 leaves 5,
// 3; 4 then goes in front, and a second 3 goes in front of that although one already sits at the
// tail.
TEST(EngineLists, KeyedSearchRunsFromTheCachedNodeAndMayDuplicate) {
  struct Case {
    std::vector<uint32_t> asked;
    std::vector<uint32_t> order;
  } cases[] = {
      {{5, 3, 4}, {4, 5, 3}},
      {{5, 3, 4, 3}, {3, 4, 5, 3}},
      {{5, 5, 5}, {5}},
      {{1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    KeyedList list;
    for (uint32_t k : c.asked) {
      KeyedNode* node = list_find_or_add_key(list, k);
      EXPECT_EQ(node->key, k);
      EXPECT_EQ(node->payload.group_faces[0], nullptr);
      // Nothing here writes a payload, so found and new nodes alike must read as zero.
      EXPECT_EQ(node->payload.group_counts[7], 0);
    }
    EXPECT_EQ(keys(list), c.order);
    EXPECT_EQ(list.count, int(c.order.size()));
    list_free_nodes(list);
  }
}

TEST(EngineLists, KeyedInsertBeforeHeadAndAppendAfterTail) {
  KeyedList list;
  list_append_key(list, 5);
  list_append_key(list, 9);
  // Starting at 9 makes the search for 3 run back past 5 and off the head.
  list.cached_node = list.tail;
  KeyedNode* three = list_find_or_add_key(list, 3);
  EXPECT_EQ(list.head, three);
  EXPECT_EQ(keys(list), (std::vector<uint32_t>{3, 5, 9}));
  // Starting at 5, the search for 12 runs forward off the tail and leaves the cache on 9, the new
  // node's predecessor.
  list.cached_node = three->next;
  KeyedNode* twelve = list_find_or_add_key(list, 12);
  EXPECT_EQ(list.tail, twelve);
  EXPECT_EQ(list.cached_node->key, 9u);
  EXPECT_EQ(keys(list), (std::vector<uint32_t>{3, 5, 9, 12}));
  list_free_nodes(list);
}

TEST(EngineLists, NodeKindsKeepTheirPayloads) {
  ListHeader<DrawGroupNode> groups;
  list_append_draw_group(groups, {0, 6, 0, -1, 5, 0, 2 << 16, 1});
  EXPECT_EQ(groups.head->group.end_index, 6);
  list_clear_draw_groups(groups);

  ListHeader<OptionNode> options;
  EngineOption option = {"h", 'h', 20};
  list_append_option(options, option);
  option.value = 99;  // stored by value
  EXPECT_EQ(options.head->option.value, 20);
  list_free_nodes(options);

  ListHeader<AtlasEntryNode> atlas;
  // A position in an empty list gives null; positions count from zero, so 1 below is the second
  // entry.
  EXPECT_EQ(list_atlas_entry_at(atlas, 0), nullptr);
  list_append_node(atlas)->entry.texture = 4;
  list_append_node(atlas)->entry.texture = 8;
  EXPECT_EQ(list_atlas_entry_at(atlas, 1)->entry.texture, 8);
  list_clear_atlas_entries(atlas);

  TextureGroupList textures;
  list_append_texture_group(textures, 3);
  list_append_int(textures.tail->faces, 17);
  EXPECT_EQ(textures.count, 1);
  EXPECT_EQ(textures.head->key, 3);
  list_clear_texture_groups(textures);
  EXPECT_EQ(textures.head, nullptr);
}

}  // namespace
