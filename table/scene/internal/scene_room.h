// The room around the table: data/gfx/bar.3d placed round the cabinet with its materials loaded
// as textures 200 + m by name, its render buffer, and the two meshes of the room's projected
// shadow: the caster (the chrome, leather and wood faces and three boxes standing for the
// cabinet) and the receiver (the floor of the simplified room, data/gfx/bar_proj.3d). Loaded once
// at start-up, freed at exit. A missing or refused room file leaves no room drawn (and the caster
// only the cabinet's boxes); the game goes on.
#pragma once

#include "table/scene/table.h"

constexpr int SCENE_ROOM_MATERIAL_COUNT = 11;  // numbers 0 to 10
constexpr float SCENE_ROOM_SCALE = 8.5f;

// Material m's picture name under data/gfx (null for 0 and 6, which have none).
extern const char* const scene_room_material_names[SCENE_ROOM_MATERIAL_COUNT];

extern MeshObject* scene_room_mesh;       // placed room, or null
extern RenderBuffer* scene_room_buffer;   // its render buffer, or null
extern MeshObject* scene_room_proj_mesh;  // placed simplified room, kept until exit, or null
// scene_room_shiny_mesh, scene_shadow_caster_mesh and scene_shadow_receiver_mesh are scene
// objects (table/scene/internal/scene_objects.h) that the room fills.

// The steps without the engine's textures and buffers: the room read, its cloth flat-shaded and
// placed; then the shiny faces, the caster and the receiver (the room's faces get their shadow
// groups, so its render buffer is built in between).
void scene_read_room();
void scene_build_shadow_meshes();
// The nine material pictures into slots 201 to 210, with the room's material values.
void scene_load_room_materials();

// scene_load_room is all of them with the engine's textures and buffer; this frees them at exit.
void scene_free_room();

// Destroys a heap mesh and its arrays; the pointer ends null.
void scene_delete_mesh(MeshObject*& mesh);
