// Where a library keeps its mutable globals: each is defined in the library's one state file and
// marked VELLORAN_STATE(prefix), so that the linker gathers them into one section per library.
// The library's reset puts every one back to its start value, and a test can hold the whole
// section, byte for byte, against the bytes it had when the program started.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#define VELLORAN_STATE(prefix) __attribute__((section("velloran_state_" #prefix)))

// Destroys a global and builds it again from the arguments: an assignment can keep a container's
// buffer, and the reset's promise is the start value, not an equal one.
template <class T, class... Args>
requires(!std::is_array_v<T>) void state_restore(T& value, Args&&... args) {
  std::destroy_at(&value);
  // Static storage starts zeroed and a constructor writes only the bytes it needs: a record's
  // padding, or the unused tail of a string's inline buffer, would otherwise keep what the last
  // use left there.
  std::memset(static_cast<void*>(&value), 0, sizeof value);
  // A constructor may be compiled as if the bytes under it were undefined, which makes the clearing
  // a dead store; the empty statement that may read all memory keeps it.
  asm volatile("" : : "r"(&value) : "memory");
  std::construct_at(&value, std::forward<Args>(args)...);
}

// An array is restored element by element, each from the same arguments.
template <class T, std::size_t N, class... Args>
void state_restore(T (&values)[N], const Args&... args) {
  for (T& value : values) state_restore(value, args...);
}
