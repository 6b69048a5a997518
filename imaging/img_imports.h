// What the picture library needs of the libraries above it: where its diagnostics go. Tests
// install their own.
#pragma once

#include <cstdint>

struct ImgImports {
  // One diagnostic line (an unreadable composition, picture or glyph strip), without its line
  // end; null drops it.
  void (*print)(const char* line);
};

// Defaults: diagnostics to the platform's sink; img_reset_state puts them back.
extern ImgImports img_imports;

// Formats one diagnostic line and hands it to img_imports.print.
void img_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
