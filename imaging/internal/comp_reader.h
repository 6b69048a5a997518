// The composition reader's own: the script's remaining capacities, the colourings and operation
// codes, the FreeType library of compositions, the spare pixels and record kept between scripts,
// bitmap lookup, narrowing of UTF-16 texts and the procedural cloud bitmaps. The records and the
// reading calls are in the face; the reader never writes past a capacity.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "imaging/imaging.h"

constexpr int COMP_TEXT_UNITS = 256;  // an operation's text, terminator included
constexpr int COMP_LINE_UNITS = 255;  // entry lines are read in pieces of this many units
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

// The FreeType library of compositions, made by the first comp_read_script.
extern FT_LibraryRec_* comp_ft_library;

// The largest bitmap pixels freed with a script, kept for the next cloud they can hold: a
// cloud's pixels are its one large block, and a fresh block costs a page fault for every 4 KB
// written and a TLB flush when it is unmapped, more than the shading.
struct CompSparePixels {
  std::mutex lock;
  uint8_t* block = nullptr;
  size_t bytes = 0;
  ~CompSparePixels() { std::free(block); }
};
extern CompSparePixels comp_spare_pixels;

// A record is about 700 KB, mostly names and tables that a script leaves empty. One freed record
// is kept for the next script, cleared where it was used, so that reading a script costs neither
// a fresh mapping of that size nor its release.
struct CompSpareRecord {
  std::atomic<CompositionScript*> record{nullptr};
  ~CompSpareRecord() { std::free(record.exchange(nullptr)); }
};
extern CompSpareRecord comp_spare_record;

// The first bitmap entry of that name, or -1.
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
