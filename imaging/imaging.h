// The public face of the picture library: what the engine, the fonts, the table scene, the game,
// the writers, the demo data, the benchmarks and the fuzzers call of it. Decoded pictures and
// their loading by file kind, the PNG reader and writer with its kept buffer, JPEG 2000 decoding,
// text styles rasterised with FreeType into glyph strips, and composition scripts and their
// renderer, all on the CPU: the library draws nothing (the bitmap fonts cut from its strips are
// drawn by fonts/, above the engine). Where its diagnostics go has a face of its own, included
// here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/img_imports.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// Puts every global of the picture library back to its start value: the composition folder,
// title, target and scales, the imports, and the spare pixels and record kept between scripts,
// which it frees. It also closes the FreeType library that compositions open, so every
// composition script is freed before it.
void img_reset_state();

// ---- Pictures -----------------------------------------------------------------------------------

struct ImageRecord {
  uint8_t* pixels;  // rows top to bottom; R, G, B, A per pixel, or 1 byte when is_grey; malloc'd,
                    // owned and freed (free) by the caller
  int32_t width;
  int32_t height;
  int32_t has_alpha;  // 1 when the source carried its own alpha channel
  int32_t is_grey;    // 1 for one-channel sources: pixels hold 1 byte per pixel
};

// Fills `record` from the first of "<name>.png", "<name>.jp2" and "<name>.j2k" that opens, where
// <name> is `path` with its extension cut. Paths too long for the 512-byte name buffers are
// refused. A loader that finds or accepts nothing leaves the record exactly as it was handed in;
// callers set `pixels` to null first when they need to tell.
void img_load_image(ImageRecord* record, const char* path);
// Why img_load_image gives no picture for `path`, as a diagnostic's text: the file it tried and
// what was wrong with it ("data/a.png: declares 70000 x 70000 pixels, beyond ..."), or that no
// file of the name opens. Writes into reason (capacity bytes).
void img_explain_load_failure(const char* path, char* reason, size_t capacity);

// The whole file in a new malloc'd buffer (the caller frees it), its size in `size`; null when the
// file cannot be opened or read. Opens through the platform's path resolver.
uint8_t* img_read_file(const char* path, size_t* size);

// ---- PNG and JPEG 2000 --------------------------------------------------------------------------

// Fills `record` from a PNG file (8-bit grey, RGB, palette and RGBA, not interlaced). A file that
// cannot be opened, or whose header the reader refuses (sizes beyond the limits, other bit depths,
// interlacing, other colour types), leaves the record untouched. A bad IHDR checksum gives the
// size, the flags and a zeroed picture; IDAT chunks with a bad checksum are left out. A file that
// ends inside its picture data gives the rows it holds, the rest blank, and a line naming the
// file (img_print).
void img_read_png(const char* path, ImageRecord* record);
// The same for a PNG file's bytes held in memory (`size` bytes at `bytes`).
void img_decode_png_bytes(const uint8_t* bytes, size_t size, ImageRecord* record);
// The size a PNG file's header declares, when it is a header the reader decodes (8-bit, not
// interlaced, a known colour type, sizes within the limits); false otherwise. The file's other
// chunks and checksums are not looked at.
bool img_png_declared_size(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height);

// A pixel buffer kept by a caller that decodes picture after picture, so that each one costs
// neither an allocation nor, for a large picture, fresh pages from the system; with it the
// filtered rows of RGB and palette pictures, which are decoded through a buffer of their own.
struct ImgKeptPixels {
  uint8_t* buffer;  // malloc'd, grown as pictures need; freed by img_free_kept_pixels
  size_t capacity;
  uint8_t* rows;  // the same for the filtered rows
  size_t rows_capacity;
};
// img_decode_png_bytes into the kept buffer: the same record, except that its pixels point into
// `kept` (not the caller's to free) and stay valid until the next decode into it.
void img_decode_png_bytes_kept(const uint8_t* bytes, size_t size, ImageRecord* record,
                               ImgKeptPixels* kept);
void img_free_kept_pixels(ImgKeptPixels* kept);

// A JPEG 2000 file's bytes (a .jp2 container or a bare codestream) decoded into the kept buffer:
// 1 component gives a grey picture, 3 an RGB one with alpha 255, 4 an RGBA one. A file without a
// codestream, one the decoder rejects, another component count, or subsampled components leave
// the record untouched.
void img_decode_jpeg2000_bytes_kept(const uint8_t* bytes, size_t size, ImageRecord* record,
                                    ImgKeptPixels* kept);

// The screenshot writer: pixels (4 bytes per pixel; R, G, B used) as an RGB PNG (Sub filter on
// every row, one IDAT of fixed-code DEFLATE). Nothing is written when the file cannot be created
// or the record holds no picture.
void img_write_png(const char* path, const ImageRecord* record);

// CRC-32 of PNG chunks: the register after running the table over the bytes from 0xFFFFFFFF,
// without the final inversion (callers invert it).
uint32_t img_crc32(const uint8_t* bytes, size_t size);
void img_make_crc_table();

// Adler-32 (RFC 1950) of the bytes, as the zlib trailer holds it.
uint32_t img_adler32(const uint8_t* bytes, size_t size);

// ---- Text styles (FreeType) ---------------------------------------------------------------------

// A TextStyle carries the face and every drawing attribute of text made into pictures: the
// characters 33 to 255 into an RGBA glyph strip with outline, drop shadow and a vertical colour
// gradient or a tiled pattern, from which the bitmap fonts (fonts/fonts.h) cut a font. Strips are
// malloc'd and freed by the receiver.
constexpr int FONT_STRIP_GLYPHS = 223;  // a rendered strip holds the characters 33 to 255

struct TextStyle {
  FT_FaceRec_* face;              // set by font_open_logo_face; null when none could be opened
  FT_LibraryRec_* library;        // set by the creator (FT_Init_FreeType)
  int32_t ascent;                 // face bounding box top in whole pixels at the set size
  int32_t descent;                // face bounding box bottom in whole pixels
  int32_t bold_spacing;           // extra pen advance per character, 26.6
  int32_t y_scale;                // the size's vertical scale, 16.16
  int32_t map_width, map_height;  // size of the last map or strip made
  int32_t fill_top[3], fill_bottom[3];  // R, G, B 0 to 255 at the top and at the bottom row
  int32_t outline_top[3], outline_bottom[3];
  int32_t shadow_dx, shadow_dy;  // pixels at twice the output size
  uint8_t shadow_on;
  int32_t size;                   // output pixels per em; glyphs are rendered at twice that
  int32_t outline_passes;         // one-pixel outline growth passes
  const uint8_t* pattern_pixels;  // RGBA pattern, or null for the gradient fill
  int32_t pattern_width, pattern_height;
  int32_t shadow_alpha;
  int32_t bold_percent;  // bold strength in per cent of the em
};

// Style attribute numbers of font_set_style; colours are 0xBBGGRR, pairs low and high 16 bits.
enum FontStyleAttribute : int32_t {
  FONT_STYLE_FILL = 0,
  FONT_STYLE_SIZE = 1,
  FONT_STYLE_FILL_TOP = 2,
  FONT_STYLE_FILL_BOTTOM = 3,
  FONT_STYLE_OUTLINE_PASSES = 4,
  FONT_STYLE_SHADOW_OFFSET = 5,  // dx low, dy high; switches the shadow on
  FONT_STYLE_PATTERN = 6,        // the value is the pattern's pointer
  FONT_STYLE_OUTLINE = 7,
  FONT_STYLE_OUTLINE_TOP = 8,
  FONT_STYLE_OUTLINE_BOTTOM = 9,
  FONT_STYLE_BOLD_PERCENT = 10,
  FONT_STYLE_PATTERN_SIZE = 11,  // width low, height high
  FONT_STYLE_SHADOW_ALPHA = 12,
};

// Sets one attribute; the value is pointer-wide so that the pattern's pointer survives. Unknown
// numbers change nothing.
void font_set_style(intptr_t value, int32_t number, TextStyle* style);

// Opens face 0 of "data/logo/zav.fnt" at `size` x 2 pixels per em and fills y_scale, ascent,
// descent and bold_spacing (set bold_percent first). False, with one diagnostic and no face, when
// the file is missing or FreeType refuses it.
bool font_open_logo_face(TextStyle* style);

// A new RGBA strip of the characters 33 to 255, each followed by two spaces, at the halved size
// (map_width x map_height); null without a face.
uint8_t* font_render_glyph_strip(TextStyle* style);

// ---- Compositions -------------------------------------------------------------------------------

// Composition scripts: UTF-16 texts that describe a picture by the outline fonts and bitmaps it
// uses (FONTES, BITMAPS) and a list of drawing operations (COMPOSITION), read into one
// CompositionScript that comp_render draws. Every table, name and text of the record has a fixed
// capacity; the reader cuts or drops what does not fit, with one diagnostic.
constexpr int COMP_MAX_ENTRIES = 256;       // fonts, bitmaps and operations, each
constexpr int COMP_FILE_NAME_SIZE = 256;    // 8-bit file names, terminator included
constexpr int COMP_ENTRY_NAME_UNITS = 256;  // font and bitmap names, terminator included
constexpr int COMP_OP_NAME_UNITS = 512;     // an operation's font or bitmap name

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

// Reads the script at `path` into a new record (free it with comp_free_script). Null, with one
// diagnostic, when the file cannot be read, is too large, is not UTF-16 (little-endian with or
// without its byte-order mark, or big-endian with its mark) or holds an odd number of bytes.
CompositionScript* comp_read_script(const char* path);
// Closes the fonts and frees the bitmaps, the texts and the record; null is fine.
void comp_free_script(CompositionScript* script);

// The first font entry of that name, or -1.
int32_t comp_find_font(const CompositionScript* script, const char16_t* name);

// The renderer draws a script's operations, in script order, into a new RGBA picture of the
// target size on the CPU. Script positions are given on a reference picture (1280 x 1024 in the
// game) and scaled to the target. Every read and write is clipped to the target and to the bitmap
// it samples.
extern int32_t comp_ref_width, comp_ref_height;
extern int32_t comp_target_width, comp_target_height;
extern float comp_scale_x, comp_scale_y;  // target / reference

// Sets the target size (each side kept within 1 to 8192) and the scales.
void comp_set_target_size(int32_t width, int32_t height);

// The rectangle of the target a text operation (TEXTE or CTEXTE) of the script paints at the
// target size set, its outline and shadow included; it may reach past the target, where drawing
// clips it. False when the operation draws no text (another kind, no text, no such font).
struct CompTextBox {
  int32_t x, y, width, height;
};
bool comp_text_box(const CompositionScript* script, const CompositionOp* op, CompTextBox* box);

// A new malloc'd picture of target width x height x 4 bytes, black before the first operation;
// its alpha bytes carry no meaning. Null only when the memory cannot be had.
uint8_t* comp_render(const CompositionScript* script);
