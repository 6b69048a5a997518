// Painting presets for the meshes that render buffers take their colours from: a directional
// shade in the table's colour by the horizontal light direction, plain white and light grey.
#pragma once

#include "geometry/geometry.h"

// Inputs of the directional shade, set per table by the tile builder before the call: the table
// colour (r, g, b, 1) and the horizontal light direction, there the negated light_x and light_y
// of the catalogue entry (table loading later sets them again, not negated, for the flipper
// shadows).
extern float scene_table_colour[4];
extern float scene_light_x;
extern float scene_light_y;

// Faces white; each vertex takes the shading mark of the last face that uses it and a colour of
// alpha 0 by how its normal's horizontal part faces the light: 0.2 to 1.2 times the table
// colour, or 0.1 to 0.3 grey when marked. A normal without a horizontal part counts as facing
// away.
void scene_shade_vertex_colours(MeshObject& mesh);
void scene_set_vertex_colours_white(MeshObject& mesh);
void scene_set_vertex_colours_grey(MeshObject& mesh);
