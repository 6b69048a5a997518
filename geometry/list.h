// The one doubly linked list shape: int lists, shadow planes, outlines and segment lists here, the
// engine's options, textures and primitive groups over the same generic operations. Each node kind
// stores its payload first, then its next and prev links; the header keeps a count, a cursor for
// insertion and a cached (index, node) pair so that walking consecutive indices costs one step per
// lookup.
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

// ---- Node kinds ---------------------------------------------------------------------------------

struct IntNode {
  int32_t value;
  IntNode* next;
  IntNode* prev;
};
using IntList = ListHeader<IntNode>;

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

// ---- Generic operations, for these node kinds and for those of other modules --------------------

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

// ---- Operations of these node kinds -------------------------------------------------------------

IntNode* list_append_int(IntList& list, int32_t value);
IntNode* list_prepend_int(IntList& list, int32_t value);
// Inserts after the cursor and moves the cursor onto the new node; a null cursor prepends.
void list_insert_int_after_cursor(IntList& list, int32_t value);
IntNode* list_int_at(IntList& list, int32_t index);
IntNode* list_seek_int(IntList& list, int32_t index);
void list_remove_int_at(IntList& list, int32_t index);
void list_clear_ints(IntList& list);
void list_destroy_int_list(IntList& list);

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
