// The texture manager's records as far as the device and the frame need them: the slot table
// (absent until a manager makes its first record), the owner and group tag, and per record the
// dirty rectangles that the frame end merges into one update of the record's texture.
#pragma once

#include <cstdint>

#include "engine/geometry/list.h"
#include "platform/d3d9.h"

struct EngineContext;

struct TextureRecord {
  int32_t slot;
  ListHeader<QuadNode> dirty_rects;  // left, top, right, bottom in rect[0..3]
  IDirect3DTexture9* texture;
};

struct TextureManager {
  TextureRecord** slots;  // LIB3D_TEXTURE_SLOTS entries, or null
  int32_t group_tag;      // 0: none
  EngineContext* owner;
};

TextureManager* lib3d_texmgr_create(EngineContext* owner, int32_t group_tag);
// Releases every record's texture and frees the records and the slot table.
void lib3d_texmgr_free_all(TextureManager* manager);
void lib3d_texmgr_destroy(TextureManager* manager);
// Merges each record's dirty rectangles into the smallest one holding them all, marks it dirty
// on the record's texture and empties the list. A manager without a slot table is skipped.
void lib3d_texmgr_flush_dirty(TextureManager* manager);
