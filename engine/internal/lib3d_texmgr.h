// The texture manager: 2048 numbered slots, each holding a record of one Direct3D texture made
// from 32-bit RGBA pixels, converted to a 16-bit format (optionally with a 2 x 2 ordered dither)
// or kept at 32 bits, with mip levels made by the engine's own halving filter. Parts of a
// texture are refreshed from 24-bit RGB pixels; the refreshed rectangles are collected and
// announced to the device once per frame. Binding a slot sets its stage's addressing and
// filtering; slot -1 - i names render texture i and LIB3D_NO_SLOT (-555) means no texture.
//
// Invariants: every record lives in its manager's record list; a used slot points at a record
// of that list whose slot field is the slot's number. Game thread only.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "platform/d3d9.h"

// Record formats: 16-bit ones count up from 0, 32-bit ones down from -1.
constexpr int32_t LIB3D_TEXFMT_R5G6B5 = 0;
constexpr int32_t LIB3D_TEXFMT_X1R5G5B5 = 1;
constexpr int32_t LIB3D_TEXFMT_A4R4G4B4 = 2;
constexpr int32_t LIB3D_TEXFMT_NONE_16 = 3;  // no 16-bit format was accepted: no texture
constexpr int32_t LIB3D_TEXFMT_X8R8G8B8 = -1;
constexpr int32_t LIB3D_TEXFMT_A8R8G8B8 = -2;
constexpr int32_t LIB3D_TEXFMT_NONE_32 = -3;  // no 32-bit format was accepted: no texture

// Largest texture side the manager makes; larger requests are refused before any allocation.
constexpr int32_t LIB3D_TEXTURE_MAX_SIDE = 4096;

// ---- Managers -----------------------------------------------------------------------------------

TextureManager* lib3d_texmgr_construct(EngineContext* owner);
// Frees every record (textures and materials released) and the slot table.
void lib3d_texmgr_free_all(TextureManager* manager);
void lib3d_texmgr_destroy(TextureManager* manager);
// Merges each record's dirty rectangles into the smallest one holding them all, marks it dirty
// on the record's texture and empties the list. A manager without a slot table is skipped.
void lib3d_texmgr_flush_dirty(TextureManager* manager);

// ---- Slots --------------------------------------------------------------------------------------
// A slot number outside 0 to 2047 is refused: nothing is made, freed or written.

// Makes a record at the first free slot and fills it from `pixels` (source_width x
// source_height RGBA, resampled to width x height): 16-bit when option W is 0, 32-bit otherwise.
// Returns the slot, or -1 when every slot is used or a side is 0, negative or above
// LIB3D_TEXTURE_MAX_SIDE (nothing is made then).
int32_t lib3d_texmgr_create(TextureManager& manager, int32_t width, int32_t height,
                            const uint8_t* pixels, int32_t source_width, int32_t source_height,
                            int32_t flags);
// A new record at the first free slot (the slot table is made on first use) with the
// manager's group tag and the owner's device; null when every slot is used.
TextureRecord* lib3d_texmgr_new_record(TextureManager& manager);
// A new record at the slot; a record the slot held is released and freed first.
TextureRecord* lib3d_texmgr_reset_slot(TextureManager& manager, int32_t slot);

// ---- Slot lookups of the renderer ---------------------------------------------------------------
// A null manager, a manager without a slot table, an empty slot and a slot outside 0 to 2047
// all answer null.

TextureRecord* lib3d_texmgr_record(const TextureManager* manager, int32_t slot);
// The record's Direct3D texture; null also when the record has none.
IDirect3DTexture9* lib3d_texmgr_d3d_texture(const TextureManager* manager, int32_t slot);

// ---- Records ------------------------------------------------------------------------------------

TextureRecord* lib3d_texmgr_append_record(TextureManager& manager);
// Unlink and free one record (or the last); a slot pointing at it becomes free.
void lib3d_texmgr_remove_record(TextureManager& manager, TextureRecord* record);
void lib3d_texmgr_remove_tail(TextureManager& manager);
// Releases the record's texture, material and dirty rectangles and frees it.
void lib3d_texmgr_free_record(TextureRecord* record);
// Frees every record of the list; the slots that pointed at them become free.
void lib3d_texmgr_free_records(TextureManager& manager);

// ---- Pixels -------------------------------------------------------------------------------------

// Levels of a texture: with the mip flag one more than the position of the lowest set bit
// above bit 0 of the smaller side (k + 1 for a side of 2^k), else 1.
int32_t lib3d_texmgr_mip_levels(int32_t width, int32_t height, bool mip);
// One RGBA pixel through the 2 x 2 ordered dither at a source column and row.
void lib3d_texmgr_dither_pixel(uint8_t* rgba, int32_t column, int32_t row);
// A new malloc'd image of (width / 2) x (height / 2) RGBA pixels, each channel
// (4 c + l + r + u + d) >> 3 around the even source pixel; null when either half is 0.
uint8_t* lib3d_texmgr_halve_image(const uint8_t* pixels, int32_t width, int32_t height);
// A new malloc'd image of (width / 2) x (height / 2) RGBA pixels, each the average of its 2 x 2
// block: alpha the rounded mean of
// the four, each colour channel the mean weighted by the four alphas (the plain mean when all
// four are transparent). The levels of LIB3D_TEX_COVERAGE_MIP.
uint8_t* lib3d_texmgr_halve_coverage(const uint8_t* pixels, int32_t width, int32_t height);

// How the levels below the first are made.
enum TextureMipFilter { LIB3D_MIP_HALVING, LIB3D_MIP_COVERAGE };

// Fill a record: clamp, mip, sizes and format are set; the format is the first the device
// accepts, or LIB3D_TEXFMT_NONE_16 / _NONE_32 with no texture.
void lib3d_texmgr_upload_16bit(TextureRecord& record, int32_t width, int32_t height,
                               const uint8_t* pixels, int32_t source_width, int32_t source_height,
                               bool alpha, bool mip, bool dither, bool clamp,
                               TextureMipFilter filter = LIB3D_MIP_HALVING);
void lib3d_texmgr_upload_32bit(TextureRecord& record, int32_t width, int32_t height,
                               const uint8_t* pixels, int32_t source_width, int32_t source_height,
                               bool alpha, bool mip, bool clamp,
                               TextureMipFilter filter = LIB3D_MIP_HALVING);

// ---- Engine-level calls on lib3d_context's main manager -----------------------------------------

void lib3d_bind_texture_stage1(EngineContext& context, int32_t slot);
// Frees every slot of textures_second (or its group), its slot table and all its records.
void lib3d_release_textures(EngineContext& context);
