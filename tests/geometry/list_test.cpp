// The linked lists: index lookups from the cached node, removal, insertion after the cursor and
// the payload lists, each walked both ways so a broken back link or tail shows.
#include "geometry/internal/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Follows only the next links, so a broken prev link or tail goes unnoticed here; tests that
// relink nodes pair it with expect_consistent.
std::vector<int> values(const IntList& list) {
  std::vector<int> out;
  for (const IntNode* n = list.head; n != nullptr; n = n->next) out.push_back(n->value);
  return out;
}

// Walks both directions so that a broken prev link or tail shows up.
void expect_consistent(const IntList& list) {
  int forward = 0;
  const IntNode* last = nullptr;
  for (const IntNode* n = list.head; n != nullptr; n = n->next, ++forward) {
    // At the head, last is still null, so this also requires that the head has no predecessor.
    EXPECT_EQ(n->prev, last);
    last = n;
  }
  EXPECT_EQ(list.tail, last);
  EXPECT_EQ(forward, list.count);
  EXPECT_EQ(list.head == nullptr, list.count == 0);
}

// The nodes go with the returned header, so the caller has to empty the list, normally with
// list_clear_ints.
IntList make(std::initializer_list<int> items) {
  IntList list;
  list_init(list);
  for (int v : items) list_append_int(list, v);
  return list;
}

TEST(List, IndexLookupWalksFromTheCachedNode) {
  IntList list;
  list_init(list);
  EXPECT_EQ(list_int_at(list, 0), nullptr);
  EXPECT_EQ(list.cached_index, -1);

  list = make({10, 20, 30});
  EXPECT_EQ(list.cached_index, -1);
  EXPECT_EQ(list_int_at(list, 2)->value, 30);
  EXPECT_EQ(list.cached_index, 2);
  IntNode* tail = list.cached_node;
  // Stepping from index 2 to 1 must leave the cache on the old tail's predecessor.
  EXPECT_EQ(list_int_at(list, 1)->value, 20);
  EXPECT_EQ(list.cached_node, tail->prev);
  EXPECT_EQ(list_int_at(list, 1)->value, 20);
  EXPECT_EQ(list_int_at(list, 0)->value, 10);
  // Appending drops the cache, so the lookup of index 3 below cannot lean on the node cached for
  // index 0.
  list_append_int(list, 40);
  EXPECT_EQ(list.cached_index, -1);
  EXPECT_EQ(list_int_at(list, 3)->value, 40);
  list_clear_ints(list);
}

TEST(List, LookupOutsideTheListStopsAtAnEndAndCachesItsTrueIndex) {
  IntList list = make({10, 20, 30});
  // The walk ends at the tail, so the cache must record index 2, where it stopped, and not the 7
  // asked for.
  EXPECT_EQ(list_int_at(list, 7)->value, 30);
  EXPECT_EQ(list.cached_index, 2);
  EXPECT_EQ(list_int_at(list, 1)->value, 20);  // a wrong cache would land elsewhere
  EXPECT_EQ(list_int_at(list, -3)->value, 10);
  EXPECT_EQ(list.cached_index, 0);
  EXPECT_EQ(list_int_at(list, 2)->value, 30);
  list_clear_ints(list);
}

TEST(List, RemoveByIndex) {
  struct Case {
    // 2 is the tail, 0 the head and 1 the middle; 3 and -1 lie just outside and must remove
    // nothing.
    int index;
    std::vector<int> left;
  } cases[] = {
      {3, {10, 20, 30}}, {2, {10, 20}}, {0, {20, 30}}, {1, {10, 30}}, {-1, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    IntList list = make({10, 20, 30});
    // Fills the cache first, so that the -1 expected below shows the removal call dropped it, even
    // for an index that removes nothing.
    list_int_at(list, 1);
    list_remove_int_at(list, c.index);
    EXPECT_EQ(values(list), c.left) << c.index;
    EXPECT_EQ(list.cached_index, -1);
    expect_consistent(list);
    list_clear_ints(list);
  }
  // The only node is both head and tail, so its removal has to null both ends.
  IntList single = make({5});
  list_remove_int_at(single, 0);
  EXPECT_EQ(single.head, nullptr);
  EXPECT_EQ(single.tail, nullptr);
  EXPECT_EQ(single.count, 0);
  list_remove_int_at(single, 0);  // empty: nothing happens
  EXPECT_EQ(single.count, 0);
}

TEST(List, SeekThenInsertAfterCursorKeepsOrder) {
  IntList list = make({5, 6});
  EXPECT_EQ(list_seek_int(list, 0)->value, 5);
  list_insert_int_after_cursor(list, 7);
  // The cursor moved to 7 with the previous insertion, so 8 lands after it; a cursor left on 5
  // would give 5, 8, 7, 6.
  list_insert_int_after_cursor(list, 8);
  EXPECT_EQ(values(list), (std::vector<int>{5, 7, 8, 6}));
  expect_consistent(list);
  list_seek_int(list, 3);
  list_insert_int_after_cursor(list, 9);  // after the tail: appends
  EXPECT_EQ(list.tail->value, 9);
  EXPECT_EQ(list.cursor, list.tail);
  list_clear_ints(list);

  IntList empty;
  list_init(empty);
  // With no cursor and no nodes, the insertion makes the first node and sets the cursor on it.
  list_insert_int_after_cursor(empty, 1);
  EXPECT_EQ(empty.count, 1);
  EXPECT_EQ(empty.cursor, empty.head);
  list_prepend_int(empty, 0);
  EXPECT_EQ(values(empty), (std::vector<int>{0, 1}));
  expect_consistent(empty);
  list_destroy_int_list(empty);
}

TEST(List, IntListsRemovePopAndClearTheirEmbeddedLists) {
  ListHeader<IntListNode> set;
  list_init(set);
  for (int i = 0; i < 4; ++i) {
    IntListNode* node = list_append_int_list(set);
    EXPECT_EQ(node->list.count, 0);
    // List i starts with 10 * i, so its first value tells which list survived: list 2 holds 20,
    // 21, 22.
    for (int k = 0; k <= i; ++k) list_append_int(node->list, 10 * i + k);
  }
  list_remove_int_list_at(set, 1);
  // Index 9 is past the end and removes nothing, so the count drops only from 4 to 3.
  list_remove_int_list_at(set, 9);
  EXPECT_EQ(set.count, 3);
  EXPECT_EQ(set.head->next->list.head->value, 20);
  list_remove_int_list_at(set, 2);  // the tail
  EXPECT_EQ(set.tail->list.head->value, 20);
  list_pop_int_list(set);
  EXPECT_EQ(set.count, 1);
  // Leaves one filled and one empty embedded list for the clear to handle.
  list_append_int_list(set);
  list_clear_int_lists(set);  // the leak checker sees any embedded node left behind
  EXPECT_EQ(set.count, 0);
  list_pop_int_list(set);
  EXPECT_EQ(set.head, nullptr);
}

TEST(List, QuadsAndSegmentsKeepTheirPayloads) {
  ListHeader<SegmentNode> segments;
  list_append_segment(segments, 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(segments.tail->z1, 6.0f);
  list_clear_segments(segments);

  ListHeader<QuadNode> quads;
  list_append_quad(quads, 0.5f, 1.5f, 2.5f, 3.5f);
  list_append_quad(quads, 1, 2, 3, 4);
  EXPECT_EQ(list_quad_at(0, quads)->plane[3], 3.5f);
  // The quad appended with integers is read back through rect, the one with floats through plane.
  EXPECT_EQ(list_quad_at(1, quads)->rect[2], 3);
  list_clear_quads(quads);
  // A cache kept after clearing would point at a node no longer in the list.
  EXPECT_EQ(quads.cached_index, -1);
}

}  // namespace
