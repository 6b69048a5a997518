// A restored global must have the bytes a fresh one has in static storage, or the state check
// would report a global its reset did restore.
#include "platform/library_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One global in static storage (each case's is static, so the loader zeroes it as it zeroes the
// program's globals), built before its first use.
// The bytes it had then are what its reset must give back (a string points into itself, so the
// comparison is at the same address, as the state check's is).
template <class T>
struct Global {
  alignas(T) unsigned char bytes[sizeof(T)] = {};
  unsigned char start[sizeof(T)] = {};

  template <class... Args>
  T& build(const Args&... args) {
    T* value = std::construct_at(reinterpret_cast<T*>(bytes), args...);
    std::memcpy(start, bytes, sizeof bytes);
    return *value;
  }
  T& value() { return *reinterpret_cast<T*>(bytes); }
  bool at_start() const { return std::memcmp(bytes, start, sizeof bytes) == 0; }
  ~Global() { std::destroy_at(&value()); }
};

TEST(LibraryStateTest, ARestoredGlobalHasItsStartBytes) {
  {
    // A short text lives in the string's inline buffer: the empty one built over it must not
    // keep its tail.
    static Global<std::string> text;
    text.build();
    text.value() = "fourteen chars";
    state_restore(text.value());
    EXPECT_TRUE(text.at_start());
  }
  {
    static Global<std::string> text;
    text.build("start");
    text.value() = "a longer text that leaves the inline buffer for the heap";
    text.value() = "short";
    state_restore(text.value(), "start");
    EXPECT_TRUE(text.at_start());
  }
  {
    static Global<std::vector<int>> list;
    list.build();
    list.value().assign(40, 7);
    state_restore(list.value());
    EXPECT_TRUE(list.at_start());
  }
  {
    // A record whose padding a copy wrote over.
    struct Padded {
      char flag;
      int count;
    };
    static Global<Padded> record;
    record.build();
    std::memset(record.bytes, 0xAB, sizeof record.bytes);
    state_restore(record.value());
    EXPECT_TRUE(record.at_start());
  }
}

}  // namespace
