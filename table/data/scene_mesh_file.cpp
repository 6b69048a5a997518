// The .3d mesh reader: the header's counts checked against the size, then the vertices scaled and
// the faces with their texture ids. A file that is short, points past its vertices or names a
// texture out of range is refused whole with one diagnostic; nothing half-read is returned.
#include "table/data/internal/scene_mesh_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/geometry.h"
#include "imaging/imaging.h"
#include "table/data/table_data.h"

namespace {

// Builds the word byte by byte, lowest first, so neither the host's byte order nor the alignment
// of p matters: 01 02 00 00 gives 513. The caller must have checked that four bytes are there.
int32_t scene_read_i32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                              uint32_t(p[3]) << 24);
}

float scene_read_f32(const uint8_t* p) {
  // The bits are copied, not converted: 0x3F800000 becomes 1.0, where a cast of the integer would
  // give about a billion.
  const uint32_t bits = static_cast<uint32_t>(scene_read_i32(p));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Returns null so that a failed check can report and leave in one statement.
MeshObject* scene_refuse(const char* name, const char* reason) {
  table_print("%s: mesh file refused: %s", name, reason);
  return nullptr;
}

}  // namespace

// Every check runs before the mesh is allocated, so a refusal has nothing to free. The caller owns
// the mesh returned.
MeshObject* scene_read_3d_bytes(const uint8_t* bytes, size_t size, float scale, const char* name) {
  if (size < size_t(SCENE_3D_HEADER_BYTES)) return scene_refuse(name, "shorter than its header");
  const int32_t vertex_count = scene_read_i32(bytes + 10);
  const int32_t face_count = scene_read_i32(bytes + 14);
  if (vertex_count < 0 || face_count < 0) return scene_refuse(name, "negative counts");
  // Summed in 64 bits, because two large 32-bit counts times their record sizes could wrap and
  // pass the test below. Bytes beyond the needed size are ignored.
  const uint64_t needed = uint64_t(SCENE_3D_HEADER_BYTES) +
                          uint64_t(vertex_count) * SCENE_3D_VERTEX_BYTES +
                          uint64_t(face_count) * SCENE_3D_FACE_BYTES;
  if (needed > size) return scene_refuse(name, "its counts exceed its size");
  const uint8_t* faces =
      bytes + SCENE_3D_HEADER_BYTES + size_t(vertex_count) * SCENE_3D_VERTEX_BYTES;
  // With 8 vertices the valid indices are 0 to 7; with none, any face at all is refused.
  for (int32_t f = 0; f < face_count; ++f)
    for (int k = 0; k < 3; ++k) {
      const int32_t index = scene_read_i32(faces + size_t(f) * SCENE_3D_FACE_BYTES + 4 * k);
      if (index < 0 || index >= vertex_count)
        return scene_refuse(name, "a face index points past the vertices");
    }
  for (int32_t f = 0; f < face_count; ++f) {
    // The mask comes before the comparison, so 0x10002 is judged as 2 and the value cannot be
    // negative.
    const int32_t material = scene_read_i32(faces + size_t(f) * SCENE_3D_FACE_BYTES + 12) & 0xFFFF;
    if (material > SCENE_MATERIAL_LIMIT)
      return scene_refuse(name, "a material number beyond the texture slots");
  }

  MeshObject* mesh = new MeshObject;
  mesh_construct(*mesh);
  mesh_allocate(*mesh, vertex_count, face_count);
  // One cursor walks both sections: the vertex loop leaves it on the first face record.
  const uint8_t* in = bytes + SCENE_3D_HEADER_BYTES;
  for (int32_t v = 0; v < vertex_count; ++v, in += SCENE_3D_VERTEX_BYTES) {
    MeshVertex& vertex = mesh->vertices[v];
    // Only positions are scaled; texture coordinates are taken as stored.
    vertex.position = {scene_read_f32(in) * scale, scene_read_f32(in + 4) * scale,
                       scene_read_f32(in + 8) * scale};
    vertex.uv0[0] = scene_read_f32(in + 12);
    vertex.uv0[1] = scene_read_f32(in + 16);
    for (float& channel : vertex.colour) channel = SCENE_3D_VERTEX_GREY;
  }
  for (int32_t f = 0; f < face_count; ++f, in += SCENE_3D_FACE_BYTES) {
    MeshFace& face = mesh->faces[f];
    for (int k = 0; k < 3; ++k) face.indices[k] = scene_read_i32(in + 4 * k);
    // Only the material's low 16 bits count.
    const int32_t material = scene_read_i32(in + 12) & 0xFFFF;
    face.texture = static_cast<int16_t>(material + SCENE_MATERIAL_FIRST_SLOT);
    face.group = 0;
    face.second_texture = 0;
    face.face_byte = 0;
  }
  // Runs after both loops because it needs the finished faces and positions.
  mesh_link_faces(*mesh);
  mesh_compute_normals_welded(*mesh);
  return mesh;
}

MeshObject* scene_read_3d_file(const char* path, float scale) {
  size_t size = 0;
  uint8_t* bytes = img_read_file(path, &size);
  if (!bytes) {
    table_print("%s: mesh file missing or unreadable", path);
    return nullptr;
  }
  MeshObject* mesh = scene_read_3d_bytes(bytes, size, scale, path);
  // Freed whether or not the mesh was refused; the mesh holds copied values, not pointers into
  // this buffer.
  std::free(bytes);
  return mesh;
}
