// The demo tables: a cabinet that all four share (lane, top arches, aprons, inlane guides,
// slingshots, flippers, serve path) and each table's own ramps, bumpers and targets.
#pragma once

#include "tools/demo_data/table_model.h"

// The playfield's ball area ends at the plunger lane's wall; the cabinet is symmetric about
// the middle of that area.
constexpr float DEMO_MIRROR_AXIS = 264.0f;

// A model holding the shared cabinet and catalogue defaults.
TableModel demo_cabinet(const char* folder, const char* title, int number);

// A bumper post with its zone, the zone a square of half size about the post.
void demo_add_bumper(TableModel* model, float x, float y, float radius, int half_size);

// A bank of drop targets along y, each with its target element.
void demo_add_drop_targets(TableModel* model, float x, float first_y, float step, int count);

TableModel demo_table1();
TableModel demo_table2();
TableModel demo_table3();
TableModel demo_table4();
