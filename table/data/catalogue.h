// The table catalogue: every sub-folder of data/tables is one table, described by its
// script/index.txt. The catalogue is read once at start-up, sorted so that row n - 1 holds table
// number n, and kept for the whole run. Tables whose entry is unreadable or out of range are
// refused with a diagnostic; the game goes on with the others.
#pragma once

#include <cstdint>

constexpr int TABLE_SLOT_COUNT = 12;       // per-table arrays and script programs
constexpr int TABLE_PATH_COUNT = 16;       // guide paths per table
constexpr int TABLE_TARGET_COUNT = 64;     // target elements per table
constexpr int TABLE_NAME_SIZE = 256;       // folder-name buffers
constexpr int TABLE_TITLE_SIZE = 512;      // title buffers (511 characters and the zero)
constexpr int TABLE_WORD_SIZE = 256;       // words of index.txt (255 characters and the zero)
constexpr int TABLE_FOLDER_CAPACITY = 64;  // folders the listing keeps before validation
constexpr int TABLE_FIRST_SCRIPTED = 4;    // tables numbered 4 and up carry a rules script

// Sides of the extra flippers 3 and 4.
constexpr int TABLE_SIDE_NONE = 0;
constexpr int TABLE_SIDE_LEFT = 1;
constexpr int TABLE_SIDE_RIGHT = 2;

struct TableRecord {
  char* title;  // heap buffer of TABLE_TITLE_SIZE bytes
  float flipper_c_length;
  float flipper_c_width;
  float flipper_length;
  float flipper_width;
  float flipper_power;
  int flipper3_side;
  int flipper4_side;
  float table_colour[3];
  int number;
  float flipper_c_rest_angle;
  float flipper_c_swing_angle;
  float flipper_a_rest_angle;
  float flipper_a_swing_angle;
  float flipper_b_rest_angle;
  float flipper_b_swing_angle;
  int ramp_layer;
  int bumper_mode;
  int rubber_wall_count;
  int target_object_count;
  int pushed_body_path;  // -1: no pushed body
  float light_x;
  float light_y;
  float flipper_shadow_alpha;
  float height_scale;
  int translucent_ramps;
  float ramp_tint[3];
};

// Layer pixels the asset loader keeps while it writes the picture cache.
struct TableLayerSlot {
  uint8_t* unlit_pixels;
  uint8_t* lit_pixels;
  uint8_t* ramp_pixels;
  void* spare;
};

// The table's "lights" picture and its glow lamp map (256 x 256 RGB each).
struct TableLightMap {
  uint8_t* lights_pixels;
  uint8_t* glow_map;
};

// Rows 0 .. table_count - 1, kept in step by the sort. The listing may hold more rows than
// TABLE_SLOT_COUNT until the catalogue has refused the invalid ones.
extern int table_count;
extern char* table_names[TABLE_FOLDER_CAPACITY];
extern int table_numbers[TABLE_FOLDER_CAPACITY];
extern TableRecord table_records[TABLE_FOLDER_CAPACITY];
extern int table_path_flags[TABLE_FOLDER_CAPACITY][TABLE_PATH_COUNT];

extern TableLayerSlot table_layer_slots[TABLE_SLOT_COUNT];
extern TableLightMap table_light_maps[TABLE_SLOT_COUNT];

// Folder in which the catalogue makes one picture-cache folder per table, ending with a slash;
// the game sets it to its cfg_cache_path before loading the catalogue. Empty: no folders made.
extern char table_cache_path[1024];

void table_clear_slots();

// Lists the sub-folders of the current folder into table_names (sorted by name, so that the
// result does not depend on the file system's order) and sets table_count.
void table_list_folders();

void table_load_catalogue();

// Frees every title and folder name and empties the catalogue.
void table_free_catalogue();
