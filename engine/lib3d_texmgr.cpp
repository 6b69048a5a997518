// The texture manager's slots and records, the engine-level texture calls on the main manager,
// and binding slots to the two texture stages.
#include "engine/internal/lib3d_texmgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_imports.h"

namespace {

bool slot_in_range(int32_t slot) { return slot >= 0 && slot < LIB3D_TEXTURE_SLOTS; }

// Both the wanted size and the source size must be positive, but only the wanted size has an upper
// limit, which is itself allowed.
bool sides_valid(int32_t width, int32_t height, const uint8_t* pixels, int32_t source_width,
                 int32_t source_height) {
  return width > 0 && height > 0 && width <= LIB3D_TEXTURE_MAX_SIDE &&
         height <= LIB3D_TEXTURE_MAX_SIDE && pixels && source_width > 0 && source_height > 0;
}

// The table is made on first need with every entry null, and null is what marks a slot as free.
TextureRecord** slot_table(TextureManager& manager) {
  if (!manager.slots) manager.slots = new TextureRecord*[LIB3D_TEXTURE_SLOTS]();
  return manager.slots;
}

// Lookups never make the table. A missing manager, a missing table, a slot out of range and an
// empty slot all give null.
TextureRecord* record_at(const TextureManager* manager, int32_t slot) {
  if (!manager || !manager->slots || !slot_in_range(slot)) return nullptr;
  return manager->slots[slot];
}

// Puts a new record both in the list, which is walked to free records, and in the slot table,
// which is used to find them. The slot must be in range and already empty: an entry overwritten
// here would stay in the list but no longer be found by slot.
TextureRecord* make_record(TextureManager& manager, int32_t slot) {
  TextureRecord* record = lib3d_texmgr_append_record(manager);
  record->slot = slot;
  // Only the pointer is taken, so the tag's text must outlive the records that carry it.
  record->group_tag = manager.group_tag;
  record->device = manager.owner ? manager.owner->device : nullptr;
  slot_table(manager)[slot] = record;
  return record;
}

void fill_record(TextureManager& manager, TextureRecord& record, int32_t width, int32_t height,
                 const uint8_t* pixels, int32_t source_width, int32_t source_height,
                 int32_t flags) {
  const bool alpha = flags & LIB3D_TEX_ALPHA, clamp = flags & LIB3D_TEX_CLAMP;
  const bool coverage = flags & LIB3D_TEX_COVERAGE_MIP;
  // Coverage mipmaps imply a mip chain, even when the caller did not pass LIB3D_TEX_MIP.
  const bool mip = (flags & LIB3D_TEX_MIP) || coverage;
  const TextureMipFilter filter = coverage ? LIB3D_MIP_COVERAGE : LIB3D_MIP_HALVING;
  // Option "W" at 0 selects 16-bit textures. A manager without an owner has no options to ask and
  // takes the 32-bit path, where the dither flag has no effect.
  if (manager.owner && lib3d_get_option(*manager.owner, "W") == 0) {
    lib3d_texmgr_upload_16bit(record, width, height, pixels, source_width, source_height, alpha,
                              mip, (flags & LIB3D_TEX_DITHER) != 0, clamp, filter);
  } else {
    lib3d_texmgr_upload_32bit(record, width, height, pixels, source_width, source_height, alpha,
                              mip, clamp, filter);
  }
}

// The options can only add flags; a flag the caller passed stays set when its option is off.
int32_t engine_flags(EngineContext& context, int32_t flags) {
  if (lib3d_option_switch_on(context, "X")) flags |= LIB3D_TEX_MIP;
  if (lib3d_option_switch_on(context, "Y")) flags |= LIB3D_TEX_CLAMP;
  return flags;
}

// Option "D" caps the edge: with 512, an edge of 1024 becomes 512 and 256 stays. Zero or a
// negative value means no cap.
int32_t engine_edge(EngineContext& context, int32_t edge) {
  const int32_t largest = lib3d_get_option(context, "D");
  return largest > 0 && edge > largest ? largest : edge;
}

void set_sampler(IDirect3DDevice9* device, DWORD stage, D3DSAMPLERSTATETYPE type, DWORD value) {
  device->SetSamplerState(stage, type, value);
}

void bind_stage(EngineContext& c, DWORD stage, int32_t slot) {
  IDirect3DDevice9* device = c.device;
  if (!device) return;
  // This test comes before the one for negative slots, so LIB3D_NO_SLOT is never taken for a
  // render texture.
  if (slot == LIB3D_NO_SLOT) {
    device->SetTexture(stage, nullptr);
  } else if (slot < 0) {
    // Negative slots count render textures downwards from -1, so -1 is target 0 and -2 is target
    // 1. An index past the last one returns early, leaving the stage and bound_slot as they were.
    const int32_t target = -1 - slot;
    if (target >= LIB3D_RENDER_TEXTURES) return;
    device->SetTexture(stage, c.render_textures[target]);
    set_sampler(device, stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    set_sampler(device, stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    set_sampler(device, stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    set_sampler(device, stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    set_sampler(device, stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  } else {
    if (!slot_in_range(slot)) return;
    const TextureRecord* record = record_at(c.textures, slot);
    // An empty slot unbinds the texture but leaves the sampler states alone, and it is still noted
    // in bound_slot below.
    if (!record) {
      device->SetTexture(stage, nullptr);
    } else {
      device->SetTexture(stage, record->texture);
      const DWORD address = record->clamp == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
      set_sampler(device, stage, D3DSAMP_ADDRESSU, address);
      set_sampler(device, stage, D3DSAMP_ADDRESSV, address);
      // Mip filtering needs both a record with a mip chain and option "f". The magnify and minify
      // filters are not touched here, so the linear ones set for a render texture carry over.
      const bool mip = record->mip == 1 && lib3d_option_switch_on(c, "f");
      set_sampler(device, stage, D3DSAMP_MIPFILTER, mip ? D3DTEXF_LINEAR : D3DTEXF_NONE);
    }
  }
  c.bound_slot[stage] = slot;
}

// Joins the waiting rectangles into the smallest one that holds them all, so the texture is marked
// once: 0, 0, 8, 8 and 16, 4, 32, 12 become 0, 0, 32, 12. The area between them is marked too.
void merge_and_mark_dirty(TextureRecord& record) {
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
  // The list is emptied even when the record has no texture, so old rectangles do not pile up.
  list_clear_quads(record.dirty_rects);
}

}  // namespace

// ---- Managers -----------------------------------------------------------------------------------

TextureManager* lib3d_texmgr_construct(EngineContext* owner) {
  // The slot table stays null until the first texture is made. The caller owns the manager and
  // gives it back through lib3d_texmgr_destroy.
  TextureManager* manager = new TextureManager{};
  list_init(manager->records);
  manager->owner = owner;
  return manager;
}

void lib3d_texmgr_free_all(TextureManager* manager) {
  if (!manager) return;
  // The records go first, because removing one also clears its entry in the table. The manager
  // itself remains usable, since the next texture makes a new table.
  lib3d_texmgr_free_records(*manager);
  delete[] manager->slots;
  manager->slots = nullptr;
}

void lib3d_texmgr_destroy(TextureManager* manager) {
  lib3d_texmgr_free_all(manager);
  delete manager;
}

void lib3d_texmgr_flush_dirty(TextureManager* manager) {
  // The second manager never gets a slot table and the main one loses it at device creation.
  if (!manager || !manager->slots) return;
  for (int i = 0; i < LIB3D_TEXTURE_SLOTS; ++i) {
    if (manager->slots[i]) merge_and_mark_dirty(*manager->slots[i]);
  }
}

// ---- Slots --------------------------------------------------------------------------------------

int32_t lib3d_texmgr_create(TextureManager& manager, int32_t width, int32_t height,
                            const uint8_t* pixels, int32_t source_width, int32_t source_height,
                            int32_t flags) {
  if (!sides_valid(width, height, pixels, source_width, source_height)) return -1;
  TextureRecord* record = lib3d_texmgr_new_record(manager);
  if (!record) {
    lib3d_print("textures: all %d slots are used; no texture made", LIB3D_TEXTURE_SLOTS);
    return -1;
  }
  fill_record(manager, *record, width, height, pixels, source_width, source_height, flags);
  return record->slot;
}

int32_t lib3d_texmgr_create_at(TextureManager& manager, int32_t slot, int32_t width, int32_t height,
                               const uint8_t* pixels, int32_t source_width, int32_t source_height,
                               int32_t flags) {
  // Everything is checked before the slot is emptied, so a refused picture leaves the slot's old
  // texture in place.
  if (!slot_in_range(slot) || !sides_valid(width, height, pixels, source_width, source_height))
    return -1;
  TextureRecord* record = lib3d_texmgr_reset_slot(manager, slot);
  fill_record(manager, *record, width, height, pixels, source_width, source_height, flags);
  return slot;
}

// Takes the lowest free slot, starting at 0. Null means that the table is full, and no record has
// been made then.
TextureRecord* lib3d_texmgr_new_record(TextureManager& manager) {
  TextureRecord** slots = slot_table(manager);
  for (int32_t slot = 0; slot < LIB3D_TEXTURE_SLOTS; ++slot) {
    if (!slots[slot]) return make_record(manager, slot);
  }
  return nullptr;
}

TextureRecord* lib3d_texmgr_reset_slot(TextureManager& manager, int32_t slot) {
  if (!slot_in_range(slot)) return nullptr;
  // The replaced record goes at once, so a slot refilled every load leaves nothing behind.
  lib3d_texmgr_remove_record(manager, slot_table(manager)[slot]);
  return make_record(manager, slot);
}

void lib3d_texmgr_free_slot(int32_t slot, TextureManager& manager) {
  lib3d_texmgr_remove_record(manager, record_at(&manager, slot));
}

void lib3d_texmgr_free_group(TextureManager& manager) {
  if (!manager.slots) return;
  for (int32_t slot = 0; slot < LIB3D_TEXTURE_SLOTS; ++slot) {
    const TextureRecord* record = manager.slots[slot];
    if (!record) continue;
    // Without a tag on the manager every slot is freed. With one, only records whose tag has the
    // same text go, and untagged records stay. The slot table is kept either way.
    if (!manager.group_tag ||
        (record->group_tag && std::strcmp(record->group_tag, manager.group_tag) == 0))
      lib3d_texmgr_free_slot(slot, manager);
  }
}

// ---- Slot lookups of the renderer ---------------------------------------------------------------

TextureRecord* lib3d_texmgr_record(const TextureManager* manager, int32_t slot) {
  return record_at(manager, slot);
}

TextureRecord* lib3d_texmgr_slot_used(const TextureManager* manager, int32_t slot) {
  return record_at(manager, slot);
}

// No reference is added for the caller, so the pointer must not be used after the slot is freed or
// refilled.
IDirect3DTexture9* lib3d_texmgr_d3d_texture(const TextureManager* manager, int32_t slot) {
  const TextureRecord* record = record_at(manager, slot);
  return record ? record->texture : nullptr;
}

// ---- Records ------------------------------------------------------------------------------------

TextureRecord* lib3d_texmgr_append_record(TextureManager& manager) {
  // The record is only in the list at this point; make_record gives it its slot and table entry.
  TextureRecord* record = new TextureRecord{};
  list_init(record->dirty_rects);
  return list_link_tail(manager.records, record);
}

void lib3d_texmgr_remove_record(TextureManager& manager, TextureRecord* record) {
  if (!record) return;
  // The entry is cleared only if it holds this very record, so removing a record never empties a
  // slot that belongs to another. The record is then unlinked before it is deleted, because the
  // list still needs its links.
  if (record_at(&manager, record->slot) == record) manager.slots[record->slot] = nullptr;
  list_unlink(manager.records, record);
  lib3d_texmgr_free_record(record);
}

void lib3d_texmgr_remove_tail(TextureManager& manager) {
  lib3d_texmgr_remove_record(manager, manager.records.tail);
}

// Frees what the record owns but does not touch the list or the table, so a linked record has to
// go through lib3d_texmgr_remove_record.
void lib3d_texmgr_free_record(TextureRecord* record) {
  if (!record) return;
  if (record->texture) record->texture->Release();
  delete record->material;
  list_clear_quads(record->dirty_rects);
  delete record;
}

void lib3d_texmgr_free_records(TextureManager& manager) {
  while (manager.records.head) lib3d_texmgr_remove_record(manager, manager.records.head);
  list_init(manager.records);
}

// ---- The main manager's slots -------------------------------------------------------------------

TextureRecord* lib3d_texture(int32_t slot) { return record_at(lib3d_context.textures, slot); }

// Uses the size and flags exactly as given: unlike lib3d_load_texture_at, it applies neither the
// edge cap nor the mip and clamp options.
int32_t lib3d_create_texture_at(int32_t slot, int32_t width, int32_t height, const uint8_t* pixels,
                                int32_t source_width, int32_t source_height, int32_t flags) {
  TextureManager* textures = lib3d_context.textures;
  if (!textures) return -1;
  return lib3d_texmgr_create_at(*textures, slot, width, height, pixels, source_width, source_height,
                                flags);
}

void lib3d_free_texture(int32_t slot) {
  if (TextureManager* textures = lib3d_context.textures) lib3d_texmgr_free_slot(slot, *textures);
}

void lib3d_free_textures() {
  if (TextureManager* textures = lib3d_context.textures) lib3d_texmgr_free_group(*textures);
}

// ---- Engine-level calls -------------------------------------------------------------------------

void lib3d_load_texture_at(int32_t flags, int32_t edge, EngineContext& context, int32_t slot,
                           const uint8_t* pixels, int32_t source_edge) {
  if (!context.textures) return;
  // Only the texture's edge is capped. The source edge describes the pixels in memory and must
  // stay as it is for them to be read correctly.
  edge = engine_edge(context, edge);
  lib3d_texmgr_create_at(*context.textures, slot, edge, edge, pixels, source_edge, source_edge,
                         engine_flags(context, flags));
}

int32_t lib3d_create_texture(int32_t flags, int32_t edge, EngineContext& context,
                             const uint8_t* pixels, int32_t source_edge) {
  if (!context.textures) return -1;
  edge = engine_edge(context, edge);
  return lib3d_texmgr_create(*context.textures, edge, edge, pixels, source_edge, source_edge,
                             engine_flags(context, flags));
}

TextureMaterial* lib3d_texture_material(int32_t slot) {
  TextureRecord* record = record_at(lib3d_context.textures, slot);
  if (!record) return nullptr;
  // The material is made on first request, with all its colours at 1 and a power of 20, and later
  // calls return the same one. It belongs to the record, so the pointer ends with the slot's
  // texture.
  if (!record->material) {
    record->material = new TextureMaterial{};
    for (float(&colour)[4] : record->material->colours) std::fill(colour, colour + 4, 1.0f);
    record->material->power = 20;
  }
  return record->material;
}

void lib3d_bind_texture(EngineContext& context, int32_t slot) { bind_stage(context, 0, slot); }

void lib3d_bind_texture_stage1(EngineContext& context, int32_t slot) {
  bind_stage(context, 1, slot);
}

// Clears the second manager only. The manager object stays, without records or slot table, and the
// main manager's textures are not touched.
void lib3d_release_textures(EngineContext& context) {
  if (!context.textures_second) return;
  lib3d_texmgr_free_group(*context.textures_second);
  lib3d_texmgr_free_all(context.textures_second);
}
