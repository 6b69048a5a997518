// The engine's one doubly linked list shape, used for options, textures, primitive groups,
// shadow planes, outlines and segment lists. Each node kind stores its payload first, then its
// next and prev links; the header keeps a count, a cursor for insertion and a cached
// (index, node) pair so that walking consecutive indices costs one step per lookup.
// Invariants: head and tail are null exactly when count is 0; every structural change drops
// the cached index to -1. Game thread only, no locks.
#pragma once

#include <cstdint>

template <typename Node>
struct ListHeader {
  Node* head = nullptr;
  Node* tail = nullptr;
  Node* cursor = nullptr;  // read only after list_seek_int or list_insert_int_after_cursor
  int32_t count = 0;
  int32_t cached_index = -1;  // -1: nothing cached
  Node* cached_node = nullptr;
};

// ---- Node kinds ------------------------------------------------------------------------------

struct IntNode {
  int32_t value;
  IntNode* next;
  IntNode* prev;
};
using IntList = ListHeader<IntNode>;

// A render buffer's primitive group: eight 32-bit words, packed as the render buffer defines.
struct DrawGroup {
  int32_t first_index;   // first index in the index buffer
  int32_t end_index;     // exclusive: first + 3 x triangles
  int32_t vertex_first;  // lowest vertex index the group may use
  int32_t vertex_end;    // exclusive; negative means the whole buffer
  int32_t textures;      // low 16 bits texture number, high 16 bits second texture number
  int32_t spare;         // two signed 16-bit numbers, not used for drawing
  int32_t blend;         // high 16 bits: blend class 0 opaque, 1 alpha blended, 2 additive
  int32_t group;         // low 16 bits: the mesh group the faces came from
};

struct DrawGroupNode {
  DrawGroup group;
  DrawGroupNode* next;
  DrawGroupNode* prev;
};

// Four 32-bit values: a plane (the projected shadow) or a rectangle (a texture's dirty areas).
// Each user reads back the member it wrote.
struct QuadNode {
  union {
    float plane[4];
    int32_t rect[4];
  };
  QuadNode* next;
  QuadNode* prev;
};

struct SegmentNode {
  float x0, y0, z0;
  float x1, y1, z1;
  SegmentNode* next;
  SegmentNode* prev;
};

// One outline of a set: an embedded int list, then four words (a hole keeps its bridge, outer
// position and hole position, in the first two).
struct IntListNode {
  IntList list;
  int32_t words[4];
  IntListNode* next;
  IntListNode* prev;
};

// One named integer of the engine's option registry.
struct EngineOption {
  char name[64];     // zero-terminated, at most 63 characters
  int32_t checksum;  // sum of the name's bytes taken as unsigned
  int32_t value;
};

struct OptionNode {
  EngineOption option;
  OptionNode* next;
  OptionNode* prev;
};

// A texture atlas entry: a texture and the part of it a face's coordinates map into. The
// engine's atlas list is searched by index only and no operation of the game adds to it.
struct AtlasEntry {
  int32_t texture;
  float u0, v0, u1, v1;
};

struct AtlasEntryNode {
  AtlasEntry entry;
  AtlasEntryNode* next;
  AtlasEntryNode* prev;
};

// Faces of the projected shadow grouped by texture, in a smaller header (head, tail, count).
struct TextureGroupNode {
  IntList faces;
  int32_t key;  // texture id
  TextureGroupNode* next;
  TextureGroupNode* prev;
};

struct TextureGroupList {
  TextureGroupNode* head = nullptr;
  TextureGroupNode* tail = nullptr;
  int32_t count = 0;
};

// The render-buffer builder's grouping payload: per mesh group 0 to 7 an array of face indices
// and its count. Zeroed by the list, filled and freed by its user.
struct KeyedPayload {
  int32_t* group_faces[8];
  int32_t group_counts[8];
};

struct KeyedNode {
  KeyedPayload payload;
  uint32_t key;
  KeyedNode* next;
  KeyedNode* prev;
};

struct KeyedList {
  KeyedNode* head = nullptr;
  KeyedNode* tail = nullptr;
  KeyedNode* cached_node = nullptr;  // where the last search ended
  int32_t count = 0;
};

// ---- Generic operations, for these node kinds and for those of other modules ----------------

template <typename Header>
void list_drop_cache(Header& list) {
  if constexpr (requires { list.cached_index; }) list.cached_index = -1;
}

template <typename Header>
void list_init(Header& list) {
  list.head = nullptr;
  list.tail = nullptr;
  list.count = 0;
  if constexpr (requires { list.cached_node; }) list.cached_node = nullptr;
  if constexpr (requires { list.cursor; }) list.cursor = nullptr;
  list_drop_cache(list);
}

// Links an allocated node after the tail and returns it.
template <typename Header, typename Node>
Node* list_link_tail(Header& list, Node* node) {
  list_drop_cache(list);
  node->next = nullptr;
  node->prev = list.tail;
  if (list.tail != nullptr) {
    list.tail->next = node;
  } else {
    list.head = node;
  }
  list.tail = node;
  ++list.count;
  return node;
}

// Links an allocated node just before `before` (the head when `before` is the head).
template <typename Header, typename Node>
Node* list_link_before(Header& list, Node* before, Node* node) {
  list_drop_cache(list);
  node->next = before;
  node->prev = before->prev;
  if (before->prev != nullptr) {
    before->prev->next = node;
  } else {
    list.head = node;
  }
  before->prev = node;
  ++list.count;
  return node;
}

// Takes a node out of the list without freeing it.
template <typename Header, typename Node>
void list_unlink(Header& list, Node* node) {
  list_drop_cache(list);
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    list.head = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    list.tail = node->prev;
  }
  --list.count;
  if (list.count <= 0) {
    list.count = 0;
    list.head = nullptr;
    list.tail = nullptr;
  }
}

// A new zero-filled node of the header's kind at the tail.
template <typename Node>
Node* list_append_node(ListHeader<Node>& list) {
  return list_link_tail(list, new Node{});
}

// The index lookup with the cached node: walks from the head when nothing is cached, else from
// the cached node backward or forward. A walk stops at the head or the tail, and the cache
// records the index of the node actually reached, so a lookup outside 0 to count - 1 yields
// the nearest end without leaving a wrong index in the cache.
template <typename Node>
Node* list_node_at(ListHeader<Node>& list, int32_t index) {
  if (list.count <= 0 || list.head == nullptr) {
    list.cached_index = -1;
    return nullptr;
  }
  Node* node;
  int32_t at;
  if (list.cached_index < 0 || list.cached_node == nullptr) {
    node = list.head;
    at = 0;
  } else {
    node = list.cached_node;
    at = list.cached_index;
  }
  while (at > index && node->prev != nullptr) {
    node = node->prev;
    --at;
  }
  while (at < index && node->next != nullptr) {
    node = node->next;
    ++at;
  }
  list.cached_index = at;
  list.cached_node = node;
  return node;
}

// Frees every node; the header ends empty (the cursor and cached node are left to be ignored).
template <typename Header>
void list_free_nodes(Header& list) {
  auto* node = list.head;
  while (node != nullptr) {
    auto* next = node->next;
    delete node;
    node = next;
  }
  list.head = nullptr;
  list.tail = nullptr;
  list.count = 0;
  list_drop_cache(list);
}

// ---- Operations of the engine's node kinds ---------------------------------------------------

IntNode* list_append_int(IntList& list, int32_t value);
IntNode* list_prepend_int(IntList& list, int32_t value);
// Inserts after the cursor and moves the cursor onto the new node; a null cursor prepends.
void list_insert_int_after_cursor(IntList& list, int32_t value);
IntNode* list_int_at(IntList& list, int32_t index);
IntNode* list_seek_int(IntList& list, int32_t index);
void list_remove_int_at(IntList& list, int32_t index);
void list_clear_ints(IntList& list);
void list_destroy_int_list(IntList& list);

DrawGroupNode* list_append_draw_group(ListHeader<DrawGroupNode>& list, const DrawGroup& group);
void list_clear_draw_groups(ListHeader<DrawGroupNode>& list);

QuadNode* list_append_quad(ListHeader<QuadNode>& list, float a, float b, float c, float d);
QuadNode* list_append_quad(ListHeader<QuadNode>& list, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1);
QuadNode* list_quad_at(int32_t index, ListHeader<QuadNode>& list);
void list_clear_quads(ListHeader<QuadNode>& list);

SegmentNode* list_append_segment(ListHeader<SegmentNode>& list, float x0, float y0, float z0,
                                 float x1, float y1, float z1);
void list_clear_segments(ListHeader<SegmentNode>& list);

IntListNode* list_append_int_list(ListHeader<IntListNode>& list);
void list_remove_int_list_at(ListHeader<IntListNode>& list, int32_t index);
void list_pop_int_list(ListHeader<IntListNode>& list);
void list_clear_int_lists(ListHeader<IntListNode>& list);

OptionNode* list_append_option(ListHeader<OptionNode>& list, const EngineOption& option);

AtlasEntryNode* list_atlas_entry_at(ListHeader<AtlasEntryNode>& list, int32_t index);
void list_clear_atlas_entries(ListHeader<AtlasEntryNode>& list);

void list_append_texture_group(TextureGroupList& list, int32_t key);
void list_clear_texture_groups(TextureGroupList& list);

void list_init_key_node(KeyedNode& node);
void list_append_key(KeyedList& list, uint32_t key);
// The node with the key, searched from the cached node in the direction of the key (the list is
// not sorted, so a key on the other side is missed and added again); created when not found.
KeyedNode* list_find_or_add_key(KeyedList& list, uint32_t key);
