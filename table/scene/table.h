// The public face of the table scene library: every table's tiles and buffers, loading and
// unloading a table for play, the lamps and playfield layers, the scene's objects and room, the
// play camera, the drawing of the table, its objects, the glass and the glow source, and its
// sound effects; with the face of the table data below it.
#pragma once

#include "table/data/table_data.h"
#include "table/scene/lamp_layers.h"
#include "table/scene/lamp_records.h"
#include "table/scene/scene_camera.h"
#include "table/scene/scene_draw.h"
#include "table/scene/scene_glass.h"
#include "table/scene/scene_objects.h"
#include "table/scene/scene_room.h"
#include "table/scene/scene_table_draw.h"
#include "table/scene/scene_textures.h"
#include "table/scene/table_load.h"
#include "table/scene/table_sounds.h"
#include "table/scene/table_tiles.h"
