// The composition script reader: the file's UTF-16 text, its top-level sections, the font and
// bitmap entries (read line by line) and the operations (read token by token). Entries and
// operations beyond the record's tables, and a file that ends inside a section, are dropped with
// one diagnostic each; nothing is written past a table or a buffer.
//
// Sections: diagnostics; the file; fonts; bitmaps; quoted texts; operations; the
// script.
#include "imaging/internal/comp_reader.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "imaging/img_imports.h"
#include "imaging/internal/comp_text.h"
#include "imaging/internal/image.h"
#include "imaging/internal/jpeg2000.h"
#include "imaging/internal/png.h"
#include "platform/files.h"
#include "platform/numeric.h"

// ---- Diagnostics --------------------------------------------------------------------------------

namespace {

enum CompWarning : uint32_t {
  COMP_WARN_FONTS_FULL = 1u << 0,
  COMP_WARN_BITMAPS_FULL = 1u << 1,
  COMP_WARN_OPS_FULL = 1u << 2,
  COMP_WARN_CUT_SHORT = 1u << 3,
  COMP_WARN_FONT_SIZE = 1u << 4,
  COMP_WARN_CLOUD_SIZE = 1u << 5,
  COMP_WARN_TEXT_OPEN = 1u << 6,
};

struct CompReader {
  const char* path;
  CompCursor cursor;
  CompositionScript* script;
  uint32_t warned;
};

// Each kind of problem is reported once per script.
void comp_warn(CompReader* reader, CompWarning kind, const char* what) {
  if (reader->warned & kind) return;
  reader->warned |= kind;
  img_print("%s: %s", reader->path, what);
}

void comp_warn_cut_short(CompReader* reader) {
  comp_warn(reader, COMP_WARN_CUT_SHORT, "ends inside a section; what it has so far is kept");
}

// ---- The file -----------------------------------------------------------------------------------

// The script's text as UTF-16 units; false with the diagnostic when the file is refused.
bool comp_read_units(const char* path, std::vector<char16_t>* units) {
  size_t size = 0;
  uint8_t* bytes = img_read_file(path, &size);
  if (!bytes) {
    img_print("%s: cannot be read", path);
    return false;
  }
  bool accepted = true;
  bool big_endian = false;
  size_t start = 0;
  if (size > COMP_MAX_FILE_BYTES) {
    img_print("%s: larger than %zu bytes; not a composition script", path, COMP_MAX_FILE_BYTES);
    accepted = false;
  } else if (size < 2) {
    accepted = false;
  } else if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
    start = 2;
  } else if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
    start = 2, big_endian = true;
  } else if (bytes[0] == 0 && bytes[1] != 0) {
    big_endian = true;  // no byte-order mark: the zero byte of the first character tells
  } else if (bytes[0] == 0 || bytes[1] != 0) {
    accepted = false;
  }
  if (!accepted && size <= COMP_MAX_FILE_BYTES) {
    img_print("%s : Not a Unicode UTF16 File", path);
  }
  if (accepted) {
    units->resize((size - start) / 2);  // an odd last byte is no unit and is dropped
    for (size_t i = 0; i < units->size(); ++i) {
      const uint8_t first = bytes[start + 2 * i], second = bytes[start + 2 * i + 1];
      (*units)[i] = big_endian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
  }
  std::free(bytes);
  return accepted;
}

// Reads tokens up to the one that opens a block; false at the end of the text.
bool comp_open_block(CompReader* reader) {
  std::u16string token;
  while (comp_next_token(&reader->cursor, &token)) {
    if (comp_wide_find_unit(token.c_str(), u'{')) return true;
  }
  comp_warn_cut_short(reader);
  return false;
}

// Skips an entry's lines up to the one that opens it; false at the end of the text.
bool comp_open_entry(CompReader* reader) {
  char16_t line[COMP_LINE_UNITS + 1];
  while (comp_next_line(&reader->cursor, line, COMP_LINE_UNITS + 1)) {
    if (comp_wide_find_unit(line, u'{')) return true;
  }
  comp_warn_cut_short(reader);
  return false;
}

// The text after the first '=' that follows `from`, blanks skipped; null without one.
const char16_t* comp_value_after(const char16_t* from) {
  const char16_t* equals = comp_wide_find_unit(from, u'=');
  if (!equals) return nullptr;
  ++equals;
  while (*equals && comp_is_blank(*equals)) ++equals;
  return equals;
}

// Scans the value of the keyword found at `keyword` into `values`; how many were read.
int32_t comp_scan_value(const char16_t* keyword, const char* pattern, int32_t* values,
                        int32_t capacity) {
  const char16_t* value = comp_value_after(keyword);
  return value ? comp_scan(value, pattern, values, capacity) : 0;
}

// The text between the line's first two double quotes, as 8-bit text; false without them.
bool comp_quoted_file_name(const char16_t* line, char* out) {
  const char16_t* open = comp_wide_find_unit(line, u'"');
  if (!open) return false;
  const char16_t* close = comp_wide_find_unit(open + 1, u'"');
  if (!close) return false;
  char16_t name[COMP_FILE_NAME_SIZE];
  size_t length = 0;
  for (const char16_t* at = open + 1; at < close && length + 1 < COMP_FILE_NAME_SIZE; ++at) {
    name[length++] = *at;
  }
  name[length] = 0;
  comp_wide_to_narrow(out, COMP_FILE_NAME_SIZE, name);
  return true;
}

std::string comp_folder_path(const char* file_name) {
  return std::string(comp_folder) + "/" + file_name;
}

// ---- Fonts --------------------------------------------------------------------------------------

// Whole pixels of a 26.6 value, rounded up.
int32_t comp_ceil_pixels(FT_Long value) { return static_cast<int32_t>((value + 63) >> 6); }

void comp_open_font_face(CompReader* reader, CompositionFont* font) {
  font->face = nullptr;
  if (!comp_ft_library) return;
  const std::string path = plat_resolve_path(comp_folder_path(font->file_name).c_str());
  FT_Face face = nullptr;
  if (FT_New_Face(comp_ft_library, path.c_str(), 0, &face) != 0) {
    img_print("%s: font %s cannot be opened; its texts are not drawn", reader->path, path.c_str());
    return;
  }
  const FT_F26Dot6 height = static_cast<FT_F26Dot6>(font->size * 64 * 0.99);
  if (FT_Set_Char_Size(face, 0, height, 0, 0) != 0) {
    img_print("%s: font %s cannot be set to size %d; its texts are not drawn", reader->path,
              path.c_str(), font->size);
    FT_Done_Face(face);
    return;
  }
  const FT_Size_Metrics& metrics = face->size->metrics;
  font->ascent = comp_ceil_pixels(FT_MulFix(face->bbox.yMax, metrics.y_scale));
  font->descent = comp_ceil_pixels(FT_MulFix(face->bbox.yMin, metrics.y_scale));
  font->bold_spacing = plat_float_to_int(metrics.x_ppem * 6.4);
  font->face = face;
}

// One line of a font entry: every keyword it holds, in a fixed order. True when FICHIER gave a
// file name.
bool comp_read_font_line(const char16_t* line, CompositionFont* font) {
  bool named = false;
  const char16_t* at;
  if (comp_wide_find(line, "FICHIER")) named = comp_quoted_file_name(line, font->file_name);
  if ((at = comp_wide_find(line, "OMBRAGE"))) {
    font->shadow_on = 1;
    int32_t offset[2];
    const int32_t got = comp_scan_value(at, "(%d,%d)", offset, 2);
    if (got > 0) font->shadow_dx = offset[0];
    if (got > 1) font->shadow_dy = offset[1];
  }
  if ((at = comp_wide_find(line, "SIZE"))) comp_scan_value(at, "%d", &font->size, 1);
  if (comp_wide_find(line, "GRAS")) font->bold = 1;
  if ((at = comp_wide_find(line, "OUTLINE"))) comp_scan_value(at, "%d", &font->outline_passes, 1);
  if ((at = comp_wide_find(line, "DEGRADE"))) {
    font->colouring = COMP_COLOURING_DEGRADE;
    int32_t colours[6] = {};
    const int32_t got = comp_scan_value(at, "(%d,%d,%d)/(%d,%d,%d)", colours, 6);
    for (int32_t i = 0; i < got; ++i) {
      (i < 3 ? font->top_colour[i] : font->bottom_colour[i - 3]) = colours[i];
    }
  }
  if (comp_wide_find(line, "SINUS")) font->colouring = COMP_COLOURING_SINUS;
  return named;
}

void comp_read_font_entry(CompReader* reader, const char16_t* name) {
  CompositionFont font = {};
  comp_wide_copy(font.name, COMP_ENTRY_NAME_UNITS, name);
  if (!comp_open_entry(reader)) return;
  bool named = false, closed = false;
  char16_t line[COMP_LINE_UNITS + 1];
  while (!closed && comp_next_line(&reader->cursor, line, COMP_LINE_UNITS + 1)) {
    named = comp_read_font_line(line, &font) || named;
    closed = comp_wide_find_unit(line, u'}') != nullptr;  // the closing line's keywords count
  }
  if (!closed) comp_warn_cut_short(reader);
  if (!named || font.size == 0) return;
  if (font.size < 0 || font.size > COMP_MAX_FONT_SIZE) {
    comp_warn(reader, COMP_WARN_FONT_SIZE, "a font size outside 1 to 1024; that font is dropped");
    return;
  }
  CompositionScript* script = reader->script;
  if (script->font_count >= COMP_MAX_ENTRIES) {
    comp_warn(reader, COMP_WARN_FONTS_FULL, "more than 256 fonts; the others are dropped");
    return;
  }
  comp_open_font_face(reader, &font);
  script->fonts[script->font_count++] = font;
}

// Each token of the block before the closing one names an entry whose lines follow it.
void comp_read_entries(CompReader* reader, void (*read_entry)(CompReader*, const char16_t*)) {
  if (!comp_open_block(reader)) return;
  std::u16string token;
  while (comp_next_token(&reader->cursor, &token)) {
    if (comp_wide_find_unit(token.c_str(), u'}')) return;
    read_entry(reader, token.c_str());
  }
  comp_warn_cut_short(reader);
}

// ---- Bitmaps ------------------------------------------------------------------------------------

enum CompBitmapKind { COMP_BITMAP_NONE, COMP_BITMAP_FILE, COMP_BITMAP_CLOUDS };

// Grey pictures arrive with one byte per pixel; the renderer reads four.
void comp_widen_grey(ImageRecord* picture) {
  const size_t count = size_t(picture->width) * picture->height;
  uint8_t* rgba = static_cast<uint8_t*>(std::malloc(count * 4));
  if (rgba) {
    for (size_t i = 0; i < count; ++i) {
      std::memset(rgba + 4 * i, picture->pixels[i], 3);
      rgba[4 * i + 3] = 255;
    }
  }
  std::free(picture->pixels);
  picture->pixels = rgba;
  picture->is_grey = 0;
}

// The named file's ".jp2" form, else its ".png" form (the extension after the last '.' is
// replaced, or added when the name has none).
void comp_load_bitmap_file(CompReader* reader, CompositionBitmap* bitmap) {
  std::string base = comp_folder_path(bitmap->file_name);
  const size_t dot = base.find_last_of('.');
  const size_t slash = base.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  ImageRecord picture = {};
  img_read_jpeg2000((base + ".jp2").c_str(), &picture);
  if (!picture.pixels) img_read_png((base + ".png").c_str(), &picture);
  if (picture.pixels && picture.is_grey) comp_widen_grey(&picture);
  if (!picture.pixels) {
    img_print("%s: bitmap %s.jp2 or .png cannot be read; it is not drawn", reader->path,
              base.c_str());
    return;
  }
  bitmap->width = picture.width;
  bitmap->height = picture.height;
  bitmap->pixels = picture.pixels;
}

// Blocks larger than the largest cloud are not kept as spare pixels.
constexpr size_t COMP_MAX_CLOUD_BYTES = size_t{COMP_MAX_CLOUD_SIDE} * COMP_MAX_CLOUD_SIDE * 4;

// At least `bytes` bytes, their contents left as they were.
uint8_t* comp_take_pixels(size_t bytes) {
  {
    std::lock_guard<std::mutex> hold(comp_spare_pixels.lock);
    if (comp_spare_pixels.block && comp_spare_pixels.bytes >= bytes) {
      comp_spare_pixels.bytes = 0;
      return std::exchange(comp_spare_pixels.block, nullptr);
    }
  }
  return static_cast<uint8_t*>(std::malloc(bytes));
}

// `block` holds at least `bytes` bytes; the smaller of it and the spare block is freed.
void comp_give_back_pixels(uint8_t* block, size_t bytes) {
  if (block && bytes <= COMP_MAX_CLOUD_BYTES) {
    std::lock_guard<std::mutex> hold(comp_spare_pixels.lock);
    if (bytes > comp_spare_pixels.bytes || !comp_spare_pixels.block) {
      std::swap(block, comp_spare_pixels.block);
      comp_spare_pixels.bytes = bytes;
    }
  }
  std::free(block);
}

// Grid values into opaque pixels (opaque so that BITMAP draws clouds whole), in place: the grid
// fills the front of the pixel buffer, rows of width + 1 bytes, and the pixels are written from
// the last one back. Pixel (x, y) takes the bytes from 4 * (width * y + x) on, at or past its
// own grid value at (width + 1) * y + x, so past every value still to be read.
void comp_shade_cloud_pixels(uint8_t* pixels, int32_t width, int32_t height,
                             const uint32_t (&shades)[256]) {
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* row = pixels + size_t(y) * (width + 1);
    uint8_t* out = pixels + size_t(y) * width * 4;
    for (int32_t x = width - 1; x >= 0; --x) std::memcpy(out + size_t(x) * 4, &shades[row[x]], 4);
  }
}

// The pixel of each grid value v: v * colour / 255 for every channel, then 255; in memory order.
void comp_make_cloud_shades(const int32_t (&colour)[5], uint32_t (&shades)[256]) {
  for (int64_t v = 0; v < 256; ++v) {
    uint8_t pixel[4] = {0, 0, 0, 255};
    for (int channel = 0; channel < 3; ++channel) {
      pixel[channel] = static_cast<uint8_t>(v * colour[channel] / 255);
    }
    std::memcpy(&shades[v], pixel, 4);
  }
}

// A bitmap's 4 * width * height bytes hold its (width + 1) * (height + 1) grid as well: the cloud
// costs one block, not a second one the size of the grid.
void comp_make_cloud_bitmap(CompReader* reader, CompositionBitmap* bitmap, const int32_t (&c)[5]) {
  const int32_t width = c[3], height = c[4];
  if (!comp_clouds_sides_fit(width, height)) {
    comp_warn(reader, COMP_WARN_CLOUD_SIZE, "a CLOUDS size outside 1 to 4096; not drawn");
    return;
  }
  uint8_t* pixels = comp_take_pixels(size_t(width) * height * 4);
  if (!pixels) return;
  std::memset(pixels, 0, size_t(width + 1) * (height + 1));
  comp_fill_clouds_grid(pixels, width, height);
  uint32_t shades[256];
  comp_make_cloud_shades(c, shades);
  comp_shade_cloud_pixels(pixels, width, height, shades);
  bitmap->width = width;
  bitmap->height = height;
  bitmap->pixels = pixels;
}

void comp_read_bitmap_entry(CompReader* reader, const char16_t* name) {
  CompositionBitmap bitmap = {};
  comp_wide_copy(bitmap.name, COMP_ENTRY_NAME_UNITS, name);
  if (!comp_open_entry(reader)) return;
  CompBitmapKind kind = COMP_BITMAP_NONE;
  int32_t clouds[5] = {};
  bool closed = false;
  char16_t line[COMP_LINE_UNITS + 1];
  while (comp_next_line(&reader->cursor, line, COMP_LINE_UNITS + 1)) {
    if (comp_wide_find_unit(line, u'}')) {  // the closing line is not searched
      closed = true;
      break;
    }
    const char16_t* at;
    if (comp_wide_find(line, "FICHIER") && comp_quoted_file_name(line, bitmap.file_name)) {
      kind = COMP_BITMAP_FILE;
    }
    if ((at = comp_wide_find(line, "CLOUDS"))) {
      comp_scan_value(at, "(%d,%d,%d,%d,%d)", clouds, 5);
      kind = COMP_BITMAP_CLOUDS;
    }
    if ((at = comp_wide_find(line, "OMBRAGE"))) {
      bitmap.shadow_on = 1;
      int32_t offset[2];
      const int32_t got = comp_scan_value(at, "(%d,%d)", offset, 2);
      if (got > 0) bitmap.shadow_dx = offset[0];
      if (got > 1) bitmap.shadow_dy = offset[1];
    }
    if ((at = comp_wide_find(line, "OUTLINE")))
      comp_scan_value(at, "%d", &bitmap.outline_passes, 1);
  }
  if (!closed) comp_warn_cut_short(reader);
  if (kind == COMP_BITMAP_NONE) return;
  CompositionScript* script = reader->script;
  if (script->bitmap_count >= COMP_MAX_ENTRIES) {
    comp_warn(reader, COMP_WARN_BITMAPS_FULL, "more than 256 bitmaps; the others are dropped");
    return;
  }
  if (kind == COMP_BITMAP_FILE) comp_load_bitmap_file(reader, &bitmap);
  if (kind == COMP_BITMAP_CLOUDS) comp_make_cloud_bitmap(reader, &bitmap, clouds);
  script->bitmaps[script->bitmap_count++] = bitmap;
}

// ---- Quoted texts -------------------------------------------------------------------------------

// A new text of at most COMP_TEXT_UNITS units with every "$x$" replaced by the window title.
char16_t* comp_substitute_title(const char16_t* text) {
  char16_t* out = static_cast<char16_t*>(std::calloc(COMP_TEXT_UNITS, sizeof(char16_t)));
  if (!out) return nullptr;
  size_t length = 0;
  auto put = [&](char16_t unit) {
    if (length + 1 < COMP_TEXT_UNITS) out[length++] = unit;
  };
  for (const char16_t* at = text; *at;) {
    if (at[0] == u'$' && at[1] == u'x' && at[2] == u'$') {
      for (const char* title = comp_title; *title; ++title) {
        put(static_cast<unsigned char>(*title));
      }
      at += 3;
    } else {
      put(*at++);
    }
  }
  out[length] = 0;
  return out;
}

// The text that opens with `first`: a token holding exactly one double quote gathers the tokens
// up to the next such token, each after one blank; the text ends at its first double quote.
// False when the script ends before the text is closed.
bool comp_read_quoted_text(CompReader* reader, const char16_t* first, char16_t** out) {
  constexpr size_t capacity = 4 * COMP_TEXT_UNITS;
  char16_t gathered[capacity];
  size_t length = 0;
  auto append = [&](const char16_t* piece) {
    for (; *piece && length + 1 < capacity; ++piece) gathered[length++] = *piece;
  };
  const bool open = comp_wide_count_unit(first, u'"') == 1;
  append(first[0] == u'"' ? first + 1 : first);
  if (open) {
    std::u16string token;
    bool closed = false;
    while (!closed && comp_next_token(&reader->cursor, &token)) {
      append(u" ");
      append(token.c_str());
      closed = comp_wide_count_unit(token.c_str(), u'"') == 1;
    }
    if (!closed) {
      comp_warn(reader, COMP_WARN_TEXT_OPEN, "a text is not closed by a double quote; dropped");
      return false;
    }
  }
  gathered[length] = 0;
  char16_t* quote = const_cast<char16_t*>(comp_wide_find_unit(gathered, u'"'));
  if (quote) *quote = 0;
  *out = comp_substitute_title(gathered);
  return *out != nullptr;
}

// ---- Operations ---------------------------------------------------------------------------------

struct CompOpWord {
  const char* word;
  int32_t code;
};

// Tested in this order: the longer words contain the shorter ones.
const CompOpWord comp_op_words[] = {
    {"MOSAIC", COMP_OP_MOSAIC},         {"ETIRER", COMP_OP_ETIRER},
    {"CTEXTE", COMP_OP_CTEXTE},         {"TEXTE", COMP_OP_TEXTE},
    {"FBITMAP", COMP_OP_FBITMAP},       {"BITMAP", COMP_OP_BITMAP},
    {"ONDEOMBREE", COMP_OP_ONDEOMBREE}, {"ONDE", COMP_OP_ONDE},
    {"EMBOSS", COMP_OP_EMBOSS},         {"CARREDEGRADE", COMP_OP_CARREDEGRADE},
};

// The next token scanned with the pattern; false when the script has no token left.
bool comp_scan_next_token(CompReader* reader, const char* pattern, int32_t* values,
                          int32_t capacity) {
  std::u16string token;
  if (!comp_next_token(&reader->cursor, &token)) return false;
  comp_scan(token.c_str(), pattern, values, capacity);
  return true;
}

bool comp_scan_position(CompReader* reader, CompositionOp* op) {
  int32_t position[2] = {};
  if (!comp_scan_next_token(reader, "(%d,%d)", position, 2)) return false;
  op->x = position[0];
  op->y = position[1];
  return true;
}

// The operation's fields from the text after its '=' and the tokens that follow; false when the
// script ends before the operation does.
bool comp_read_op_fields(CompReader* reader, const char16_t* value, CompositionOp* op) {
  int32_t v[3] = {};
  switch (op->code) {
    case COMP_OP_MOSAIC:
    case COMP_OP_ETIRER:
    case COMP_OP_FBITMAP:
    case COMP_OP_BITMAP:
      comp_wide_copy(op->name, COMP_OP_NAME_UNITS, value);
      return comp_scan_position(reader, op);
    case COMP_OP_CTEXTE:
    case COMP_OP_TEXTE: {
      comp_wide_copy(op->name, COMP_OP_NAME_UNITS, value);
      std::u16string first;
      return comp_scan_position(reader, op) && comp_next_token(&reader->cursor, &first) &&
             comp_read_quoted_text(reader, first.c_str(), &op->text);
    }
    case COMP_OP_ONDEOMBREE:
      comp_scan(value, "(%d,%d)", v, 2);
      op->param1 = v[0], op->param2 = v[1];
      return comp_scan_position(reader, op);
    case COMP_OP_ONDE:
      comp_scan(value, "(%d,%d)", v, 2);
      op->param1 = v[0], op->param2 = v[1];
      return true;
    case COMP_OP_EMBOSS:
      comp_scan(value, "(%d,%d,%d)", v, 3);
      op->x = v[0], op->y = v[1], op->param2 = v[2];
      if (!comp_scan_next_token(reader, "(%d,%d,%d)", v, 3)) return false;
      op->r = v[0], op->g = v[1], op->b = v[2];
      return true;
    case COMP_OP_CARREDEGRADE: {
      comp_scan(value, "COULEUR(%d,%d,%d)", v, 3);
      op->r = v[0], op->g = v[1], op->b = v[2];
      int32_t size[2] = {};
      if (!comp_scan_position(reader, op) || !comp_scan_next_token(reader, "(%d,%d)", size, 2)) {
        return false;
      }
      op->w = size[0], op->h = size[1];
      return true;
    }
    default: return false;
  }
}

void comp_read_op(CompReader* reader, const char16_t* token) {
  CompositionOp op = {};
  for (const CompOpWord& word : comp_op_words) {
    if (comp_wide_find(token, word.word)) {
      op.code = word.code;
      break;
    }
  }
  if (op.code == 0) return;  // not an operation: skipped
  const char16_t* equals = comp_wide_find_unit(token, u'=');
  const char16_t* value = equals ? equals + 1 : u"";
  if (!comp_read_op_fields(reader, value, &op)) {
    if (!(reader->warned & COMP_WARN_TEXT_OPEN)) comp_warn_cut_short(reader);
    std::free(op.text);
    return;
  }
  CompositionScript* script = reader->script;
  if (script->op_count >= COMP_MAX_ENTRIES) {
    comp_warn(reader, COMP_WARN_OPS_FULL, "more than 256 operations; the others are dropped");
    std::free(op.text);
    return;
  }
  script->ops[script->op_count++] = op;
}

void comp_read_ops(CompReader* reader) {
  if (!comp_open_block(reader)) return;
  std::u16string token;
  while (comp_next_token(&reader->cursor, &token)) {
    if (comp_wide_find_unit(token.c_str(), u'}')) return;
    comp_read_op(reader, token.c_str());
  }
  comp_warn_cut_short(reader);
}

}  // namespace

// ---- The script ---------------------------------------------------------------------------------

namespace {

CompositionScript* comp_take_record() {
  CompositionScript* script = comp_spare_record.record.exchange(nullptr);
  return script ? script : static_cast<CompositionScript*>(std::calloc(1, sizeof *script));
}

// Entries past a table's count are never written, so clearing the counted ones leaves the record
// as zero as a new one. A record whose counts are out of range is cleared whole.
void comp_clear_record(CompositionScript* script) {
  const auto in_range = [](int32_t count) { return count >= 0 && count <= COMP_MAX_ENTRIES; };
  if (!in_range(script->font_count) || !in_range(script->bitmap_count) ||
      !in_range(script->op_count)) {
    std::memset(script, 0, sizeof *script);
    return;
  }
  std::memset(script->fonts, 0, sizeof script->fonts[0] * size_t(script->font_count));
  std::memset(script->bitmaps, 0, sizeof script->bitmaps[0] * size_t(script->bitmap_count));
  std::memset(script->ops, 0, sizeof script->ops[0] * size_t(script->op_count));
  script->font_count = script->bitmap_count = script->op_count = 0;
}

void comp_give_back_record(CompositionScript* script) {
  comp_clear_record(script);
  CompositionScript* expected = nullptr;
  if (!comp_spare_record.record.compare_exchange_strong(expected, script)) std::free(script);
}

}  // namespace

void comp_wide_to_narrow(char* out, size_t size, const char16_t* text) {
  if (size == 0) return;
  size_t i = 0;
  for (; text[i] && text[i] < 256 && i + 1 < size; ++i) out[i] = static_cast<char>(text[i]);
  out[i] = 0;
}

CompositionScript* comp_read_script(const char* path) {
  if (!path) return nullptr;
  if (!comp_ft_library && FT_Init_FreeType(&comp_ft_library) != 0) {
    img_print("FreeType cannot start; composition texts are not drawn");
    comp_ft_library = nullptr;
  }
  std::vector<char16_t> units;
  if (!comp_read_units(path, &units)) return nullptr;
  CompositionScript* script = comp_take_record();
  if (!script) return nullptr;
  CompReader reader = {path, {units.data(), units.size(), 0}, script, 0};
  std::u16string token;
  char narrow[1024];
  while (comp_next_token(&reader.cursor, &token)) {
    comp_wide_to_narrow(narrow, sizeof narrow, token.c_str());
    std::printf("%s\n", narrow);
    if (comp_wide_equal_ascii(token.c_str(), "FONTES")) {
      comp_read_entries(&reader, comp_read_font_entry);
    } else if (comp_wide_equal_ascii(token.c_str(), "BITMAPS")) {
      comp_read_entries(&reader, comp_read_bitmap_entry);
    } else if (comp_wide_equal_ascii(token.c_str(), "COMPOSITION")) {
      comp_read_ops(&reader);
      break;
    } else if (comp_wide_equal_ascii(token.c_str(), "END")) {
      break;
    }
  }
  return script;
}

void comp_free_script(CompositionScript* script) {
  if (!script) return;
  for (int32_t i = 0; i < script->font_count; ++i) {
    if (script->fonts[i].face) FT_Done_Face(script->fonts[i].face);
  }
  for (int32_t i = 0; i < script->bitmap_count; ++i) {
    const CompositionBitmap& bitmap = script->bitmaps[i];
    comp_give_back_pixels(bitmap.pixels, size_t(bitmap.width) * bitmap.height * 4);
  }
  for (int32_t i = 0; i < script->op_count; ++i) std::free(script->ops[i].text);
  comp_give_back_record(script);
}

int32_t comp_find_font(const CompositionScript* script, const char16_t* name) {
  for (int32_t i = 0; i < script->font_count; ++i) {
    if (comp_wide_equal(script->fonts[i].name, name)) return i;
  }
  return -1;
}

int32_t comp_find_bitmap(const CompositionScript* script, const char16_t* name) {
  for (int32_t i = 0; i < script->bitmap_count; ++i) {
    if (comp_wide_equal(script->bitmaps[i].name, name)) return i;
  }
  return -1;
}
