// The procedural parts every table shares, built with their buffers on the first table load
// (dome, square, ball, flippers, plunger, table box and its three pieces, prism, backbox), and
// their release at exit.
#include <initializer_list>

#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "table/scene/internal/scene_flippers.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_parts.h"
#include "table/scene/internal/scene_spheres.h"
#include "table/scene/internal/table_load.h"
#include "table/scene/internal/table_tiles.h"

namespace {

// Fills the shared scene meshes with generated geometry, copies some of them into render buffers,
// and later gives both back. Each part goes through the same order: geometry, then colours where
// its buffer flags ask for them, then the buffer, which takes the mesh as it stands at that
// moment. The release also covers rubber meshes and a flipper shadow that the build here does not
// make. It clears table_parts_built, a mark the build leaves for other code to set.
constexpr uint32_t PART_FLAGS_VERTEX_UV = 0x87;  // colours and vertex texture coordinates
constexpr uint32_t PART_FLAGS_LIT = 0x8d;        // normals and vertex texture coordinates
constexpr uint32_t PART_FLAGS_TEXTURED = 7;

// Loops over the vertices the mesh has now, so it must follow the builder and precede the buffer;
// an empty mesh is left as it is.
void part_set_colours(MeshObject& mesh, float value) {
  for (int v = 0; v < mesh.vertex_count; ++v)
    for (float& channel : mesh.vertices[v].colour) channel = value;
}

void part_build_flippers() {
  // One index ties a mesh to its side in left and to its buffer: k = 3 is
  // scene_flipper4_right_mesh, built as a right flipper into scene_flipper_buffers[3]. Reorder the
  // lists together.
  MeshObject* meshes[SCENE_FLIPPER_MESH_COUNT] = {
      &scene_flipper1_mesh,       &scene_flipper2_mesh,      &scene_flipper3_right_mesh,
      &scene_flipper4_right_mesh, &scene_flipper3_left_mesh, &scene_flipper4_left_mesh};
  const bool left[SCENE_FLIPPER_MESH_COUNT] = {true, false, false, false, true, true};
  for (int k = 0; k < SCENE_FLIPPER_MESH_COUNT; ++k) {
    if (left[k])
      scene_build_left_flipper(*meshes[k], 1.0f, 1.0f);
    else
      scene_build_right_flipper(*meshes[k], 1.0f, 1.0f);
    lib3d_rbuf_from_mesh(scene_flipper_buffers[k], PART_FLAGS_LIT, *meshes[k]);
  }
}

// The table box in three pieces, each with a third of its texture, and whole for its inner walls.
void part_build_table_box() {
  scene_build_table_box(scene_table_box_mesh);
  // Neighbouring pieces overlap by 0.1, so no gap opens at a cut: the first ends at -102.9 and the
  // second starts at -103.0.
  const float cuts[SCENE_TABLE_BOX_PIECES][2] = {
      {-309.0f, -102.9f}, {-103.0f, 103.1f}, {103.0f, 309.0f}};
  for (int p = 0; p < SCENE_TABLE_BOX_PIECES; ++p) {
    MeshObject& piece = scene_table_box_pieces[p];
    mesh_clip_rect(piece, scene_table_box_mesh, cuts[p][0], -20.0f, cuts[p][1], 1288.0f, 0,
                   float(p), 0.0f);
    mesh_link_faces(piece);
    lib3d_rbuf_from_mesh_shared(scene_table_box_piece_buffers[p], SCENE_BOX_GROUP_RIM,
                                PART_FLAGS_TEXTURED, piece);
    // The piece was needed only to fill its buffer, so the release at exit handles the piece
    // buffers but not these meshes. The whole box mesh stays, as the source of each cut and of the
    // inner-wall buffer below.
    mesh_destroy(piece);
  }
  lib3d_rbuf_from_mesh_shared(scene_table_box_buffer, SCENE_BOX_GROUP_INNER, PART_FLAGS_TEXTURED,
                              scene_table_box_mesh);
}

void part_build_prism() {
  mesh_make_hex_prism(scene_bitonio_mesh, 35.0f, 5.0f);
  for (int f = 0; f < scene_bitonio_mesh.face_count; ++f) {
    MeshFace& face = scene_bitonio_mesh.faces[f];
    face.group = 0;
    for (float& channel : face.colour) channel = 1.0f;
  }
  part_set_colours(scene_bitonio_mesh, 1.0f);
}

}  // namespace

void table_build_part_meshes() {
  scene_build_dome(scene_dome_mesh, 2500.0f);
  part_set_colours(scene_dome_mesh, 1.0f);
  for (RenderBuffer& buffer : scene_dome_buffers)
    lib3d_rbuf_from_mesh_shared(buffer, 0, PART_FLAGS_VERTEX_UV, scene_dome_mesh);
  scene_build_square(scene_square_mesh, 16.0f);
  scene_build_ball_sphere(14.6f);
  part_build_flippers();
  scene_build_stepped_cylinder(scene_stepped_cylinder_mesh, 15.0f, 5.0f, 110.0f);
  part_build_table_box();
  part_build_prism();
  scene_build_base_box(scene_base_box_mesh);
  // Must come before the buffer is made, since PART_FLAGS_VERTEX_UV includes the vertex colours.
  part_set_colours(scene_base_box_mesh, 1.0f);
  lib3d_rbuf_from_mesh(scene_backbox_buffer, PART_FLAGS_VERTEX_UV, scene_base_box_mesh);
}

void table_free_part_meshes() {
  for (int k : {1, 0}) mesh_destroy(scene_rubber_meshes[k]);
  // These two may be empty, so they are destroyed only when they hold faces.
  for (int k : {2, 3})
    if (scene_rubber_meshes[k].face_count > 0) mesh_destroy(scene_rubber_meshes[k]);
  mesh_destroy(scene_square_mesh);
  mesh_destroy(scene_ball_mesh);
  table_release_buffer(scene_ball_buffer);
  mesh_destroy(scene_stepped_cylinder_mesh);
  mesh_destroy(scene_base_box_mesh);
  table_release_buffer(scene_backbox_buffer);
  MeshObject* flippers[SCENE_FLIPPER_MESH_COUNT] = {
      &scene_flipper1_mesh,       &scene_flipper2_mesh,      &scene_flipper3_right_mesh,
      &scene_flipper4_right_mesh, &scene_flipper3_left_mesh, &scene_flipper4_left_mesh};
  for (MeshObject* mesh : flippers) mesh_destroy(*mesh);
  for (RenderBuffer& buffer : scene_flipper_buffers) table_release_buffer(buffer);
  scene_free_flipper_shadow();
  mesh_destroy(scene_dome_mesh);
  for (RenderBuffer& buffer : scene_dome_buffers) table_release_buffer(buffer);
  mesh_destroy(scene_bitonio_mesh);
  // Not among the shutdown's list, but built with the parts: freed here so nothing is left.
  mesh_destroy(scene_table_box_mesh);
  for (RenderBuffer& buffer : scene_table_box_piece_buffers) table_release_buffer(buffer);
  table_release_buffer(scene_table_box_buffer);
  table_parts_built = 0;
}
