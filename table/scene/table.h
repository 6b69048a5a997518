// The public face of the table scene library: what the game, the demo data, the benchmarks and
// the fuzzers call of it. Every table's geometry built at start-up, loading and unloading a table
// for play, the playfield layers and the lamps, the table's sound effects, the scene's meshes
// the frame drivers place, the play camera, and the drawing of the table, its objects, the glass
// and the glow source; with the face of the table data below it. The rest of the library's
// headers are its own (and its tests').
//
// Sections: every table's geometry; loading a table; the playfield layers; the lamps; the sound
// effects; the scene's meshes and buffers; the room and the computed textures; the play camera;
// drawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "sound/sound.h"
#include "table/data/table_data.h"

// ---- Every table's geometry ---------------------------------------------------------------------

// Path of each row's layout, "data/tables/<folder>/gfx/table.dat".
extern char table_layout_paths[TABLE_SLOT_COUNT][TABLE_NAME_SIZE];

// Each row's height mask (576 x 1050), null while the row has no geometry.
extern uint8_t* table_height_masks[TABLE_SLOT_COUNT];

// Builds every row of the catalogue; a rebuild first frees what the last build made. The height
// mask the simulation reads stays alive, through any number of rebuilds, until the next
// table_load, and a loaded table's layout and scene values are put back afterwards, so play goes
// on unchanged.
void table_load_all_geometry();

// A new mask with every one-cell gap closed (from the left neighbour across a row, else from the
// cell above down a column), read from the old mask only; the old mask is freed.
uint8_t* table_close_mask_gaps(uint8_t* mask);

// ---- Loading a table for play -------------------------------------------------------------------

// The loaded table's catalogue row, -1 when none is loaded.
extern int32_t table_loaded_row;

extern float table_segment_angles[TABLE_SEGMENT_COUNT];  // the gates' swing, 0 at load

// Loads table n (1-based, catalogue row n - 1), replacing the table in play. False, with one
// diagnostic, when the table is refused; the table in play (or, after a table_unload, the one
// unloaded) is then in play again.
bool table_load(int n);
// Frees what table_load made for the table in play; nothing when none is loaded.
void table_unload();

// The procedural parts the first load builds are kept until this release at exit.
void table_free_part_meshes();

// At exit, after table_unload: the room, every table's geometry, masks and light maps, the layer
// buffers and every texture.
void table_release_all();

// Every global of the table scene back to its start value, as after start-up: what they hold on
// the heap is freed, but buffers, textures and sounds are the device's and the sound library's,
// released before this by table_unload, table_release_all and table_free_part_meshes; the reset
// only forgets them.
void table_reset_state();

// What the simulation asks of the catalogue through its imports (the game fills them): the table
// number of a 1-based catalogue row (0 outside the catalogue) and the row's 16 path-flag words
// (null outside it).
int32_t table_sim_number(int row);
const int32_t* table_sim_path_flags(int row);

// ---- The playfield layers -----------------------------------------------------------------------
// "eteint" with every lamp off, "allume" with every lamp on, "rampe" the ramps, read from the raw
// layer cache "%s%s/%s.raw" under the cache folder: 576 x 1050 RGBA, rows top to bottom, no
// header. A cache file that is missing or of another size is rebuilt from the table's picture.

constexpr int LAMP_LAYER_WIDTH = 576;
constexpr int LAMP_LAYER_HEIGHT = 1050;
constexpr int LAMP_LAYER_BYTES = LAMP_LAYER_WIDTH * LAMP_LAYER_HEIGHT * 4;  // 2,419,200

// The layer buffers and the working playfield, allocated once at start-up and freed at exit.
void lamp_allocate_layers();
// The loaded table's three layers, as the lamps are drawn from them.
extern uint8_t* lamp_unlit_layer;  // "eteint"
extern uint8_t* lamp_lit_layer;    // "allume"
extern uint8_t* lamp_ramp_layer;   // "rampe"

// The cache path of a layer of catalogue row `row`; false when the row has no folder or the
// path does not fit.
bool lamp_layer_cache_path(char* out, int capacity, const char* layer, int row);

// Writes the cache file of a layer from "data/tables/<folder>/gfx/<layer>". False, with one
// diagnostic, when the picture is missing, not 576 x 1050 in colour, or the file cannot be
// written; in that last case the decoded layer is kept in memory for the table's loads.
bool lamp_write_layer_cache(const char* layer, int row);

// Reads a layer ("eteint", "allume" or "rampe") of a catalogue row into its buffer and returns
// the buffer (null for another name). When the cache cannot be used the layer kept in memory for
// it is taken, else the cache is rebuilt; when that fails too the buffer is left a plain grey
// playfield.
uint8_t* lamp_read_layer(const char* layer, int row);

// lamp_read_layer with the cache file's bytes given in memory in place of the file: `size` bytes
// that are a whole layer are the layer; any other size is rebuilt from the picture as a cache file
// of that size would be (the rebuild writes and reads the cache file itself). Both give the same
// layer, the same cache file and the same diagnostics for the same bytes. The bytes may be the
// layer's own buffer, but must not overlap it otherwise.
uint8_t* lamp_read_layer_bytes(const char* layer, int row, const uint8_t* bytes, size_t size);

// ---- The lamps: one record per light, drop target and bumper zone -------------------------------

constexpr int LAMP_LIGHT_COUNT = 128;
constexpr int LAMP_TARGET_COUNT = 64;
constexpr int LAMP_ZONE_COUNT = 4;
constexpr int LAMP_GLOW_SIZE = 256;
constexpr int LAMP_GLOW_ROW_BYTES = LAMP_GLOW_SIZE * 3;
constexpr int LAMP_GLOW_BYTES = LAMP_GLOW_SIZE * LAMP_GLOW_ROW_BYTES;  // 196,608

struct LampRecord {
  int32_t x;  // bounding rectangle in playfield pixels
  int32_t y;
  int32_t width;
  int32_t height;
  uint8_t* unlit_pixels;  // width x height RGB of the unlit layer, or null: no pixels
  uint8_t* lit_pixels;    // the same rectangle of the lit layer; null with unlit_pixels
  int32_t previous_state;
  int32_t state;          // 0 unlit, any other value lit
  int32_t object_index;   // drop target: its target object; -1 otherwise
  int32_t corners[4][2];  // rotated element corners: top-left, top-right, bottom-right, bottom-left
  int32_t angle;          // degrees
};

extern LampRecord* lamp_lights[LAMP_LIGHT_COUNT];
extern LampRecord* lamp_targets[LAMP_TARGET_COUNT];
extern LampRecord* lamp_zones[LAMP_ZONE_COUNT];

extern int32_t lamp_target_changed;  // set when a target's state changes; the play frame clears it

// Draws the lamp lit (lit not 0) or unlit into the working playfield, the glow map while it is
// kept, and the playfield tiles. Nothing for a record without pixels.
void lamp_draw(const LampRecord* record, int lit);

// Redraws the lamps whose rules state changed since the last call; targets only in a frame in
// which at most one light changed. Uploads the changed glow-map rows.
void lamp_update_frame();

// ---- The table's sound effects (data/tables/<folder>/sound/*.snd) -------------------------------
// Loaded when a game starts on the table chosen on the new-game screen and freed when the table
// is unloaded. A missing or unusable file leaves that effect null, which plays as silence.

constexpr int TABLE_SOUND_COUNT = 9;

extern SoundEffect* table_sound_loterie[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_cible[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_jinglerampe1[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_jinglerampe2[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_jingleperdu[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_jingleextraball[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_passagecave[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_passageflip[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_special[TABLE_SLOT_COUNT];

// The row whose sounds are loaded, -1 when none.
extern int32_t table_sounds_loaded;

// One effect: its array and its file's base name, in the order above.
struct TableSoundEntry {
  SoundEffect** effects;
  const char* name;
};
extern const TableSoundEntry table_sound_entries[TABLE_SOUND_COUNT];

// Loads the nine effects of the row chosen on the new-game screen; a set already loaded is freed
// first, so starting again never leaks.
void table_load_sounds();
// Frees the loaded row's nine effects; nothing when none are loaded.
void table_free_sounds();

// ---- The scene's meshes and buffers that the frame drivers place --------------------------------
// Global objects for the whole run, filled by the first table load; one never filled draws
// nothing.

constexpr int SCENE_FLIPPER_MESH_COUNT = 6;
constexpr int SCENE_RUBBER_WALL_COUNT = 4;

extern MeshObject scene_ball_mesh;
extern MeshObject scene_square_mesh;
extern MeshObject scene_flipper1_mesh;
extern MeshObject scene_flipper2_mesh;
extern MeshObject scene_flipper3_right_mesh;
extern MeshObject scene_flipper4_right_mesh;
extern MeshObject scene_flipper3_left_mesh;
extern MeshObject scene_flipper4_left_mesh;
extern MeshObject scene_flipper_holders[SCENE_FLIPPER_MESH_COUNT];
extern MeshObject scene_bitonio_mesh;
// Rubber walls 1, 0, 2, 3 are built in that order; entry k is wall k.
extern MeshObject scene_rubber_meshes[SCENE_RUBBER_WALL_COUNT];
extern MeshObject scene_stepped_cylinder_mesh;

// Flippers 1, 2, 3 right, 4 right, 3 left, 4 left.
extern RenderBuffer scene_flipper_buffers[SCENE_FLIPPER_MESH_COUNT];

// ---- The room and the textures the scene computes -----------------------------------------------

// data/gfx/bar.3d round the cabinet, its materials, its buffer and its projected shadow, loaded
// once at start-up. A missing or refused room file leaves no room drawn; the game goes on.
void scene_load_room();

// The environment picture's RGBA pixels, kept by the asset loader for the ball reflections,
// which read it as SCENE_ENVIRONMENT_SIZE x SCENE_ENVIRONMENT_SIZE; null without a picture of
// that size.
constexpr int SCENE_ENVIRONMENT_SIZE = 256;
extern uint8_t* scene_environment_pixels;

// The soft shadow spot under every ball, into slot 36 (once, at start-up).
void scene_make_shadow_texture();
// Rewrites ball i's reflection texture for the ball at the playfield point (x, y) from the
// environment picture and the lamps' working playfield; nothing happens before the lens table,
// the environment and the playfield exist. A ball index beyond the reflection slots uses the
// last one.
void scene_update_ball_texture(int ball, int x, int y);

// ---- The play camera ----------------------------------------------------------------------------

// What the game's camera keys and nudges decide, handed in by the frame drivers before each
// scene_set_camera (the game keeps its own values; the table library never links upward).
struct SceneCameraInputs {
  int32_t view;         // 0 normal, 1 and 2 the fixed overviews
  int32_t follow;       // 1 follows the ball
  float distance;       // of the normal view
  float inclination;    // of the normal view
  int32_t nudge_delay;  // dips the target toward the far end right after a nudge
};
extern SceneCameraInputs scene_camera_inputs;

// The eye, the point it looks at and the view matrix every scene draw reads.
extern Vector3 scene_camera_eye;
extern Vector3 scene_camera_target;
extern Matrix4x4 scene_view_matrix;
// Progress from 0 to 1 of the move from the script's point (TX, TY) back to the ball while
// TRANSLATION is 2; the play frame resets it when it sets TRANSLATION to 2.
extern float scene_camera_transition;

// Places the camera for this frame: eye, target, scene_view_matrix and the engine's focal
// length (from its window, scene_focal_length). May end the script's camera move (TRANSLATION
// to 0).
void scene_set_camera();
// The width a camera's focal length is taken from: the window's own up to 4:3, and that of a
// 4:3 window of the same height beyond, so a wider screen shows the same table length and more
// of the room at its sides (the vertical field of view follows the focal length and the height).
int32_t scene_focal_width(int32_t width, int32_t height);
// The engine's focal length for a view designed as `numerator` pixels on a 1920-pixel-wide
// screen: scene_focal_width of the engine's back buffer x numerator / 1920, in whole pixels.
float scene_focal_length(int32_t numerator);

// ---- Drawing ------------------------------------------------------------------------------------
// Every draw starts from the scene's render preset; callers rely on no state a draw leaves
// behind unless it says so.

// Set by the frame drivers: the flipper length and width as a scale before each set of flippers
// (scene_set_flipper_scale), the loaded table's flipper picture (table number + 63), and the
// ball's height for the scene.
extern Matrix4x4 scene_flipper_matrix;
extern int32_t scene_flipper_texture_slot;
extern float scene_ball_height;
// The flipper matrix of the next set of flippers, shadows and elements: the identity scaled by
// that set's length and width.
void scene_set_flipper_scale(float length, float width);

// Blending off, texture times diffuse colour, depth test and writes on, counter-clockwise culling.
void scene_set_render_preset();

// Table number t (1-based) as it stands, tile by tile, with the room, the backbox, the table box
// and the gates.
void scene_draw_table(int t);
// Its translucent ramps, in two blended passes over what is drawn; nothing for a table without.
void scene_draw_overlay(int t);

// At its position, textured with the plunger's slot, each vertex shaded by its own normal.
void scene_draw_shaded_mesh(MeshObject mesh);
// At its position turned about z by the angle, untextured: each face in its own colour shaded by
// its turned normal.
void scene_draw_turned_mesh(MeshObject mesh, float angle);
// The same with three Euler angles.
void scene_draw_oriented_mesh(MeshObject mesh, float angle_x, float angle_y, float angle_z);

// A flipper's buffer at the mesh's position turned about z by the angle, lit, with the table's
// flipper picture.
void scene_draw_element(RenderBuffer& buffer, const MeshObject& mesh, float angle);
// One flipper's shadow polygon at the holder, stretched away from the table's light; side is 1
// for left-hand flippers and -1 for right-hand ones.
void scene_draw_flipper_shadow(MeshObject holder, float angle, float side);
// The soft shadow spot mesh at its position.
void scene_draw_blob_shadow(MeshObject mesh);
// The ball sphere at scene_ball_mesh's position with reflection texture `ball` (0 to 4, larger
// indices use the last), always showing the camera the same side.
void scene_draw_ball(int ball);

// The display reflection and the glass of table number t; nothing unless TEXTURING is 1.
void scene_draw_playfield(int t);
// The glow-source pass of table number t: the picture the frame drivers blur and add over the
// screen, in which only lit lamps and the balls are bright.
void scene_draw_glow_source(int t);
