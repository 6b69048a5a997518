// The render buffer, the engine's unit of drawing: one vertex buffer in a format chosen by its
// flags word, one buffer of 32-bit indices, primitive groups drawn texture by texture, an optional
// effect of its own, and, under hardware vertex processing, system-memory copies of both buffers
// from which the device buffers are rebuilt after a reset. The creator owns the record.
#pragma once

#include <cstdint>

#include "engine/lib3d_lists.h"
#include "geometry/geometry.h"
#include "platform/d3d9.h"

struct EngineContext;
struct EffectCompileContext;
struct ID3DXEffect;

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

// The vertex type a flags word gives: colours 2, texture coordinates add 1, normals 5, three
// coordinate sets 7; each later rule replaces the earlier result.
int32_t lib3d_rbuf_vertex_type(uint32_t flags);
// Bytes per vertex of a vertex type (1, 2, 3, 5 or 7); 0 for a type no flags word produces.
int32_t lib3d_rbuf_stride(int32_t vertex_type);

// The vertex format (FVF) of a vertex type; 0 for a type no flags word produces.
DWORD lib3d_rbuf_fvf(int32_t vertex_type);

// Creates the vertex buffer of the type's format for `vertex_capacity` vertices into *out. With a
// system copy the buffer lives in the default pool as a dynamic buffer (rebuilt after every
// reset), else in the managed pool. True when the buffer was made; *out is null otherwise.
bool lib3d_rbuf_create_vertex_buffer(IDirect3DDevice9* device, int32_t vertex_type,
                                     int32_t vertex_capacity, IDirect3DVertexBuffer9** out,
                                     bool system_copy);
// Creates a buffer of `index_capacity` 32-bit indices in `pool` into *out; true when it was made,
// *out is null otherwise.
bool lib3d_rbuf_create_index_buffer(IDirect3DDevice9* device, int32_t index_capacity, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** out);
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

// ---- Vertex setters ---------------------------------------------------------------------------
// Each writes one component of one vertex into the locked vertices and, when there is one, the
// same bytes into the system copy. Nothing is written while the buffer is not locked, for a
// vertex outside the buffer, or for a component the vertex type does not have. Colour channels
// are value x 255 truncated toward zero and kept to 8 bits.

void lib3d_rbuf_set_position_xyz(RenderBuffer& buffer, int32_t vertex, float x, float y, float z);
void lib3d_rbuf_set_position(RenderBuffer& buffer, int32_t vertex, const Vector3& position);
// Only buffers whose flags word has RB_FLAG_NORMALS have normals.
void lib3d_rbuf_set_normal(RenderBuffer& buffer, int32_t vertex, const Vector3& normal);
// Alpha 255.
void lib3d_rbuf_set_colour(RenderBuffer& buffer, int32_t vertex, float r, float g, float b);
void lib3d_rbuf_set_colour_rgba(RenderBuffer& buffer, int32_t vertex, float r, float g, float b,
                                float a);
// The first texture coordinates.
void lib3d_rbuf_set_uv(RenderBuffer& buffer, int32_t vertex, float u, float v);
void lib3d_rbuf_set_uv_pair(RenderBuffer& buffer, int32_t vertex, const float* uv);
