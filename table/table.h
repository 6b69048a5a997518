// The public face of the table library: the catalogue of tables, the layout file (table.dat), and
// the geometry builder with the playfield masks it makes. The catalogue entry reader, the splines
// and the surface builders are the library's own.
#pragma once

#include "table/build.h"
#include "table/catalogue.h"
#include "table/layout.h"
#include "table/masks.h"
