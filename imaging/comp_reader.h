// Composition scripts: UTF-16 texts that describe a picture by the outline fonts and bitmaps it
// uses (FONTES, BITMAPS) and a list of drawing operations (COMPOSITION), read into one
// CompositionScript that comp_render draws. Every table, name and text of the record has a fixed
// capacity; the reader cuts or drops what does not fit, with one diagnostic, and never writes
// past it.
#pragma once

#include <cstddef>
#include <cstdint>

struct FT_LibraryRec_;
struct FT_FaceRec_;

constexpr int COMP_MAX_ENTRIES = 256;       // fonts, bitmaps and operations, each
constexpr int COMP_FILE_NAME_SIZE = 256;    // 8-bit file names, terminator included
constexpr int COMP_ENTRY_NAME_UNITS = 256;  // font and bitmap names, terminator included
constexpr int COMP_OP_NAME_UNITS = 512;     // an operation's font or bitmap name
constexpr int COMP_TEXT_UNITS = 256;        // an operation's text, terminator included
constexpr int COMP_LINE_UNITS = 255;        // entry lines are read in pieces of this many units
// Font sizes and cloud bitmap sides above these are refused: no slide needs more, and they bound
// every picture the renderer makes from them.
constexpr int32_t COMP_MAX_FONT_SIZE = 1024;
constexpr int32_t COMP_MAX_CLOUD_SIDE = 4096;
// Scripts are small texts; a larger file is refused before it is read.
constexpr size_t COMP_MAX_FILE_BYTES = size_t{4} << 20;

enum CompositionColouring : int32_t {
  COMP_COLOURING_NONE = 0,
  COMP_COLOURING_DEGRADE = 1,  // top_colour at the top row to bottom_colour at the bottom
  COMP_COLOURING_SINUS = 2,    // the same gradient on rows bent by a sine along the text
};

enum CompositionOpCode : int32_t {
  COMP_OP_MOSAIC = 1,
  COMP_OP_TEXTE = 2,
  COMP_OP_BITMAP = 3,
  COMP_OP_ETIRER = 4,
  COMP_OP_CARREDEGRADE = 5,
  COMP_OP_CTEXTE = 6,
  COMP_OP_FBITMAP = 7,
  COMP_OP_ONDE = 8,
  COMP_OP_ONDEOMBREE = 9,
  COMP_OP_EMBOSS = 10,
};

struct CompositionFont {
  char file_name[COMP_FILE_NAME_SIZE];
  char16_t name[COMP_ENTRY_NAME_UNITS];
  FT_FaceRec_* face;        // null when the file could not be opened; closed by comp_free_script
  int32_t ascent, descent;  // face bounding box in whole pixels at the set size
  int32_t bold_spacing;     // extra pen advance of a bold font, 26.6
  int32_t size;
  int32_t shadow_on, shadow_dx, shadow_dy;
  int32_t outline_passes;
  int32_t colouring;  // CompositionColouring
  int32_t top_colour[3], bottom_colour[3];
  uint8_t bold;
};

struct CompositionBitmap {
  char file_name[COMP_FILE_NAME_SIZE];
  char16_t name[COMP_ENTRY_NAME_UNITS];
  int32_t width, height;  // 0 when the file could not be read
  uint8_t* pixels;        // RGBA, malloc'd and owned by the script; null when not read
  int32_t shadow_on, shadow_dx, shadow_dy;
  int32_t outline_passes;
};

struct CompositionOp {
  int32_t code;  // CompositionOpCode
  int32_t x, y;  // reference units (1280 x 1024), or what the operation makes of them
  char16_t name[COMP_OP_NAME_UNITS];
  char16_t* text;  // TEXTE and CTEXTE: malloc'd, COMP_TEXT_UNITS at most; else null
  int32_t w, h;
  int32_t r, g, b;
  int32_t param1, param2;
};

struct CompositionScript {
  int32_t bitmap_count;
  CompositionBitmap bitmaps[COMP_MAX_ENTRIES];
  int32_t font_count;
  CompositionFont fonts[COMP_MAX_ENTRIES];
  int32_t op_count;
  CompositionOp ops[COMP_MAX_ENTRIES];
};

// The folder that font and bitmap file names are relative to; "." until the game sets it.
extern char comp_folder[512];
// What "$x$" in a text becomes: the game window's title.
extern char comp_title[64];
// The FreeType library of compositions, made by the first comp_read_script.
extern FT_LibraryRec_* comp_ft_library;

// Reads the script at `path` into a new record (free it with comp_free_script). Null, with one
// diagnostic, when the file cannot be read, is larger than COMP_MAX_FILE_BYTES, is not UTF-16
// (little-endian with or without its byte-order mark, or big-endian with its mark) or holds an
// odd number of bytes.
CompositionScript* comp_read_script(const char* path);
// Closes the fonts and frees the bitmaps, the texts and the record; null is fine.
void comp_free_script(CompositionScript* script);

// The first entry of that name, or -1.
int32_t comp_find_font(const CompositionScript* script, const char16_t* name);
int32_t comp_find_bitmap(const CompositionScript* script, const char16_t* name);

// UTF-16 into 8-bit text unit by unit, at most `size` - 1 characters; a unit of 256 or more ends
// the text there.
void comp_wide_to_narrow(char* out, size_t size, const char16_t* text);

// The (width + 1) x (height + 1) grid of a procedural cloud bitmap, made with rand(): its first
// and last rows are equal, and so are its first and last columns, so the width x height bitmap
// cut from it tiles. malloc'd; null for sides outside 1 to COMP_MAX_CLOUD_SIDE.
uint8_t* comp_make_clouds_grid(int32_t width, int32_t height);

// Whether both sides are within 1 to COMP_MAX_CLOUD_SIDE.
bool comp_clouds_sides_fit(int32_t width, int32_t height);

// The same grid made in (width + 1) * (height + 1) zeroed bytes at `values`, rows of width + 1;
// the sides must fit.
void comp_fill_clouds_grid(uint8_t* values, int32_t width, int32_t height);
