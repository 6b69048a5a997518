// Solid letters for the 3D title: a glyph of the title's outline font, read through FreeType as
// points with on-curve flags, becomes a closed extruded mesh. Curves are flattened here, the
// contours are grouped into outer outlines and their holes, each group is capped through the
// engine's triangulator and the contours are walled, with a bevelled rim that stands out around
// the front cap. The glyph lies in the x-z plane in em units, z growing downwards, the caps at
// y = +d (front) and y = -d (back). A TitleFont lives only while the title is built.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

struct EngineContext;
struct RenderBuffer;
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_Outline_;

constexpr const char* TITLE_FONT_PATH = "data/logo/zav.fnt";
constexpr int TITLE_GLYPH_CODES = 256;
// Limits of one glyph; a glyph beyond them is refused whole (an empty mesh and a diagnostic).
constexpr int32_t TITLE_MAX_GLYPH_VERTICES = 20000;
constexpr int32_t TITLE_MAX_CAP_TRIANGLES = 20000;
constexpr int TITLE_MAX_CONTOURS = 32;
// Flags of intro_build_glyph_mesh.
constexpr uint8_t TITLE_GLYPH_RIM = 2;

// The four parts of a glyph that take a texture id.
enum TitlePart : int {
  TITLE_PART_FRONT_CAP = 0,
  TITLE_PART_BACK_CAP = 1,
  TITLE_PART_FIRST_BAND = 2,
  TITLE_PART_OTHER_BANDS = 3,
};

// The five vertex colours of a glyph.
enum TitleColour : int {
  TITLE_COLOUR_FRONT_CAP = 0,
  TITLE_COLOUR_BACK_CAP = 1,
  TITLE_COLOUR_BACK_WALL = 2,
  TITLE_COLOUR_RIM = 3,
  TITLE_COLOUR_FRONT_WALL = 4,
};

struct TitleFont {
  EngineContext* context;                       // the engine the text's drawables are made for
  MeshObject* glyph_meshes[TITLE_GLYPH_CODES];  // built on first use
  RenderBuffer* drawable_pairs[TITLE_GLYPH_CODES][2];
  float advance[TITLE_GLYPH_CODES];  // em units
  float top[TITLE_GLYPH_CODES];      // top bearing in pixels
  FT_FaceRec_* face;
  FT_LibraryRec_* library;
  float space_width;
  float half_depth;                 // d
  float wall_texture_repeat;        // u runs from 0 to this around each contour
  float bevel;                      // the rim stands out by bevel / 2 times the miter factor
  float colours[5][4];              // TitleColour order, RGBA
  int32_t fallback_texture_ids[4];  // TitlePart order; used where the texture id is negative
  int32_t texture_ids[4];           // TitlePart order; 0 or more also puts the face in group 1
  float rim_position;               // s: the rim rings lie at y = s d and y = (2 - s) d
  int32_t drawable_mode;            // vertex format of the text's own drawable
  int32_t rim_flag;                 // 1: bevelled walls with a rim; 0: plain walls
  MeshObject* text_mesh;
  RenderBuffer* text_drawables[3];  // group 0 (or the whole text), group 1, light shafts
};

// A contour's bounding box in the glyph plane.
struct TitleBox {
  float x_min, z_min, x_max, z_max;
};

// Opens the FreeType library, clears the glyph and drawable tables, colours white, fallback
// texture ids 0, texture ids -1.
void intro_init_title_font(TitleFont& font);
void intro_set_title_defaults(TitleFont& font);
// Face 0 of TITLE_FONT_PATH at 128 pixels per em. False, with one diagnostic and no face, when
// the file is missing or FreeType refuses it.
bool intro_open_title_font(TitleFont& font);
// Closes the face and the FreeType library.
void intro_close_title_font(TitleFont& font);

// Emits the start of the arc and its inner points at t = k / steps (its end is emitted by what
// follows). False, emitting nothing more, once the vertex array's capacity is reached.
bool intro_add_conic_points(IntList& contour, int32_t& index, float steps, MeshVertex* vertices,
                            int32_t capacity, float start_x, float start_z, float control_x,
                            float control_z, float end_x, float end_z);
bool intro_boxes_overlap(const TitleBox& a, const TitleBox& b);

// Walks every contour of the outline into one contour list each, flattening conic arcs; point
// (X, Y) in 26.6 units becomes (x, 0, z) with x = (X / 64 - x0) / 128, z = -(Y / 64 - y0) / 128.
// False when the points pass the capacity (the contours are then incomplete).
bool intro_read_outline_contours(const FT_Outline_& outline, float x0, float y0, float steps,
                                 ListHeader<IntListNode>& contours, MeshVertex* vertices,
                                 int32_t capacity, int32_t& vertex_count);
// The closed mesh of flattened contours (vertices in the glyph plane): cleaned, grouped into
// outlines with holes, capped and walled with the font's settings. Contours that clean away to
// fewer than three points, and groups that triangulate to nothing, are left out. Empties the list.
MeshObject* intro_extrude_contours(const TitleFont& font, ListHeader<IntListNode>& contours,
                                   const MeshVertex* vertices, uint8_t flags);

// Builds the character's mesh into the glyph table and records its advance.
void intro_build_glyph_mesh(TitleFont& font, uint8_t code, float steps, uint8_t flags);
// Destroys every glyph mesh and drawable pair and restores the tables of intro_init_title_font;
// the face stays open.
void intro_free_title_font(TitleFont& font);
