// The public face of the table data library: the catalogue of tables, the layout file (table.dat),
// the geometry builder with its splines, surfaces, playfield masks and gates, the .3d mesh reader,
// and the imports the game hands the table libraries.
#pragma once

#include "table/data/build.h"
#include "table/data/build_parts.h"
#include "table/data/catalogue.h"
#include "table/data/index_file.h"
#include "table/data/layout.h"
#include "table/data/masks.h"
#include "table/data/scene_mesh_file.h"
#include "table/data/spline.h"
#include "table/data/surfaces.h"
#include "table/data/table_imports.h"
