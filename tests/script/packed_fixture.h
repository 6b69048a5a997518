// Packed rules files for the tests, made with our own deflater: "zzz" holds the text as it is,
// "zzw" holds it mode-1 filtered (delta by 2, then the even bytes followed by the odd bytes, the
// even plane taking the extra byte of an odd size).
#pragma once

#include <cstdlib>
#include <string>

#include "pack/deflate.h"

inline std::string mode1_filter(const std::string& text) {
  size_t n = text.size();
  std::string delta(text);
  for (size_t k = 2; k < n; ++k)
    delta[k] = static_cast<char>(static_cast<unsigned char>(text[k]) -
                                 static_cast<unsigned char>(text[k - 2]));
  std::string planes;
  for (size_t k = 0; k < n; k += 2) planes += delta[k];
  for (size_t k = 1; k < n; k += 2) planes += delta[k];
  return planes;
}

inline std::string le32(uint32_t value) {
  std::string out(4, 0);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline std::string packed_rules(const std::string& text, bool zzw) {
  std::string payload = zzw ? mode1_filter(text) : text;
  uint8_t* deflated =
      pack_deflate(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  std::string packed(reinterpret_cast<char*>(deflated), static_cast<size_t>(pack_deflate_size));
  free(deflated);
  return std::string(zzw ? "zzw" : "zzz", 4) + le32(static_cast<uint32_t>(text.size())) +
         le32(static_cast<uint32_t>(packed.size())) + packed;
}
