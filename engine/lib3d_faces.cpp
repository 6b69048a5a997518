// Immediate faces: one mesh triangle at a time through the context's two three-vertex buffers,
// textured or coloured, at its transformed or its stored place, with the face's or the vertices'
// colour. Nothing is kept between calls; a missing device or buffer draws nothing.
#include "engine/lib3d.h"

#include <cstdint>

#include "engine/internal/lib3d_context.h"
#include "platform/numeric.h"

namespace {

// Draws single mesh triangles by rewriting a small vertex buffer for each one. The public
// functions differ just in the position, colour and texture coordinates they select; draw_textured
// and draw_coloured turn that choice into a callback that fills one corner, and draw_triangle
// locks, fills, unlocks and draws. Texture, transforms and blending are whatever the device has
// set at the time, so the caller prepares them first.
struct TexturedVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
struct ColouredVertex {
  float x, y, z;
  uint32_t colour;
};
// The vertices must match the formats below byte for byte: 12 for the position, 4 for the colour
// and, if textured, 8 for the coordinates.
static_assert(sizeof(TexturedVertex) == 24 && sizeof(ColouredVertex) == 16);

constexpr DWORD TEXTURED_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD COLOURED_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

enum class Place { Transformed, Stored };
// The opaque choices ignore the stored alpha and use 255.
enum class Colour { FaceOpaque, Face, VertexOpaque, Vertex };
enum class Coordinates { Corner, Vertex };

// Maps 1.0 to 255. Larger values are not clamped but wrap: 2.0 gives 510, of which the low byte is
// 254.
uint32_t channel(float value) {
  return static_cast<uint32_t>(plat_float_to_int(value * 255.0f)) & 0xFF;
}

// Takes red, green, blue, alpha and packs them in Direct3D's order with alpha on top: opaque red
// becomes 0xFFFF0000.
uint32_t pack(const float* rgba, bool opaque) {
  const uint32_t alpha = opaque ? 0xFF : channel(rgba[3]);
  return alpha << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

void place(const MeshVertex& vertex, Place where, float& x, float& y, float& z) {
  if (where == Place::Stored) {
    x = vertex.position.x, y = vertex.position.y, z = vertex.position.z;
  } else {
    // Only the transformed position has its y negated; the stored one is passed on unchanged.
    x = vertex.transformed_position.x, y = -vertex.transformed_position.y;
    z = vertex.transformed_position.z;
  }
}

uint32_t corner_colour(const MeshFace& face, int corner, Colour colour) {
  switch (colour) {
    case Colour::FaceOpaque: return pack(face.colour, true);
    case Colour::Face: return pack(face.colour, false);
    case Colour::VertexOpaque: return pack(face.corners[corner]->colour, true);
    case Colour::Vertex: return pack(face.corners[corner]->colour, false);
  }
  return 0;
}

// One lock of the whole one-triangle buffer, its three vertices, one draw.
template <typename Vertex, typename Fill>
void draw_triangle(IDirect3DVertexBuffer9* buffer, DWORD fvf, Fill fill) {
  IDirect3DDevice9* device = lib3d_context.device;
  if (!device || !buffer) return;
  void* bytes = nullptr;
  // A size of 0 locks the entire buffer. After a failed lock nothing is drawn, so old contents
  // never appear as this face.
  if (FAILED(buffer->Lock(0, 0, &bytes, 0)) || !bytes) return;
  Vertex* vertices = static_cast<Vertex*>(bytes);
  for (int corner = 0; corner < 3; ++corner) fill(vertices[corner], corner);
  buffer->Unlock();
  device->SetFVF(fvf);
  device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
}

void draw_textured(const MeshFace& face, Place where, Colour colour, Coordinates coordinates) {
  draw_triangle<TexturedVertex>(
      lib3d_context.face_buffer_textured, TEXTURED_FVF, [&](TexturedVertex& out, int corner) {
        const MeshVertex& vertex = *face.corners[corner];
        place(vertex, where, out.x, out.y, out.z);
        out.colour = corner_colour(face, corner, colour);
        // Corner coordinates belong to the face, so faces sharing a vertex can map it differently;
        // vertex coordinates are common to them.
        const float* uv = coordinates == Coordinates::Corner ? face.corner_uv[corner] : vertex.uv0;
        out.u = uv[0], out.v = uv[1];
      });
}

void draw_coloured(const MeshFace& face, Place where, Colour colour) {
  draw_triangle<ColouredVertex>(lib3d_context.face_buffer_coloured, COLOURED_FVF,
                                [&](ColouredVertex& out, int corner) {
                                  place(*face.corners[corner], where, out.x, out.y, out.z);
                                  out.colour = corner_colour(face, corner, colour);
                                });
}

}  // namespace

void lib3d_draw_face_flat(const MeshFace& face) {
  draw_textured(face, Place::Transformed, Colour::FaceOpaque, Coordinates::Corner);
}

void lib3d_draw_face_world(const MeshFace& face) {
  draw_textured(face, Place::Stored, Colour::Face, Coordinates::Vertex);
}

void lib3d_draw_face_textured(const MeshFace& face) {
  draw_textured(face, Place::Transformed, Colour::VertexOpaque, Coordinates::Vertex);
}

void lib3d_draw_face_coloured(const MeshFace& face) {
  draw_coloured(face, Place::Transformed, Colour::VertexOpaque);
}

// Unlike lib3d_draw_face_coloured, this keeps the vertices' alpha, which matters when the caller
// has blending on.
void lib3d_draw_face_world_coloured(const MeshFace& face) {
  draw_coloured(face, Place::Stored, Colour::Vertex);
}
