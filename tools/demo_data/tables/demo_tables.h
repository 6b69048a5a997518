// The demo tables: a cabinet that all four share (lane, top arches, aprons, inlane guides,
// slingshots, flippers, serve path) and each table's own ramps, bumpers and targets.
#pragma once

#include <initializer_list>

#include "tools/demo_data/table_model.h"

// The playfield's ball area ends at the plunger lane's wall; the cabinet is symmetric about
// the middle of that area.
constexpr float DEMO_MIRROR_AXIS = 264.0f;
// Where the shooter lane's wall ends and its gate closes it.
constexpr float DEMO_LANE_TOP = 620.0f;

// A model holding the shared cabinet and catalogue defaults. The title is in capitals: the menu
// fonts that show it hold no lower case.
TableModel demo_cabinet(const char* folder, const char* title, int number);

// The guides of the top lanes, at `guides` across the table: every cabinet has the three between
// its four lanes.
void demo_add_top_lane_guides(TableModel* model, std::initializer_list<float> guides);

// A bumper post with its zone, the zone a square of half size about the post.
void demo_add_bumper(TableModel* model, float x, float y, float radius, int half_size);

// One drop target at (x, y) with its target element, its long side along y turned by `degrees`
// (90: across the playfield, facing the flippers). A target turned away from both axes has no
// flat top for a ball to lie on.
void demo_add_drop_target(TableModel* model, float x, float y, int degrees);

// A bank of drop targets from (x, first_y), `step` apart along the bank, which runs down the
// playfield turned by `degrees` (positive: its lower end to the right), as its targets are.
void demo_add_drop_targets(TableModel* model, float x, float first_y, float step, int count,
                           int degrees);

TableModel demo_table1();
TableModel demo_table2();
TableModel demo_table3();
TableModel demo_table4();

// Guide path `index`, the paths before it left empty where they are not set yet.
void demo_set_path(TableModel* model, int index, const ModelPath& path);

// A passage sensor (a guide path no ball rides) straight up from (x, bottom) to (x, top): a
// ball passing up gives its ramp number, passing down the negative.
void demo_add_lane_sensor(TableModel* model, int index, float x, float bottom, float top);

// A standing target the ball scores by passing near it (no drop-target object).
void demo_add_standup(TableModel* model, int x, int y);

// The pushed body's track: a slot straight up from its foot at (x, foot) to its head at
// (x, head), guide path `path` from where the body rests to where the cap stops it (its first
// point the body's start), and a standing target at the head, where the rules look for the body.
void demo_add_body_track(TableModel* model, int path, int x, int head, int foot);

// Light `index` as a lamp insert of the given size about (x, y).
void demo_set_light(TableModel* model, int index, int x, int y, int width, int height);

// Lock element `slot` (0 lock 3, 1 lock 1, 2 lock 2) at (x, y); a released ball leaves towards
// (x + vx, y + vy).
void demo_set_lock(TableModel* model, int slot, int x, int y, int vx, int vy);

// Every light from first to last not placed yet, as inserts on free playfield spots clear of
// walls, ramps, bumpers, pegs, targets, locks and the other lamps: a fan widening from
// (middle, apex_y) towards the flippers, row by row so that neighbouring numbers stand together,
// then wherever there is room.
void demo_fill_lights(TableModel* model, int first, int last, float apex_y);
