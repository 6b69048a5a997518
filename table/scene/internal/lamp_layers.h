// The three playfield layers of the loaded table ("eteint" with every lamp off, "allume" with
// every lamp on, "rampe" the ramps) and the working playfield the lamps are drawn into, with the
// raw layer cache they are read from: "%s%s/%s.raw" under the cache folder, 576 x 1050 RGBA,
// rows top to bottom, no header, exactly 2,419,200 bytes. A cache file that is missing or of
// another size is rebuilt from the table's picture; when the cache cannot be written (a read-only
// game folder) the decoded layer is kept in memory in the row's table_layer_slots entry and the
// table's loads take it from there; a picture that cannot be used leaves a plain playfield, with
// one diagnostic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/imaging.h"
#include "table/scene/table.h"

extern uint8_t* lamp_playfield_pixels;  // the unlit layer with the lamps drawn in

// The four buffers, allocated once at start-up (lamp_allocate_layers) and freed at exit.
void lamp_free_layers();

// lamp_write_layer_cache from the layer's picture already decoded (left to the caller to free).
bool lamp_write_layer_cache_from(const ImageRecord& picture, const char* layer, int row);
// The same, and when the file cannot be written a usable picture's pixels move into the row's kept
// layer (the picture is then left without pixels). True when the cache file was written.
bool lamp_write_or_keep_layer(ImageRecord& picture, const char* layer, int row);
// The layer the row keeps in memory for want of a cache file, or null.
const uint8_t* lamp_kept_layer(const char* layer, int row);
// Frees the row's kept layers (table_release_all).
void lamp_free_kept_layers(int row);

// Table loading's step for the lamps of table number n (1-based): the three layers, the layout
// (for the drop-target blocks), the playfield and ramp tiles, every lamp, and the target objects.
void lamp_load_layers(const char* layout_path, int n);
