// Internal to platform/d3d9/gl/: the OpenGL 3.3 core backend of the Direct3D layer. Every Direct3D
// target, the back buffer included, is a framebuffer object whose row 0 is the top row, as Direct3D
// stores it; the vertex stage flips y and remaps depth to match, so that textures rendered into are
// sampled the Direct3D way and the back buffer reads top-down. Present flips once, to the window.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/internal/d3d9_internal.h"

constexpr int GL_SCRATCH_UNIT = 7;  // texture unit for uploads, so draw bindings stay put
constexpr int GL_MAX_STAGES = D3D9_STAGE_COUNT;

// The fixed-function state that decides the generated program. Bytes only: no padding, so
// hashing and comparing the bytes is exact.
struct GLStageKey {
  uint8_t colour_op, colour_arg1, colour_arg2;
  uint8_t alpha_op, alpha_arg1, alpha_arg2;
  uint8_t texture_set;  // texture-coordinate set read; 0xFF when the vertex has none
  uint8_t has_texture;  // without one, an operation that reads the texture passes current on
};

// With shaders bound, the shader ids replace the fixed vertex part of the key (left zero), and a
// pixel shader replaces the stages.
struct GLProgramKey {
  uint32_t vertex_shader;  // D3D9Shader id, 0 for the fixed-function vertex stage
  uint32_t pixel_shader;   // D3D9Shader id, 0 for the fixed-function texture stages
  uint8_t pretransformed;
  uint8_t has_normal;
  uint8_t has_diffuse;
  uint8_t texture_sets;
  uint8_t lighting;
  uint8_t specular;
  uint8_t light_count;
  uint8_t light_types[D3D9_MAX_ACTIVE_LIGHTS];  // D3DLIGHT_POINT or D3DLIGHT_DIRECTIONAL
  uint8_t alpha_func;                           // 0 when the alpha test is off
  uint8_t flat;
  uint8_t stage_count;
  GLStageKey stages[GL_MAX_STAGES];
  uint8_t padding[2];  // explicit, so the key stays bytes without holes
};
static_assert(sizeof(GLProgramKey) == 60, "GLProgramKey must have no implicit padding");

constexpr int GL_SHADER_TEXTURE_SETS = 8;  // oT0 to oT7 of a vertex shader

struct GLProgram {
  GLProgramKey key;
  GLuint program;
  GLint world_view_projection, world_view, normal_matrix, screen, pixel_offset;
  GLint light_position, light_diffuse, light_specular, light_ambient, light_attenuation;
  GLint material_diffuse, material_ambient, material_specular, material_emissive, material_power;
  GLint global_ambient, alpha_reference;
  GLint vs_constants, ps_constants;
  uint64_t transforms_serial, lighting_serial, material_serial, viewport_serial, alpha_serial;
  uint64_t vs_constants_serial, ps_constants_serial;
  GLProgram* next_in_bucket;
};

constexpr int GL_PROGRAM_BUCKETS = 256;

// Enabled lights in view space, gathered when lights or transforms change.
struct GLLights {
  int count;
  uint8_t types[D3D9_MAX_ACTIVE_LIGHTS];
  float position[D3D9_MAX_ACTIVE_LIGHTS]
                [3];  // point: view-space position; directional: toward light
  float diffuse[D3D9_MAX_ACTIVE_LIGHTS][4];
  float specular[D3D9_MAX_ACTIVE_LIGHTS][4];
  float ambient[D3D9_MAX_ACTIVE_LIGHTS][4];
  float attenuation[D3D9_MAX_ACTIVE_LIGHTS][4];  // a0, a1, a2, range
};

enum GLContextKind { GL_CONTEXT_EGL, GL_CONTEXT_SDL };

// Triangle lists drawn from memory one after another in the same state (sprites, glyphs, the
// engine's immediate faces) are gathered here and drawn by one GL draw, when a draw in another
// state comes, or anything else that GL must see after them (a clear, an upload, a read-back).
constexpr size_t GL_BATCH_BYTES = 256u << 10;

struct GLBatch {
  uint8_t* vertices;  // GL_BATCH_BYTES, made with the device
  size_t bytes;
  GLsizei count;  // vertices gathered; 0 when none wait
  DWORD fvf;
  UINT stride;
  uint64_t vs_constants_serial, ps_constants_serial;  // the shader constants they were made under
};

enum GLCapability {
  GL_CAPABILITY_DEPTH_TEST,
  GL_CAPABILITY_CULL_FACE,
  GL_CAPABILITY_BLEND,
  GL_CAPABILITY_STENCIL_TEST,
  GL_CAPABILITY_POLYGON_OFFSET_FILL,
  GL_CAPABILITY_POLYGON_OFFSET_LINE,
  GL_CAPABILITY_DITHER,
  GL_CAPABILITY_COUNT,
};

// The GL state the backend last set, so that only changed values are sent again. Every byte 0xFF
// means unknown: no enum, name or flag compares equal to it and its floats are NaN. A value that
// only matters while its capability is on (blend factors, cull face, stencil functions) is sent
// when the capability is on.
struct GLStateCache {
  uint8_t enabled[GL_CAPABILITY_COUNT];
  GLboolean depth_mask, colour_mask_alpha;  // red, green and blue are always written
  GLenum depth_func, cull_face, polygon_mode;
  GLenum blend_source, blend_destination;
  GLenum stencil_func[2];  // front, back
  GLint stencil_ref[2];
  GLuint stencil_mask[2];
  GLenum stencil_ops[2][3];  // fail, depth fail, pass
  GLuint stencil_write_mask;
  float offset_factor, offset_units;
  GLint sampler[GL_MAX_STAGES][4];  // min filter, mag filter, wrap s, wrap t
  GLuint texture[GL_MAX_STAGES];    // bound to each stage's unit
  GLuint array_buffer;
};

// What a render texture held when a draw last read it back (gl_parted_draws.cpp): a bit per texel,
// rows of `words` words, for texels with colour and for texels with colour or alpha. A texture
// gets a slot when it first becomes a target; its bits are unknown again from when it is drawn
// into or uploaded to.
constexpr int GL_CONTENT_SLOTS = 4;

struct GLContent {
  const D3D9Texture* texture;  // null: free
  bool known;
  int words;
  size_t capacity;  // bits of each kind that `colour` has room for
  uint32_t* colour;
  uint32_t* any;  // within the allocation of `colour`
};

struct GLDevice {
  GLContextKind context_kind;
  void* egl_context;
  void* sdl_window;
  void* sdl_context;

  GLuint vertex_array;
  GLuint stream_buffer;  // DrawPrimitiveUP data streams through here
  size_t stream_size, stream_offset;
  GLuint white_texture;  // bound to empty units, so that every sampler has a complete texture
  GLuint samplers[GL_MAX_STAGES];
  GLStateCache state;
  GLBatch batch;

  GLProgram* buckets[GL_PROGRAM_BUCKETS];
  GLProgram* program;  // bound
  GLProgramKey key;    // of the draw state, valid unless a key-changing state is dirty
  bool key_valid;
  bool key_bound;  // `program` is the program of `key`
  int programs_compiled;

  // What the vertex array currently points at.
  GLuint layout_buffer;
  DWORD layout_fvf;
  UINT layout_stride;
  size_t layout_offset;
  GLuint layout_indices;

  // Derived state and the serials that tell programs when to upload it again.
  float world_view_projection[16], world_view[16], normal_matrix[9];
  GLLights lights;
  uint64_t transforms_serial, lighting_serial, material_serial, viewport_serial, alpha_serial;
  float screen[4], pixel_offset[2];
  float alpha_reference;
  // Viewports with a fractional origin (GL 4.1 or ARB_viewport_array) carry Direct3D's pixel
  // centres, so vertices on the viewport's edges stay inside the clip volume.
  bool fractional_viewport;
  // llvmpipe bins all that is drawn into a target before it draws any of it, on all its threads
  // at once. A draw that samples a texture whose drawing is still binned or being drawn cuts the
  // binning of the target it draws into short: that target is then drawn in two passes.
  bool binning_rasteriser;
  D3D9Texture* target_texture;  // whose level the current framebuffer draws into, else null
  GLContent contents[GL_CONTENT_SLOTS];
  int next_content;          // the slot a texture new to them takes
  uint32_t* content_pixels;  // what a read-back lands in
  size_t content_texels;
  bool target_is_x8;
  bool target_has_stencil;
  bool target_has_depth;
};

inline GLDevice* gl_device(D3D9Device* device) {
  return static_cast<GLDevice*>(device->backend_data);
}

// Contexts (gl_context.cpp).
bool gl_open_headless_context(GLDevice* gl);
bool gl_open_window_context(GLDevice* gl, HWND window);
void gl_close_context(GLDevice* gl);
void gl_make_current(GLDevice* gl);
void gl_swap_window(GLDevice* gl, UINT presentation_interval);
void gl_window_size(GLDevice* gl, int* width, int* height);

// Resources and targets (gl_resources.cpp).
bool gl_open_device(D3D9Device* device);
void gl_close_device(D3D9Device* device);
void gl_apply_target(D3D9Device* device);

// Programs (gl_program.cpp).
void gl_build_program_key(D3D9Device* device, GLProgramKey* key);
GLProgram* gl_find_program(D3D9Device* device, const GLProgramKey& key);
void gl_free_programs(GLDevice* gl);

// Fixed state (gl_states.cpp): each applies the device's current states of its kind.
void gl_apply_render_states(D3D9Device* device);
void gl_apply_viewport(D3D9Device* device);
void gl_apply_samplers(D3D9Device* device);
void gl_apply_textures(D3D9Device* device);
void gl_forget_state(GLStateCache& cache);
void gl_set_depth_mask(GLStateCache& cache, bool on);
void gl_set_stencil_write_mask(GLStateCache& cache, GLuint mask);
void gl_set_alpha_writes(GLStateCache& cache, bool on);
void gl_bind_array_buffer(GLStateCache& cache, GLuint buffer);

// Draws that leave out what a render texture's black texels would add (gl_parted_draws.cpp).
void gl_note_texture_drawn(GLDevice* gl, const D3D9Texture* texture);
void gl_note_texture_uploaded(GLDevice* gl, const D3D9Texture* texture);
void gl_forget_texture(GLDevice* gl, const D3D9Texture* texture);
void gl_free_contents(GLDevice* gl);
// Draws `draw`, whose vertices GL reads from `first` on, where it may change pixels; false when it
// does not qualify or when drawing it whole costs less, and nothing was drawn.
bool gl_draw_parted(D3D9Device* device, const D3D9Draw& draw, GLenum mode, GLint first);

// Drawing (gl_draw.cpp).
void gl_draw(D3D9Device* device, const D3D9Draw& draw);
void gl_clear(D3D9Device* device, DWORD flags, D3DCOLOR colour, float z, DWORD stencil);
void gl_forget_layout(GLDevice* gl);
// Draws the gathered triangles; whatever GL must see after them calls this first.
void gl_flush_draws(GLDevice* gl);
