// The fixed texture slots of the main texture manager, one list for every library that fills or
// binds them. Per-table blocks hold one slot per catalogue row (row 0 at the named slot, row r at
// slot + r, or slot + 2 r and slot + 3 r where a row takes two or three). Slots not named here
// are free for lib3d_create_texture's first-free search.
#pragma once

#include <cstdint>

constexpr int32_t LIB3D_TEXTURE_SLOTS = 2048;

constexpr int32_t LIB3D_SLOT_PLAYFIELD_TILES = 1;  // 15 tiles, 1 to 15
constexpr int32_t LIB3D_SLOT_RAMP_TILES = 16;      // 15 tiles, 16 to 30
constexpr int32_t LIB3D_SLOT_TILES_LAST = 30;
constexpr int32_t LIB3D_SLOT_MENU_FONT0 = 32;
constexpr int32_t LIB3D_SLOT_MENU_FONT1 = 33;
constexpr int32_t LIB3D_SLOT_SCORE_FONT = 34;
constexpr int32_t LIB3D_SLOT_GLASS = 35;
constexpr int32_t LIB3D_SLOT_SHADOW_SPOT = 36;
// A table's own pictures, one block per picture.
constexpr int32_t LIB3D_SLOT_TABLE_BUMPER = 40;
constexpr int32_t LIB3D_SLOT_TABLE_BUMPER_LIT = 52;
constexpr int32_t LIB3D_SLOT_TABLE_FLIPPER = 64;
constexpr int32_t LIB3D_SLOT_TABLE_BOX = 76;
constexpr int32_t LIB3D_SLOT_TABLE_DISPLAY = 88;
constexpr int32_t LIB3D_SLOT_TABLE_BOX_PIECES = 100;      // three per row
constexpr int32_t LIB3D_SLOT_TABLE_BUMPER_RIM = 136;      // every second slot
constexpr int32_t LIB3D_SLOT_TABLE_BUMPER_RIM_LIT = 137;  // every second slot
// The room's .3d materials, material m in slot 200 + m, up to 1023.
constexpr int32_t LIB3D_SLOT_MATERIALS = 200;
constexpr int32_t LIB3D_SLOT_MATERIALS_LAST = 1023;
constexpr int32_t LIB3D_SLOT_ROOM_FLOOR = LIB3D_SLOT_MATERIALS + 3;
constexpr int32_t LIB3D_SLOT_ROOM_CHROME = LIB3D_SLOT_MATERIALS + 7;
constexpr int32_t LIB3D_SLOT_PLUNGER = 256;
constexpr int32_t LIB3D_SLOT_GLOW_MAP = 400;
constexpr int32_t LIB3D_SLOT_TITLE = 498;
constexpr int32_t LIB3D_SLOT_TITLE_CHROME = 499;
constexpr int32_t LIB3D_SLOT_GLASS_GLOW = 500;
constexpr int32_t LIB3D_SLOT_SILHOUETTE = 501;
constexpr int32_t LIB3D_SLOT_PANEL = 511;
constexpr int32_t LIB3D_SLOT_BALL_REFLECTIONS = 900;  // five, 900 to 904
constexpr int32_t LIB3D_SLOT_ENVIRONMENT = 1025;
constexpr int32_t LIB3D_SLOT_HELP_FONT = 1200;
// The slides' tiles take the top 800 slots, above every slot named before.
constexpr int32_t LIB3D_SLOT_SLIDE_TILES = 1248;
constexpr int32_t LIB3D_SLOT_SLIDE_TILES_LAST = LIB3D_TEXTURE_SLOTS - 1;
