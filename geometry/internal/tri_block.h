// One allocation that a triangulation step splits into several typed arrays, so that a step
// asks the allocator once however many arrays it works on.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>

struct TriBlock {
  std::unique_ptr<unsigned char[]> bytes;
  size_t size = 0, used = 0;
};

// Room for the arrays: their bytes plus the padding to align each of them.
template <typename T>
constexpr size_t tri_block_room(size_t count) {
  return count * sizeof(T) + alignof(T);
}

inline void tri_block_reset(TriBlock& block, size_t size) {
  block.bytes.reset(new unsigned char[size]);
  block.size = size;
  block.used = 0;
}

// The next `count` values of T, uninitialised (the plain numbers and pointers the steps keep
// begin their lifetimes in the fresh storage).
template <typename T>
T* tri_block_take(TriBlock& block, size_t count) {
  block.used = (block.used + alignof(T) - 1) / alignof(T) * alignof(T);
  T* values = reinterpret_cast<T*>(block.bytes.get() + block.used);
  block.used += count * sizeof(T);
  assert(block.used <= block.size);
  return values;
}
