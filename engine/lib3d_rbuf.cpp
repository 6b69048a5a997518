#include "engine/lib3d_rbuf.h"

#include <climits>
#include <cstring>

#include "engine/lib3d_device.h"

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

}  // namespace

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

bool lib3d_rbuf_create_vertex_buffer(IDirect3DDevice9* device, int32_t vertex_type,
                                     int32_t vertex_capacity, IDirect3DVertexBuffer9** out,
                                     bool system_copy) {
  *out = nullptr;
  const int64_t length = static_cast<int64_t>(vertex_capacity) * lib3d_rbuf_stride(vertex_type);
  if (!device || length <= 0 || length > UINT_MAX) return false;
  const DWORD usage = D3DUSAGE_WRITEONLY | (system_copy ? D3DUSAGE_DYNAMIC : 0);
  const D3DPOOL pool = system_copy ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  if (device->CreateVertexBuffer(static_cast<UINT>(length), usage, vertex_format(vertex_type),
                                 pool, out, nullptr) != D3D_OK) {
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
