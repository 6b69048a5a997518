// Picture slides: a screen-sized picture, read from a 1280 x 1024 picture file or rendered from a
// composition script, cut into square texture tiles (256 x 256 on all but the largest screens) in
// the block of slots from intro_slide_first_slot to intro_slide_last_slot, and shown with
// a fade in, a hold and a fade out. Timed slides run by their fade step; waiting slides hold
// until a click or Enter: the window procedure's left button (win_mouse_left), which a waiting
// slide sets to -1 once read, so a button still held is not taken as a new click. All slides share
// the one block of tile slots.
#pragma once

#include <cstdint>

struct EngineContext;

constexpr uint8_t SLIDE_TYPE_PICTURE = 0;
constexpr uint8_t SLIDE_TYPE_COMPOSITION = 2;
constexpr uint8_t SLIDE_MODE_TIMED = 3;
constexpr uint8_t SLIDE_MODE_WAIT = 4;

// Tiles are 256 pixels square unless the screen's grid of them would not fit the block of slots;
// then they grow by doubling, up to the largest screen side.
constexpr int32_t INTRO_SLIDE_TILE = 256;
constexpr int32_t INTRO_SLIDE_LARGEST_TILE = 16384;
// Slots of one tile row: the grid of a screen up to 4095 pixels wide; wider screens use one slot
// row per tile row of their own width, so no two tiles share a slot.
constexpr int32_t INTRO_SLIDE_ROW_SLOTS = 16;

struct Slide {
  uint8_t* pixels;      // RGBA, width x height, rows top to bottom; malloc'd by intro_load_slide
  float fade_position;  // 0 to 3: fade in to 1, hold to 2, fade out to 3 (finished)
  float fade_step;      // added per drawn frame
  uint8_t type;         // SLIDE_TYPE_PICTURE or SLIDE_TYPE_COMPOSITION
  uint8_t mode;         // SLIDE_MODE_TIMED or SLIDE_MODE_WAIT
  uint8_t key_done;     // 1 once the click or Enter that ends a waiting slide's hold came
  int32_t tiles_uploaded;
  int32_t width, height;  // the screen's size when the slide was loaded
};

extern EngineContext* intro_slide_context;
// The block of texture slots the tiles take, first to last (both included); a tile the block
// cannot hold is not made.
extern int32_t intro_slide_first_slot;
extern int32_t intro_slide_last_slot;
// The tile edge of the grid last drawn or freed.
extern int32_t intro_slide_tile;
extern float intro_slide_alpha;
extern int32_t intro_slide_columns, intro_slide_rows;
// The pause of each slide frame; the platform's Sleep, replaced by tests.
extern void (*intro_slide_sleep)(uint32_t milliseconds);
void intro_sleep(uint32_t milliseconds);  // the pause's start value

// The tile grid of a width x height screen: tile edge, columns and rows (one more of each than
// the screen's whole tiles, so an exact multiple gets an empty column and row).
struct IntroSlideGrid {
  int32_t tile, columns, rows;
};
IntroSlideGrid intro_slide_grid(int32_t width, int32_t height);
// The slot of the tile in the row and column of a grid of `columns` columns.
int32_t intro_slide_tile_slot(int32_t columns, int32_t row, int32_t column);

// Fills the slide's pixels at the screen size of intro_slide_context: a picture file by its base
// name (resampled from its own size, meant to be 1280 x 1024) or a composition script by its
// path. A picture or script that cannot be read gives a black slide, with one diagnostic.
void intro_load_slide(const char* name, Slide* slide);
// Uploads the tile of the grid's row and column from a width x height RGBA picture.
void intro_upload_slide_tile(int32_t row, int32_t column, const uint8_t* pixels, int32_t width,
                             int32_t height);
// Draws one frame of the slide and advances its fade; 1 once it has finished (its tiles are then
// released), else 0.
int32_t intro_draw_slide(Slide* slide);
// Releases the tile slots of the slide's grid and frees its pixels.
void intro_free_slide(Slide* slide);
