// The three playfield layers of the loaded table ("eteint" with every lamp off, "allume" with
// every lamp on, "rampe" the ramps) and the working playfield the lamps are drawn into, with the
// raw layer cache they are read from: "%s%s/%s.raw" under the cache folder, 576 x 1050 RGBA,
// rows top to bottom, no header, exactly 2,419,200 bytes. A cache file that is missing or of
// another size is rebuilt from the table's picture; a picture that cannot be used leaves a plain
// playfield, with one diagnostic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/imaging.h"

constexpr int LAMP_LAYER_WIDTH = 576;
constexpr int LAMP_LAYER_HEIGHT = 1050;
constexpr int LAMP_LAYER_BYTES = LAMP_LAYER_WIDTH * LAMP_LAYER_HEIGHT * 4;  // 2,419,200

extern uint8_t* lamp_unlit_layer;       // "eteint"
extern uint8_t* lamp_lit_layer;         // "allume"
extern uint8_t* lamp_ramp_layer;        // "rampe"
extern uint8_t* lamp_playfield_pixels;  // the unlit layer with the lamps drawn in

// The four buffers, allocated once at start-up and freed at exit.
void lamp_allocate_layers();
void lamp_free_layers();

// The cache path of a layer of catalogue row `row`; false when the row has no folder or the
// path does not fit.
bool lamp_layer_cache_path(char* out, int capacity, const char* layer, int row);

// Writes the cache file of a layer from "data/tables/<folder>/gfx/<layer>". False, with one
// diagnostic, when the picture is missing, not 576 x 1050 in colour, or the file cannot be
// written.
bool lamp_write_layer_cache(const char* layer, int row);
// The same from the layer's picture already decoded (left to the caller to free).
bool lamp_write_layer_cache_from(const ImageRecord& picture, const char* layer, int row);

// Reads a layer ("eteint", "allume" or "rampe") of a catalogue row into its buffer and returns
// the buffer (null for another name). When the cache cannot be used it is rebuilt; when that
// fails too the buffer is left a plain grey playfield.
uint8_t* lamp_read_layer(const char* layer, int row);

// lamp_read_layer with the cache file's bytes given in memory in place of the file: `size` bytes
// that are a whole layer are the layer; any other size is rebuilt from the picture as a cache file
// of that size would be (the rebuild writes and reads the cache file itself). Both give the same
// layer, the same cache file and the same diagnostics for the same bytes. The bytes may be the
// layer's own buffer, but must not overlap it otherwise.
uint8_t* lamp_read_layer_bytes(const char* layer, int row, const uint8_t* bytes, size_t size);

// Table loading's step for the lamps of table number n (1-based): the three layers, the layout
// (for the drop-target blocks), the playfield and ramp tiles, every lamp, and the target objects.
void lamp_load_layers(const char* layout_path, int n);
