// One demo table, described once as a playfield model in the playfield's own coordinates (x 0 to
// 576 across, y 0 at the far end to 1050 at the flippers). Every file of the table folder is
// derived from this record by its writer, so the catalogue entry, the layout, the playfield
// elements, the collision mask, the pictures and the rules agree by construction.
#pragma once

#include <string>
#include <vector>

struct ModelPoint {
  float x;
  float y;
  int flags;  // TABLE_POINT_SMOOTH and/or TABLE_POINT_SOFTENING (table/data/internal/layout.h)
};

// A closed spline outline of table.dat; type as table/data/internal/layout.h numbers it.
struct ModelShape {
  int type;
  std::vector<ModelPoint> points;
  ModelPoint border_pegs[3];  // bordered ramps (type 4): the three pegs, control points 253..255
};

struct ModelCircle {
  float x;
  float y;
  float radius;
};

struct ModelBlock {
  float x;
  float y;
  float angle;  // radians
  float width;  // across the block's own axis
  float length;
  int type;  // TABLE_BLOCK_DROP_TARGET, _ARCH or _PLATE
};

struct ModelRubberWall {
  float x[3];
  float y[3];
};

struct ModelSegment {
  float x1;
  float y1;
  float x2;
  float y2;
  int type;  // 1: a gate
  // A gate the served ball passes on its launch path, over the collision map: the map holds it as
  // a wall, so that no ball comes back through it from the playfield.
  bool one_way = false;
};

// A playfield element rectangle (x2, y2 exclusive) with its centre or pivot and rotation.
struct ModelElement {
  int x1;
  int y1;
  int x2;
  int y2;
  int x;
  int y;
  int angle;  // degrees
};

struct ModelPathPoint {
  float x;
  float y;
  float slope;  // of the segment that starts here
};

// A guide path of the simulation; ramps take their outline from the same centre line.
struct ModelPath {
  std::vector<ModelPathPoint> points;
  int flags;  // the path's word of the catalogue's 16 path flags
};

// The catalogue values of index.txt, in its group order.
struct ModelCatalogue {
  float flipper_c_length;
  float flipper_c_width;
  float flipper_length;
  float flipper_width;
  float flipper_power;
  const char* flipper3_side;  // "NON", "GAUCHE" or "DROITE"
  const char* flipper4_side;
  float table_colour[3];
  float flipper_c_angles[2];  // rest, swing (degrees)
  float flipper_a_angles[2];
  float flipper_b_angles[2];
  int ramp_layer;
  int bumper_mode;
  int rubber_wall_count;
  int target_object_count;
  int pushed_body_path;
  float light_x;
  float light_y;
  float flipper_shadow_alpha;
  float height_scale;
  int translucent_ramps;
  float ramp_tint[3];
};

struct TableModel {
  std::string folder;  // the folder name under data/tables
  std::string title;
  int number;
  int layout_version;  // 2 ("AAAA", 20 shapes, 32 pegs) or 1 (18 shapes, 8 pegs)
  ModelCatalogue catalogue;

  std::vector<ModelShape> shapes;
  std::vector<ModelCircle> posts;  // at most 4, each inside its bumper zone
  std::vector<ModelCircle> pegs;
  std::vector<ModelBlock> blocks;  // drop targets first: target j drives block j
  std::vector<ModelRubberWall> rubber_walls;
  std::vector<ModelSegment> segments;

  ModelElement flippers[4];  // 0 left, 1 right, 2 and 3 the extra flippers
  ModelElement zones[4];     // bumper zones
  ModelElement locks[3];     // lock 3, lock 1, lock 2 in file order
  std::vector<ModelElement> lights;
  std::vector<ModelElement> targets;
  std::vector<ModelPath> paths;  // path 0 starts at the serve point

  std::string rules;  // the rules script of tables numbered 4 and up
};

// How many demo tables the generator writes, numbered 1 to DEMO_TABLE_COUNT; the tests that walk
// every demo table count them from here.
constexpr int DEMO_TABLE_COUNT = 4;

// The demo tables, numbered 1 to DEMO_TABLE_COUNT.
std::vector<TableModel> demo_tables();
