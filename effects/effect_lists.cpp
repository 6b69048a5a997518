// Doubly linked lists of output lines and records; every insertion drops the header's cache.
#include "effects/internal/effect_lists.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Stores output lines, function records, branch records and variable records in doubly linked
// lists, copying what it is given into nodes of its own. A line and its text share one malloc
// block, so a single free releases both. Function records are created with new and released
// through list_free_nodes, while branch and variable records come from the C allocator, are linked
// by hand and are released with free. Each kind must therefore be cleared by its own function. The
// text helpers at the end report truncation through their result.
EffectLine* new_line(const char* text) {
  if (!text) text = "";
  // Keeps at most FXC_LINE_LENGTH - 1 characters and cuts the rest without a report; fxc_line_fits
  // tells beforehand whether a text would be cut.
  const size_t length = strnlen(text, FXC_LINE_LENGTH - 1);
  void* block = std::malloc(sizeof(EffectLine) + length + 1);
  if (!block) throw std::bad_alloc();
  EffectLine* node = new (block) EffectLine{};
  // The text starts right behind the node in the same block, so node->text must not be freed on
  // its own.
  char* copy = reinterpret_cast<char*>(node + 1);
  std::memcpy(copy, text, length);
  copy[length] = 0;
  node->text = copy;
  return node;
}

}  // namespace

EffectLine* fxc_append_line(EffectLineList* list, const char* line) {
  return list_link_tail(*list, new_line(line));
}

EffectLine* fxc_prepend_line(EffectLineList* list, const char* line) {
  EffectLine* node = new_line(line);
  // An empty list has no head to link before, so the first node goes in through the tail.
  if (!list->head) return list_link_tail(*list, node);
  return list_link_before(*list, list->head, node);
}

void fxc_clear_lines(EffectLineList* list) {
  EffectLine* node = list->head;
  while (node) {
    // Read before the free, because the link lives in the node being released.
    EffectLine* next = node->next;
    std::free(node);
    node = next;
  }
  list->head = nullptr;
  list->tail = nullptr;
  list->count = 0;
  list_drop_cache(*list);
}

EffectLine* fxc_first_line(const EffectLineList* list) { return list->head; }

// Strictly less, because the terminator needs a place too: a text of exactly FXC_LINE_LENGTH
// characters would lose its last one in new_line.
bool fxc_line_fits(const char* text) { return std::strlen(text) < FXC_LINE_LENGTH; }

EffectFunctionNode* fxc_append_function_record(EffectFunctionList* list,
                                               const EffectFunction* record) {
  EffectFunctionNode* node = new EffectFunctionNode{};
  node->record = *record;
  return list_link_tail(*list, node);
}

EffectFunctionNode* fxc_first_function_record(const EffectFunctionList* list) { return list->head; }

void fxc_clear_function_records(EffectFunctionList* list) { list_free_nodes(*list); }

// Does not look for an existing record of that name; fxc_find_branch_record does. The zeroed block
// leaves then_text and else_text null, which fxc_clear_branch_records can free as they are.
EffectBranchRecord* fxc_append_branch_record(EffectBranchList* list, const char* name) {
  EffectBranchRecord* record =
      static_cast<EffectBranchRecord*>(std::calloc(1, sizeof(EffectBranchRecord)));
  fxc_copy_text(record->name, FXC_LINE_LENGTH, name);
  record->prev = list->tail;
  if (list->tail) {
    list->tail->next = record;
  } else {
    list->head = record;
  }
  list->tail = record;
  list->count++;
  return record;
}

// A lookup can change the list: a name that is absent is appended, and the next lookup returns
// that same record.
EffectBranchRecord* fxc_find_branch_record(EffectBranchList* list, const char* name) {
  for (EffectBranchRecord* record = list->head; record; record = record->next) {
    if (std::strcmp(record->name, name) == 0) return record;
  }
  return fxc_append_branch_record(list, name);
}

void fxc_clear_branch_records(EffectBranchList* list) {
  EffectBranchRecord* record = list->head;
  while (record) {
    EffectBranchRecord* next = record->next;
    // Both texts belong to the record, so whatever is stored there must come from malloc or be
    // null.
    std::free(record->then_text);
    std::free(record->else_text);
    std::free(record);
    record = next;
  }
  list->head = nullptr;
  list->tail = nullptr;
  list->count = 0;
}

EffectVariableRecord* fxc_append_variable(EffectVariableList* list,
                                          const EffectVariableRecord* record) {
  EffectVariableRecord* node =
      static_cast<EffectVariableRecord*>(std::malloc(sizeof(EffectVariableRecord)));
  *node = *record;  // the whole record is written: no zeroing first
  // The copy brought along the source record's own links, so both are overwritten here.
  node->next = nullptr;
  node->prev = list->tail;
  if (list->tail) {
    list->tail->next = node;
  } else {
    list->head = node;
  }
  list->tail = node;
  list->count++;
  return node;
}

// fxc_find_variable searches from the head, so a record added here hides an older one of the same
// name, whereas an appended one is hidden by it.
EffectVariableRecord* fxc_prepend_variable(EffectVariableList* list,
                                           const EffectVariableRecord* record) {
  EffectVariableRecord* node =
      static_cast<EffectVariableRecord*>(std::malloc(sizeof(EffectVariableRecord)));
  *node = *record;
  node->prev = nullptr;
  node->next = list->head;
  if (list->head) {
    list->head->prev = node;
  } else {
    list->tail = node;
  }
  list->head = node;
  list->count++;
  return node;
}

EffectVariableRecord* fxc_find_variable(const EffectVariableList* list, const char* name) {
  for (EffectVariableRecord* record = list->head; record; record = record->next) {
    if (std::strcmp(record->name, name) == 0) return record;
  }
  return nullptr;
}

void fxc_clear_variables_list(EffectVariableList* list) {
  EffectVariableRecord* record = list->head;
  while (record) {
    EffectVariableRecord* next = record->next;
    std::free(record);
    record = next;
  }
  list->head = nullptr;
  list->tail = nullptr;
  list->count = 0;
}

// With a capacity of 4, "abcd" is stored as "abc" and the result is false. The destination is
// terminated whenever the capacity is positive, and memmove allows source and destination to
// overlap.
bool fxc_copy_text(char* destination, int capacity, const char* source) {
  if (capacity <= 0) return false;
  size_t length = std::strlen(source);
  bool fits = length < static_cast<size_t>(capacity);
  if (!fits) length = static_cast<size_t>(capacity) - 1;
  std::memmove(destination, source, length);
  destination[length] = 0;
  return fits;
}

bool fxc_format(char* destination, int capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(destination, static_cast<size_t>(capacity), format, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs, so a value equal to the capacity already
  // means that the last character was lost.
  return written >= 0 && written < capacity;
}

// The copy, terminator included, is the caller's to release with free.
char* fxc_duplicate(const char* text) {
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}
