// Where a library keeps its mutable globals: each is defined in the library's one state file and
// marked VELLORAN_STATE(prefix), so that the linker gathers them into one section per library.
// The state file ends with VELLORAN_STATE_START(prefix), which copies the whole section once the
// program's initialisers have written every start value; the library's reset frees what the
// globals hold on the heap and then puts the section back from that copy, so each start value is
// written only where its global is defined. A test can hold the whole section, byte for byte,
// against the bytes it had when the program started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#define VELLORAN_STATE(prefix) __attribute__((section("velloran_state_" #prefix)))

// Copies bytes of a state section. The address sanitizer keeps redzones between the globals,
// which a checked copy, or a call to memcpy (which it intercepts), would report: the copy is left
// unchecked and goes word by word, and the empty statement in each step keeps the compiler from
// turning the loop into a memcpy call.
__attribute__((no_sanitize_address)) inline void state_copy_bytes(unsigned char* to,
                                                                  const unsigned char* from,
                                                                  std::size_t size) {
  typedef std::uint64_t __attribute__((may_alias, aligned(1))) Word;
  std::size_t at = 0;
  for (; at + sizeof(Word) <= size; at += sizeof(Word)) {
    *reinterpret_cast<Word*>(to + at) = *reinterpret_cast<const Word*>(from + at);
    asm volatile("" : : : "memory");
  }
  for (; at < size; ++at) {
    to[at] = from[at];
    asm volatile("" : : : "memory");
  }
}

// The bytes of one library's state section as the program started, kept for the program's life.
// It lies in the section it copies, so putting the section back leaves it as it is.
class StateStart {
 public:
  // Runs the library's start-up work, if any (what no initialiser can write), then copies the
  // section. Defined last in the state file, it is built after every other global there.
  StateStart(unsigned char* begin, unsigned char* end, void (*start_up)() = nullptr) {
    if (start_up) start_up();
    begin_ = begin, end_ = end;
    bytes_ = static_cast<unsigned char*>(std::malloc(size_of(begin, end)));
    if (!bytes_) std::abort();
    // This record's own bytes are copied too, as they now are.
    state_copy_bytes(bytes_, begin, size_of(begin, end));
  }
  StateStart(const StateStart&) = delete;
  StateStart& operator=(const StateStart&) = delete;

  // Every global of the section back to its start value.
  void restore_all() const {
    // The copy writes this record's own bytes too, with the values they already hold.
    state_copy_bytes(begin_, bytes_, size_of(begin_, end_));
  }

  // These globals, each in the section, back to their start values.
  template <class... T>
  void restore(T&... globals) const {
    (restore_bytes(reinterpret_cast<unsigned char*>(std::addressof(globals)), sizeof globals), ...);
  }

 private:
  static std::size_t size_of(const unsigned char* begin, const unsigned char* end) {
    return static_cast<std::size_t>(end - begin);
  }

  void restore_bytes(unsigned char* at, std::size_t size) const {
    // A global of another section has no start bytes here.
    if (at < begin_ || at + size > end_) std::abort();
    state_copy_bytes(at, bytes_ + (at - begin_), size);
  }

  unsigned char* begin_ = nullptr;
  unsigned char* end_ = nullptr;
  unsigned char* bytes_ = nullptr;
};

// Defines <prefix>_state_start, the copy of the section velloran_state_<prefix>, with an optional
// start-up routine run before the copy. It must follow every global of the state file whose start
// value is written at run time; a library's other files hold only constant-initialised globals.
#define VELLORAN_STATE_START(prefix, ...)                        \
  extern "C" unsigned char __start_velloran_state_##prefix[];    \
  extern "C" unsigned char __stop_velloran_state_##prefix[];     \
  static VELLORAN_STATE(prefix) StateStart prefix##_state_start( \
      __start_velloran_state_##prefix, __stop_velloran_state_##prefix __VA_OPT__(, ) __VA_ARGS__)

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
