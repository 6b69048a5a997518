// The public face of the table data library: the catalogue of tables, the layout file (table.dat),
// the geometry builder with its splines, surfaces, playfield masks and gates, the .3d mesh reader,
// and the imports the game hands the table libraries. Nothing here draws or sounds. The rest of
// the library's headers are its own (and its tests').
//
// Sections: the catalogue; one catalogue entry; the layout file; the geometry builder; the spline
// and the triangulation; the .3d mesh files; the imports; the library's state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/geometry.h"

// ---- The catalogue (data/tables/<table>/script/index.txt) ---------------------------------------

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

// Layer pixels decoded for a cache file that could not be written (576 x 1050 RGBA each): the
// table's loads take the layer from here; freed by table_release_all.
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

// Rows 0 .. table_count - 1, kept in step by the sort. Once the catalogue is read, row n - 1
// holds table number n, and table_count is the highest number: a number no table has (its
// folder refused, or none written) leaves its row empty, with a null name, number 0 and an empty
// record, so that the tables after it keep their numbers. While the catalogue is read, the
// listing may hold more rows than TABLE_SLOT_COUNT.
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

void table_load_catalogue();

// Frees every title and folder name and empties the catalogue.
void table_free_catalogue();

// The entry of table `table` (1 to table_count, in row table - 1); null for any other number,
// and for a number no table has.
const TableRecord* table_record(int table);
// Whether a table has the number `table`.
bool table_in_catalogue(int table);
// The number of the table `step` places (1 or -1) from table `table` in number order, passing
// over numbers no table has and wrapping around; `table` itself when no other table is there,
// and 0 when the catalogue is empty.
int table_next_in_catalogue(int table, int step);
// Whether table `table` is in the catalogue with a pushed body on one of its guide paths.
bool table_has_pushed_body(int table);

// ---- One catalogue entry ------------------------------------------------------------------------

// Reads one index.txt into record (title included) and path_flags (16 ints), word by word: line
// ends (CR LF, LF or CR) are blanks like any other. Fields whose value does not convert, or that
// the file ends before, keep what they held; each such value, and an early end, gets a line
// naming the file and the line. Returns false with *error set (naming the line) when the file
// cannot be opened or a word or the title is malformed; the values' ranges are the catalogue's
// to check.
bool table_read_index(const char* path, TableRecord* record, int* path_flags, const char** error);

// ---- The layout file (data/tables/<table>/gfx/table.dat) ----------------------------------------

constexpr int TABLE_SHAPE_CAPACITY = 20;
constexpr int TABLE_SHAPE_POINT_CAPACITY = 256;
constexpr int TABLE_POST_COUNT = 4;
constexpr int TABLE_PEG_CAPACITY = 32;
constexpr int TABLE_BLOCK_COUNT = 20;
constexpr int TABLE_RUBBER_WALL_COUNT = 4;
constexpr int TABLE_SEGMENT_COUNT = 8;

// Shape types.
constexpr int TABLE_SHAPE_WALL_STYLE1 = 1;
constexpr int TABLE_SHAPE_RAMP = 2;
constexpr int TABLE_SHAPE_RAISED = 3;
constexpr int TABLE_SHAPE_BORDERED_RAMP = 4;
constexpr int TABLE_SHAPE_WALL_STYLE0 = 5;
constexpr int TABLE_SHAPE_WALL_STYLE2 = 6;
constexpr int TABLE_SHAPE_WALL_STYLE3 = 7;

// Control-point flags: bit 0 a smooth point; a value above 1 a softening point.
constexpr int TABLE_POINT_SMOOTH = 1;
constexpr int TABLE_POINT_SOFTENING = 2;

// Every coordinate, radius, size and angle a layout may hold lies within this of 0: the
// playfield is 576 x 1050 units and its heights are tens of units, so a value past it is no
// table's but a damaged file's.
constexpr float TABLE_LAYOUT_VALUE_LIMIT = 10000.0f;
// The rubber walls every table builds; a catalogue entry of 4 adds walls 2 and 3.
constexpr int TABLE_BASIC_RUBBER_WALLS = 2;

// Block types.
constexpr int TABLE_BLOCK_DROP_TARGET = 1;
constexpr int TABLE_BLOCK_ARCH = 2;
constexpr int TABLE_BLOCK_PLATE = 3;

// Version marker and the two versions' section counts and sizes.
constexpr char TABLE_LAYOUT_MARKER[4] = {'A', 'A', 'A', 'A'};
constexpr int TABLE_V2_SHAPE_COUNT = 20;
constexpr int TABLE_V2_PEG_COUNT = 32;
constexpr int TABLE_V1_SHAPE_COUNT = 18;
constexpr int TABLE_V1_PEG_COUNT = 8;
constexpr int TABLE_V2_FILE_SIZE = 104004;
constexpr int TABLE_V1_FILE_SIZE = 93360;

// The records mirror the file: 32-bit words only, so their sizes are the file's.
struct ShapePoint {
  float x;
  float y;
  float tx;  // tangent slots, rewritten whenever the spline is evaluated
  float ty;
  int32_t flags;
};

struct LayoutShape {
  ShapePoint points[TABLE_SHAPE_POINT_CAPACITY];
  int32_t count;
  int32_t type;  // 0 or less: unused
};

struct LayoutPost {
  float x;
  float y;
  float unused;
  float radius;
  int32_t present;  // 1: the post exists
};

struct LayoutPeg {
  float x;
  float y;
  float radius;
  int32_t present;
};

struct LayoutBlock {
  float x;
  float y;
  float angle;  // radians
  float width;
  float length;
  float unused;
  int32_t type;
};

struct RubberWallLine {
  float points[3][2];  // x, y
  float unused[2];
};

struct LayoutSegment {
  float x1;
  float y1;
  float x2;
  float y2;
  int32_t type;  // 1: a gate
};

static_assert(sizeof(ShapePoint) == 20 && sizeof(LayoutShape) == 5128);
static_assert(sizeof(LayoutPost) == 20 && sizeof(LayoutPeg) == 16 && sizeof(LayoutBlock) == 28);
static_assert(sizeof(RubberWallLine) == 32 && sizeof(LayoutSegment) == 20);

extern LayoutShape table_layout_shapes[TABLE_SHAPE_CAPACITY];
extern int table_layout_shape_count;
extern LayoutPost table_zone_post_list[TABLE_POST_COUNT];
extern LayoutBlock table_layout_blocks[TABLE_BLOCK_COUNT];
extern RubberWallLine table_rubber_walls[TABLE_RUBBER_WALL_COUNT];

// The whole file: every section, the posts into table_layout_posts, and the shape and peg counts
// of the file's version. False (with a diagnostic) when the file is refused.
bool table_read_layout(const char* path);
// table_read_layout of a file already in memory (bytes past a version's size are not read);
// name stands for the file in diagnostics.
bool table_read_layout_bytes(const uint8_t* bytes, size_t size, const char* name);

// The shapes and the posts only, the posts into table_zone_post_list; the counts are untouched.
bool table_read_layout_shapes(const char* path);

// Why the file at path would be refused (missing, short, an impossible point count, a value the
// builders or the play read that is not finite or beyond TABLE_LAYOUT_VALUE_LIMIT), or null when
// it would be read; the buffers are untouched and nothing is printed. The rubber walls checked
// are the table's: all four when its catalogue entry gives 4, else the first two (the readers
// above check those two only).
const char* table_layout_problem(const char* path, int rubber_wall_count);

// ---- The geometry builder: the playfield mesh, its masks and the gates --------------------------

constexpr int TABLE_BUILD_CAPACITY = 40000;  // vertices, faces and texture coordinates each
constexpr int TABLE_OUTLINE_CAPACITY = 2048;
constexpr int TABLE_TRIANGLE_CAPACITY = 8192;
constexpr int TABLE_PLAYFIELD_WIDTH = 576;
constexpr int TABLE_PLAYFIELD_HEIGHT = 1050;
// The scene centres the playfield on its x 0: playfield x - TABLE_SCENE_X_OFFSET is scene x.
constexpr int TABLE_SCENE_X_OFFSET = TABLE_PLAYFIELD_WIDTH / 2;
constexpr int TABLE_MASK_BYTES = TABLE_PLAYFIELD_WIDTH * TABLE_PLAYFIELD_HEIGHT;

// Face groups given while building that table_store_mesh maps to their final groups.
constexpr int TABLE_BUILD_GROUP_DROP_TARGET = 1;  // stored as TABLE_GROUP_DROP_TARGET
constexpr int TABLE_BUILD_GROUP_RAMP = 3;         // stored as TABLE_GROUP_RAMP

// Face groups of the stored mesh.
constexpr int TABLE_GROUP_SURFACE = 0;
constexpr int TABLE_GROUP_UNTEXTURED = 1;
constexpr int TABLE_GROUP_FLOOR = 2;
constexpr int TABLE_GROUP_DROP_TARGET = 3;
constexpr int TABLE_GROUP_RAMP = 5;
constexpr int TABLE_GROUP_BAND = 27;  // double-sided bands, stored with a shading mark
constexpr int TABLE_GROUP_CHROME = 666;
constexpr int TABLE_GROUP_PEG = 667;
constexpr int TABLE_GROUP_TRANSLUCENT = 888;

// Build groups of the parts (table_store_mesh keeps them or maps them to their final groups).
constexpr int TABLE_GROUP_POST_TOP = 10;   // + post index: top and upper band
constexpr int TABLE_GROUP_POST_SIDE = 20;  // + post index: lower bands

extern float table_wall_height;      // H: -40 during a build, -35 outside (set by the caller)
extern float table_height_factor;    // k
extern float table_height_scale;     // the table's height_scale
extern int table_detail;             // 1 with DETAILS on
extern int table_translucent_ramps;  // the table's translucent_ramps

// Builds the layout at layout_path into mesh and two new masks that the caller owns (and frees
// with std::free). False, with a diagnostic naming the layout, when the layout is refused or
// would overflow the work arrays; the mesh and masks are then left empty.
bool table_build_geometry(const char* layout_path, MeshObject& mesh, uint8_t** height_mask,
                          uint8_t** wall_mask);

// table_build_geometry's build, of the layout read last (table_read_layout) into mesh and two
// zeroed masks of TABLE_MASK_BYTES that the caller provides; layout_path only names the layout in
// diagnostics. False when the layout would overflow the work arrays or a mask row: the mesh is
// then left empty and the masks may hold part of the build.
bool table_build_layout_geometry(const char* layout_path, MeshObject& mesh, uint8_t* height_mask,
                                 uint8_t* wall_mask);

// Frees the work arrays (at release of the tables); a later build grows them again.
void table_free_build_arrays();

// The rows of either mask that table_rasterise_shape may have written since
// table_reset_mask_rows (first > last: none). A caller that reuses its masks from one build to
// the next clears only these rows instead of both whole masks.
void table_reset_mask_rows();
void table_mask_rows_written(int* first, int* last);

// The gates of the loaded table, one per layout segment; a segment that is no gate leaves its
// mesh without faces.
extern MeshObject table_segment_meshes[TABLE_SEGMENT_COUNT];

// Reads the layout at path (its counts untouched) and builds the eight gate meshes; false,
// with the reader's diagnostic, when the layout is refused (the meshes are then left as they
// were).
bool table_build_segment_meshes(const char* path);
// Frees the gate meshes whose segment in the layout buffers is a gate.
void table_free_segment_meshes();

// ---- The spline of a shape and the triangulation of an outline ----------------------------------

constexpr int TABLE_SPLINE_POINT_CAPACITY = 4096;

struct SplinePoint {
  float x;
  float y;
  float index;  // the control point, or the segment a sample lies on
};

extern SplinePoint table_spline_points[TABLE_SPLINE_POINT_CAPACITY];
extern int table_spline_point_count;

// Samples the closed spline through the shape's control points into table_spline_points, two or
// three a segment by table_detail, rewriting the shape's tangent slots.
void table_eval_spline(LayoutShape& shape);

extern Vector3 table_outline[TABLE_OUTLINE_CAPACITY];
extern int table_outline_count;

// Triangulates table_outline (simplified, then ear-clipped with the given normal) into
// table_outline_triangles.
void table_triangulate_polygon(Vector3 normal);

// ---- The .3d mesh files of the room -------------------------------------------------------------

// A face's texture id is its material's low 16 bits + this.
constexpr int SCENE_MATERIAL_FIRST_SLOT = 200;

// A new heap mesh (the caller deletes it after mesh_destroy) with the positions times scale,
// faces linked and welded normals; null when the file is missing or refused.
MeshObject* scene_read_3d_file(const char* path, float scale);
// The same from bytes in memory; `name` only names the source in the diagnostic.
MeshObject* scene_read_3d_bytes(const uint8_t* bytes, size_t size, float scale, const char* name);

// ---- The imports the game hands the table libraries ---------------------------------------------

// What the table libraries need of the game above them, handed in by the game when it starts
// (they never link upward). Tests install their own.
struct TableImports {
  // The GLOW setting: the lamps keep their glow map only while it is not 0.
  int32_t (*glow_setting)();
  // The 0-based catalogue row chosen on the new-game screen (whose sounds a game start loads).
  int32_t (*table_choice)();
  // One diagnostic line (a refused table, layout or mesh file), without its line end; null drops
  // it.
  void (*print)(const char* line);
  // The TEXTURING setting: the glass is drawn only while it is 1.
  int32_t (*texturing_setting)();
  // The DETAILS setting: the geometry builder samples finer while it is not 0.
  int32_t (*details_setting)();
  // The best high score of a table number (its high-score list's first entry), fetched when the
  // table is loaded; null reads 0.
  int32_t (*best_score)(int number);
  // Told the path of every table picture decoded (a watcher for tests); null tells nobody.
  void (*picture_decoded)(const char* path);
};

// Defaults: glow off, row 0 chosen, diagnostics to the platform's sink, texturing off, details
// on, no high scores, no picture watcher.
extern TableImports table_imports;
void table_reset_imports();

int32_t table_glow_setting();
int32_t table_choice();
int32_t table_texturing_setting();
int32_t table_details_setting();
int32_t table_best_score(int number);
// Formats one diagnostic line and hands it to table_imports.print.
void table_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- The library's state ------------------------------------------------------------------------

// Puts every global of the table data library back to its start value (table_data_state.cpp):
// frees the catalogue's names and titles, the light maps, the build's work arrays and the gate
// meshes, and leaves the imports at their defaults.
void table_data_reset_state();
