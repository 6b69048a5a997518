// Node operations of the engine's own list kinds.
#include "engine/lib3d_lists.h"

#include <cstring>

// ---- Draw groups --------------------------------------------------------------------------------

DrawGroupNode* list_append_draw_group(ListHeader<DrawGroupNode>& list, const DrawGroup& group) {
  DrawGroupNode* node = list_append_node(list);
  node->group = group;
  return node;
}

void list_clear_draw_groups(ListHeader<DrawGroupNode>& list) { list_free_nodes(list); }

// ---- Options and atlas entries ------------------------------------------------------------------

OptionNode* list_append_option(ListHeader<OptionNode>& list, const EngineOption& option) {
  // The option is stored as given, checksum included, and no search is made for an option of the
  // same name.
  OptionNode* node = list_append_node(list);
  node->option = option;
  return node;
}

AtlasEntryNode* list_atlas_entry_at(ListHeader<AtlasEntryNode>& list, int32_t index) {
  return list_node_at(list, index);
}

void list_clear_atlas_entries(ListHeader<AtlasEntryNode>& list) { list_free_nodes(list); }

// ---- Texture groups -----------------------------------------------------------------------------

void list_append_texture_group(TextureGroupList& list, int32_t key) {
  // Does not look for the key first; callers search beforehand and find the new node at the list's
  // tail.
  TextureGroupNode* node = new TextureGroupNode{};
  list_init(node->faces);
  node->key = key;
  list_link_tail(list, node);
}

void list_clear_texture_groups(TextureGroupList& list) {
  // Each node owns a separate list of faces, which has to go while the node can still be reached.
  for (TextureGroupNode* node = list.head; node != nullptr; node = node->next) {
    list_clear_ints(node->faces);
  }
  list_free_nodes(list);
}

// ---- Keyed list ---------------------------------------------------------------------------------

void list_init_key_node(KeyedNode& node) { std::memset(&node.payload, 0, sizeof node.payload); }

void list_append_key(KeyedList& list, uint32_t key) {
  KeyedNode* node = new KeyedNode{};
  list_init_key_node(*node);
  node->key = key;
  list_link_tail(list, node);
}

KeyedNode* list_find_or_add_key(KeyedList& list, uint32_t key) {
  if (list.count <= 0 || list.head == nullptr) {
    list_append_key(list, key);
    return list.tail;
  }
  // With keys 5, 9, 3 and the cache at 9, a search for 3 walks back to 5, misses the later 3 and
  // puts a new one before 5.
  KeyedNode* node = list.cached_node != nullptr ? list.cached_node : list.head;
  bool backward = list.cached_node != nullptr && node->key > key;
  if (backward) {
    while (node->key != key && node->prev != nullptr) node = node->prev;
  } else {
    while (node->key != key && node->next != nullptr) node = node->next;
  }
  // After a miss the cache holds the node where the walk stopped, not the one about to be added.
  list.cached_node = node;
  if (node->key == key) return node;
  // Only a backward walk can miss with a node still following, and it has then stopped at the
  // head. A forward miss ends at the tail and appends.
  if (node->next != nullptr) {
    KeyedNode* added = new KeyedNode{};
    list_init_key_node(*added);
    added->key = key;
    return list_link_before(list, node, added);
  }
  list_append_key(list, key);
  return list.tail;
}
