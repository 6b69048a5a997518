// The .3d mesh reader: what a small file reads to, hostile files refused whole, and the demo
// room's two files.
#include "table/data/internal/scene_mesh_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "table_fixtures.h"
#include "tools/demo_data/mesh_3d.h"

namespace {

// Small meshes are described in memory, turned into file bytes by demo_3d_bytes and read back
// through the scene's reader, either directly with read_bytes or from disk. The reader returns a
// new mesh or null, and MeshPointer owns the result. The refusal cases each damage one thing in an
// otherwise good file, so a mesh that comes back points at the missing check.
Demo3dMesh one_triangle(int32_t material) {
  Demo3dMesh mesh;
  mesh.vertices = {{0, 0, 0, 0.25f, 0.5f}, {2, 0, 0, 1, 0}, {0, 3, 0, 0, 1}};
  mesh.faces = {{0, 1, 2, material}};
  return mesh;
}

struct MeshDeleter {
  void operator()(MeshObject* mesh) const {
    if (!mesh) return;
    // What the mesh holds is released first, then the record itself.
    mesh_destroy(*mesh);
    delete mesh;
  }
};
using MeshPointer = std::unique_ptr<MeshObject, MeshDeleter>;

MeshPointer read_bytes(const std::vector<uint8_t>& bytes, float scale = 1.0f) {
  return MeshPointer(scene_read_3d_bytes(bytes.data(), bytes.size(), scale, "test.3d"));
}

void put_i32_at(std::vector<uint8_t>* bytes, size_t offset, int32_t value) {
  // Low byte first. The cast to unsigned keeps the shifts well defined for negative values: -1 is
  // written as four FF bytes.
  for (int k = 0; k < 4; ++k) (*bytes)[offset + k] = uint8_t(uint32_t(value) >> (8 * k));
}

}  // namespace

TEST(SceneMeshFileTest, SmallFileReadsToScaledLinkedGreyMesh) {
  TempFolder folder{TempFolder::WORKING};
  // The upper 16 bits of the material do not count; the header's unused word is ignored.
  write_file_bytes("room.3d", demo_3d_bytes(one_triangle(0x10007), 12345));
  MeshPointer mesh(scene_read_3d_file("room.3d", 8.5f));
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->vertex_count, 3);
  ASSERT_EQ(mesh->face_count, 1);
  // Positions take the scale, 2 x 8.5 = 17 and 3 x 8.5 = 25.5, while texture coordinates are left
  // as they are.
  EXPECT_FLOAT_EQ(mesh->vertices[1].position.x, 17.0f);
  EXPECT_FLOAT_EQ(mesh->vertices[2].position.y, 25.5f);
  EXPECT_FLOAT_EQ(mesh->vertices[0].uv0[0], 0.25f);
  EXPECT_FLOAT_EQ(mesh->vertices[0].uv0[1], 0.5f);
  for (int v = 0; v < 3; ++v)
    for (float channel : mesh->vertices[v].colour) EXPECT_FLOAT_EQ(channel, 0.4f);
  const MeshFace& face = mesh->faces[0];
  // 0x10007 keeps its low 16 bits, 7, and texture ids start at 200, hence 207.
  EXPECT_EQ(face.texture, 207);
  EXPECT_EQ(face.group, 0);
  EXPECT_EQ(face.second_texture, 0);
  EXPECT_EQ(face.corners[1], &mesh->vertices[1]);
  // A flat triangle in z = 0: unit normals along z, shared by its vertices.
  EXPECT_FLOAT_EQ(std::fabs(face.normal.z), 1.0f);
  EXPECT_FLOAT_EQ(mesh->vertices[2].normal.z, face.normal.z);
}

TEST(SceneMeshFileTest, MaterialWithoutNameKeepsItsTextureNumber) {
  MeshPointer mesh = read_bytes(demo_3d_bytes(one_triangle(6)));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->faces[0].texture, 206);
}

TEST(SceneMeshFileTest, HostileFilesAreRefusedWhole) {
  const std::vector<uint8_t> good = demo_3d_bytes(one_triangle(3));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 17)});
  cases.push_back({"cut inside the faces", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  auto with = [&](size_t offset, int32_t value) {
    std::vector<uint8_t> bytes = good;
    put_i32_at(&bytes, offset, value);
    return bytes;
  };
  // After the header come three vertices of 20 bytes, five floats each, so the faces start at byte
  // 78. A face is three indices and a material, which puts the third index at +8 and the material
  // at +12.
  const size_t faces = 18 + 3 * 20;
  // The vertex count sits at byte 10 and the face count at 14. Four vertices and a face need 18 +
  // 80 + 16 = 114 bytes, but the file has 94.
  cases.push_back({"vertex count beyond the size", with(10, 4)});
  // Multiplied by 20 this no longer fits in 32 bits, so a size check that wrapped round could let
  // it through.
  cases.push_back({"huge vertex count", with(10, 0x7FFFFFFF)});
  cases.push_back({"negative vertex count", with(10, -1)});
  cases.push_back({"huge face count", with(14, 0x7FFFFFFF)});
  cases.push_back({"negative face count", with(14, -3)});
  // The valid indices are 0 to 2, so 3 is the first one out of range.
  cases.push_back({"index past the vertices", with(faces + 8, 3)});
  cases.push_back({"negative index", with(faces, -1)});
  cases.push_back({"material beyond the texture ids", with(faces + 12, 900)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_bytes(c.bytes), nullptr);
  }
  EXPECT_EQ(MeshPointer(scene_read_3d_file("no/such/file.3d", 1.0f)), nullptr);
}

TEST(SceneMeshFileTest, EmptyMeshIsAcceptedAsEmpty) {
  // With both counts zero the header alone is a valid file, so the result is an empty mesh and not
  // null.
  MeshPointer mesh = read_bytes(demo_3d_bytes(Demo3dMesh{}));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertex_count, 0);
  EXPECT_EQ(mesh->face_count, 0);
}

TEST(SceneMeshFileTest, GeneratedRoomFilesReadWithTheirMaterials) {
  const std::string gfx = demo_build_folder() + "/data/gfx/";
  MeshPointer room(scene_read_3d_file((gfx + "bar.3d").c_str(), 8.5f));
  MeshPointer proj(scene_read_3d_file((gfx + "bar_proj.3d").c_str(), 8.5f));
  ASSERT_NE(room, nullptr);
  ASSERT_NE(proj, nullptr);
  std::set<int> room_textures, proj_textures;
  for (int f = 0; f < room->face_count; ++f) room_textures.insert(room->faces[f].texture);
  for (int f = 0; f < proj->face_count; ++f) proj_textures.insert(proj->faces[f].texture);
  // The room's set must match exactly, so a lost or an extra material fails; for the second file
  // only the presence of 203 is required.
  EXPECT_EQ(room_textures, (std::set<int>{201, 202, 203, 204, 205, 207, 208, 209, 210}));
  EXPECT_TRUE(proj_textures.count(203));
}
