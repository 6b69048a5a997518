// The mark's table, its reading into paths and the sweep of the tubes. Every ring has eight
// vertices; consecutive rings are joined by sixteen triangles, and the caps of an open tube close
// it with three shrinking rings and one apex vertex each, so every tube is a closed surface.
//
// Sections:
//   The mark's table: its points, each path ended by a marker point
//   Points and frames: distances, directions and a ring's frame
//   Tube sweeps: vertices, faces and rings, swept along closed and open paths
//   Reading the table into paths
//   Ring frames at joints and ends
//   The tube mesh of every path
#include "game/intro/intro_paths.h"

#include <cmath>
#include <cstdio>

#include "platform/diagnostics.h"

// ---- The mark's table ---------------------------------------------------------------------------

#define LOGO_END \
  { 0.0f, 0.0f, -1.0f }

// The word "velloran" in a monoline script inside a pentagonal frame, underlined by a bar and
// ringed by three arcs of an ellipse; y grows down the screen, the intro's up axis being -y.
// Path order: the frame (closed), the three letter runs
// "vel", "lo" and "ran" (each with one doubled point at a sharp turn), the bar, then the arcs.
const float intro_logo_points[INTRO_LOGO_POINT_COUNT][3] = {
    {-1.1f, 0.58f, 0.0f},
    {1.1f, 0.58f, 0.0f},
    {1.1f, -0.3f, 0.0f},
    {0.0f, -0.62f, 0.0f},
    {-1.1f, -0.3f, 0.0f},
    {-1.1f, 0.58f, 0.0f},
    LOGO_END,
    {-0.941f, 0.022f, 0.0f},
    {-0.831f, 0.33f, 0.0f},
    {-0.831f, 0.33f, 0.0f},
    {-0.721f, 0.022f, 0.0f},
    {-0.676f, 0.198f, 0.0f},
    {-0.457f, 0.198f, 0.0f},
    {-0.479f, 0.066f, 0.0f},
    {-0.566f, 0.022f, 0.0f},
    {-0.654f, 0.077f, 0.0f},
    {-0.676f, 0.22f, 0.0f},
    {-0.61f, 0.319f, 0.0f},
    {-0.457f, 0.297f, 0.0f},
    {-0.391f, 0.066f, 0.0f},
    {-0.314f, -0.242f, 0.0f},
    {-0.346f, -0.33f, 0.0f},
    {-0.402f, -0.286f, 0.0f},
    {-0.413f, 0.264f, 0.0f},
    {-0.368f, 0.33f, 0.0f},
    {-0.303f, 0.308f, 0.0f},
    LOGO_END,
    {-0.214f, 0.066f, 0.0f},
    {-0.138f, -0.242f, 0.0f},
    {-0.171f, -0.33f, 0.0f},
    {-0.171f, -0.33f, 0.0f},
    {-0.225f, -0.286f, 0.0f},
    {-0.236f, 0.264f, 0.0f},
    {-0.192f, 0.33f, 0.0f},
    {-0.127f, 0.308f, 0.0f},
    {-0.039f, 0.176f, 0.0f},
    {-0.017f, 0.275f, 0.0f},
    {0.05f, 0.33f, 0.0f},
    {0.115f, 0.33f, 0.0f},
    {0.182f, 0.275f, 0.0f},
    {0.204f, 0.176f, 0.0f},
    {0.182f, 0.077f, 0.0f},
    {0.115f, 0.022f, 0.0f},
    {0.05f, 0.022f, 0.0f},
    {-0.006f, 0.055f, 0.0f},
    {-0.039f, 0.11f, 0.0f},
    LOGO_END,
    {0.292f, 0.33f, 0.0f},
    {0.292f, 0.11f, 0.0f},
    {0.335f, 0.044f, 0.0f},
    {0.402f, 0.022f, 0.0f},
    {0.446f, 0.044f, 0.0f},
    {0.599f, 0.022f, 0.0f},
    {0.523f, 0.055f, 0.0f},
    {0.479f, 0.132f, 0.0f},
    {0.479f, 0.22f, 0.0f},
    {0.523f, 0.297f, 0.0f},
    {0.599f, 0.33f, 0.0f},
    {0.665f, 0.022f, 0.0f},
    {0.665f, 0.022f, 0.0f},
    {0.688f, 0.33f, 0.0f},
    {0.754f, 0.33f, 0.0f},
    {0.754f, 0.088f, 0.0f},
    {0.82f, 0.022f, 0.0f},
    {0.918f, 0.066f, 0.0f},
    {0.941f, 0.33f, 0.0f},
    LOGO_END,
    {-0.95f, 0.48f, 0.0f},
    {0.95f, 0.48f, 0.0f},
    LOGO_END,
    {1.24f, -0.28f, 0.0f},
    {1.221f, -0.312f, 0.0f},
    {1.199f, -0.343f, 0.0f},
    {1.175f, -0.374f, 0.0f},
    {1.149f, -0.404f, 0.0f},
    {1.121f, -0.433f, 0.0f},
    {1.091f, -0.461f, 0.0f},
    {1.06f, -0.489f, 0.0f},
    {1.026f, -0.516f, 0.0f},
    {0.991f, -0.542f, 0.0f},
    {0.954f, -0.567f, 0.0f},
    {0.915f, -0.591f, 0.0f},
    {0.875f, -0.614f, 0.0f},
    {0.833f, -0.636f, 0.0f},
    {0.79f, -0.657f, 0.0f},
    {0.746f, -0.677f, 0.0f},
    {0.7f, -0.695f, 0.0f},
    {0.653f, -0.713f, 0.0f},
    {0.605f, -0.729f, 0.0f},
    {0.556f, -0.744f, 0.0f},
    {0.506f, -0.757f, 0.0f},
    {0.455f, -0.77f, 0.0f},
    {0.403f, -0.781f, 0.0f},
    {0.351f, -0.79f, 0.0f},
    {0.298f, -0.799f, 0.0f},
    {0.245f, -0.806f, 0.0f},
    {0.191f, -0.811f, 0.0f},
    {0.136f, -0.816f, 0.0f},
    {0.082f, -0.818f, 0.0f},
    {0.027f, -0.82f, 0.0f},
    {-0.027f, -0.82f, 0.0f},
    {-0.082f, -0.818f, 0.0f},
    {-0.136f, -0.816f, 0.0f},
    {-0.191f, -0.811f, 0.0f},
    {-0.245f, -0.806f, 0.0f},
    {-0.298f, -0.799f, 0.0f},
    {-0.351f, -0.79f, 0.0f},
    {-0.403f, -0.781f, 0.0f},
    {-0.455f, -0.77f, 0.0f},
    {-0.506f, -0.757f, 0.0f},
    {-0.556f, -0.744f, 0.0f},
    {-0.605f, -0.729f, 0.0f},
    {-0.653f, -0.713f, 0.0f},
    {-0.7f, -0.695f, 0.0f},
    {-0.746f, -0.677f, 0.0f},
    {-0.79f, -0.657f, 0.0f},
    {-0.833f, -0.636f, 0.0f},
    {-0.875f, -0.614f, 0.0f},
    {-0.915f, -0.591f, 0.0f},
    {-0.954f, -0.567f, 0.0f},
    {-0.991f, -0.542f, 0.0f},
    {-1.026f, -0.516f, 0.0f},
    {-1.06f, -0.489f, 0.0f},
    {-1.091f, -0.461f, 0.0f},
    {-1.121f, -0.433f, 0.0f},
    {-1.149f, -0.404f, 0.0f},
    {-1.175f, -0.374f, 0.0f},
    {-1.199f, -0.343f, 0.0f},
    {-1.221f, -0.312f, 0.0f},
    {-1.24f, -0.28f, 0.0f},
    LOGO_END,
    {-1.3f, 0.142f, 0.0f},
    {-1.29f, 0.174f, 0.0f},
    {-1.278f, 0.206f, 0.0f},
    {-1.263f, 0.238f, 0.0f},
    {-1.247f, 0.269f, 0.0f},
    {-1.229f, 0.3f, 0.0f},
    {-1.209f, 0.33f, 0.0f},
    {-1.186f, 0.359f, 0.0f},
    {-1.162f, 0.389f, 0.0f},
    {-1.137f, 0.417f, 0.0f},
    {-1.109f, 0.445f, 0.0f},
    {-1.079f, 0.472f, 0.0f},
    {-1.048f, 0.498f, 0.0f},
    {-1.015f, 0.524f, 0.0f},
    {-0.981f, 0.549f, 0.0f},
    {-0.945f, 0.573f, 0.0f},
    {-0.907f, 0.596f, 0.0f},
    {-0.868f, 0.618f, 0.0f},
    {-0.828f, 0.639f, 0.0f},
    {-0.786f, 0.659f, 0.0f},
    {-0.744f, 0.678f, 0.0f},
    {-0.699f, 0.695f, 0.0f},
    {-0.654f, 0.712f, 0.0f},
    {-0.608f, 0.728f, 0.0f},
    {-0.561f, 0.742f, 0.0f},
    {-0.513f, 0.756f, 0.0f},
    {-0.464f, 0.768f, 0.0f},
    {-0.414f, 0.779f, 0.0f},
    {-0.364f, 0.788f, 0.0f},
    {-0.313f, 0.797f, 0.0f},
    {-0.262f, 0.804f, 0.0f},
    {-0.21f, 0.81f, 0.0f},
    {-0.158f, 0.814f, 0.0f},
    {-0.105f, 0.817f, 0.0f},
    {-0.053f, 0.819f, 0.0f},
    {0.0f, 0.82f, 0.0f},
    LOGO_END,
    {0.451f, 0.771f, 0.0f},
    {0.515f, 0.755f, 0.0f},
    {0.576f, 0.738f, 0.0f},
    {0.636f, 0.718f, 0.0f},
    {0.695f, 0.697f, 0.0f},
    {0.752f, 0.674f, 0.0f},
    {0.806f, 0.649f, 0.0f},
    {0.859f, 0.623f, 0.0f},
    {0.909f, 0.595f, 0.0f},
    {0.957f, 0.565f, 0.0f},
    {1.002f, 0.534f, 0.0f},
    {1.045f, 0.501f, 0.0f},
    {1.085f, 0.467f, 0.0f},
    {1.122f, 0.432f, 0.0f},
    {1.156f, 0.395f, 0.0f},
    {1.188f, 0.358f, 0.0f},
    {1.216f, 0.32f, 0.0f},
    {1.24f, 0.28f, 0.0f},
    LOGO_END,
    LOGO_END,
};

#undef LOGO_END

// ---- Points and frames --------------------------------------------------------------------------

namespace {

// In the units of the table, whose points lie hundredths apart or more, so only true repeats fall
// under it. It decides both which neighbours collapse and whether a path counts as closed.
constexpr float POINT_MERGE_DISTANCE = 0.00001f;

Vector3 point_of(const LogoPoint& p) { return {p.x, p.y, p.z}; }

float point_distance(const LogoPoint& a, const LogoPoint& b) {
  return vec_length(vec_minus(point_of(a), point_of(b)));
}

// An empty path does not meet. A path of one point does, because its head is its tail at distance
// 0; it is marked closed and then skipped by the point count check in intro_build_tube_mesh.
bool ends_meet(const LogoPath& path) {
  return path.points.head &&
         point_distance(*path.points.head, *path.points.tail) < POINT_MERGE_DISTANCE;
}

// The unit difference b - a, or the difference itself when it has no length.
Vector3 direction(const Vector3& a, const Vector3& b) {
  Vector3 d = vec_minus(b, a);
  vec_normalize(d);
  return d;
}

// Builds the ring's axes as rows: m[0..2] is the tangent turned a quarter turn in the xy plane,
// m[4..6] is +z and m[8..10] is the tangent. A tangent of (1, 0, 0) gives the side (0, 1, 0). The
// ring stands square to the path only while the tangent has no z part, which holds for the table's
// flat points. Because the side follows from the tangent alone, vertex j keeps its place around
// the tube from ring to ring, and join_rings can pair equal numbers without a twist.
void set_frame(Matrix4x4& frame, const Vector3& tangent, const Vector3& position) {
  Vector3 side = {-tangent.y, tangent.x, 0.0f};
  vec_normalize(side);
  mat_set(frame, side.x, side.y, side.z, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, tangent.x, tangent.y,
          tangent.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  // mat_set left the last row's offsets at zero, so m[12..14], which add_ring reads as the centre,
  // come from this position alone.
  mat_translate(frame, position.x, position.y, position.z);
}

// Consecutive points closer than the merge distance to the last one kept collapse into it.
void remove_repeats(LogoPath& path) {
  LogoPoint* kept = path.points.head;
  if (!kept) return;
  LogoPoint* p = kept->next;
  while (p) {
    // Read before the node may be deleted.
    LogoPoint* next = p->next;
    if (point_distance(*kept, *p) < POINT_MERGE_DISTANCE) {
      list_unlink(path.points, p);
      delete p;
    } else {
      kept = p;
    }
    p = next;
  }
}

// ---- Tube sweeps --------------------------------------------------------------------------------

struct TubeWriter {
  MeshObject* mesh;
  int32_t vertex_count;
  int32_t face_count;
  // Stamped on each face as it is added, so it has to be set before a sweep starts;
  // intro_setup_logo later splits the mesh by it.
  int16_t group;
};

int32_t add_vertex(TubeWriter& w, const Vector3& position) {
  w.mesh->vertices[w.vertex_count].position = position;
  return w.vertex_count++;
}

void add_face(TubeWriter& w, int32_t a, int32_t b, int32_t c) {
  MeshFace& face = w.mesh->faces[w.face_count++];
  face.indices[0] = a, face.indices[1] = b, face.indices[2] = c;
  face.group = w.group;
}

// Places the vertices at centre + side * r cos(angle) + z * r sin(angle) and returns the index of
// the first; the rest follow it without a gap, which join_rings and the cap fans depend on.
int32_t add_ring(TubeWriter& w, const Matrix4x4& frame, float radius) {
  const float* m = frame.m;
  const int32_t first = w.vertex_count;
  for (int j = 0; j < INTRO_TUBE_SIDES; ++j) {
    // The 45 degree step closes the circle for eight sides only. A change of INTRO_TUBE_SIDES also
    // needs a new step here and new factors 8 and 16 in the counts of intro_build_tube_mesh.
    const float angle = static_cast<float>(j) * 45.0f;
    const float s = radius * vec_cos_degrees(angle), u = radius * vec_sin_degrees(angle);
    add_vertex(
        w, {m[12] + m[0] * s + m[4] * u, m[13] + m[1] * s + m[5] * u, m[14] + m[2] * s + m[6] * u});
  }
  return first;
}

// Splits each of the quads between two rings into two triangles along the diagonal from earlier +
// j to later + k. The winding depends on the order of the arguments: the earlier ring must be the
// one that comes first along the path, or the faces turn inside out against their neighbours.
void join_rings(TubeWriter& w, int32_t earlier, int32_t later) {
  for (int j = 0; j < INTRO_TUBE_SIDES; ++j) {
    // The last side wraps to vertex 0: for j = 7, k is 0.
    const int k = (j + 1) % INTRO_TUBE_SIDES;
    add_face(w, earlier + j, later + j, later + k);
    add_face(w, earlier + j, later + k, earlier + k);
  }
}

LogoPoint* point_at(LogoPath& path, int32_t index) { return list_node_at(path.points, index); }

// Expects a closed path with its repeat still at the tail, and takes that node out of the list for
// good, so a path can be swept this way only once.
void sweep_closed(TubeWriter& w, LogoPath& path, float radius) {
  LogoPoint* repeat = path.points.tail;  // the repeat of the first point
  // Left in, the repeat would put a second ring on the first point, with no length between the two
  // to take a direction from.
  list_unlink(path.points, repeat);
  delete repeat;
  const int32_t n = path.points.count;
  int32_t first_ring = -1, previous_ring = -1;
  for (int32_t k = 0; k < n; ++k) {
    Matrix4x4 frame;
    // The neighbours wrap around the loop. The frame path has six points, five without the repeat,
    // so k = 0 lies between points 4 and 1, and k = 4 between points 3 and 0.
    intro_joint_frame(frame, *point_at(path, (k + n - 1) % n), *point_at(path, k),
                      *point_at(path, (k + 1) % n));
    const int32_t ring = add_ring(w, frame, radius);
    if (k == 0) first_ring = ring;
    if (k > 0) join_rings(w, previous_ring, ring);
    previous_ring = ring;
  }
  // The last ring joins the first one's own vertices, so the seam has no doubled ring and the tube
  // needs no caps.
  join_rings(w, previous_ring, first_ring);
}

// Writes the start cap, one ring for each point and the end cap as one unbroken run of rings along
// the path, so that each ring joins the one before it. Needs at least two points; with exactly
// two, p0 is also before_last and p1 is also last.
void sweep_open(TubeWriter& w, LogoPath& path, float r) {
  const int32_t m = path.points.count;
  const LogoPoint& p0 = *point_at(path, 0);
  const LogoPoint& p1 = *point_at(path, 1);
  const LogoPoint& before_last = *point_at(path, m - 2);
  const LogoPoint& last = *point_at(path, m - 1);
  const Vector3 dir = direction(point_of(p0), point_of(p1));
  const Vector3 end_dir = direction(point_of(before_last), point_of(last));
  Matrix4x4 frame;
  int32_t ring = -1;
  // The cap rings lie on a half sphere of radius r around the first point: r sin(22.5 s) out from
  // it, with radius r cos(22.5 s). For s = 3, 2, 1 the radii are about 0.38 r, 0.71 r and 0.92 r.
  // Counting down starts at the outermost ring and keeps the sweep's direction, as join_rings
  // needs.
  for (int s = 3; s >= 1; --s) {
    const float along = r * vec_sin_degrees(static_cast<float>(s) * 22.5f);
    // dir points into the tube, so the cap is reached by going against it.
    const Vector3 centre = {p0.x - dir.x * along, p0.y - dir.y * along, p0.z - dir.z * along};
    intro_end_frame(frame, p0, p1, centre);
    const int32_t centre_vertex = s == 3 ? add_vertex(w, centre) : -1;
    const int32_t next = add_ring(w, frame, r * vec_cos_degrees(static_cast<float>(s) * 22.5f));
    // The outermost ring has no ring before it and is closed by a fan of triangles around the
    // centre vertex instead.
    if (s == 3) {
      for (int j = 0; j < INTRO_TUBE_SIDES; ++j)
        add_face(w, centre_vertex, next + j, next + (j + 1) % INTRO_TUBE_SIDES);
    } else {
      join_rings(w, ring, next);
    }
    ring = next;
  }
  for (int32_t k = 0; k < m; ++k) {
    // The first and last points have a neighbour on one side only and take the direction of their
    // single segment; the points between take the average of two. On the first pass, ring is still
    // the last ring of the start cap.
    if (k == 0) {
      intro_end_frame(frame, p0, p1, point_of(p0));
    } else if (k < m - 1) {
      intro_joint_frame(frame, *point_at(path, k - 1), *point_at(path, k), *point_at(path, k + 1));
    } else {
      intro_end_frame(frame, before_last, last, point_of(last));
    }
    const int32_t next = add_ring(w, frame, r);
    join_rings(w, ring, next);
    ring = next;
  }
  // The start cap mirrored: s counts up, so the rings shrink away from the last point, and end_dir
  // is added because it points out of the tube.
  for (int s = 1; s <= 3; ++s) {
    const float along = r * vec_sin_degrees(static_cast<float>(s) * 22.5f);
    const Vector3 centre = {last.x + end_dir.x * along, last.y + end_dir.y * along,
                            last.z + end_dir.z * along};
    intro_end_frame(frame, before_last, last, centre);
    const int32_t next = add_ring(w, frame, r * vec_cos_degrees(static_cast<float>(s) * 22.5f));
    join_rings(w, ring, next);
    ring = next;
  }
  const int32_t tip =
      add_vertex(w, {last.x + end_dir.x * r, last.y + end_dir.y * r, last.z + end_dir.z * r});
  // The fan runs the opposite way round from the one at the start, since this end faces the other
  // way; each edge shared with the last ring's joins is then crossed in opposite directions, and
  // the winding stays the same over the whole tube.
  for (int j = 0; j < INTRO_TUBE_SIDES; ++j)
    add_face(w, tip, ring + (j + 1) % INTRO_TUBE_SIDES, ring + j);
}

void empty_points(LogoPath& path) {
  list_free_nodes(path.points);
  // intro_build_logo_paths left the cursor on the head, which has just been freed.
  path.points.cursor = nullptr;
}

}  // namespace

// ---- Reading the table into paths ---------------------------------------------------------------

LogoPath* intro_new_path() {
  LogoPath* path = new LogoPath{};
  list_init(path->points);
  path->closed = 0;
  return list_link_tail(intro_logo_paths, path);
}

LogoPoint* intro_add_path_point(LogoPath* path, float x, float y, float z) {
  LogoPoint* point = new LogoPoint{x, y, z, nullptr, nullptr};
  return list_link_tail(path->points, point);
}

void intro_build_logo_paths() {
  // Drops the paths of an earlier call, so that a repeated set-up does not append the mark a
  // second time.
  intro_free_logo_paths();
  int32_t at = 0;
  while (at < INTRO_LOGO_POINT_COUNT) {
    LogoPath* path = intro_new_path();
    // Points have z = 0 and markers z = -1, so the test at -0.5 tells them apart without comparing
    // floats for equality. A real point must therefore stay at or above -0.5 in z.
    while (at < INTRO_LOGO_POINT_COUNT && intro_logo_points[at][2] >= -0.5f) {
      const float* p = intro_logo_points[at++];
      intro_add_path_point(path, p[0], p[1], p[2]);
    }
    ++at;  // the terminator
    // Two markers in a row end the table. Without this check the second one would start a ninth,
    // empty path.
    if (at >= INTRO_LOGO_POINT_COUNT || intro_logo_points[at][2] < -0.5f) break;
  }
  for (LogoPath* path = intro_logo_paths.head; path; path = path->next) {
    path->points.cursor = path->points.head;
    if (ends_meet(*path)) path->closed = 1;
  }
}

void intro_free_logo_paths() {
  // The points go first, because the path records about to be freed hold the only lists that reach
  // them.
  for (LogoPath* path = intro_logo_paths.head; path; path = path->next) empty_points(*path);
  list_free_nodes(intro_logo_paths);
  intro_logo_paths.cursor = nullptr;
}

// ---- Ring frames at joints and ends -------------------------------------------------------------

void intro_joint_frame(Matrix4x4& frame, const LogoPoint& prev, const LogoPoint& cur,
                       const LogoPoint& next) {
  const Vector3 d0 = direction(point_of(prev), point_of(cur));
  const Vector3 d1 = direction(point_of(cur), point_of(next));
  Vector3 tangent = {(d0.x + d1.x) * 0.5f, (d0.y + d1.y) * 0.5f, (d0.z + d1.z) * 0.5f};
  vec_normalize(tangent);
  set_frame(frame, tangent, point_of(cur));
}

// The position is separate from a and b so that the cap rings can share the end segment's
// direction while standing beyond its end.
void intro_end_frame(Matrix4x4& frame, const LogoPoint& a, const LogoPoint& b,
                     const Vector3& position) {
  set_frame(frame, direction(point_of(a), point_of(b)), position);
}

// ---- The tube mesh of every path ----------------------------------------------------------------

MeshObject* intro_build_tube_mesh(float r) {
  MeshObject* mesh = new MeshObject;
  mesh_construct(*mesh);
  mesh_set_name(*mesh, "logo");
  mesh_allocate(*mesh, INTRO_TUBE_CAPACITY, INTRO_TUBE_CAPACITY);
  TubeWriter w = {mesh, 0, 0, 0};
  int32_t ordinal = 0, closed_ordinal = 0;
  for (LogoPath* path = intro_logo_paths.head; path; path = path->next) {
    // Counts skipped paths as well, so the number keeps matching the table's order, on which the
    // choice of group depends.
    ++ordinal;
    // Must come before the sweep is chosen, as it also catches points added since the paths were
    // built. The mark is only ever set here, never cleared.
    if (ends_meet(*path)) path->closed = 1;
    remove_repeats(*path);
    const int32_t points = path->points.count;
    const bool closed = path->closed != 0;
    // A closed tube needs two points once its repeat is gone, an open one two points.
    if (points < (closed ? 3 : 2)) {
      plat_printf("logo: path %d has too few points to sweep; skipped", ordinal);
      continue;
    }
    // These must match exactly what the sweeps write. A closed tube has one ring per point without
    // the repeat: the frame's 6 points give 40 vertices and 80 faces. An open one has six cap
    // rings more and two single vertices, with 16 faces for each of its points + 5 joins and 8 for
    // each fan: the bar's 2 points give 66 vertices and 128 faces.
    const int32_t vertices = closed ? 8 * (points - 1) : 8 * (points + 6) + 2;
    const int32_t faces = closed ? 16 * (points - 1) : 16 * points + 96;
    if (w.vertex_count + vertices > INTRO_TUBE_CAPACITY ||
        w.face_count + faces > INTRO_TUBE_CAPACITY) {
      plat_printf("logo: path %d does not fit the tube mesh; the rest is left out", ordinal);
      break;
    }
    if (closed) {
      // The frame is the only closed path in the table and gets group 1, at half the radius. A
      // second closed path would share group 2 with the arcs, and a third would get group 3,
      // beyond the INTRO_TUBE_GROUPS that intro_setup_logo extracts.
      w.group = static_cast<int16_t>(++closed_ordinal);
      sweep_closed(w, *path, closed_ordinal == 1 ? 0.5f * r : 0.7f * r);
    } else {
      // Paths 2 to 5, the three letter runs and the bar, form group 0; the arcs, 6 to 8, form
      // group 2. Adding or moving a path in the table shifts these numbers.
      w.group = ordinal <= 5 ? 0 : 2;
      sweep_open(w, *path, r);
    }
  }
  // The arrays were allocated at full capacity. The counts are cut to the part written before the
  // faces are linked and the normals computed from them.
  mesh->vertex_count = w.vertex_count;
  mesh->face_count = w.face_count;
  mesh_link_faces(*mesh);
  mesh_compute_normals(*mesh);
  // Runs over all paths, including those skipped or left out. The emptied path records stay in the
  // list until intro_free_logo_paths.
  for (LogoPath* path = intro_logo_paths.head; path; path = path->next) empty_points(*path);
  return mesh;
}
