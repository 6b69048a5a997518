// Fixtures of the geometry-build tests: a table built from a small model written by the demo
// generator's layout writer, its mesh and masks released at the end, and mesh census helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "table/data/internal/build.h"
#include "tools/demo_data/table_model.h"
#include "tools/demo_data/table_writers.h"

struct BuiltTable {
  MeshObject mesh = {};
  uint8_t* height_mask = nullptr;
  uint8_t* wall_mask = nullptr;
  bool built = false;
  ~BuiltTable() {
    mesh_destroy(mesh);
    std::free(height_mask);
    std::free(wall_mask);
  }
  uint8_t height(int x, int y) const { return height_mask[y * 576 + x]; }
  uint8_t wall(int x, int y) const { return wall_mask[y * 576 + x]; }
};

// A version-2 model named "fixture" with nothing in it; tests add what they need.
inline TableModel fixture_model() {
  TableModel model = {};
  model.folder = "fixture";
  model.layout_version = 2;
  return model;
}

// Writes the model's table.dat into the current folder and builds it.
inline void build_model(BuiltTable* table, const TableModel& model) {
  ASSERT_TRUE(demo_write_table_dat(model, model.folder));
  mesh_construct(table->mesh);
  std::string path = model.folder + "/gfx/table.dat";
  table->built =
      table_build_geometry(path.c_str(), table->mesh, &table->height_mask, &table->wall_mask);
}

inline void build_shapes(BuiltTable* table, const std::vector<ModelShape>& shapes) {
  TableModel model = fixture_model();
  model.shapes = shapes;
  build_model(table, model);
}

inline float face_normal_z(const MeshObject& mesh, int f) {
  const Vector3& a = mesh.vertices[mesh.faces[f].indices[0]].position;
  const Vector3& b = mesh.vertices[mesh.faces[f].indices[1]].position;
  const Vector3& c = mesh.vertices[mesh.faces[f].indices[2]].position;
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

inline int count_group(const MeshObject& mesh, int group) {
  int count = 0;
  for (int f = 0; f < mesh.face_count; f++) count += mesh.faces[f].group == group;
  return count;
}

// The build state every geometry test starts from: the start values (full detail, opaque ramps)
// with a build's wall height.
struct GeometryTest : ::testing::Test {
  GeometryTest() {
    table_data_reset_state();
    table_wall_height = -40;
  }
  ~GeometryTest() override { table_data_reset_state(); }
};
