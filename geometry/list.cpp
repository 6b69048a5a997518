// Node operations of the geometry library's list kinds.
#include "geometry/internal/list.h"

namespace {

// The node at the index walked from the head, or null when the index lies outside the list.
template <typename Node>
Node* list_walk_from_head(ListHeader<Node>& list, int32_t index) {
  // A negative index has to be refused here: the loop below would run zero times and hand back the
  // head.
  if (index < 0) return nullptr;
  Node* node = list.head;
  // With three nodes and index 5 the third step reaches null and the walk ends there. list_node_at
  // would stop at the tail instead, and a removal built on it would take out a node nobody asked
  // for.
  for (int32_t i = 0; i < index && node != nullptr; ++i) node = node->next;
  return node;
}

}  // namespace

// ---- Int lists ----------------------------------------------------------------------------------

IntNode* list_append_int(IntList& list, int32_t value) {
  IntNode* node = list_append_node(list);
  node->value = value;
  return node;
}

IntNode* list_prepend_int(IntList& list, int32_t value) {
  IntNode* node = new IntNode{value, nullptr, nullptr};
  // list_link_before needs a node to stand in front of, so an empty list goes through the tail
  // link, which sets head and tail together.
  if (list.head == nullptr) return list_link_tail(list, node);
  return list_link_before(list, list.head, node);
}

// A run of calls lands in call order: with the cursor on 1 in (1, 5), inserting 2 and then 3 gives
// (1, 2, 3, 5). The cursor must be null or a node still in this list; removals and clears do not
// move it, so seek again after them.
void list_insert_int_after_cursor(IntList& list, int32_t value) {
  list.cached_index = -1;
  if (list.cursor == nullptr) {
    list.cursor = list_prepend_int(list, value);
  } else if (list.cursor == list.tail) {
    // The tail has no next node for list_link_before to work from.
    list.cursor = list_append_int(list, value);
  } else {
    IntNode* node = new IntNode{value, nullptr, nullptr};
    list.cursor = list_link_before(list, list.cursor->next, node);
  }
}

IntNode* list_int_at(IntList& list, int32_t index) { return list_node_at(list, index); }

// An index outside the list puts the cursor on the nearest end. An empty list sets it to null, so
// the next insertion prepends.
IntNode* list_seek_int(IntList& list, int32_t index) {
  list.cursor = list_node_at(list, index);
  return list.cursor;
}

void list_remove_int_at(IntList& list, int32_t index) {
  list.cached_index = -1;
  IntNode* node = list_walk_from_head(list, index);
  if (node == nullptr) return;
  list_unlink(list, node);
  delete node;
}

void list_clear_ints(IntList& list) { list_free_nodes(list); }

void list_destroy_int_list(IntList& list) { list_free_nodes(list); }

// ---- Quads and segments -------------------------------------------------------------------------

QuadNode* list_append_quad(ListHeader<QuadNode>& list, float a, float b, float c, float d) {
  QuadNode* node = list_append_node(list);
  node->plane[0] = a;
  node->plane[1] = b;
  node->plane[2] = c;
  node->plane[3] = d;
  return node;
}

// The argument types alone choose between the two overloads, and both write the same union, so
// four integers must be read back through rect.
QuadNode* list_append_quad(ListHeader<QuadNode>& list, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1) {
  QuadNode* node = list_append_node(list);
  node->rect[0] = x0;
  node->rect[1] = y0;
  node->rect[2] = x1;
  node->rect[3] = y1;
  return node;
}

QuadNode* list_quad_at(int32_t index, ListHeader<QuadNode>& list) {
  return list_node_at(list, index);
}

void list_clear_quads(ListHeader<QuadNode>& list) { list_free_nodes(list); }

SegmentNode* list_append_segment(ListHeader<SegmentNode>& list, float x0, float y0, float z0,
                                 float x1, float y1, float z1) {
  SegmentNode* node = list_append_node(list);
  node->x0 = x0;
  node->y0 = y0;
  node->z0 = z0;
  node->x1 = x1;
  node->y1 = y1;
  node->z1 = z1;
  return node;
}

void list_clear_segments(ListHeader<SegmentNode>& list) { list_free_nodes(list); }

// ---- Lists of int lists -------------------------------------------------------------------------

IntListNode* list_append_int_list(ListHeader<IntListNode>& list) {
  IntListNode* node = list_append_node(list);
  list_init(node->list);
  return node;
}

void list_remove_int_list_at(ListHeader<IntListNode>& list, int32_t index) {
  list.cached_index = -1;
  IntListNode* node = list_walk_from_head(list, index);
  if (node == nullptr) return;
  if (node == list.tail) {
    list_pop_int_list(list);
    return;
  }
  // The embedded list's nodes go first: deleting the outer node frees only the header inside it,
  // and the ints would leak.
  list_clear_ints(node->list);
  list_unlink(list, node);
  delete node;
}

void list_pop_int_list(ListHeader<IntListNode>& list) {
  list.cached_index = -1;
  IntListNode* node = list.tail;
  if (node == nullptr) return;
  list_clear_ints(node->list);
  list_unlink(list, node);
  delete node;
}

void list_clear_int_lists(ListHeader<IntListNode>& list) {
  // Each embedded list is emptied while its outer node is still alive; the outer nodes are freed
  // in a second pass.
  for (IntListNode* node = list.head; node != nullptr; node = node->next) {
    list_clear_ints(node->list);
  }
  list_free_nodes(list);
}
