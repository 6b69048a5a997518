// Plane and rectangle cuts. A counting pass sizes the output, an emission pass writes it; both
// classify each face the same way through mesh_clip_classify.
#include "geometry/internal/mesh_clip.h"

#include <cmath>
#include <vector>

#include "geometry/internal/vector.h"

namespace {

// Cuts triangles against a plane, and trims a mesh to a rectangle by running four plane cuts in a
// row. mesh_clip_plane sorts each face into a ClipAction, marks and renumbers the source vertices
// that survive, then writes the kept faces through write_face, adding two new vertices for each
// split face. Kept vertices come first in the output and cut vertices follow. The arrays are sized
// exactly from the first pass, so a change to how much one pass writes per face must be made in
// the other too.
constexpr float ON_PLANE = 0.00001f;

// KEEP_LONE leaves one triangle at the lone corner. KEEP_PAIR leaves a quad at the other two
// corners, written as two triangles.
enum class ClipAction { DROP, WHOLE, KEEP_LONE, KEEP_PAIR };

// How one face is cut. For the split actions, corners[0] is the lone corner (alone on its side)
// and corners[1], corners[2] follow it in the face's winding.
struct ClipCase {
  ClipAction action;
  int corners[3];
  // Positive on the side that is cut away.
  float distance[3];  // in the order of corners
};

// With the plane x - 1 = 0 and corners at x = 0, 2, 2 the distances are -1, 1, 1: two corners are
// in front, corner 0 is lone and on the kept side, so the action is KEEP_LONE.
ClipCase mesh_clip_classify(const MeshObject& mesh, const MeshFace& face, const PlaneEquation& p) {
  float d[3];
  int front = 0;
  for (int k = 0; k < 3; ++k) {
    const Vector3& v = mesh.vertices[face.indices[k]].position;
    d[k] = vec_plane_distance(p, v.x, v.y, v.z);
    // A corner exactly on the plane counts as kept, so a face that touches the plane from the kept
    // side stays whole.
    if (d[k] > 0.0f) ++front;
  }
  ClipCase result = {ClipAction::DROP, {0, 1, 2}, {d[0], d[1], d[2]}};
  if (front == 0) result.action = ClipAction::WHOLE;
  if (front == 0 || front == 3) return result;

  int lone = -1;
  for (int k = 0; k < 3; ++k) {
    // With two corners in front the lone one is the corner to keep; with one in front it is the
    // corner to cut away.
    if (front == 2 ? d[k] < 0.0f : d[k] > 0.0f) lone = k;
  }
  if (lone < 0) return result;  // two corners in front, the third exactly on the plane
  for (int k = 0; k < 3; ++k) {
    // Rotating the corners instead of swapping them preserves the winding: lone = 1 gives the
    // order 1, 2, 0.
    result.corners[k] = (lone + k) % 3;
    result.distance[k] = d[(lone + k) % 3];
  }
  // Both other corners must be this close to the plane; a face with just one of them near it is
  // still split.
  bool others_on_plane =
      std::fabs(result.distance[1]) < ON_PLANE && std::fabs(result.distance[2]) < ON_PLANE;
  if (others_on_plane) {
    // A sliver: with the lone corner kept the face lies on the kept side but for a hair, so it
    // stays whole; with the lone corner cut away nothing of it is kept.
    result.action = front == 2 ? ClipAction::WHOLE : ClipAction::DROP;
    return result;
  }
  result.action = front == 2 ? ClipAction::KEEP_LONE : ClipAction::KEEP_PAIR;
  return result;
}

Vector3 lerp(const Vector3& a, const Vector3& b, float t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// uv0, uv1 and the blend data are not carried and keep the zeros of mesh_allocate; the clip
// maintains texture coordinates in the faces' corner_uv instead.
void copy_kept_vertex(MeshVertex& to, const MeshVertex& from) {
  to.position = from.position;
  to.normal = from.normal;
  to.weld_flag = from.weld_flag;
  to.mark = from.mark;
  to.group_mark = from.group_mark;
  for (int k = 0; k < 4; ++k) to.colour[k] = from.colour[k];
}

// A vertex at fraction t along the edge from `lone` to `other`.
void make_cut_vertex(MeshVertex& to, const MeshVertex& lone, const MeshVertex& other, float t) {
  to.position = lerp(lone.position, other.position, t);
  to.normal = lerp(lone.normal, other.normal, t);
  // A blend of two unit normals is shorter than one: halfway between (1, 0, 0) and (0, 1, 0) the
  // length is about 0.707.
  vec_normalize(to.normal);
  for (int k = 0; k < 4; ++k)
    to.colour[k] = lone.colour[k] + t * (other.colour[k] - lone.colour[k]);
  // Flags and marks cannot be blended, so they come from the lone corner, even when that corner is
  // itself cut away.
  to.weld_flag = lone.weld_flag;
  to.mark = lone.mark;
  to.group_mark = lone.group_mark;
}

struct ClipCorner {
  int32_t index;
  float uv[2];
};

// Colour, normal, second texture and atlas entries stay zero, and the corner pointers stay null
// until mesh_link_faces is run on the result.
void write_face(MeshFace& to, const MeshFace& from, const ClipCorner& a, const ClipCorner& b,
                const ClipCorner& c) {
  const ClipCorner* corners[3] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    to.indices[k] = corners[k]->index;
    to.corner_uv[k][0] = corners[k]->uv[0];
    to.corner_uv[k][1] = corners[k]->uv[1];
  }
  to.texture = from.texture;
  to.group = from.group;
  to.face_short = from.face_short;
}

// The vertex must have been marked in the first pass, or its new index is -1.
ClipCorner corner_of(const MeshFace& face, int corner, const std::vector<int32_t>& new_index) {
  return {new_index[face.indices[corner]], {face.corner_uv[corner][0], face.corner_uv[corner][1]}};
}

// Takes the same t as the vertex position, so the texture does not slide along the cut edge.
ClipCorner cut_corner(const MeshFace& face, int lone, int other, float t, int32_t index) {
  const float* ul = face.corner_uv[lone];
  const float* uo = face.corner_uv[other];
  return {index, {ul[0] + t * (uo[0] - ul[0]), ul[1] + t * (uo[1] - ul[1])}};
}

}  // namespace

// Since source is a copy of the record, resetting out does not lose the source's array pointers,
// even when both arguments name one record. The old arrays are not freed here.
MeshObject& mesh_clip_plane(MeshObject& out, MeshObject source, float a, float b, float c,
                            float d) {
  const PlaneEquation plane = {a, b, c, d};
  std::vector<uint8_t> keep(source.vertex_count > 0 ? source.vertex_count : 0, 0);
  std::vector<int32_t> new_index(keep.size(), -1);
  int32_t face_room = 0, split_faces = 0;

  for (int32_t f = 0; f < source.face_count; ++f) {
    const MeshFace& face = source.faces[f];
    ClipCase cut = mesh_clip_classify(source, face, plane);
    switch (cut.action) {
      case ClipAction::DROP: break;
      case ClipAction::WHOLE:
        for (int k = 0; k < 3; ++k) keep[face.indices[k]] = 1;
        ++face_room;
        break;
      case ClipAction::KEEP_LONE:
        keep[face.indices[cut.corners[0]]] = 1;
        ++face_room;
        ++split_faces;
        break;
      case ClipAction::KEEP_PAIR:
        keep[face.indices[cut.corners[1]]] = 1;
        keep[face.indices[cut.corners[2]]] = 1;
        face_room += 2;
        ++split_faces;
        break;
    }
  }
  int32_t kept = 0;
  for (size_t v = 0; v < keep.size(); ++v) {
    // Survivors are numbered in source order: keep = 1, 0, 1 gives the new indices 0, -1, 1.
    if (keep[v]) new_index[v] = kept++;
  }

  mesh_construct(out);
  mesh_allocate(out, kept + 2 * split_faces, face_room);
  for (size_t v = 0; v < keep.size(); ++v) {
    if (keep[v]) copy_kept_vertex(out.vertices[new_index[v]], source.vertices[v]);
  }

  int32_t vertex_count = kept, face_count = 0;
  const Vector3 n = {a, b, c};
  for (int32_t f = 0; f < source.face_count; ++f) {
    const MeshFace& face = source.faces[f];
    ClipCase cut = mesh_clip_classify(source, face, plane);
    if (cut.action == ClipAction::DROP) continue;
    if (cut.action == ClipAction::WHOLE) {
      write_face(out.faces[face_count++], face, corner_of(face, 0, new_index),
                 corner_of(face, 1, new_index), corner_of(face, 2, new_index));
      continue;
    }
    int l = cut.corners[0], ca = cut.corners[1], cb = cut.corners[2];
    const MeshVertex& vl = source.vertices[face.indices[l]];
    const MeshVertex& va = source.vertices[face.indices[ca]];
    const MeshVertex& vb = source.vertices[face.indices[cb]];
    float dl = cut.distance[0];
    // Along the edge the distance is dl + t * dot(n, va - vl), which is zero at the cut: dl = -1
    // and a far corner at 1 give t = 1 / 2. The far corner is never on the lone corner's side, so
    // the two distances differ and there is a slope to divide by.
    float t1 = -dl / vec_dot3(n, vec_minus(va.position, vl.position));
    float t2 = -dl / vec_dot3(n, vec_minus(vb.position, vl.position));
    int32_t n1 = vertex_count++, n2 = vertex_count++;
    make_cut_vertex(out.vertices[n1], vl, va, t1);
    make_cut_vertex(out.vertices[n2], vl, vb, t2);
    ClipCorner c1 = cut_corner(face, l, ca, t1, n1);
    ClipCorner c2 = cut_corner(face, l, cb, t2, n2);
    if (cut.action == ClipAction::KEEP_LONE) {
      write_face(out.faces[face_count++], face, corner_of(face, l, new_index), c1, c2);
    } else {
      ClipCorner corner_a = corner_of(face, ca, new_index);
      ClipCorner corner_b = corner_of(face, cb, new_index);
      // The kept quad runs c1, a, b, c2 in the face's winding. Both triangles share the diagonal
      // from a to c2 and keep that winding.
      write_face(out.faces[face_count++], face, corner_b, c2, corner_a);
      write_face(out.faces[face_count++], face, corner_a, c2, c1);
    }
  }
  out.vertex_count = vertex_count;
  out.face_count = face_count;
  return out;
}

// A rectangle that misses the mesh gives zero faces, but out still holds allocated blocks to
// release with mesh_destroy.
MeshObject& mesh_clip_rect(MeshObject& out, const MeshObject& source, float x0, float y0, float x1,
                           float y1, int16_t texture, float du, float dv) {
  MeshObject below_x1{}, below_y1{}, above_x0{};
  // The kept side is where the plane expression is at most 0, so (1, 0, 0, -x1) keeps x <= x1, and
  // the negated form (-1, 0, 0, x0) further down keeps x >= x0.
  mesh_clip_plane(below_x1, source, 1.0f, 0.0f, 0.0f, -x1);
  mesh_clip_plane(below_y1, below_x1, 0.0f, 1.0f, 0.0f, -y1);
  // Each intermediate mesh owns its arrays and can go as soon as the next cut has copied from it;
  // source stays with the caller.
  mesh_destroy(below_x1);
  mesh_clip_plane(above_x0, below_y1, -1.0f, 0.0f, 0.0f, x0);
  mesh_destroy(below_y1);
  mesh_clip_plane(out, above_x0, 0.0f, -1.0f, 0.0f, y0);
  mesh_destroy(above_x0);
  for (int32_t f = 0; f < out.face_count; ++f) {
    MeshFace& face = out.faces[f];
    face.texture = texture;
    for (int k = 0; k < 3; ++k) {
      // Shifts the coordinates to the tile's own origin: with du = 2, u = 2.25 becomes 0.25.
      face.corner_uv[k][0] -= du;
      face.corner_uv[k][1] -= dv;
    }
  }
  return out;
}
