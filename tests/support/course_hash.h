// The hash a recorded course mixes its values into, frame by frame (64-bit FNV-1a over their
// bytes): a course that changes anywhere changes its hash.
#pragma once

#include <cstddef>
#include <cstdint>

struct CourseHash {
  uint64_t value = 14695981039346656037ull;

  template <typename T>
  void mix(const T& item) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&item);
    for (size_t i = 0; i < sizeof item; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
};
