// Render buffers: the vertex formats their flags choose; creating, locking, writing and freeing
// their device buffers and system copies. Destroying a buffer lets go of the textures it holds,
// its own effect, its device buffers and its registry entry, and leaves every pointer null.
#include "engine/internal/lib3d_rbuf.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "effects/effects.h"
#include "engine/internal/lib3d_buffer_registry.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_effect_bind.h"
#include "platform/d3dx9_effect.h"
#include "platform/numeric.h"

// The compiler marks a buffer that draws through its own effect in the buffer's flags word.
static_assert(RB_FLAG_OWN_EFFECT == FXC_OWN_EFFECT_FLAG);

namespace {

DWORD vertex_format(int32_t vertex_type) {
  switch (vertex_type) {
    case 1:
    case 3: return D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    case 2: return D3DFVF_XYZ | D3DFVF_DIFFUSE;
    case 5: return D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    case 7: return D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX3;
    default: return 0;
  }
}

uint32_t pack_colour(float r, float g, float b, float a) {
  auto channel = [](float value) {
    return static_cast<uint32_t>(plat_float_to_int(value * 255.0f)) & 0xFF;
  };
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Writes one vertex component into the locked vertices and into the system copy.
void write_component(RenderBuffer& buffer, int32_t vertex, int32_t offset, const void* bytes,
                     size_t size) {
  if (!buffer.locked_vertices || vertex < 0 || vertex >= buffer.vertex_capacity) return;
  const size_t at = static_cast<size_t>(vertex) * static_cast<size_t>(buffer.stride) +
                    static_cast<size_t>(offset);
  std::memcpy(buffer.locked_vertices + at, bytes, size);
  if (buffer.system_vertices) std::memcpy(buffer.system_vertices + at, bytes, size);
}

// Byte offset of the first texture coordinates in a vertex; -1 for a type without them.
int32_t uv_offset(int32_t vertex_type) {
  switch (vertex_type) {
    case 1:
    case 3:
    case 7: return 16;
    case 5: return 24;
    default: return -1;
  }
}

bool has_colour(int32_t vertex_type) {
  return vertex_type == 1 || vertex_type == 2 || vertex_type == 3 || vertex_type == 7;
}

// Vertices with a colour start white; the other components are the caller's to fill.
void whiten_vertices(RenderBuffer& buffer) {
  lib3d_rbuf_lock(buffer);
  if (!buffer.locked_vertices) return;
  if (has_colour(buffer.vertex_type)) {
    for (int32_t i = 0; i < buffer.vertex_capacity; ++i) lib3d_rbuf_set_colour(buffer, i, 1, 1, 1);
  }
  buffer.vertex_buffer->Unlock();
  buffer.locked_vertices = nullptr;
  buffer.write_stream = -1;
}

// The effect is the buffer's only when the compiler attached it; the context is the buffer's
// whenever it holds one, since a failed compile keeps its context (and its line lists) for the
// error report without ever setting the own-effect flag.
void release_own_effect(RenderBuffer& buffer) {
  if ((buffer.flags & RB_FLAG_OWN_EFFECT) && buffer.effect) buffer.effect->Release();
  if (buffer.effect_context) {
    // The compiler allocates its context with malloc.
    fxc_free_context(buffer.effect_context);
    std::free(buffer.effect_context);
    buffer.effect_context = nullptr;
  }
  buffer.effect = nullptr;
}

// The device buffers and their system copies, unlocked first when a caller left them locked.
void release_buffers(RenderBuffer& buffer) {
  if (buffer.locked_vertices && buffer.vertex_buffer) buffer.vertex_buffer->Unlock();
  if (buffer.locked_indices && buffer.index_buffer) buffer.index_buffer->Unlock();
  if (buffer.vertex_buffer) buffer.vertex_buffer->Release();
  if (buffer.index_buffer) buffer.index_buffer->Release();
  buffer.vertex_buffer = nullptr;
  buffer.index_buffer = nullptr;
  std::free(buffer.system_vertices);
  std::free(buffer.system_indices);
  buffer.system_vertices = nullptr;
  buffer.system_indices = nullptr;
  buffer.locked_vertices = nullptr;
  buffer.locked_indices = nullptr;
  buffer.write_stream = -1;
}

}  // namespace

void lib3d_init_render_buffer(RenderBuffer& buffer) {
  buffer = RenderBuffer{};
  list_init(buffer.groups);
}

int32_t lib3d_rbuf_vertex_type(uint32_t flags) {
  int32_t type = 0;
  if (flags & RB_FLAG_COLOURS) type = 2;
  if (flags & RB_FLAG_UV) type += 1;
  if (flags & RB_FLAG_NORMALS) type = 5;
  if (flags & RB_FLAG_THREE_UV) type = 7;
  return type;
}

int32_t lib3d_rbuf_stride(int32_t vertex_type) {
  switch (vertex_type) {
    case 1:
    case 3: return 24;
    case 2: return 16;
    case 5: return 32;
    case 7: return 40;
    default: return 0;
  }
}

DWORD lib3d_rbuf_fvf(int32_t vertex_type) { return vertex_format(vertex_type); }

bool lib3d_rbuf_create_vertex_buffer(IDirect3DDevice9* device, int32_t vertex_type,
                                     int32_t vertex_capacity, IDirect3DVertexBuffer9** out,
                                     bool system_copy) {
  *out = nullptr;
  const int64_t length = static_cast<int64_t>(vertex_capacity) * lib3d_rbuf_stride(vertex_type);
  if (!device || length <= 0 || length > UINT_MAX) return false;
  const DWORD usage = D3DUSAGE_WRITEONLY | (system_copy ? D3DUSAGE_DYNAMIC : 0);
  const D3DPOOL pool = system_copy ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  if (device->CreateVertexBuffer(static_cast<UINT>(length), usage, vertex_format(vertex_type), pool,
                                 out, nullptr) != D3D_OK) {
    *out = nullptr;
    return false;
  }
  return true;
}

bool lib3d_rbuf_create_index_buffer(IDirect3DDevice9* device, int32_t index_capacity, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** out) {
  *out = nullptr;
  const int64_t length = static_cast<int64_t>(index_capacity) * 4;
  if (!device || length <= 0 || length > UINT_MAX) return false;
  if (device->CreateIndexBuffer(static_cast<UINT>(length), 0, D3DFMT_INDEX32, pool, out, nullptr) !=
      D3D_OK) {
    *out = nullptr;
    return false;
  }
  return true;
}

void lib3d_rbuf_lock(RenderBuffer& buffer) {
  buffer.write_stream = -1;
  buffer.locked_vertices = nullptr;
  if (!buffer.vertex_buffer) return;
  const bool refill = lib3d_hw_vertex_processing && buffer.system_vertices;
  void* memory = nullptr;
  const DWORD flags = refill ? D3DLOCK_DISCARD | D3DLOCK_NO_DIRTY_UPDATE : 0;
  if (buffer.vertex_buffer->Lock(0, 0, &memory, flags) != D3D_OK) return;
  buffer.locked_vertices = static_cast<uint8_t*>(memory);
  if (refill) {
    std::memcpy(memory, buffer.system_vertices,
                static_cast<size_t>(buffer.vertex_capacity) * static_cast<size_t>(buffer.stride));
  }
}

void lib3d_rbuf_create(RenderBuffer& buffer, int32_t vertex_capacity, int32_t index_capacity) {
  if (!buffer.context) buffer.context = lib3d_default_context;
  if (!buffer.device) buffer.device = lib3d_default_device;
  // Creating a buffer that already holds device buffers (a tile rebuilt in place) replaces them.
  release_buffers(buffer);
  buffer.grouped = 0;
  buffer.vertex_type = lib3d_rbuf_vertex_type(buffer.flags);
  buffer.stride = lib3d_rbuf_stride(buffer.vertex_type);
  // The device refuses buffers of no length; an empty buffer (a shadow volume of a mesh without
  // creases) keeps counts of 0 and draws nothing.
  if (vertex_capacity <= 0) vertex_capacity = index_capacity = 0;
  if (index_capacity < 0) index_capacity = 0;
  buffer.vertex_capacity = buffer.vertex_count = vertex_capacity;
  buffer.index_capacity = buffer.index_count = index_capacity;
  if (vertex_capacity == 0) return;
  // Under hardware vertex processing the device buffers live in the default pool and die with
  // every reset; these copies are what they are rebuilt from. A buffer drawn without indices
  // (sprites, shadow quads) needs its vertex copy all the same.
  if (lib3d_hw_vertex_processing) {
    buffer.system_vertices = static_cast<uint8_t*>(
        std::malloc(static_cast<size_t>(vertex_capacity) * static_cast<size_t>(buffer.stride)));
    if (index_capacity > 0)
      buffer.system_indices =
          static_cast<uint32_t*>(std::malloc(static_cast<size_t>(index_capacity) * 4));
  }
  lib3d_register_render_buffer(buffer);
  if (!buffer.device) return;
  lib3d_rbuf_create_vertex_buffer(buffer.device, buffer.vertex_type, vertex_capacity,
                                  &buffer.vertex_buffer, buffer.system_vertices != nullptr);
  lib3d_rbuf_create_index_buffer(buffer.device, index_capacity,
                                 lib3d_hw_vertex_processing ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED,
                                 &buffer.index_buffer);
  whiten_vertices(buffer);
}

void lib3d_rbuf_destroy(RenderBuffer& buffer) {
  // Textures bound for a draw that never came are held with a reference each.
  lib3d_rbuf_release_held_textures(buffer);
  release_own_effect(buffer);
  release_buffers(buffer);
  lib3d_unregister_render_buffer(buffer);
  list_free_nodes(buffer.groups);
}

void lib3d_rbuf_set_position_xyz(RenderBuffer& buffer, int32_t vertex, float x, float y, float z) {
  const float position[3] = {x, y, z};
  write_component(buffer, vertex, 0, position, sizeof position);
}

void lib3d_rbuf_set_position(RenderBuffer& buffer, int32_t vertex, const Vector3& position) {
  lib3d_rbuf_set_position_xyz(buffer, vertex, position.x, position.y, position.z);
}

void lib3d_rbuf_set_normal(RenderBuffer& buffer, int32_t vertex, const Vector3& normal) {
  // Type 7 has a colour where type 5 has its normal.
  if (!(buffer.flags & RB_FLAG_NORMALS) || buffer.vertex_type != 5) return;
  const float values[3] = {normal.x, normal.y, normal.z};
  write_component(buffer, vertex, 12, values, sizeof values);
}

void lib3d_rbuf_set_colour(RenderBuffer& buffer, int32_t vertex, float r, float g, float b) {
  lib3d_rbuf_set_colour_rgba(buffer, vertex, r, g, b, 1.0f);
}

void lib3d_rbuf_set_colour_rgba(RenderBuffer& buffer, int32_t vertex, float r, float g, float b,
                                float a) {
  if (!has_colour(buffer.vertex_type)) return;
  const uint32_t colour = pack_colour(r, g, b, a);
  write_component(buffer, vertex, 12, &colour, sizeof colour);
}

void lib3d_rbuf_set_uv(RenderBuffer& buffer, int32_t vertex, float u, float v) {
  const int32_t offset = uv_offset(buffer.vertex_type);
  if (offset < 0) return;
  const float uv[2] = {u, v};
  write_component(buffer, vertex, offset, uv, sizeof uv);
}

void lib3d_rbuf_set_uv_pair(RenderBuffer& buffer, int32_t vertex, const float* uv) {
  lib3d_rbuf_set_uv(buffer, vertex, uv[0], uv[1]);
}
