// Draw calls: vertex formats, Direct3D's validation of primitives and ranges (so that a backend
// never reads outside a buffer), pending texture uploads, then the backend's draw.
#include "platform/d3d9/internal/d3d9_internal.h"

namespace {

// A draw call passes its checks before any work is done: the primitive count gives a vertex count,
// the bound stream and indices are tested against the range, and submit then uploads changed
// textures, calls the backend and counts the draw. The range sums are made in 64 bits, so large
// arguments cannot wrap round to a small end. d3d9_fvf_stride serves both as the least stride
// allowed and as the size of the last vertex.
const DWORD POSITION_BITS = D3DFVF_XYZ | D3DFVF_XYZRHW;
const DWORD KNOWN_BITS = POSITION_BITS | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEXCOUNT_MASK;

// Gives the number of vertices, or of indices in an indexed draw: 4 triangles take 12 as a list
// and 6 as a strip or fan.
bool vertex_count_for(D3DPRIMITIVETYPE type, UINT primitives, UINT* vertices) {
  // The upper limit keeps the list case within 32 bits: 0x3FFFFFFF * 3 is 0xBFFFFFFD.
  if (primitives == 0 || primitives > 0x3FFFFFFFu) return false;
  switch (type) {
    case D3DPT_TRIANGLELIST: *vertices = primitives * 3; return true;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: *vertices = primitives + 2; return true;
    default: return false;
  }
}

// True when vertices first .. first + count - 1 lie inside the stream's buffer.
bool stream_holds(const D3D9DeviceState& state, uint64_t first, uint64_t count) {
  const D3D9VertexBuffer* buffer = d3d9_vertex_buffer(state.stream_buffer);
  // The last vertex needs only its own size, not a full stride: at offset 0, stride 32 and size
  // 24, three vertices end at 2 * 32 + 24 = 88. The count must be at least 1, which both callers
  // make sure of, or count - 1 would wrap.
  uint64_t end =
      state.stream_offset + (first + count - 1) * state.stream_stride + d3d9_fvf_stride(state.fvf);
  return end <= buffer->length;
}

// Callers ask this before stream_holds, which reads the buffer's length and so needs a bound
// buffer.
bool stream_ready(const D3D9DeviceState& state) {
  return state.fvf != 0 && state.stream_buffer && state.stream_stride >= d3d9_fvf_stride(state.fvf);
}

// The texture's own flag lets an unchanged texture be passed over without a look at its levels, so
// code that marks a level must mark the texture too. A texture bound to two stages is uploaded
// once, as the first visit clears the flags.
void upload_dirty_textures(D3D9Device* device) {
  for (IDirect3DBaseTexture9* bound : device->state.textures) {
    if (!bound) continue;
    D3D9Texture* texture = d3d9_texture(bound);
    if (!texture->dirty) continue;
    for (UINT i = 0; i < texture->levels; i++) {
      D3D9TextureLevel& level = texture->level[i];
      if (!level.dirty) continue;
      device->backend->upload_texture(texture, i, level.dirty_rect);
      level.dirty = false;
    }
    texture->dirty = false;
  }
}

HRESULT submit(D3D9Device* device, const D3D9Draw& draw) {
  if (device->coop != D3D9_COOP_OK) return D3D_OK;  // a lost device drops the work
  // A lost device does not get this far, so the dirty marks stay set for a later draw.
  upload_dirty_textures(device);
  device->backend->draw(device, draw);
  device->draw_count++;
  return D3D_OK;
}

}  // namespace

bool d3d9_fvf_supported(DWORD fvf) {
  // The masked value must equal one of the two position kinds, so a format with both or neither is
  // refused.
  DWORD position = fvf & POSITION_BITS;
  if ((fvf & ~KNOWN_BITS) != 0 || (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW))
    return false;
  if (position == D3DFVF_XYZRHW && (fvf & D3DFVF_NORMAL)) return false;
  return d3d9_fvf_texture_sets(fvf) <= D3D9_STAGE_COUNT;
}

UINT d3d9_fvf_texture_sets(DWORD fvf) {
  // The mask holds the count as a number, not one bit for each set, hence the shift.
  return (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
}

// Position, normal and one texture set give 12 + 12 + 8 = 32 bytes. Each set counts as two floats;
// the bits that ask for other sizes lie outside KNOWN_BITS, so d3d9_fvf_supported refuses them.
UINT d3d9_fvf_stride(DWORD fvf) {
  UINT stride = (fvf & D3DFVF_XYZRHW) ? 16 : 12;
  if (fvf & D3DFVF_NORMAL) stride += 12;
  if (fvf & D3DFVF_DIFFUSE) stride += 4;
  return stride + 8 * d3d9_fvf_texture_sets(fvf);
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex,
                                        UINT primitive_count) {
  D3D9_LOG_CALL("DrawPrimitive(%u, %u, %u)", type, start_vertex, primitive_count);
  D3D9Device* device = d3d9_device(this);
  const D3D9DeviceState& state = device->state;
  D3D9Draw draw = {};
  if (!vertex_count_for(type, primitive_count, &draw.vertex_count) || !stream_ready(state) ||
      !stream_holds(state, start_vertex, draw.vertex_count))
    return D3DERR_INVALIDCALL;
  draw.type = type;
  draw.primitive_count = primitive_count;
  draw.start = start_vertex;
  return submit(device, draw);
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex,
                                               UINT min_index, UINT vertex_count, UINT start_index,
                                               UINT primitive_count) {
  D3D9_LOG_CALL("DrawIndexedPrimitive(%u, %d, %u, %u, %u, %u)", type, base_vertex, min_index,
                vertex_count, start_index, primitive_count);
  D3D9Device* device = d3d9_device(this);
  const D3D9DeviceState& state = device->state;
  D3D9Draw draw = {};
  if (!vertex_count_for(type, primitive_count, &draw.vertex_count) || !stream_ready(state) ||
      !state.indices || vertex_count == 0)
    return D3DERR_INVALIDCALL;
  uint64_t index_end = static_cast<uint64_t>(start_index) + draw.vertex_count;
  // Indices take four bytes each: two list triangles from index 6 end at 12, so the buffer must
  // hold 48 bytes.
  if (index_end * 4 > d3d9_index_buffer(state.indices)->length) return D3DERR_INVALIDCALL;
  // Signed, because base_vertex may be negative as long as the sum is not: -10 with min_index 12
  // starts at vertex 2.
  int64_t first_vertex = static_cast<int64_t>(base_vertex) + min_index;
  if (first_vertex < 0 || !stream_holds(state, static_cast<uint64_t>(first_vertex), vertex_count))
    return D3DERR_INVALIDCALL;
  draw.type = type;
  draw.primitive_count = primitive_count;
  draw.indexed = true;
  draw.base_vertex = base_vertex;
  // Here start is the first index, while in DrawPrimitive it is the first vertex.
  draw.start = start_index;
  return submit(device, draw);
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count,
                                          const void* vertices, UINT stride) {
  D3D9_LOG_CALL("DrawPrimitiveUP(%u, %u, %u)", type, primitive_count, stride);
  D3D9Device* device = d3d9_device(this);
  D3D9Draw draw = {};
  if (!vertex_count_for(type, primitive_count, &draw.vertex_count) || !vertices ||
      device->state.fvf == 0 || stride < d3d9_fvf_stride(device->state.fvf))
    return D3DERR_INVALIDCALL;
  draw.type = type;
  draw.primitive_count = primitive_count;
  draw.user_vertices = vertices;
  draw.user_stride = stride;
  // The stream is unset on a lost device too, where submit returns D3D_OK, but a call refused
  // above leaves it bound.
  HRESULT result = submit(device, draw);
  // Direct3D leaves stream 0 unset after a draw from user memory.
  d3d9_set_stream(device, nullptr, 0, 0);
  return result;
}
