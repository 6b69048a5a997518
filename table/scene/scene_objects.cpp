// The table scene's global objects and their construction before the game starts.
#include "table/scene/scene_objects.h"

// Defines the meshes and render buffers that the builders fill and the draw passes read, and
// constructs the meshes through one static object before main runs. C++ initialises the globals of
// one source file in order of definition, so the object has to stay below the meshes it touches.
// Per-table arrays are indexed by the table number less 1.
MeshObject table_object_meshes[TABLE_SLOT_COUNT * TABLE_OBJECTS_PER_TABLE];
RenderBuffer table_tile_buffers[TABLE_SLOT_COUNT][TABLE_TILE_GROUP_SETS][TABLE_OBJECTS_PER_TABLE];
RenderBuffer table_ramp_buffers[TABLE_SLOT_COUNT];
// Flat array: a table's objects lie together, at row x TABLE_OBJECTS_PER_TABLE + tile, the same
// index as in table_object_meshes.
RenderBuffer table_object_buffers[TABLE_SLOT_COUNT * TABLE_OBJECTS_PER_TABLE];
RenderBuffer table_bumper_buffers[TABLE_SLOT_COUNT * TABLE_BUMPERS_PER_TABLE];
RenderBuffer table_bumper_rim_buffers[TABLE_SLOT_COUNT * TABLE_BUMPERS_PER_TABLE];
RenderBuffer table_glow_buffers[TABLE_SLOT_COUNT];

MeshObject scene_ball_mesh;
MeshObject scene_square_mesh;
MeshObject scene_dome_mesh;
MeshObject scene_flipper1_mesh;
MeshObject scene_flipper2_mesh;
MeshObject scene_flipper3_right_mesh;
MeshObject scene_flipper4_right_mesh;
MeshObject scene_flipper3_left_mesh;
MeshObject scene_flipper4_left_mesh;
MeshObject scene_flipper_holders[SCENE_FLIPPER_MESH_COUNT];
MeshObject scene_bitonio_mesh;
MeshObject scene_rubber_meshes[SCENE_RUBBER_WALL_COUNT];
MeshObject scene_stepped_cylinder_mesh;
MeshObject scene_base_box_mesh;
MeshObject scene_table_box_mesh;
MeshObject scene_table_box_pieces[SCENE_TABLE_BOX_PIECES];
MeshObject scene_shadow_caster_mesh;
MeshObject scene_shadow_receiver_mesh;
MeshObject scene_room_shiny_mesh;

RenderBuffer scene_dome_buffers[SCENE_DOME_BUFFER_COUNT];
RenderBuffer scene_ball_buffer;
// Same order as the flipper meshes above: 0 and 1 are the first two, 2 and 3 the right-hand third
// and fourth, 4 and 5 the left-hand ones.
RenderBuffer scene_flipper_buffers[SCENE_FLIPPER_MESH_COUNT];
RenderBuffer scene_backbox_buffer;
RenderBuffer scene_table_box_piece_buffers[SCENE_TABLE_BOX_PIECES];
RenderBuffer scene_table_box_buffer;

namespace {

// The buffers are initialised by their records' member initialisers; the meshes need their
// identity placement matrices, so they are constructed here, in the order of the header.
struct SceneObjectConstruction {
  SceneObjectConstruction() {
    for (MeshObject& mesh : table_object_meshes) mesh_construct(mesh);
    // These meshes have no array of their own, so a new one has to be added to this list by hand
    // or it misses mesh_construct.
    MeshObject* singles[] = {
        &scene_ball_mesh,           &scene_square_mesh,        &scene_dome_mesh,
        &scene_flipper1_mesh,       &scene_flipper2_mesh,      &scene_flipper3_right_mesh,
        &scene_flipper4_right_mesh, &scene_flipper3_left_mesh, &scene_flipper4_left_mesh};
    for (MeshObject* mesh : singles) mesh_construct(*mesh);
    for (MeshObject& mesh : scene_flipper_holders) mesh_construct(mesh);
    mesh_construct(scene_bitonio_mesh);
    for (MeshObject& mesh : scene_rubber_meshes) mesh_construct(mesh);
    mesh_construct(scene_stepped_cylinder_mesh);
    mesh_construct(scene_base_box_mesh);
    mesh_construct(scene_table_box_mesh);
    for (MeshObject& mesh : scene_table_box_pieces) mesh_construct(mesh);
    mesh_construct(scene_shadow_caster_mesh);
    mesh_construct(scene_shadow_receiver_mesh);
    mesh_construct(scene_room_shiny_mesh);
  }
};

const SceneObjectConstruction scene_object_construction;

}  // namespace
