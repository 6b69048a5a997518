// The public face of the table library: the catalogue of tables, the layout file (table.dat), the
// geometry builder with its splines, surfaces and playfield masks, every table's tiles and
// buffers, loading and unloading a table for play, the lamps and playfield layers, the scene's
// objects and room, the play camera, the drawing of the table, its objects, the glass and the
// glow source, and the imports the game hands it. The catalogue entry reader is the library's
// own.
#pragma once

#include "table/build.h"
#include "table/catalogue.h"
#include "table/lamp_layers.h"
#include "table/lamp_records.h"
#include "table/layout.h"
#include "table/masks.h"
#include "table/scene_camera.h"
#include "table/scene_draw.h"
#include "table/scene_glass.h"
#include "table/scene_mesh_file.h"
#include "table/scene_objects.h"
#include "table/scene_room.h"
#include "table/scene_table_draw.h"
#include "table/scene_textures.h"
#include "table/spline.h"
#include "table/surfaces.h"
#include "table/table_imports.h"
#include "table/table_load.h"
#include "table/table_sounds.h"
#include "table/table_tiles.h"
