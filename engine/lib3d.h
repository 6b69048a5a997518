// The face of the 3D engine: what the table, the game, the fonts, the tools and the benchmarks
// call. The engine context (named here, its fields the engine's own) with its option registry and
// screen size, the device and its frame cycle, the render states and their codes, transforms, the
// camera and lights, the texture slots, screen rectangles, render buffers with their building
// from meshes, their own effects and their drawing, immediate faces, shadow volumes and projected
// shadows, and the built-in effect texts. Everything else of the engine is under
// engine/internal/, for the engine and its tests only; tests and benchmarks of other libraries
// reach a few more of the record through the test hooks of engine/lib3d_hooks.h.
//
// Sections:
//   Render buffers: the record, its flags, creation and the vertex setters
//   The context and its options
//   The device and the frame cycle
//   Render states: categories and their values
//   Transforms, the camera and lights
//   Textures: creation flags, the records and the slot calls (fixed slots in lib3d_slots.h)
//   Screen rectangles
//   Render buffers from meshes
//   A render buffer's own effect
//   Drawing render buffers
//   Immediate faces
//   Shadow volumes
//   Projected shadows
//   What the engine needs from above
//   Built-in effect texts
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/lib3d_lists.h"
#include "engine/lib3d_slots.h"
#include "geometry/geometry.h"
#include "platform/d3d9.h"

struct EngineContext;
struct EffectCompileContext;
struct ID3DXEffect;
struct TextureManager;

// ---- Render buffers -----------------------------------------------------------------------------

constexpr uint32_t RB_FLAG_BASE = 0x1;
constexpr uint32_t RB_FLAG_COLOURS = 0x2;
constexpr uint32_t RB_FLAG_UV = 0x4;
constexpr uint32_t RB_FLAG_NORMALS = 0x8;
constexpr uint32_t RB_FLAG_VERTEX_UV = 0x80;
constexpr uint32_t RB_FLAG_TWO_UV = 0x200;
constexpr uint32_t RB_FLAG_THREE_UV = 0x400;
constexpr uint32_t RB_FLAG_SHADOW_VOLUME = 0x1000;
constexpr uint32_t RB_FLAG_OWN_EFFECT = 0x4000;
constexpr int LIB3D_RBUF_HELD_TEXTURES = 6;

// The member initialisers give the state of a freshly initialised record: nothing made, no
// light, the write stream at -1.
struct RenderBuffer {
  uint32_t flags = 0;
  int32_t vertex_capacity = 0;
  int32_t index_capacity = 0;
  int32_t stride = 0;
  uint8_t grouped = 0;
  int32_t vertex_count = 0;
  int32_t index_count = 0;
  int32_t vertex_type = 0;
  ListHeader<DrawGroupNode> groups;
  int32_t shadow_light = -1;
  float shadow_length = 0.0f;
  EffectCompileContext* effect_context = nullptr;
  EngineContext* context = nullptr;
  int32_t write_stream = -1;
  ID3DXEffect* effect = nullptr;
  int32_t held_texture_count = 0;
  IDirect3DBaseTexture9* held_textures[LIB3D_RBUF_HELD_TEXTURES] = {};
  uint8_t* locked_vertices = nullptr;
  uint32_t* locked_indices = nullptr;
  uint8_t* system_vertices = nullptr;
  uint32_t* system_indices = nullptr;
  IDirect3DVertexBuffer9* vertex_buffer = nullptr;
  IDirect3DIndexBuffer9* index_buffer = nullptr;
  IDirect3DDevice9* device = nullptr;
};

// The record's constructor: nothing made, counts 0, no groups, no light, the write stream at -1.
// Records in static arrays are initialised the same way before use.
void lib3d_init_render_buffer(RenderBuffer& buffer);

// Locks the whole vertex buffer into `locked_vertices`. Under hardware vertex processing the lock
// discards the old contents and the whole system copy is copied in, so callers change only the
// vertices they set. A buffer whose vertex buffer could not be made is left unlocked.
void lib3d_rbuf_lock(RenderBuffer& buffer);

// Makes the buffer's device buffers for the capacities given, with the flags word the caller set
// (a null context or device becomes the default one). The buffer is registered, so it is rebuilt
// after a device reset; every vertex that has a colour starts white. A device buffer that cannot
// be made is left null, as the drawing code expects. A buffer without vertices creates nothing:
// it stays unregistered, without device buffers, and locking and the setters do nothing on it.
// Device buffers the record already held are released first.
void lib3d_rbuf_create(RenderBuffer& buffer, int32_t vertex_capacity, int32_t index_capacity);

// Releases everything the record points to, its own effect included, and unregisters it; the
// record itself stays with its owner and may be created again. Destroying twice is harmless.
void lib3d_rbuf_destroy(RenderBuffer& buffer);
void lib3d_rbuf_set_position_xyz(RenderBuffer& buffer, int32_t vertex, float x, float y, float z);
void lib3d_rbuf_set_position(RenderBuffer& buffer, int32_t vertex, const Vector3& position);

void lib3d_rbuf_set_colour_rgba(RenderBuffer& buffer, int32_t vertex, float r, float g, float b,
                                float a);

// The first texture coordinates.
void lib3d_rbuf_set_uv(RenderBuffer& buffer, int32_t vertex, float u, float v);

// ---- The context and its options ----------------------------------------------------------------

constexpr int32_t LIB3D_OPTION_ABSENT = -666;
constexpr int32_t LIB3D_NO_SLOT = -555;

struct CameraParams {
  float horizontal_scale;
  float focal_length;  // pixels; with the back-buffer height it gives the vertical field of view
  float near_plane;
  float far_plane;
};

// The engine's one record; its fields are the engine's own (engine/internal/lib3d_context.h), and
// what its users need of it they reach through the calls below. Unbuilt until
// lib3d_construct_context, the engine's start-up call, fills it with the start values of its
// options, texture managers, sizes and camera.
extern EngineContext lib3d_context;
EngineContext* lib3d_construct_context();

// Frees the option list and the texture managers.
void lib3d_release_context(EngineContext& context);

// Puts every global of the engine back to its start value, the context unbuilt (the game and the
// tests build it with lib3d_construct_context): what the context, the render-buffer registry and
// the edge buffer hold is freed, but the device is the shutdown's to release, before this.
void lib3d_reset_state();
int32_t lib3d_get_option(EngineContext& context, const char* name);

// The option's value, created with value 0 when missing; the reference stays valid as long as
// the context holds its options.
int32_t& lib3d_option_ref(EngineContext& context, const char* name);

// A switch option counts as on unless it exists with value 0.
bool lib3d_option_switch_on(EngineContext& context, const char* name);

// The back buffer's size in pixels: 1024 x 768 until the device is made, then the window's.
int32_t lib3d_screen_width();
int32_t lib3d_screen_height();

// ---- The device and the frame cycle -------------------------------------------------------------

extern uint8_t lib3d_cap_multitexture;
extern uint8_t lib3d_cap_dot3;
extern uint8_t lib3d_cap_ps14;
extern uint8_t lib3d_cap_ps20;

// 1 on success; 0 when the Direct3D object or the device cannot be made or a reset finds the
// device not ready; E_FAIL when the display mode cannot be read.
HRESULT lib3d_create_device(EngineContext& context);
void lib3d_set_full_viewport(EngineContext& context);
void lib3d_clear(EngineContext& context);

// True when the frame may be drawn; false while the device is lost or right after recovery.
bool lib3d_begin_frame(EngineContext& context);
void lib3d_end_frame(EngineContext& context);
// Presents the back buffer and measures the frame rate: 1000 over the milliseconds since the
// frame began.
void lib3d_present(EngineContext& context);
void lib3d_save_screenshot(EngineContext& context, const char* prefix);
void lib3d_shutdown(EngineContext& context);

// Before the device is made: the window it presents to, and the edge of every render texture
// (and of those a later device makes), marked as given so that the device does not choose them.
void lib3d_set_window(HWND window);
void lib3d_set_render_texture_size(int32_t edge);
// Whether the device exists: made, and not yet released by the shutdown.
bool lib3d_has_device();
// Clears the depth buffer of the current target to 1.0, leaving colour and stencil; nothing
// without a device.
void lib3d_clear_depth();
// The render textures drawing may switch to: their count while render-to-texture is on (asked
// for, and made with the device), else 0.
int32_t lib3d_render_textures_in_use();

// ---- Render states ------------------------------------------------------------------------------

constexpr int32_t LIB3D_TARGET_BACK_BUFFER = 13;

enum Lib3dStateCategory : int32_t {
  LIB3D_STATE_DEPTH = 1,
  LIB3D_STATE_CULL = 4,
  LIB3D_STATE_STAGE0 = 5,
  LIB3D_STATE_BLEND = 6,
  LIB3D_STATE_TOGGLE = 7,
  LIB3D_STATE_RENDER_TEXTURES = 8,
  LIB3D_STATE_TARGET = 9,
  LIB3D_STATE_LIGHTING = 10,
  LIB3D_STATE_DEPTH_BIAS = 11,
  LIB3D_STATE_STENCIL = 12,
  LIB3D_STATE_DITHER = 13,
  LIB3D_STATE_STAGE1 = 14,
  LIB3D_STATE_SPECULAR = 15,
  LIB3D_STATE_SHADOWS = 17,
  LIB3D_STATE_ALPHA_TEST = 21,
  LIB3D_STATE_HW_VERTEX_PROCESSING = 22,
  LIB3D_STATE_MATERIAL = 23,
  LIB3D_STATE_TEXTURE_OFFSET_FIRST = 25,
  LIB3D_STATE_TEXTURE_OFFSET_SECOND = 26,
  LIB3D_STATE_PRESENT_INTERVAL = 28,
  LIB3D_STATE_CLIPPING = 31,
  LIB3D_STATE_AA_LINES = 32,
  LIB3D_STATE_SAMPLER_FILTER = 34,
  LIB3D_STATE_MIP_FILTER = 36,
  LIB3D_STATE_FILL_MODE = 37,
};

// Values of the categories. Depth, alpha test: on, off and the compare codes.
constexpr int32_t LIB3D_DEPTH_OFF = 0;
constexpr int32_t LIB3D_DEPTH_ON = 1;
constexpr int32_t LIB3D_DEPTH_NO_WRITE = 17;
constexpr int32_t LIB3D_TEST_ON = 264;
constexpr int32_t LIB3D_TEST_OFF = 265;
constexpr int32_t LIB3D_CMP_LESS = 256;
constexpr int32_t LIB3D_CMP_GREATER = 257;
constexpr int32_t LIB3D_CMP_ALWAYS = 258;
constexpr int32_t LIB3D_CMP_LESS_EQUAL = 259;
constexpr int32_t LIB3D_CMP_GREATER_EQUAL = 260;
constexpr int32_t LIB3D_CMP_EQUAL = 261;
constexpr int32_t LIB3D_CMP_NOT_EQUAL = 262;
constexpr int32_t LIB3D_CMP_NEVER = 263;  // alpha test only

// Culling.
constexpr int32_t LIB3D_CULL_NONE = 0;
constexpr int32_t LIB3D_CULL_CLOCKWISE = 4;
constexpr int32_t LIB3D_CULL_COUNTER_CLOCKWISE = 5;

// Texture stages 0 and 1.
constexpr int32_t LIB3D_STAGE_OFF = 0;  // no texture on either stage
constexpr int32_t LIB3D_STAGE_TEXTURE = 1;
constexpr int32_t LIB3D_STAGE_MODULATE = 6;
constexpr int32_t LIB3D_STAGE_ADD = 81;
constexpr int32_t LIB3D_STAGE_WRAP_ON = 82;  // stage 0 only
constexpr int32_t LIB3D_STAGE_WRAP_OFF = 83;

// Blending (option N records the mode).
constexpr int32_t LIB3D_BLEND_OFF = 0;
constexpr int32_t LIB3D_BLEND_ALPHA = 1;           // source alpha, inverse source alpha
constexpr int32_t LIB3D_BLEND_ADD = 18;            // source alpha, one
constexpr int32_t LIB3D_BLEND_MULTIPLY = 49;       // destination colour, zero
constexpr int32_t LIB3D_BLEND_INVERSE_ALPHA = 58;  // inverse source alpha, source alpha
constexpr int32_t LIB3D_BLEND_ONE_ONE = 89;

// Toggles of texture creation: addressing (option Y), mip levels (X), 32-bit textures (W).
// Z on and off are passed by the asset loader and change nothing here.
constexpr int32_t LIB3D_TOGGLE_CLAMP = 8;
constexpr int32_t LIB3D_TOGGLE_WRAP = 9;
constexpr int32_t LIB3D_TOGGLE_Z_ON = 11;
constexpr int32_t LIB3D_TOGGLE_Z_OFF = 12;
constexpr int32_t LIB3D_TOGGLE_MIP_ON = 15;
constexpr int32_t LIB3D_TOGGLE_MIP_OFF = 16;
constexpr int32_t LIB3D_TOGGLE_16BIT = 66;
constexpr int32_t LIB3D_TOGGLE_32BIT = 67;

// Render textures: off, one, or a count of 1 to 10; option M on or off.
constexpr int32_t LIB3D_RENDER_TEXTURES_OFF = 0;
constexpr int32_t LIB3D_RENDER_TEXTURES_ONE = 1;
constexpr int32_t lib3d_render_texture_count(int32_t count) { return 37 + count; }
constexpr int32_t LIB3D_RENDER_TEXTURES_M_ON = 36;
constexpr int32_t LIB3D_RENDER_TEXTURES_M_OFF = 37;

// Render target: render texture i is LIB3D_TARGET_RENDER_TEXTURE + i (beside the back buffer).
constexpr int32_t LIB3D_TARGET_RENDER_TEXTURE = 38;

// Shadows (option E).
constexpr int32_t LIB3D_SHADOWS_ON = 52;
constexpr int32_t LIB3D_SHADOWS_OFF = 53;

// Specular: on, off, or highlights only (no diffuse or ambient light).
constexpr int32_t LIB3D_SPECULAR_ONLY = 54;

// Lighting, specular, dither, clipping, antialiased lines and hardware vertex processing.
constexpr int32_t LIB3D_OFF = 0;
constexpr int32_t LIB3D_ON = 1;

// Fill mode.
constexpr int32_t LIB3D_FILL_WIREFRAME = 333;
constexpr int32_t LIB3D_FILL_SOLID = 334;

// Returns 1 when the category and value were recognised, 0 when nothing changed. A switch to a
// render texture that does not exist (render textures off, or index beyond the count) is refused.
int32_t lib3d_set_state(int32_t category, EngineContext& context, int32_t value);

// ---- Transforms, the camera and lights ----------------------------------------------------------

void lib3d_set_projection(EngineContext& context);
// The focal length on a screen `width` pixels wide of a view designed as `numerator` pixels on
// one `denominator` pixels wide: width x numerator / denominator, truncated to whole pixels.
float lib3d_focal_length(int32_t width, int32_t numerator, int32_t denominator);
void lib3d_set_view(EngineContext& context, Matrix4x4 view);
void lib3d_set_view_transient(Matrix4x4 view);
void lib3d_set_world(EngineContext& context, Matrix4x4 world);
void lib3d_set_ambient(EngineContext& context, float red, float green, float blue);

void lib3d_set_point_light(EngineContext& context, int32_t slot, float x, float y, float z,
                           float red, float green, float blue, float attenuation, float range);
// Switches a defined light on, on the device (when there is one) and in its record, so that a
// device reset switches it on again. A slot outside 0 to 1023 changes nothing.
void lib3d_enable_light(int32_t slot);

// The camera that lib3d_set_projection turns into the projection: read, replaced whole, or one
// part set; the projection changes at the next lib3d_set_projection.
CameraParams lib3d_camera();
void lib3d_set_camera(const CameraParams& camera);
void lib3d_set_focal_length(float focal_length);
void lib3d_set_clip_planes(float near_plane, float far_plane);

// ---- Textures -----------------------------------------------------------------------------------

// Creation flags.
constexpr int32_t LIB3D_TEX_ALPHA = 0x1;   // only formats with an alpha channel are tried
constexpr int32_t LIB3D_TEX_DITHER = 0x2;  // 16-bit conversion uses the ordered dither
constexpr int32_t LIB3D_TEX_CLAMP = 0x4;   // texture coordinates are clamped, not wrapped
constexpr int32_t LIB3D_TEX_MIP = 0x10;    // a full mip chain
// A full mip chain whose levels average each 2 x 2 block, colours weighted by their alpha: made
// for glyph pages, where a stroke one texel thin must keep its ink at every level (the halving
// filter of LIB3D_TEX_MIP passes over every odd row and column).
constexpr int32_t LIB3D_TEX_COVERAGE_MIP = 0x20;

// The renderer's material for faces of a slot: three RGBA colours and a power.
struct TextureMaterial {
  float colours[3][4];  // all 1.0 when made
  int32_t power;        // 20 when made
};

struct TextureRecord {
  int32_t slot;
  int32_t clamp;  // 1: clamped addressing, 0: wrapped
  int32_t format;
  int32_t size;  // the larger of width and height
  int32_t width, height;
  int32_t mip;  // 1: the texture has mip levels
  const char* group_tag;
  TextureMaterial* material;         // null until first asked for
  ListHeader<QuadNode> dirty_rects;  // left, top, right, bottom in rect[0..3]
  IDirect3DDevice9* device;          // the device that made the texture
  IDirect3DTexture9* texture;        // null when none could be made
  TextureRecord* next;
  TextureRecord* prev;
};

struct TextureManager {
  ListHeader<TextureRecord> records;  // every record of this manager, in creation order
  TextureRecord** slots;              // LIB3D_TEXTURE_SLOTS entries, null until the first record
  const char* group_tag;              // copied into each new record; null: no group
  EngineContext* owner;               // the context whose device makes the textures
};

// The same at a given slot, replacing what it held; returns the slot or -1.
int32_t lib3d_texmgr_create_at(TextureManager& manager, int32_t slot, int32_t width, int32_t height,
                               const uint8_t* pixels, int32_t source_width, int32_t source_height,
                               int32_t flags);

// Frees the slot's dirty rectangles, texture, material and record; the slot becomes free.
void lib3d_texmgr_free_slot(int32_t slot, TextureManager& manager);

// Without a group tag frees every used slot; with one, each slot whose record has an equal tag.
void lib3d_texmgr_free_group(TextureManager& manager);

// The same record, read as the answer to whether the slot holds a texture.
TextureRecord* lib3d_texmgr_slot_used(const TextureManager* manager, int32_t slot);

// Copies a width x height block of packed RGB (rows of 3 x width bytes) into level 0 with its
// top-left corner at (left, top), converted to the record's format, and records the rectangle
// for the frame end. The block is clipped to the texture; an empty block, a null record or a
// record without texture writes nothing.
void lib3d_texmgr_update_rect(int32_t top, int32_t left, TextureRecord* record, int32_t width,
                              int32_t height, const uint8_t* rgb);

// A square texture of `edge` pixels from a square source of `source_edge`: the flags gain mip
// when option X is missing or not 0 and clamp when option Y is missing or not 0, and the edge is
// lowered to option D when larger.
void lib3d_load_texture_at(int32_t flags, int32_t edge, EngineContext& context, int32_t slot,
                           const uint8_t* pixels, int32_t source_edge);

// The same in the first free slot; returns the slot or -1.
int32_t lib3d_create_texture(int32_t flags, int32_t edge, EngineContext& context,
                             const uint8_t* pixels, int32_t source_edge);

// The slot's material, made when missing; null when the slot is free or out of range.
TextureMaterial* lib3d_texture_material(int32_t slot);

// The main texture manager's slots, as the game, the table and the fonts use them. Each is safe
// before the context is built or after its managers are released (nothing is made or freed, no
// record is found); slot numbers outside 0 to 2047 are refused as by the manager's own calls.
// The slot's record, null when the slot is free.
TextureRecord* lib3d_texture(int32_t slot);
// lib3d_texmgr_create_at on the main manager; the slot, or -1 when nothing was made.
int32_t lib3d_create_texture_at(int32_t slot, int32_t width, int32_t height, const uint8_t* pixels,
                                int32_t source_width, int32_t source_height, int32_t flags);
// lib3d_texmgr_free_slot and lib3d_texmgr_free_group on the main manager.
void lib3d_free_texture(int32_t slot);
void lib3d_free_textures();

// Binds a slot to stage 0 (or 1): render texture -1 - i clamped with linear filters and no mip
// filter; a free slot or LIB3D_NO_SLOT binds no texture and leaves the filters; a used slot
// binds its texture with its addressing and, when it has mip levels and option f is on, the
// linear mip filter. The slot is remembered in bound_slot. Other numbers change nothing.
void lib3d_bind_texture(EngineContext& context, int32_t slot);

// ---- Screen rectangles --------------------------------------------------------------------------

// A pre-transformed, coloured, textured vertex of 28 bytes.
struct SpriteVertex {
  float x, y;       // screen position in pixels
  float z;          // 0.01
  float rhw;        // 2 / (far plane + near plane) of the context's camera
  uint32_t colour;  // A << 24 | R << 16 | G << 8 | B
  float u, v;
};

static_assert(sizeof(SpriteVertex) == 28);

// Draws the rectangle at once, alpha 255.
void lib3d_add_sprite(EngineContext& context, float x, float y, float width, float height,
                      float left_u, float top_v, float right_u, float bottom_v, float red,
                      float green, float blue);

void lib3d_add_sprite_rgba(EngineContext& context, float x, float y, float width, float height,
                           float left_u, float top_v, float right_u, float bottom_v, float red,
                           float green, float blue, float alpha);

// Every rectangle is drawn when it is added, so nothing waits here; callers that end a run of
// sprites before changing states call it all the same.
void lib3d_flush_sprites(EngineContext& context);

// ---- Render buffers from meshes -----------------------------------------------------------------

// A new heap buffer (destroy with lib3d_rbuf_destroy, then delete) with `grouped` 1 and one
// DrawGroup per run of faces of one texture, key byte and mesh group, in the order of the
// builder's keyed list; null when the mesh has no faces. Texture coordinates come from the
// mesh vertices whenever the flags word has RB_FLAG_UV. A vertex used by several groups is
// written once per group.
RenderBuffer* lib3d_build_render_buffer(EngineContext& context, MeshObject& mesh, uint32_t flags);

// Creates the buffer with the flags word for every vertex and face of the mesh (`grouped` 0).
// Texture coordinates come from the vertices with RB_FLAG_VERTEX_UV, else, with RB_FLAG_UV, from
// the face corners, a vertex shared by several faces keeping those of the last of them.
void lib3d_rbuf_from_mesh(RenderBuffer& buffer, uint32_t flags, MeshObject& mesh);

// The same for the faces of one mesh group and the vertices they use, in mesh order. When no
// face has the group the buffer is left untouched (not created).
void lib3d_rbuf_from_mesh_shared(RenderBuffer& buffer, int32_t group, uint32_t flags,
                                 MeshObject& mesh);

// ---- A render buffer's own effect ---------------------------------------------------------------

// Translates the description for the device's capabilities and creates the buffer's effect with
// technique "T0"; null on success, else a text (released with free) saying what failed. A buffer
// that already went through a compile, whether it succeeded or not, is only marked as carrying
// its own effect; its effect stays what that compile left.
char* lib3d_rbuf_compile_effect(RenderBuffer& buffer, const char* description);

// Sets the effect's "VIEWPROJ" to the device's view x projection.
void lib3d_rbuf_set_effect_viewproj(RenderBuffer& buffer);
// Sets the effect's "WORLD" to the context device's world transform, then its "VIEWPROJ"
// (lib3d_rbuf_set_effect_viewproj); nothing without an effect or a device.
void lib3d_rbuf_set_effect_world_viewproj(EngineContext& context, RenderBuffer& buffer);

// Binds a texture to stage 0 and sets it as the named effect texture: slots 0 to 2047 of the main
// texture manager with their own addressing and mip filter (an empty slot keeps what stage 0
// holds), -1 - i render texture i, clamped and linearly filtered without mip filter. The slot
// remembered as bound (bound_slot) is left alone: the draw binds it again afterwards. Whatever
// stage 0 then holds is what the effect receives.
void lib3d_rbuf_set_effect_texture(RenderBuffer& buffer, int32_t slot, const char* parameter);

// ---- Drawing render buffers ---------------------------------------------------------------------

void lib3d_draw_render_buffer(EngineContext& context);
// Makes the buffer the context's current render buffer, which it stays, and draws it.
void lib3d_draw_buffer(EngineContext& context, RenderBuffer& buffer);

// ---- Immediate faces ----------------------------------------------------------------------------

// Transformed positions, the face's colour with alpha 255, the face's corner texture coordinates.
void lib3d_draw_face_flat(const MeshFace& face);

// Stored positions, the face's colour and alpha, the vertices' first texture coordinates.
void lib3d_draw_face_world(const MeshFace& face);

// Transformed positions, the vertices' colours with alpha 255 and first texture coordinates.
void lib3d_draw_face_textured(const MeshFace& face);

// Transformed positions and the vertices' colours with alpha 255, untextured.
void lib3d_draw_face_coloured(const MeshFace& face);

// Stored positions and the vertices' colours and alphas, untextured.
void lib3d_draw_face_world_coloured(const MeshFace& face);

// ---- Shadow volumes -----------------------------------------------------------------------------

// Welds coincident vertices, keeps the crease edges and builds their quads into the buffer with
// the flags word given (vertex type 5). A mesh without a crease gives an empty buffer that draws
// nothing; a mesh naming a vertex outside its array is refused with a diagnostic.
void lib3d_rbuf_build_shadow_volume(MeshObject& mesh, RenderBuffer& buffer, uint32_t flags);

// The quads of every edge of intro_logo_mesh into intro_edge_buffer (flags 0x8D). An open edge
// gets the normal of its one face on both sides, so its quad never stretches.
void lib3d_rbuf_build_edge_quads();

// The logo intro's mesh (set by the intro before it asks for the edge quads) and the buffer the
// edge quads are built into; the intro gives the buffer its own effect and draws it.
extern MeshObject* intro_logo_mesh;
extern RenderBuffer intro_edge_buffer;

// ---- Projected shadows --------------------------------------------------------------------------

// Fills the shadow buffer and draws it unless option "E" is 0. Changes the transformed positions
// and normals of both meshes and the group field of the caster's faces; sets the world transform
// to the identity and switches blending and lighting off. A mesh naming a vertex outside its
// array is refused with a diagnostic; what does not fit the work arrays or the shadow buffer is
// left out with one diagnostic per call.
void lib3d_draw_projected_shadow(MeshObject& caster, MeshObject& receiver, EngineContext& context);
// The buffer the projected shadow is built into, kept to be drawn again in later frames; null
// until the device made it and after the shutdown.
RenderBuffer* lib3d_shadow_buffer();

// ---- What the engine needs from above -----------------------------------------------------------

struct Lib3dImports {
  // The window's client size; null keeps the context's width and height.
  void (*window_size)(int32_t* width, int32_t* height);
  // One diagnostic line (a mesh the shadows cannot use, a full texture manager), without its line
  // end; null drops it.
  void (*print)(const char* line);
};

// Defaults: no window size (the context's own), diagnostics to the platform's sink. Tests install
// their own.
extern Lib3dImports lib3d_imports;

// ---- Built-in effect texts ----------------------------------------------------------------------

extern const char LIB3D_EFFECT_INTRO_CHROME[];
extern const char LIB3D_EFFECT_INTRO_LIGHT_SHAFT[];
extern const char LIB3D_EFFECT_INTRO_TITLE_SHAFT[];
extern const char LIB3D_EFFECT_INTRO_TITLE_TINT[];
extern const char LIB3D_EFFECT_INTRO_TUBE[];
extern const char LIB3D_EFFECT_TABLE_CHROME[];
extern const char LIB3D_EFFECT_TABLE_TRANSLUCENT[];
