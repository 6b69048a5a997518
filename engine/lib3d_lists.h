// The engine's own list node kinds over the geometry library's list shape: render-buffer primitive
// groups, the option registry, the texture atlas, the projected shadow's texture groups and the
// render-buffer builder's keyed grouping. Game thread only, no locks.
#pragma once

#include <cstdint>

#include "geometry/geometry.h"

// A render buffer's primitive group: eight 32-bit words, packed as the render buffer defines.
struct DrawGroup {
  int32_t first_index;   // first index in the index buffer
  int32_t end_index;     // exclusive: first + 3 x triangles
  int32_t vertex_first;  // lowest vertex index the group may use
  int32_t vertex_end;    // exclusive; negative means the whole buffer
  int32_t textures;      // low 16 bits texture number, high 16 bits second texture number
  int32_t spare;         // two signed 16-bit numbers, not used for drawing
  int32_t blend;         // high 16 bits: blend class 0 opaque, 1 alpha blended, 2 additive
  int32_t group;         // low 16 bits: the mesh group the faces came from
};

struct DrawGroupNode {
  DrawGroup group;
  DrawGroupNode* next;
  DrawGroupNode* prev;
};

// One named integer of the engine's option registry.
struct EngineOption {
  char name[64];     // zero-terminated, at most 63 characters
  int32_t checksum;  // sum of the name's bytes taken as unsigned
  int32_t value;
};

struct OptionNode {
  EngineOption option;
  OptionNode* next;
  OptionNode* prev;
};

// A texture atlas entry: a texture and the part of it a face's coordinates map into. The
// engine's atlas list is searched by index only and no operation of the game adds to it.
struct AtlasEntry {
  int32_t texture;
  float u0, v0, u1, v1;
};

struct AtlasEntryNode {
  AtlasEntry entry;
  AtlasEntryNode* next;
  AtlasEntryNode* prev;
};

// Faces of the projected shadow grouped by texture, in a smaller header (head, tail, count).
struct TextureGroupNode {
  IntList faces;
  int32_t key;  // texture id
  TextureGroupNode* next;
  TextureGroupNode* prev;
};

struct TextureGroupList {
  TextureGroupNode* head = nullptr;
  TextureGroupNode* tail = nullptr;
  int32_t count = 0;
};

// The render-buffer builder's grouping payload: per mesh group 0 to 7 an array of face indices
// and its count. Zeroed by the list, filled and freed by its user.
struct KeyedPayload {
  int32_t* group_faces[8];
  int32_t group_counts[8];
};

struct KeyedNode {
  KeyedPayload payload;
  uint32_t key;
  KeyedNode* next;
  KeyedNode* prev;
};

struct KeyedList {
  KeyedNode* head = nullptr;
  KeyedNode* tail = nullptr;
  KeyedNode* cached_node = nullptr;  // where the last search ended
  int32_t count = 0;
};

DrawGroupNode* list_append_draw_group(ListHeader<DrawGroupNode>& list, const DrawGroup& group);
void list_clear_draw_groups(ListHeader<DrawGroupNode>& list);

OptionNode* list_append_option(ListHeader<OptionNode>& list, const EngineOption& option);

AtlasEntryNode* list_atlas_entry_at(ListHeader<AtlasEntryNode>& list, int32_t index);
void list_clear_atlas_entries(ListHeader<AtlasEntryNode>& list);

void list_append_texture_group(TextureGroupList& list, int32_t key);
void list_clear_texture_groups(TextureGroupList& list);

void list_init_key_node(KeyedNode& node);
void list_append_key(KeyedList& list, uint32_t key);
// The node with the key, searched from the cached node in the direction of the key (the list is
// not sorted, so a key on the other side is missed and added again); created when not found.
KeyedNode* list_find_or_add_key(KeyedList& list, uint32_t key);
