// Composition fixtures: scripts written as UTF-16 from plain text (little- or big-endian, with or
// without the byte-order mark), a folder made comp_folder for the test with DejaVu Sans copied
// into it, and small RGBA bitmaps written as PNG.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/internal/comp_reader.h"
#include "picture_fixtures.h"

namespace fixtures {

enum class Utf16Form { LITTLE_WITH_MARK, LITTLE_NO_MARK, BIG_WITH_MARK, BIG_NO_MARK };

// Each byte of `text` is one unit (ASCII and Latin-1).
inline Bytes utf16_bytes(const std::u16string& text, Utf16Form form = Utf16Form::LITTLE_WITH_MARK) {
  const bool big = form == Utf16Form::BIG_WITH_MARK || form == Utf16Form::BIG_NO_MARK;
  const bool mark = form == Utf16Form::LITTLE_WITH_MARK || form == Utf16Form::BIG_WITH_MARK;
  std::u16string units = mark ? u"\uFEFF" + text : text;
  Bytes out;
  for (char16_t unit : units) {
    const uint8_t low = static_cast<uint8_t>(unit & 0xFF), high = static_cast<uint8_t>(unit >> 8);
    out.push_back(big ? high : low);
    out.push_back(big ? low : high);
  }
  return out;
}

// A temporary folder made comp_folder, holding "sans.ttf" (DejaVu Sans).
struct CompFolder {
  TempFolder folder;
  explicit CompFolder(const std::string& name) : folder(name) {
    std::filesystem::copy_file(VELLORAN_DEJAVU_SANS, folder / "sans.ttf");
    std::snprintf(comp_folder, sizeof comp_folder, "%s", folder.path().c_str());
  }
  ~CompFolder() { std::snprintf(comp_folder, sizeof comp_folder, "."); }

  std::string write_script(const std::u16string& text,
                           Utf16Form form = Utf16Form::LITTLE_WITH_MARK) const {
    const std::string path = folder / "script.txt";
    write_file(path, utf16_bytes(text, form));
    return path;
  }
  // An opaque RGBA PNG of one colour per pixel from `colour_of`(x, y).
  template <typename Colour>
  void write_png(const std::string& name, int width, int height, Colour colour_of) const {
    Bytes samples;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::vector<uint8_t> rgba = colour_of(x, y);
        samples.insert(samples.end(), rgba.begin(), rgba.end());
      }
    }
    ASSERT_TRUE(libpng_write(folder / name, width, height, 6, samples));
  }
};

inline std::u16string wide(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out.push_back(c);
  return out;
}

inline std::string narrow(const char16_t* text) {
  std::string out;
  if (text) {
    for (; *text; ++text) out.push_back(*text < 256 ? static_cast<char>(*text) : '?');
  }
  return out;
}

}  // namespace fixtures
