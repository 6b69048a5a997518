// Loading and freeing the room and its projected shadow's meshes.
#include "table/scene/internal/scene_room.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "imaging/imaging.h"
#include "table/data/table_data.h"
#include "table/scene/internal/scene_objects.h"

// The .3d reader numbers material textures from its own first slot; the engine keeps that block.
static_assert(SCENE_MATERIAL_FIRST_SLOT == LIB3D_SLOT_MATERIALS);

// Loads the room model and its pictures, builds its render buffer and derives the two meshes that
// cast and receive its shadow. A name's place in this list is its material number, and so its
// offset from the first material slot; a null entry has no picture to load. scene_load_room runs
// the steps in order, since the shadow meshes are cut out of the room mesh. Missing model files
// leave null pointers, which later steps test before use. Heap meshes are deleted whole, while the
// global mesh records only have their contents destroyed.
const char* const scene_room_material_names[SCENE_ROOM_MATERIAL_COUNT] = {
    nullptr, "MUR", "MUR2", "SOL", "PLAFON", "PORTE", nullptr, "CHROME2", "CUIR", "BOIS", "TOILE"};

namespace {

// The offsets are places in scene_room_material_names, 10 for TOILE and 3 for SOL, so reordering
// that list means changing these too.
constexpr int16_t ROOM_CLOTH = LIB3D_SLOT_MATERIALS + 10;
constexpr int16_t ROOM_FLOOR = LIB3D_SLOT_MATERIALS + 3;
constexpr int16_t ROOM_SHINY_FIRST = LIB3D_SLOT_MATERIALS + 7;  // CHROME2, CUIR, BOIS
constexpr int16_t ROOM_SHINY_LAST = LIB3D_SLOT_MATERIALS + 9;
constexpr uint32_t ROOM_BUFFER_FLAGS = 0x8d;

// The room's turn and place round the cabinet, baked into the vertices; the mesh's own
// placement fields end at 0.
void scene_place_room(MeshObject& mesh) {
  mesh.position = {0, 0, 0};
  // The two turns are baked one at a time, which fixes their order: first about z, then about y.
  // The rotation is cleared before the offset is set, so that the last step is a plain move in the
  // scene's axes.
  mesh.rotation = {0, 0, 90};
  mesh_apply_placement(mesh);
  mesh.rotation = {0, 90, 0};
  mesh_apply_placement(mesh);
  mesh.rotation = {0, 0, 0};
  mesh.position = {800, 500, 300};
  mesh_apply_placement(mesh);
  mesh.position = {0, 0, 0};
}

// Group 1 for the faces whose texture lies in [first, last], 0 for the others.
void scene_mark_group(MeshObject& mesh, int16_t first, int16_t last) {
  for (int32_t f = 0; f < mesh.face_count; ++f)
    mesh.faces[f].group = mesh.faces[f].texture >= first && mesh.faces[f].texture <= last ? 1 : 0;
}

// Moves a heap mesh's arrays into a scene object record (the heap record itself is deleted).
void scene_take_mesh(MeshObject& record, MeshObject* heap) {
  mesh_destroy(record);
  // With nothing to take over, the record becomes an empty constructed mesh, so the previous
  // room's faces do not linger.
  if (!heap) {
    mesh_construct(record);
    return;
  }
  record = *heap;
  delete heap;
  record.position = {0, 0, 0};
  record.rotation = {0, 0, 0};
}

void scene_add_box(MeshMergeBuffer& merge, float sx, float sy, float sz, Vector3 at,
                   bool flatten_far_edge) {
  MeshObject box;
  mesh_construct(box);
  mesh_make_box(box, sx, sy, sz);
  // The fifth and sixth corners come down to the playfield, making the cabinet's slope.
  if (flatten_far_edge) box.vertices[4].position.z = box.vertices[5].position.z = 0.0f;
  box.position = at;
  mesh_apply_placement(box);
  mesh_merge_add(merge, box);
  mesh_destroy(box);
}

void scene_build_caster() {
  MeshMergeBuffer merge;
  mesh_merge_init(merge);
  // The shiny furniture has to be extracted before this point, since it is merged with three plain
  // boxes that stand in for the cabinet.
  mesh_merge_add(merge, scene_room_shiny_mesh);
  scene_add_box(merge, 576, 30, 360, {0, -15, -260}, false);
  scene_add_box(merge, 576, 40, 900, {0, 20, 450}, false);
  scene_add_box(merge, 576, 1150, 60, {0, 575, -30}, true);
  mesh_destroy(scene_shadow_caster_mesh);
  mesh_merge_build_in_place(scene_shadow_caster_mesh, merge);
  mesh_compute_normals(scene_shadow_caster_mesh);
  scene_shadow_caster_mesh.position = {0, 0, 0};
  scene_shadow_caster_mesh.rotation = {0, 0, 0};
  mesh_merge_free(merge);
}

}  // namespace

void scene_delete_mesh(MeshObject*& mesh) {
  // The pointer is passed by reference and cleared, so a second call does nothing.
  if (!mesh) return;
  mesh_destroy(*mesh);
  delete mesh;
  mesh = nullptr;
}

void scene_read_room() {
  scene_delete_mesh(scene_room_mesh);
  scene_room_mesh = scene_read_3d_file("data/gfx/bar.3d", SCENE_ROOM_SCALE);
  if (!scene_room_mesh) return;
  MeshObject& room = *scene_room_mesh;
  for (int32_t f = 0; f < room.face_count; ++f) {
    MeshFace& face = room.faces[f];
    if (face.texture != ROOM_CLOTH) continue;
    // Cloth is shaded flat: its corners take the face's normal. A vertex shared by several cloth
    // faces keeps that of the last one.
    for (int k = 0; k < 3; ++k) room.vertices[face.indices[k]].normal = face.normal;
  }
  scene_place_room(room);
}

void scene_build_shadow_meshes() {
  // Extraction goes by group, so the shiny materials, offsets 7 to 9, must be marked first.
  if (scene_room_mesh) scene_mark_group(*scene_room_mesh, ROOM_SHINY_FIRST, ROOM_SHINY_LAST);
  scene_take_mesh(scene_room_shiny_mesh,
                  scene_room_mesh ? mesh_extract_group(*scene_room_mesh, 1) : nullptr);
  for (MeshObject* box : {&scene_base_box_mesh, &scene_table_box_mesh}) {
    box->position = {0, 0, 0};
    box->rotation = {0, 0, 0};
  }
  scene_build_caster();
  scene_delete_mesh(scene_room_proj_mesh);
  scene_room_proj_mesh = scene_read_3d_file("data/gfx/bar_proj.3d", SCENE_ROOM_SCALE);
  if (scene_room_proj_mesh) {
    scene_mark_group(*scene_room_proj_mesh, ROOM_FLOOR, ROOM_FLOOR);
    // The same placement as the room's, so that the shadow lands on the floor that is drawn.
    scene_place_room(*scene_room_proj_mesh);
  }
  scene_take_mesh(scene_shadow_receiver_mesh,
                  scene_room_proj_mesh ? mesh_extract_group(*scene_room_proj_mesh, 1) : nullptr);
}

void scene_load_room_materials() {
  // Wrapping is on only while the room's pictures load. A refused picture continues the loop
  // instead of leaving the function, so clamping is put back at the end in any case.
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_WRAP);
  for (int m = 0; m < SCENE_ROOM_MATERIAL_COUNT; ++m) {
    if (!scene_room_material_names[m]) continue;
    char path[64];
    std::snprintf(path, sizeof path, "data/gfx/%s", scene_room_material_names[m]);
    ImageRecord picture = {};
    img_load_image(&picture, path);
    // Only the width is passed on as the picture's size, so a picture that is not square cannot be
    // loaded.
    if (!picture.pixels || picture.is_grey || picture.width != picture.height) {
      table_print(
          "%s: room picture missing or not a square colour picture; material %d "
          "has no texture",
          path, m);
      std::free(picture.pixels);
      continue;
    }
    // The slot follows the material number, not the count of pictures loaded, so a skipped
    // material leaves its slot unused and the others keep theirs.
    const int slot = LIB3D_SLOT_MATERIALS + m;
    lib3d_load_texture_at(0, picture.width, lib3d_context, slot, picture.pixels, picture.width);
    std::free(picture.pixels);
    TextureMaterial* material = lib3d_texture_material(slot);
    if (!material) continue;
    material->power = 40;
    const float colours[3][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.25f, 0.25f, 0.25f, 0.25f}};
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 4; ++k) material->colours[c][k] = colours[c][k];
  }
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_CLAMP);
}

void scene_load_room() {
  scene_read_room();
  scene_load_room_materials();
  // The old buffer is dropped even if the new model cannot be read; the pointer then stays null
  // and the room is not drawn.
  if (scene_room_buffer) {
    lib3d_rbuf_destroy(*scene_room_buffer);
    delete scene_room_buffer;
    scene_room_buffer = nullptr;
  }
  if (scene_room_mesh)
    scene_room_buffer =
        lib3d_build_render_buffer(lib3d_context, *scene_room_mesh, ROOM_BUFFER_FLAGS);
  scene_build_shadow_meshes();
}

void scene_free_room() {
  mesh_destroy(scene_room_shiny_mesh);
  mesh_destroy(scene_shadow_caster_mesh);
  mesh_destroy(scene_shadow_receiver_mesh);
  scene_delete_mesh(scene_room_mesh);
  scene_delete_mesh(scene_room_proj_mesh);
  if (scene_room_buffer) {
    lib3d_rbuf_destroy(*scene_room_buffer);
    delete scene_room_buffer;
    scene_room_buffer = nullptr;
  }
}
