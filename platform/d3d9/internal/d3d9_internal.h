// Records of the Direct3D layer shared by its files and its backends (never included outside
// platform/). The device layer keeps every state and a CPU copy of every lockable resource; a
// backend only mirrors them: the null backend into CPU memory, the GL backend into OpenGL objects.
#pragma once

#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"

#include <cstddef>
#include <cstdint>

struct D3D9Device;

enum D3D9ObjectKind {
  D3D9_KIND_TEXTURE,
  D3D9_KIND_SURFACE,
  D3D9_KIND_VERTEX_BUFFER,
  D3D9_KIND_INDEX_BUFFER,
};

// Header of every resource. `refs` counts the caller's references, `binds` the device's own
// (a bound texture, buffer or target stays alive after its last Release). Reset only looks at
// `refs`: bindings are dropped by the reset itself.
struct D3D9Object {
  D3D9ObjectKind kind;
  D3D9Device* device;
  uint32_t refs;
  uint32_t binds;
  D3DPOOL pool;
  DWORD usage;
  D3D9Object* next;  // the device's list of live resources
  D3D9Object* prev;
  unsigned gl_name;  // backend object (texture, renderbuffer or buffer); 0 without one
  uint64_t serial;   // unique over the process, unlike backend names that get reused
};

constexpr int D3D9_MAX_LEVELS = 13;  // 4096 down to 1
constexpr UINT D3D9_MAX_TEXTURE_SIZE = 4096;

struct D3D9Texture;

struct D3D9Surface : IDirect3DSurface9, D3D9Object {
  D3D9Texture* container;  // the texture of a level surface, else null
  UINT level;
  UINT width, height;
  D3DFORMAT format;
  bool is_depth;
  bool is_back_buffer;
  bool lockable;
  bool owned_by_device;  // back buffer and automatic depth: freed by the device, not by Release
  uint8_t*
      pixels;  // colour surfaces: rows top-down at `pitch` (a level surface shares its level's)
  INT pitch;
  bool locked;
  unsigned gl_framebuffer;     // framebuffer drawing into this colour surface
  uint64_t gl_attached_depth;  // serial of the depth surface attached to gl_framebuffer
};

struct D3D9TextureLevel {
  UINT width, height;
  INT pitch;
  uint8_t* pixels;
  bool locked;
  RECT lock_rect;
  DWORD lock_flags;
  bool dirty;  // `dirty_rect` waits for upload at the next draw that samples the texture
  RECT dirty_rect;
  D3D9Surface* surface;  // made by GetSurfaceLevel on first use
};

struct D3D9Texture : IDirect3DTexture9, D3D9Object {
  UINT width, height, levels;
  D3DFORMAT format;
  bool dirty;  // some level is dirty
  D3D9TextureLevel level[D3D9_MAX_LEVELS];
};

struct D3D9Buffer : D3D9Object {
  UINT length;
  DWORD fvf;
  uint8_t* data;
  int lock_count;
  UINT lock_begin, lock_end;
  bool lock_writes;
};

struct D3D9VertexBuffer : IDirect3DVertexBuffer9, D3D9Buffer {};
struct D3D9IndexBuffer : IDirect3DIndexBuffer9, D3D9Buffer {};

// Bits of state that changed since the backend last applied them.
enum : uint32_t {
  D3D9_DIRTY_RENDER_STATES = 1u << 0,
  D3D9_DIRTY_STAGES = 1u << 1,
  D3D9_DIRTY_SAMPLERS = 1u << 2,
  D3D9_DIRTY_TRANSFORMS = 1u << 3,
  D3D9_DIRTY_LIGHTING = 1u << 4,  // lights and the view they are seen from
  D3D9_DIRTY_TEXTURES = 1u << 5,
  D3D9_DIRTY_TARGET = 1u << 6,
  D3D9_DIRTY_VIEWPORT = 1u << 7,
  D3D9_DIRTY_INPUT = 1u << 8,     // FVF, stream source, indices
  D3D9_DIRTY_MATERIAL = 1u << 9,  // material and ambient colour
  D3D9_DIRTY_SHADERS = 1u << 10,  // the bound vertex or pixel shader
  D3D9_DIRTY_FVF = 1u << 11,      // the vertex format alone, which the program depends on
  D3D9_DIRTY_ALL = 0xFFFu,
};

// One draw after validation. Indices and vertices are in range of their buffers.
struct D3D9Draw {
  D3DPRIMITIVETYPE type;
  UINT vertex_count;  // vertices emitted (indices read when indexed)
  UINT primitive_count;
  bool indexed;
  INT base_vertex;
  UINT start;                 // first vertex, or first index when indexed
  const void* user_vertices;  // DrawPrimitiveUP data, else null
  UINT user_stride;
};

struct D3D9Backend {
  D3D9BackendKind kind;
  bool (*open)(D3D9Device* device);  // the context; the back buffer follows as a surface
  void (*close)(D3D9Device* device);
  bool (*create_texture)(D3D9Texture* texture);
  void (*upload_texture)(D3D9Texture* texture, UINT level, const RECT& rect);
  bool (*create_surface)(D3D9Surface* surface);  // back buffer or depth-stencil surface
  bool (*create_buffer)(D3D9Buffer* buffer);
  void (*upload_buffer)(D3D9Buffer* buffer, UINT begin, UINT end);
  void (*destroy)(D3D9Object* object);
  void (*clear)(D3D9Device* device, DWORD flags, D3DCOLOR colour, float z, DWORD stencil);
  void (*draw)(D3D9Device* device, const D3D9Draw& draw);
  // The target's pixels of `area` into `pixels`, rows top-down, where the whole would lie.
  void (*read_back)(D3D9Surface* surface, const RECT& area);
  HRESULT (*present)(D3D9Device* device);
};

extern const D3D9Backend d3d9_null_backend;
extern const D3D9Backend d3d9_gl_headless_backend;
extern const D3D9Backend d3d9_gl_window_backend;

// Shaders of the effect runtime, already translated to GLSL. The device owns them, one per
// distinct text, until it ends: effects made again from the same text share them, so their
// programs are compiled once.
enum D3D9ShaderKind { D3D9_VERTEX_SHADER, D3D9_PIXEL_SHADER };

constexpr int D3D9_VS_CONSTANT_COUNT = 96;  // vs.1.1 constant registers
constexpr int D3D9_PS_CONSTANT_COUNT = 8;   // ps.1.4 constant registers

// Outputs a vertex shader writes: oT0 to oT7 are bits 0 to 7.
constexpr uint32_t D3D9_SHADER_WRITES_SPECULAR = 1u << 8;  // oD1
constexpr uint32_t D3D9_SHADER_WRITES_ALL = 0x1FFu;
// Outputs that come from constants alone are the same at every vertex: they are passed flat,
// which spares the rasteriser their interpolation. Bits 16 to 24 mirror bits 0 to 8.
constexpr int D3D9_SHADER_FLAT_SHIFT = 16;
constexpr uint32_t D3D9_SHADER_FLAT_DIFFUSE = 1u << 25;  // oD0

struct D3D9Shader {
  D3D9ShaderKind kind;
  uint32_t id;       // unique in the device, never 0
  char* glsl;        // the translation, without its #version line (the backend adds its preamble)
  uint32_t outputs;  // vertex shaders: D3D9_SHADER_WRITES_* of what the pixel side may read
  D3D9Shader* next;
};

enum D3D9CooperativeLevel { D3D9_COOP_OK, D3D9_COOP_LOST, D3D9_COOP_NOT_RESET };

struct D3D9Direct3D : IDirect3D9 {
  ULONG refs;
  const D3D9Backend* backend;
};

struct D3D9Device : IDirect3DDevice9 {
  ULONG refs;
  D3D9Direct3D* d3d;
  const D3D9Backend* backend;
  void* backend_data;
  D3DDEVTYPE type;
  DWORD behaviour;
  D3DPRESENT_PARAMETERS parameters;
  D3D9DeviceState state;
  D3D9Surface* back_buffer;
  D3D9Surface* auto_depth;
  D3D9Object* resources;  // every live resource of the device
  D3D9CooperativeLevel coop;
  int lost_calls_left;
  uint32_t dirty;
  uint64_t draw_count;
  uint64_t programs_compiled;  // by the backend, for the test that draws compile nothing
  uint64_t parted_draws;       // sent in parts by the backend, leaving out what adds nothing

  // Programmable pipeline, set by the effect runtime; null shaders draw fixed-function.
  D3D9Shader* shaders;  // every shader made for the device
  uint32_t next_shader_id;
  D3D9Shader* vertex_shader;
  D3D9Shader* pixel_shader;
  float vs_constants[D3D9_VS_CONSTANT_COUNT][4];
  float ps_constants[D3D9_PS_CONSTANT_COUNT][4];
  uint64_t vs_constants_serial, ps_constants_serial;  // grow with every change
};

// ---- Shared helpers of the layer's files --------------------------------------------------------
inline D3D9Device* d3d9_device(IDirect3DDevice9* device) {
  return static_cast<D3D9Device*>(device);
}
inline D3D9Texture* d3d9_texture(IDirect3DBaseTexture9* texture) {
  return static_cast<D3D9Texture*>(static_cast<IDirect3DTexture9*>(texture));
}
inline D3D9Surface* d3d9_surface(IDirect3DSurface9* surface) {
  return static_cast<D3D9Surface*>(surface);
}
inline D3D9VertexBuffer* d3d9_vertex_buffer(IDirect3DVertexBuffer9* buffer) {
  return static_cast<D3D9VertexBuffer*>(buffer);
}
inline D3D9IndexBuffer* d3d9_index_buffer(IDirect3DIndexBuffer9* buffer) {
  return static_cast<D3D9IndexBuffer*>(buffer);
}

// Bytes per pixel of a colour format, 0 for formats that are not colour textures.
UINT d3d9_format_bytes(D3DFORMAT format);
bool d3d9_format_refused(D3DFORMAT format);
bool d3d9_depth_format_accepted(D3DFORMAT format);
bool d3d9_texture_format_accepted(D3DFORMAT format, bool render_target);
bool d3d9_take_device_failure();
void d3d9_window_size_from_environment(UINT* width, UINT* height);
// Consumes one creation of the failure hook: true when this creation must fail.
bool d3d9_creation_fails();
void d3d9_count_object(int delta);

// Resource lifetime (d3d9_resources.cpp).
void d3d9_link_object(D3D9Device* device, D3D9Object* object);
void d3d9_destroy_object(D3D9Object* object);
D3D9Object* d3d9_surface_owner(D3D9Surface* surface);  // the container of a level surface
void d3d9_destroy_device_if_unused(D3D9Device* device);
void d3d9_bind(D3D9Object* object);    // the device keeps `object` alive while bound
void d3d9_unbind(D3D9Object* object);  // may destroy it
D3D9Object* d3d9_object_of_texture(IDirect3DBaseTexture9* texture);
D3D9Surface* d3d9_make_implicit_surface(D3D9Device* device, UINT width, UINT height,
                                        D3DFORMAT format, bool depth);
void d3d9_destroy_implicit_surface(D3D9Surface* surface);

// States (d3d9_states.cpp).
void d3d9_set_default_states(D3D9Device* device);
void d3d9_unbind_all(D3D9Device* device);

// Set by d3d9_hook_whole_draws (d3d9_object.cpp): the backend draws everything whole.
extern bool d3d9_whole_draws;

// The call log of d3d9_hooks.h (d3d9_object.cpp): one formatted line per logged call, written
// only while a test has the log on, so the game pays one test of a flag per call.
extern bool d3d9_call_logging;
void d3d9_log_call(const char* format, ...) __attribute__((format(printf, 1, 2)));
#define D3D9_LOG_CALL(...)                             \
  do {                                                 \
    if (d3d9_call_logging) d3d9_log_call(__VA_ARGS__); \
  } while (0)
// How a log line names a surface: "back buffer", "auto depth", "depth surface", "texture level"
// or "null".
const char* d3d9_surface_role(IDirect3DSurface9* surface);

// Stream 0 without a log line, for the layer's own use after a draw from user memory.
void d3d9_set_stream(D3D9Device* device, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);

// Shaders (d3d9_shader.cpp). The shader of `glsl`, made on first request; null without memory.
D3D9Shader* d3d9_find_shader(D3D9Device* device, D3D9ShaderKind kind, const char* glsl,
                             uint32_t outputs);
D3D9Shader* d3d9_shader_by_id(const D3D9Device* device, uint32_t id);
void d3d9_free_shaders(D3D9Device* device);
void d3d9_set_shaders(D3D9Device* device, D3D9Shader* vertex, D3D9Shader* pixel);
// Copies `count` registers from `first` on; false (nothing copied) when they do not fit.
bool d3d9_set_vs_constants(D3D9Device* device, UINT first, const float* values, UINT count);
bool d3d9_set_ps_constants(D3D9Device* device, UINT first, const float* values, UINT count);

// Vertex formats (d3d9_draw.cpp).
UINT d3d9_fvf_stride(DWORD fvf);
UINT d3d9_fvf_texture_sets(DWORD fvf);
bool d3d9_fvf_supported(DWORD fvf);
