#include "engine/lib3d_texmgr.h"

#include <algorithm>

#include "engine/lib3d_context.h"

TextureManager* lib3d_texmgr_create(EngineContext* owner, int32_t group_tag) {
  TextureManager* manager = new TextureManager{};
  manager->owner = owner;
  manager->group_tag = group_tag;
  return manager;
}

void lib3d_texmgr_free_all(TextureManager* manager) {
  if (!manager || !manager->slots) return;
  for (int i = 0; i < LIB3D_TEXTURE_SLOTS; ++i) {
    TextureRecord* record = manager->slots[i];
    if (!record) continue;
    if (record->texture) record->texture->Release();
    list_clear_quads(record->dirty_rects);
    delete record;
  }
  delete[] manager->slots;
  manager->slots = nullptr;
}

void lib3d_texmgr_destroy(TextureManager* manager) {
  lib3d_texmgr_free_all(manager);
  delete manager;
}

static void flush_record(TextureRecord& record) {
  QuadNode* node = record.dirty_rects.head;
  if (!node) return;
  RECT merged = {node->rect[0], node->rect[1], node->rect[2], node->rect[3]};
  for (; node; node = node->next) {
    merged.left = std::min<LONG>(merged.left, node->rect[0]);
    merged.top = std::min<LONG>(merged.top, node->rect[1]);
    merged.right = std::max<LONG>(merged.right, node->rect[2]);
    merged.bottom = std::max<LONG>(merged.bottom, node->rect[3]);
  }
  if (record.texture) record.texture->AddDirtyRect(&merged);
  list_clear_quads(record.dirty_rects);
}

void lib3d_texmgr_flush_dirty(TextureManager* manager) {
  // The second manager never gets a slot table and the main one loses it at device creation.
  if (!manager || !manager->slots) return;
  for (int i = 0; i < LIB3D_TEXTURE_SLOTS; ++i) {
    if (manager->slots[i]) flush_record(*manager->slots[i]);
  }
}
