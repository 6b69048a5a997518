// A library's start values come back from the copy its state file takes of its section, for the
// whole section or for chosen globals; and a global restored by state_restore must have the bytes
// a fresh one has in static storage, or the state check would report a global its reset did
// restore.
#include "platform/library_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A section of this test's own, as a library's state file makes one; the sanitizer build puts its
// redzones between the globals, which the copy passes over unchecked.
VELLORAN_STATE(platform_test) int32_t start_count = 7;
VELLORAN_STATE(platform_test) char start_text[24] = "start";
VELLORAN_STATE(platform_test) double start_values[3] = {1.0, 2.0, 3.0};
VELLORAN_STATE_START(platform_test);

namespace {

TEST(LibraryStateTest, TheStartCopyRestoresChosenGlobalsOrTheWholeSection) {
  start_count = 8;
  std::strcpy(start_text, "changed");
  start_values[2] = -1.0;
  platform_test_state_start.restore(start_count, start_values);
  EXPECT_EQ(start_count, 7);
  EXPECT_STREQ(start_text, "changed");
  EXPECT_EQ(start_values[2], 3.0);

  start_count = 9;
  start_values[0] = 0.5;
  platform_test_state_start.restore_all();
  EXPECT_EQ(start_count, 7);
  EXPECT_STREQ(start_text, "start");
  EXPECT_EQ(start_values[0], 1.0);
  // The bytes after the text's terminator are zero again, as static storage starts them.
  EXPECT_EQ(start_text[6], '\0');

  // A global of another section has no start bytes in this copy.
  static int32_t elsewhere = 0;
  EXPECT_DEATH(platform_test_state_start.restore(elsewhere), "");
}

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
