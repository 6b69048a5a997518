// Normal computation, plain and welded; both read base positions only.
//
// Sections:
//   Plain normals: face normals summed into the vertices of their corners
//   Welded normals of one face: its normal added to every weldable vertex near one of its corners
//   Weld grid records: the vertices sorted into cells twice the weld distance wide
//   Building the grid: cells numbered, entries sorted, each cell's runs of neighbours found
//   Distance tests: the squared weld limit, how much of a cell's box is near, the near points
//   Adding face normals: point by point, and whole cells through their shared lists
//   Welded normals of a mesh
#include "geometry/internal/mesh_normals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/internal/vector.h"

// ---- Plain normals ------------------------------------------------------------------------------

namespace {

constexpr float MIN_EDGE_LENGTH = 0.00001f;
constexpr float WELD_DISTANCE = 0.00001f;
constexpr float PARALLEL_EDGES = 0.99999f;

// Unit normal of (P2 - P0) x (P1 - P0), taken at the first corner whose two edges are long
// enough and not parallel; (0, 0, 0) when no corner qualifies.
Vector3 mesh_plain_face_normal(const MeshObject& mesh, const MeshFace& face) {
  for (int c = 0; c < 3; ++c) {
    const Vector3& p = mesh.vertices[face.indices[c]].position;
    Vector3 e1 = vec_minus(mesh.vertices[face.indices[(c + 1) % 3]].position, p);
    Vector3 e2 = vec_minus(mesh.vertices[face.indices[(c + 2) % 3]].position, p);
    if (!(vec_length(e1) > MIN_EDGE_LENGTH) || !(vec_length(e2) > MIN_EDGE_LENGTH)) continue;
    vec_normalize(e1);
    vec_normalize(e2);
    if (!(std::fabs(vec_dot3(e1, e2)) < PARALLEL_EDGES)) continue;
    Vector3 n = vec_cross(e2, e1);  // the same direction at every qualifying corner
    vec_normalize(n);
    return n;
  }
  return {0.0f, 0.0f, 0.0f};
}

void mesh_clear_vertex_normals(MeshObject& mesh) {
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    mesh.vertices[v].mark = 0;
    mesh.vertices[v].normal = {0.0f, 0.0f, 0.0f};
  }
}

void mesh_normalize_vertex_normals(MeshObject& mesh) {
  for (int32_t v = 0; v < mesh.vertex_count; ++v) vec_normalize(mesh.vertices[v].normal);
}

void vec_accumulate(Vector3& sum, const Vector3& v) {
  sum.x += v.x;
  sum.y += v.y;
  sum.z += v.z;
}

float vec_distance(const Vector3& a, const Vector3& b) { return vec_length(vec_minus(a, b)); }

}  // namespace

bool mesh_add_face_normal(MeshFace& face, MeshObject& mesh) {
  Vector3 n = mesh_plain_face_normal(mesh, face);
  face.normal = n;
  for (int k = 0; k < 3; ++k) vec_accumulate(mesh.vertices[face.indices[k]].normal, n);
  return n.x != 0.0f || n.y != 0.0f || n.z != 0.0f;
}

void mesh_compute_normals(MeshObject& mesh) {
  mesh_clear_vertex_normals(mesh);
  for (int32_t f = 0; f < mesh.face_count; ++f) mesh_add_face_normal(mesh.faces[f], mesh);
  mesh_normalize_vertex_normals(mesh);
}

// ---- Welded normals of one face -----------------------------------------------------------------

namespace {

// Sets the face's unit normal, the one its welded corners sum, and returns it.
Vector3 mesh_set_face_unit_normal(const MeshObject& mesh, MeshFace& face) {
  const Vector3& p0 = mesh.vertices[face.indices[0]].position;
  const Vector3& p1 = mesh.vertices[face.indices[1]].position;
  const Vector3& p2 = mesh.vertices[face.indices[2]].position;
  Vector3 n = vec_cross(vec_minus(p2, p0), vec_minus(p1, p0));
  vec_normalize(n);
  face.normal = n;
  return n;
}

// A vertex welds to a face when it lies within the weld distance of one of the face's corners.
bool mesh_welds_to_face(const Vector3& position, const MeshObject& mesh, const MeshFace& face) {
  for (int32_t corner : face.indices) {
    if (vec_distance(position, mesh.vertices[corner].position) < WELD_DISTANCE) return true;
  }
  return false;
}

}  // namespace

void mesh_add_face_normal_welded(MeshObject& mesh, MeshFace& face) {
  const Vector3 n = mesh_set_face_unit_normal(mesh, face);
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    MeshVertex& vertex = mesh.vertices[v];
    if (vertex.weld_flag == 0) continue;
    if (mesh_welds_to_face(vertex.position, mesh, face)) {
      vec_accumulate(vertex.normal, n);
      ++vertex.mark;
    }
  }
}

// ---- Weld grid records --------------------------------------------------------------------------

namespace {

// The vertices sorted by a grid of cells twice the weld distance wide: everything within the weld
// distance of a point lies in the point's cell or a neighbouring one, even after the division's
// rounding. Faces then test only those vertices instead of every vertex, and each vertex still
// receives its face normals in face order, so the sums come out bit for bit as a full scan's.
struct WeldCell {
  int64_t x, y, z;
  bool operator<(const WeldCell& o) const {
    return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z;
  }
  bool operator==(const WeldCell& o) const = default;
};

struct WeldEntry {
  WeldCell cell;
  int32_t vertex;
};

// Far coordinates share the outermost cells; the exact distance test still decides.
int64_t weld_cell_coordinate(float value) {
  constexpr double CELL = 2.0 * double(WELD_DISTANCE), LIMIT = 1e15;
  return static_cast<int64_t>(std::clamp(std::floor(double(value) / CELL), -LIMIT, LIMIT));
}

bool weld_cell_of(const Vector3& p, WeldCell* cell) {
  // Nothing lies within the weld distance of a point that is not finite, nor of such a point.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  *cell = {weld_cell_coordinate(p.x), weld_cell_coordinate(p.y), weld_cell_coordinate(p.z)};
  return true;
}

// A slot of the table that numbers the distinct cells: `stamp` tells this mesh's slots from those
// left by earlier ones.
struct WeldSlot {
  uint32_t stamp;
  int32_t cell;
};

// A grid vertex with its position, stored in the grid's order so a cell's candidates are read
// from one array.
struct WeldPoint {
  Vector3 position;
  int32_t vertex;
};

// A [begin, end) range of occupied cells.
struct WeldRun {
  int32_t begin, end;
};

// The box a cell's points span, with the last face whose normal the cell took whole: a face's
// candidate cells are tested from one record each.
struct WeldBox {
  Vector3 low, high;  // the least and the greatest x, y and z of the cell's points
  int32_t face;
};

// A face normal that every point of a cell takes: `next` is the cell's next one, -1 at its end.
struct WeldShared {
  Vector3 normal;
  int32_t face;
  int32_t next;
};

// The grid's occupied cells in order, each with its run of entries, the box its points span and
// the runs of cells within one of its own: for each of the nine columns of cells (x and y within
// one) the three cells within one in z, empty runs left out and runs that meet joined. Faces then
// read a corner's candidate cells without searching.
// A corner whose weld distance holds a cell's whole box adds its face normal to the cell once, to
// a list its points take at the end (or when a point takes a normal of its own before that), so a
// cluster of close points costs a face one test instead of one per point. Each point still takes
// its normals in face order: the sums are the ones added point by point.
// The grid's buffers are kept between meshes, one set per thread, and only grow: a table's many
// meshes reuse them instead of allocating new ones each.
struct WeldGrid {
  std::vector<WeldEntry> unsorted;   // the weldable vertices with their cells, in vertex order
  std::vector<WeldSlot> slots;       // numbers the distinct cells by first appearance
  uint32_t stamp = 0;                // the current mesh's slot stamp
  std::vector<WeldCell> found;       // the distinct cells by first appearance
  std::vector<int32_t> entry_cell;   // each unsorted entry's cell number
  std::vector<int32_t> order;        // the cell numbers in the cells' order
  std::vector<int32_t> place;        // each cell number's place in that order
  std::vector<int32_t> place_next;   // each place's next entry while counting the entries in
  std::vector<WeldEntry> entries;    // sorted by cell, then by vertex
  std::vector<WeldPoint> points;     // the entries' vertices and positions, in the same order
  std::vector<WeldCell> cells;       // the occupied cells in order
  std::vector<int32_t> cell_start;   // each cell's first entry, then the entry count
  std::vector<WeldBox> boxes;        // per cell, its points' box and its last whole face
  std::vector<int32_t> vertex_cell;  // each vertex's occupied cell, -1 when it is not in the grid
  std::vector<int32_t> column_runs;  // per cell, nine [begin, end) runs of cells, one per column
  std::vector<int32_t> near_start;   // each cell's first run in near, then the run count
  std::vector<WeldRun> near;         // per cell, the non-empty runs of its 27 cells, joined
  std::vector<int32_t> cell_first;   // per cell, its first shared normal, -1 for none
  std::vector<int32_t> cell_last;    // per cell, its last shared normal
  std::vector<WeldShared> shared;    // the cells' shared normals, each cell's in face order
  std::vector<int32_t> added_by;     // the face that last added its normal to a vertex alone
  std::vector<int32_t> taken;        // the last shared normal a vertex took, -1 for none
  std::vector<int32_t> gathered;     // a cell's vertices within the weld distance of a corner
};

// ---- Building the grid --------------------------------------------------------------------------

constexpr int WELD_COLUMNS = 9;

uint64_t weld_cell_hash(const WeldCell& cell) {
  const uint64_t h = uint64_t(cell.x) * 0x9E3779B97F4A7C15u ^
                     uint64_t(cell.y) * 0xC2B2AE3D27D4EB4Fu ^
                     uint64_t(cell.z) * 0x165667B19E3779F9u;
  return h ^ h >> 31;
}

// Numbers the cells of the unsorted entries by first appearance, through a hash table of at least
// twice as many slots as entries: its slots are stamped with the mesh they were filled for, so a
// table kept from a larger mesh need not be cleared.
void weld_number_cells(WeldGrid& grid) {
  const size_t count = grid.unsorted.size();
  size_t size = 64;
  while (size < 2 * count) size *= 2;
  if (grid.slots.size() < size) {
    grid.slots.assign(size, {0, 0});
    grid.stamp = 0;
  }
  if (++grid.stamp == 0) {
    std::fill(grid.slots.begin(), grid.slots.end(), WeldSlot{0, 0});
    grid.stamp = 1;
  }
  const size_t mask = grid.slots.size() - 1;
  grid.found.clear();
  grid.entry_cell.resize(count);
  for (size_t e = 0; e < count; ++e) {
    const WeldCell& cell = grid.unsorted[e].cell;
    size_t slot = weld_cell_hash(cell) & mask;
    while (grid.slots[slot].stamp == grid.stamp &&
           !(grid.found[size_t(grid.slots[slot].cell)] == cell))
      slot = (slot + 1) & mask;
    if (grid.slots[slot].stamp != grid.stamp) {
      grid.slots[slot] = {grid.stamp, static_cast<int32_t>(grid.found.size())};
      grid.found.push_back(cell);
    }
    grid.entry_cell[e] = grid.slots[slot].cell;
  }
}

// The weldable vertices by cell, then by vertex: the distinct cells are sorted, and the entries,
// taken in vertex order, are counted into their cells' places. A mesh has far fewer distinct
// cells than vertices where it welds much.
void weld_sort_entries(WeldGrid& grid, const MeshObject& mesh) {
  grid.unsorted.clear();
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    WeldCell cell;
    if (mesh.vertices[v].weld_flag != 0 && weld_cell_of(mesh.vertices[v].position, &cell))
      grid.unsorted.push_back({cell, v});
  }
  weld_number_cells(grid);
  const size_t cells = grid.found.size();
  grid.order.resize(cells);
  for (size_t c = 0; c < cells; ++c) grid.order[c] = static_cast<int32_t>(c);
  std::sort(grid.order.begin(), grid.order.end(), [&found = grid.found](int32_t a, int32_t b) {
    return found[size_t(a)] < found[size_t(b)];
  });
  grid.place.resize(cells);
  for (size_t c = 0; c < cells; ++c) grid.place[size_t(grid.order[c])] = static_cast<int32_t>(c);
  grid.place_next.assign(cells + 1, 0);
  for (int32_t cell : grid.entry_cell) ++grid.place_next[size_t(grid.place[size_t(cell)]) + 1];
  for (size_t c = 0; c < cells; ++c) grid.place_next[c + 1] += grid.place_next[c];
  grid.entries.resize(grid.unsorted.size());
  for (size_t e = 0; e < grid.unsorted.size(); ++e) {
    int32_t& next = grid.place_next[size_t(grid.place[size_t(grid.entry_cell[e])])];
    grid.entries[size_t(next++)] = grid.unsorted[e];
  }
}

// Moving every cell by one offset keeps their order, so the first cell at or after each cell's
// lower corner of a column only moves forward: one pass per column finds every cell's run.
void weld_find_columns(WeldGrid& grid) {
  const std::vector<WeldCell>& cells = grid.cells;
  const size_t count = cells.size();
  grid.column_runs.resize(count * WELD_COLUMNS * 2);
  int column = 0;
  for (int64_t dx = -1; dx <= 1; ++dx)
    for (int64_t dy = -1; dy <= 1; ++dy, ++column) {
      size_t first = 0;
      for (size_t c = 0; c < count; ++c) {
        const WeldCell low = {cells[c].x + dx, cells[c].y + dy, cells[c].z - 1};
        const WeldCell high = {low.x, low.y, cells[c].z + 1};
        while (first < count && cells[first] < low) ++first;
        size_t past = first;
        while (past < count && !(high < cells[past])) ++past;
        int32_t* run = &grid.column_runs[(c * WELD_COLUMNS + size_t(column)) * 2];
        run[0] = static_cast<int32_t>(first);
        run[1] = static_cast<int32_t>(past);
      }
    }
}

// The columns come in the grid's order, so their runs ascend: each cell keeps its non-empty runs,
// a run that starts where the one before ends joined to it.
void weld_join_columns(WeldGrid& grid) {
  const size_t count = grid.cells.size();
  grid.near.clear();
  grid.near_start.resize(count + 1);
  for (size_t c = 0; c < count; ++c) {
    grid.near_start[c] = static_cast<int32_t>(grid.near.size());
    const size_t first_run = grid.near.size();
    const int32_t* run = &grid.column_runs[c * WELD_COLUMNS * 2];
    for (int column = 0; column < WELD_COLUMNS; ++column, run += 2) {
      if (run[0] == run[1]) continue;
      if (grid.near.size() > first_run && grid.near.back().end == run[0])
        grid.near.back().end = run[1];
      else
        grid.near.push_back({run[0], run[1]});
    }
  }
  grid.near_start[count] = static_cast<int32_t>(grid.near.size());
}

void weld_widen_box(Vector3& low, Vector3& high, const Vector3& p) {
  low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
  high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
}

WeldGrid& weld_grid(const MeshObject& mesh) {
  thread_local WeldGrid grid;
  const size_t vertex_count = static_cast<size_t>(std::max(mesh.vertex_count, 0));
  weld_sort_entries(grid, mesh);
  grid.vertex_cell.assign(vertex_count, -1);
  grid.added_by.assign(vertex_count, -1);
  grid.taken.assign(vertex_count, -1);
  grid.cells.clear();
  grid.cell_start.clear();
  grid.boxes.clear();
  grid.points.clear();
  for (size_t e = 0; e < grid.entries.size(); ++e) {
    const WeldEntry& entry = grid.entries[e];
    const Vector3& position = mesh.vertices[entry.vertex].position;
    if (grid.cells.empty() || grid.cells.back() < entry.cell) {
      grid.cells.push_back(entry.cell);
      grid.cell_start.push_back(static_cast<int32_t>(e));
      grid.boxes.push_back({position, position, -1});
    }
    weld_widen_box(grid.boxes.back().low, grid.boxes.back().high, position);
    grid.vertex_cell[size_t(entry.vertex)] = static_cast<int32_t>(grid.cells.size() - 1);
    grid.points.push_back({position, entry.vertex});
  }
  grid.cell_start.push_back(static_cast<int32_t>(grid.entries.size()));
  grid.cell_first.assign(grid.cells.size(), -1);
  grid.cell_last.assign(grid.cells.size(), -1);
  grid.shared.clear();
  grid.gathered.resize(grid.points.size());
  weld_find_columns(grid);
  weld_join_columns(grid);
  return grid;
}

// ---- Distance tests -----------------------------------------------------------------------------

// The least squared length whose root reaches the weld distance. The root is rounded correctly
// and never falls as its argument grows, so for every float d2 (NaN included)
// sqrt(d2) < WELD_DISTANCE exactly when d2 < this limit: the squared test decides as the distance
// test does without taking a root.
float weld_squared_limit() {
  float limit = WELD_DISTANCE * WELD_DISTANCE;
  while (std::sqrt(limit) >= WELD_DISTANCE) limit = std::nextafter(limit, 0.0f);
  while (std::sqrt(limit) < WELD_DISTANCE) limit = std::nextafter(limit, 1.0f);
  return limit;
}

enum class WeldCover { NONE, SOME, ALL };

// How many points of a cell's box lie within the weld distance of `at`, by the same float test as
// each point's. Rounded subtraction, squaring and addition never fall as their arguments grow, so
// every point's squared distance lies between those of the per-axis nearest and farthest
// differences from the box: when the farthest passes the test every point does, and when the
// nearest fails it no point does.
WeldCover weld_box_cover(const Vector3& low, const Vector3& high, const Vector3& at,
                         float squared_limit) {
  const Vector3 below = vec_minus(low, at), above = vec_minus(high, at);
  const Vector3 farthest = {std::max(std::fabs(below.x), std::fabs(above.x)),
                            std::max(std::fabs(below.y), std::fabs(above.y)),
                            std::max(std::fabs(below.z), std::fabs(above.z))};
  if (vec_length_squared(farthest) < squared_limit) return WeldCover::ALL;
  auto nearest = [](float from, float to) { return from > 0 ? from : to < 0 ? -to : 0.0f; };
  const Vector3 closest = {nearest(below.x, above.x), nearest(below.y, above.y),
                           nearest(below.z, above.z)};
  return vec_length_squared(closest) < squared_limit ? WeldCover::SOME : WeldCover::NONE;
}

// Writes to `near` the vertices of the points in [begin, end) that lie within the weld distance
// of `at` and have not yet taken face f's normal, and returns their count.
int32_t weld_gather_near(const WeldPoint* begin, const WeldPoint* end, const Vector3& at,
                         float squared_limit, const int32_t* added_by, int32_t f, int32_t* near) {
  int32_t count = 0;
  for (const WeldPoint* p = begin; p != end; ++p) {
    near[count] = p->vertex;
    // The same float as vec_distance's squared length: the difference's sign does not matter.
    const bool welds = vec_length_squared(vec_minus(p->position, at)) < squared_limit;
    count += welds & (added_by[p->vertex] != f);
  }
  return count;
}

// ---- Adding face normals ------------------------------------------------------------------------

void weld_add(Vector3& sum, int32_t& count, const Vector3& n) {
  sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
  ++count;
}

// Adds to a vertex the shared normals of its cell it has not taken, in face order: `first` is the
// cell's first shared normal, `taken` the vertex's last one taken, `own_face` the face that last
// added its normal to it alone. That face may have been shared with the cell later in the same
// face: the vertex skips that one, having it already. Later faces come after every shared normal
// so far.
void weld_take_shared(const WeldShared* shared, int32_t first, int32_t own_face, int32_t& taken,
                      MeshVertex& vertex) {
  int32_t next = taken < 0 ? first : shared[taken].next;
  while (next >= 0) {
    const WeldShared& normal = shared[next];
    taken = next;
    if (normal.face != own_face) weld_add(vertex.normal, vertex.mark, normal.normal);
    next = normal.next;
  }
}

// Adds face f's normal n to each of the gathered vertices, once: none of them appears twice.
void weld_add_gathered(const int32_t* near, int32_t count, int32_t f, const Vector3& n,
                       int32_t* added_by, MeshVertex* vertices) {
  for (const int32_t* v = near; v != near + count; ++v) {
    MeshVertex& vertex = vertices[*v];
    added_by[*v] = f;
    vertex.normal = {vertex.normal.x + n.x, vertex.normal.y + n.y, vertex.normal.z + n.z};
    ++vertex.mark;
  }
}

// The same for the gathered vertices of a cell that has shared normals: each first takes those
// it has not.
void weld_add_after_shared(WeldGrid& grid, MeshObject& mesh, int32_t cell, int32_t count, int32_t f,
                           const Vector3& n) {
  const WeldShared* shared = grid.shared.data();
  const int32_t first = grid.cell_first[size_t(cell)];
  int32_t* added_by = grid.added_by.data();
  int32_t* taken = grid.taken.data();
  for (const int32_t* v = grid.gathered.data(); v != grid.gathered.data() + count; ++v) {
    MeshVertex& vertex = mesh.vertices[*v];
    weld_take_shared(shared, first, added_by[*v], taken[*v], vertex);
    added_by[*v] = f;
    weld_add(vertex.normal, vertex.mark, n);
  }
}

void weld_share(WeldGrid& grid, int32_t cell, int32_t f, const Vector3& n) {
  const int32_t index = static_cast<int32_t>(grid.shared.size());
  grid.shared.push_back({n, f, -1});
  if (grid.cell_last[size_t(cell)] < 0)
    grid.cell_first[size_t(cell)] = index;
  else
    grid.shared[size_t(grid.cell_last[size_t(cell)])].next = index;
  grid.cell_last[size_t(cell)] = index;
  grid.boxes[size_t(cell)].face = f;
}

// Adds face f's normal n to every grid vertex within the weld distance of vertex `corner` that
// has not taken it yet: whole to a cell within reach of every point, point by point to one
// within reach of some. A cell that took the normal whole is passed over by the face's later
// corners, and a point that took it alone is marked before the next gather, so no vertex takes
// the normal twice. The gathering, and the adding to a cell without shared normals, have no
// branch but their loops' (the fuzz build leaves both without coverage callbacks): a cell's
// candidates are many times its welds, and in a cluster of close points every face welds to all.
void weld_add_near(WeldGrid& grid, MeshObject& mesh, int32_t corner, int32_t f, const Vector3& n,
                   float squared_limit) {
  const int32_t cell = grid.vertex_cell[size_t(corner)];
  if (cell < 0) return;  // nothing lies within the weld distance of a point that is not finite
  const Vector3 at = mesh.vertices[corner].position;
  const int32_t runs_end = grid.near_start[size_t(cell) + 1];
  for (int32_t r = grid.near_start[size_t(cell)]; r < runs_end; ++r) {
    const WeldRun run = grid.near[size_t(r)];
    for (int32_t c = run.begin; c < run.end; ++c) {
      const WeldBox& box = grid.boxes[size_t(c)];
      if (box.face == f) continue;
      const WeldCover cover = weld_box_cover(box.low, box.high, at, squared_limit);
      if (cover == WeldCover::ALL) {
        weld_share(grid, c, f, n);
      } else if (cover == WeldCover::SOME) {
        const WeldPoint* points = grid.points.data();
        const int32_t count = weld_gather_near(
            points + grid.cell_start[size_t(c)], points + grid.cell_start[size_t(c) + 1], at,
            squared_limit, grid.added_by.data(), f, grid.gathered.data());
        if (grid.cell_first[size_t(c)] < 0)
          weld_add_gathered(grid.gathered.data(), count, f, n, grid.added_by.data(), mesh.vertices);
        else
          weld_add_after_shared(grid, mesh, c, count, f, n);
      }
    }
  }
}

// Gives every grid vertex the shared normals of its cell it has not taken. Points that took no
// normal alone all take the whole list from zero: it is summed once per cell.
void weld_take_all_shared(WeldGrid& grid, MeshObject& mesh) {
  for (size_t c = 0; c + 1 < grid.cell_start.size(); ++c) {
    Vector3 whole = {0.0f, 0.0f, 0.0f};
    int32_t whole_count = 0;
    for (int32_t s = grid.cell_first[c]; s >= 0; s = grid.shared[size_t(s)].next)
      weld_add(whole, whole_count, grid.shared[size_t(s)].normal);
    for (int32_t e = grid.cell_start[c]; e < grid.cell_start[c + 1]; ++e) {
      const int32_t v = grid.points[size_t(e)].vertex;
      MeshVertex& vertex = mesh.vertices[v];
      if (grid.added_by[size_t(v)] < 0) {
        vertex.normal = whole;
        vertex.mark = whole_count;
      } else {
        weld_take_shared(grid.shared.data(), grid.cell_first[c], grid.added_by[size_t(v)],
                         grid.taken[size_t(v)], vertex);
      }
    }
  }
}

}  // namespace

// ---- Welded normals of a mesh -------------------------------------------------------------------

void mesh_compute_normals_welded(MeshObject& mesh) {
  // A few roots a mesh: cheaper than a cached value that every reset would have to forget.
  const float squared_limit = weld_squared_limit();
  mesh_clear_vertex_normals(mesh);
  for (int32_t v = 0; v < mesh.vertex_count; ++v) mesh.vertices[v].weld_flag = 1;
  WeldGrid& grid = weld_grid(mesh);
  // A vertex takes a face's normal when it lies within the weld distance of any of the face's
  // corners: the union of the corners' neighbourhoods, each vertex once per face. Every vertex so
  // receives its normals in face order, as in the scan of every vertex per face.
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    MeshFace& face = mesh.faces[f];
    const Vector3 n = mesh_set_face_unit_normal(mesh, face);
    for (int32_t corner : face.indices) weld_add_near(grid, mesh, corner, f, n, squared_limit);
  }
  weld_take_all_shared(grid, mesh);
  mesh_normalize_vertex_normals(mesh);
}
