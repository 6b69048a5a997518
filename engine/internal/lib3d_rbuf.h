// The render buffer, the engine's unit of drawing: one vertex buffer in a format chosen by its
// flags word, one buffer of 32-bit indices, primitive groups drawn texture by texture, an optional
// effect of its own, and, under hardware vertex processing, system-memory copies of both buffers
// from which the device buffers are rebuilt after a reset. The creator owns the record.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "platform/d3d9.h"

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

// ---- Vertex setters -----------------------------------------------------------------------------
// Each writes one component of one vertex into the locked vertices and, when there is one, the
// same bytes into the system copy. Nothing is written while the buffer is not locked, for a
// vertex outside the buffer, or for a component the vertex type does not have. Colour channels
// are value x 255 truncated toward zero and kept to 8 bits.

// Only buffers whose flags word has RB_FLAG_NORMALS have normals.
void lib3d_rbuf_set_normal(RenderBuffer& buffer, int32_t vertex, const Vector3& normal);
// Alpha 255.
void lib3d_rbuf_set_colour(RenderBuffer& buffer, int32_t vertex, float r, float g, float b);
void lib3d_rbuf_set_uv_pair(RenderBuffer& buffer, int32_t vertex, const float* uv);
