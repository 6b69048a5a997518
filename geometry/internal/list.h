// The list operations that only the geometry library uses: the int list's cursor and index
// calls, plane quads, the outline tree's segment lists and the outline set's removals.
#pragma once

#include <cstdint>

#include "geometry/geometry.h"

struct SegmentNode {
  float x0, y0, z0;
  float x1, y1, z1;
  SegmentNode* next;
  SegmentNode* prev;
};

IntNode* list_prepend_int(IntList& list, int32_t value);
// Inserts after the cursor and moves the cursor onto the new node; a null cursor prepends.
void list_insert_int_after_cursor(IntList& list, int32_t value);
IntNode* list_int_at(IntList& list, int32_t index);
IntNode* list_seek_int(IntList& list, int32_t index);
void list_remove_int_at(IntList& list, int32_t index);

QuadNode* list_append_quad(ListHeader<QuadNode>& list, float a, float b, float c, float d);
QuadNode* list_quad_at(int32_t index, ListHeader<QuadNode>& list);

SegmentNode* list_append_segment(ListHeader<SegmentNode>& list, float x0, float y0, float z0,
                                 float x1, float y1, float z1);
void list_clear_segments(ListHeader<SegmentNode>& list);

void list_remove_int_list_at(ListHeader<IntListNode>& list, int32_t index);
void list_pop_int_list(ListHeader<IntListNode>& list);
