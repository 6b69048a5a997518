// The geometry build: work arrays and their appends, the floor, the shape loop, the fixed parts
// and the copy of the work arrays into the table mesh with its final face groups.
#include "table/data/internal/build.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/sim.h"
#include "table/data/internal/build_parts.h"
#include "table/data/internal/masks.h"
#include "table/data/internal/surfaces.h"
#include "table/data/table_data.h"

// The work arrays start small and double as they fill, up to TABLE_BUILD_CAPACITY, and are kept
// for the next build until table_free_build_arrays: a table needs a few thousand entries, and
// zeroing the whole capacity of each array was most of the time a small layout took to build.
extern int table_vertex_capacity, table_face_capacity, table_texcoord_capacity;

// The masks built here become the simulation's height map and collision walls cell for cell.
static_assert(TABLE_PLAYFIELD_WIDTH == SIM_MAP_WIDTH && TABLE_PLAYFIELD_HEIGHT == SIM_MAP_HEIGHT);

namespace {

constexpr float TABLE_SOFTENING_RADIUS = 75.0f;
constexpr int TABLE_BUILD_FIRST_CAPACITY = 1024;

// Room in a work array for the entry at `count`, grown if need be; sets the overflow flag when
// the array is at TABLE_BUILD_CAPACITY (or cannot grow).
template <typename Entry>
bool table_has_room(Entry** entries, int* capacity, int count) {
  if (count < *capacity) return true;
  if (count < TABLE_BUILD_CAPACITY) {
    int grown =
        *capacity ? std::min(*capacity * 2, TABLE_BUILD_CAPACITY) : TABLE_BUILD_FIRST_CAPACITY;
    if (void* more = std::realloc(*entries, sizeof(Entry) * grown)) {
      *entries = static_cast<Entry*>(more);
      *capacity = grown;
      return true;
    }
  }
  table_build_overflow = true;
  return false;
}

// A build reads only the entries it appended itself, so the arrays need no clearing between.
void table_begin_build() {
  table_build_vertex_count = table_build_face_count = table_build_texcoord_count = 0;
  table_build_overflow = false;
  table_texcoord_mode = 1;
  table_object_tag = 0;
  table_build_group = 0;
  table_reset_mask_rows();
}

// A face's texture coordinate; one never added reads as (0, 0), as the zeroed arrays gave.
BuildTexcoord table_texcoord_at(int index) {
  if (index < 0 || index >= table_build_texcoord_count) return {0.0f, 0.0f};
  return table_build_texcoords[index];
}

int table_surface_group() {
  return table_translucent_ramps == 1 ? TABLE_GROUP_TRANSLUCENT : TABLE_BUILD_GROUP_RAMP;
}

// One shape of the layout; false when its mask could not be filled.
bool table_build_shape(LayoutShape& shape, uint8_t* height_mask, uint8_t* wall_mask) {
  table_build_group = TABLE_GROUP_SURFACE;
  switch (shape.type) {
    case TABLE_SHAPE_WALL_STYLE1:
    case TABLE_SHAPE_WALL_STYLE0:
    case TABLE_SHAPE_WALL_STYLE2:
    case TABLE_SHAPE_WALL_STYLE3: {
      static const int styles[] = {0, 1, 0, 0, 0, 0, 2, 3};
      table_wall_style = styles[shape.type];
      table_build_wall(shape);
      return true;
    }
    case TABLE_SHAPE_RAMP:
    case TABLE_SHAPE_RAISED: {
      bool raised = shape.type == TABLE_SHAPE_RAISED;
      table_softening_radius = TABLE_SOFTENING_RADIUS;
      table_build_group = table_surface_group();
      table_height_factor = table_height_scale;
      if (raised) {
        table_build_raised_area(shape);
      } else {
        table_build_ramp_surface(shape);
      }
      table_height_factor = 1.0f;
      return table_rasterise_shape(height_mask, shape, raised, wall_mask);
    }
    case TABLE_SHAPE_BORDERED_RAMP:
      table_softening_radius = TABLE_SOFTENING_RADIUS;
      table_height_factor = 1.0f;
      table_build_ramp_surface(shape);
      table_build_border_strip(shape);
      table_build_group = TABLE_GROUP_PEG;
      for (int point = TABLE_SHAPE_POINT_CAPACITY - 1; point >= TABLE_SHAPE_POINT_CAPACITY - 3;
           point--) {
        table_build_shape_pegs(shape.points[point].x, shape.points[point].y);
      }
      table_peg_drop = -1.0f;
      return true;
  }
  return true;  // unused or unknown types add nothing
}

int table_final_group(const BuildFace& face) {
  int g = face.group;
  bool untextured = face.ta == face.tb && face.tb == face.tc;
  int group = untextured && g != TABLE_GROUP_CHROME && g != TABLE_GROUP_PEG ? 1 : 0;
  if (g == TABLE_BUILD_GROUP_DROP_TARGET) group = TABLE_GROUP_DROP_TARGET;
  if (g == TABLE_BUILD_GROUP_RAMP) group = TABLE_GROUP_RAMP;
  bool kept = (g >= 10 && g <= 13) || (g >= 20 && g <= 23) || g == TABLE_GROUP_CHROME ||
              g == TABLE_GROUP_PEG || g == TABLE_GROUP_TRANSLUCENT;
  return kept ? g : group;
}

}  // namespace

int table_add_vertex(float x, float y, float z) {
  if (!table_has_room(&table_build_vertices, &table_vertex_capacity, table_build_vertex_count))
    return 0;
  table_build_vertices[table_build_vertex_count] = {x, y, z, table_object_tag};
  return table_build_vertex_count++;
}

int table_add_face(int a, int b, int c, int ta, int tb, int tc) {
  if (!table_has_room(&table_build_faces, &table_face_capacity, table_build_face_count)) return 0;
  table_build_faces[table_build_face_count] = {a, b, c, ta, tb, tc, table_build_group};
  return table_build_face_count++;
}

int table_add_texcoord(float a, float b) {
  if (!table_has_room(&table_build_texcoords, &table_texcoord_capacity, table_build_texcoord_count))
    return 0;
  BuildTexcoord coordinate = {a, b};
  if (table_texcoord_mode == 1) {
    coordinate = {a * TABLE_PLAYFIELD_WIDTH / 256.0f, (1.0f - b) * TABLE_PLAYFIELD_HEIGHT / 256.0f};
  }
  table_build_texcoords[table_build_texcoord_count] = coordinate;
  return table_build_texcoord_count++;
}

int table_add_position_texcoord(float x, float y) {
  return table_add_texcoord(x / TABLE_PLAYFIELD_WIDTH, 1.0f - y / TABLE_PLAYFIELD_HEIGHT);
}

void table_build_floor() {
  const float corners[4][2] = {{-288, 0}, {288, 0}, {288, 1050}, {-288, 1050}};
  const float fractions[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; i++) {
    table_add_vertex(corners[i][0], corners[i][1], 0.0f);
    table_add_texcoord(fractions[i][0], fractions[i][1]);
  }
  table_add_face(0, 2, 1, 0, 2, 1);
  table_add_face(0, 3, 2, 0, 3, 2);
}

void table_store_mesh(MeshObject& mesh) {
  mesh_allocate_with_material(mesh, table_build_vertex_count, table_build_face_count, 0);
  for (int i = 0; i < table_build_vertex_count; i++) {
    const BuildVertex& vertex = table_build_vertices[i];
    mesh.vertices[i].position = {vertex.x, vertex.y, vertex.z};
    mesh.vertices[i].weld_flag = vertex.tag;
  }
  for (int i = 0; i < table_build_face_count; i++) {
    const BuildFace& face = table_build_faces[i];
    MeshFace& out = mesh.faces[i];
    const int corners[3] = {face.a, face.c, face.b};
    const int texcoords[3] = {face.ta, face.tc, face.tb};
    for (int k = 0; k < 3; k++) {
      out.indices[k] = corners[k];
      const BuildTexcoord texcoord = table_texcoord_at(texcoords[k]);
      out.corner_uv[k][0] = texcoord.u;
      out.corner_uv[k][1] = texcoord.v;
    }
    out.group = static_cast<int16_t>(i < 2 ? TABLE_GROUP_FLOOR : table_final_group(face));
    out.face_short = face.group == TABLE_GROUP_BAND ? 1 : 0;
  }
  mesh_link_faces(mesh);
}

bool table_build_layout_geometry(const char* layout_path, MeshObject& mesh, uint8_t* height_mask,
                                 uint8_t* wall_mask) {
  table_begin_build();
  table_build_floor();
  table_peg_drop = 6.0f;
  bool built = true;
  for (int s = 0; s < table_layout_shape_count && built; s++) {
    if (table_layout_shapes[s].type <= 0) continue;
    if (!table_build_shape(table_layout_shapes[s], height_mask, wall_mask)) {
      table_print(
          "%s: shape %d crosses a mask row more than %d times; the table is "
          "refused",
          layout_path, s, TABLE_CROSSING_CAPACITY);
      built = false;
    }
  }
  if (built) table_build_fixed_parts();
  if (built && table_build_overflow) {
    table_print(
        "%s: the layout needs more than %d vertices, faces or texture "
        "coordinates; the table is refused",
        layout_path, TABLE_BUILD_CAPACITY);
    built = false;
  }
  if (built) table_store_mesh(mesh);
  return built;
}

void table_free_build_arrays() {
  std::free(table_build_vertices);
  std::free(table_build_faces);
  std::free(table_build_texcoords);
  table_build_vertices = nullptr;
  table_build_faces = nullptr;
  table_build_texcoords = nullptr;
  table_vertex_capacity = table_face_capacity = table_texcoord_capacity = 0;
  table_build_vertex_count = table_build_face_count = table_build_texcoord_count = 0;
}

bool table_build_geometry(const char* layout_path, MeshObject& mesh, uint8_t** height_mask,
                          uint8_t** wall_mask) {
  *height_mask = *wall_mask = nullptr;
  if (!table_read_layout(layout_path)) return false;
  // Only for a layout that was read: a refused file costs no masks.
  uint8_t* height = static_cast<uint8_t*>(std::calloc(TABLE_MASK_BYTES, 1));
  uint8_t* wall = static_cast<uint8_t*>(std::calloc(TABLE_MASK_BYTES, 1));
  if (height && wall && table_build_layout_geometry(layout_path, mesh, height, wall)) {
    *height_mask = height;
    *wall_mask = wall;
    return true;
  }
  std::free(height);
  std::free(wall);
  return false;
}
