// The title's glyph builder. Sections: the font record; reading contours; grouping contours
// into outlines and holes; caps and walls; one glyph.
#include "game/title/title_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "platform/diagnostics.h"
#include "platform/files.h"

// ---- The font record ----------------------------------------------------------------------------

namespace {

// Overwrites the mesh and drawable pointers without freeing them, so it may run only on a fresh
// record or after intro_free_title_font has destroyed what they held.
void title_clear_tables(TitleFont& font) {
  for (int c = 0; c < TITLE_GLYPH_CODES; ++c) {
    font.glyph_meshes[c] = nullptr;
    font.drawable_pairs[c][0] = font.drawable_pairs[c][1] = nullptr;
    font.advance[c] = 0.0f;
    font.top[c] = 0.0f;
  }
  for (float* colour : font.colours) colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
  // An id of -1 makes title_put_face take the fallback id and group 0. Callers that want other
  // parts set their ids after this has run, as intro_build_title does.
  for (int part = 0; part < 4; ++part) {
    font.fallback_texture_ids[part] = 0;
    font.texture_ids[part] = -1;
  }
}

void title_free_drawable(RenderBuffer*& buffer) {
  if (!buffer) return;
  lib3d_rbuf_destroy(*buffer);
  delete buffer;
  buffer = nullptr;
}

}  // namespace

// A failed start leaves the library null, which intro_open_title_font checks for, so callers need
// no test of their own here.
void intro_init_title_font(TitleFont& font) {
  font.library = nullptr;
  font.face = nullptr;
  if (FT_Init_FreeType(&font.library) != 0) {
    plat_printf("FreeType cannot start: the title has no letters");
    font.library = nullptr;
  }
  title_clear_tables(font);
}

// Leaves the library, the face and the per-character tables alone; those belong to
// intro_init_title_font. The text mesh and its drawables are set to null without being destroyed,
// so a record that holds a text must go through intro_free_title_text first.
void intro_set_title_defaults(TitleFont& font) {
  font.context = nullptr;
  font.space_width = 0.25f;
  font.half_depth = 0.1f;
  font.wall_texture_repeat = 4.0f;
  font.bevel = 0.015f;
  font.rim_position = 0.8f;
  font.drawable_mode = 0;
  font.rim_flag = 0;
  font.text_mesh = nullptr;
  for (RenderBuffer*& drawable : font.text_drawables) drawable = nullptr;
}

bool intro_open_title_font(TitleFont& font) {
  font.face = nullptr;
  const std::string path = plat_resolve_path(TITLE_FONT_PATH);
  FT_Face face = nullptr;
  if (!font.library || FT_New_Face(font.library, path.c_str(), 0, &face) != 0) {
    plat_printf("%s: cannot open the title font; the main menu has no 3D title", path.c_str());
    return false;
  }
  // The size is in 1/64 points: 8192 / 64 = 128 points, and a resolution of 0 means 72 dpi, so one
  // em is 128 pixels. The divisions by 128 in intro_read_outline_contours and by 8192 in
  // title_load_outline rest on this number and must change with it.
  if (FT_Set_Char_Size(face, 8192, 0, 0, 0) != 0) {
    plat_printf("%s: the title font cannot be sized; the main menu has no 3D title", path.c_str());
    FT_Done_Face(face);
    return false;
  }
  // Stored only once the face is sized. A face that failed was closed above, and
  // intro_close_title_font must not find it here and close it again.
  font.face = face;
  return true;
}

// The face goes first, because FT_Done_FreeType destroys the faces still open in its library and
// closing one afterwards would touch freed memory. The nulls make a second call harmless.
void intro_close_title_font(TitleFont& font) {
  if (font.face) FT_Done_Face(font.face);
  if (font.library) FT_Done_FreeType(font.library);
  font.face = nullptr;
  font.library = nullptr;
}

// Destroys the per-character meshes and drawables but leaves the face, the library and the merged
// text to their own functions. The colours and texture ids return to their start values too, so
// they have to be set again before more glyphs are built.
void intro_free_title_font(TitleFont& font) {
  for (int c = 0; c < TITLE_GLYPH_CODES; ++c) {
    if (MeshObject* mesh = font.glyph_meshes[c]) {
      mesh_destroy(*mesh);
      delete mesh;
    }
    title_free_drawable(font.drawable_pairs[c][0]);
    title_free_drawable(font.drawable_pairs[c][1]);
  }
  title_clear_tables(font);
}

// ---- Reading contours ---------------------------------------------------------------------------

namespace {

// The state of one contour being read. The index refers to the glyph's running vertex count, so
// the vertices of successive contours follow one another in one array and each contour's list
// holds indices into it.
struct ContourWalk {
  IntList& contour;
  int32_t& index;
  MeshVertex* vertices;
  int32_t capacity;
  float steps;
};

// Glyphs lie flat in the xz plane with y = 0; y becomes the depth when the caps and walls are
// written. A full array returns false with nothing written, and the callers pass that up until the
// glyph is given up.
bool title_emit(ContourWalk& walk, float x, float z) {
  if (walk.index >= walk.capacity) return false;
  MeshVertex& v = walk.vertices[walk.index];
  v = MeshVertex{};
  v.position = {x, 0.0f, z};
  list_append_int(walk.contour, walk.index++);
  return true;
}

// A point of the font outline: on the curve, or else the control point of a conic arc.
struct GlyphPoint {
  float x, z;
  bool on;
};

// Two control points in a row imply a curve point halfway between them: (0, 0) and (2, 4) give (1,
// 2).
GlyphPoint title_mid(const GlyphPoint& a, const GlyphPoint& b) {
  return {(a.x + b.x) * 0.5f, (a.z + b.z) * 0.5f, true};
}

// Emits the start and the inner points but not the end, which the next window emits as its own
// start. Where no window follows, title_walk_contour has to emit the end itself.
bool title_arc(ContourWalk& walk, const GlyphPoint& start, const GlyphPoint& control,
               const GlyphPoint& end) {
  return intro_add_conic_points(walk.contour, walk.index, walk.steps, walk.vertices, walk.capacity,
                                start.x, start.z, control.x, control.z, end.x, end.z);
}

// Windows of three points (P0, P1, P2) with P1 running from the second point round to the
// first again. In the closing window P2 is the second point, so that a contour that starts off
// the curve closes along its real arc.
bool title_walk_contour(ContourWalk& walk, const std::vector<GlyphPoint>& points) {
  // A first point off the curve followed by one on it matches no branch in window 1 and emits
  // nothing; the closing window draws that arc. Four points on the curve give five vertices, the
  // first repeated at the end, and that list then goes through tri_simplify_outline.
  const size_t m = points.size();
  bool skip = false;
  for (size_t j = 1; j <= m; ++j) {
    const GlyphPoint& p0 = points[j - 1];
    const GlyphPoint& p1 = points[j % m];
    const GlyphPoint& p2 = points[(j + 1) % m];
    const bool closing = j == m;
    // True in the last window but one, where P2 is the contour's first point. An arc ending there
    // causes the closing window to be skipped, so its end point must be emitted at once.
    const bool p2_first = (j + 1) % m == 0;
    // The previous arc used this window's P0 as its control and ran on to this window's P1, so
    // there is nothing left to draw until the window that starts at that end point.
    if (skip) {
      skip = false;
      continue;
    }
    bool ok = true;
    if (p0.on && p1.on) {
      ok = title_emit(walk, p0.x, p0.z) && (!closing || title_emit(walk, p1.x, p1.z));
    } else if (p0.on && p2.on) {
      ok = title_arc(walk, p0, p1, p2) && (!p2_first || title_emit(walk, p2.x, p2.z));
      skip = true;
    } else if (p0.on) {
      // The arc stops at the implied point between the two controls. The next window, which starts
      // off the curve, computes the same midpoint as its start, so the arcs meet exactly.
      ok = title_arc(walk, p0, p1, title_mid(p1, p2));
    } else if (!p1.on && p2.on) {
      ok =
          title_arc(walk, title_mid(p0, p1), p1, p2) && (!p2_first || title_emit(walk, p2.x, p2.z));
      skip = true;
    } else if (!p1.on) {
      ok = title_arc(walk, title_mid(p0, p1), p1, title_mid(p1, p2));
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Emits the start and the points at t = k / steps below 1, leaving out the end. With steps = 2 the
// arc from (0, 0) by control (1, 2) to (2, 0) gives (0, 0) and, with weights 0.25, 0.5 and 0.25,
// (1, 1). Steps of 1 or less give the start alone.
bool intro_add_conic_points(IntList& contour, int32_t& index, float steps, MeshVertex* vertices,
                            int32_t capacity, float start_x, float start_z, float control_x,
                            float control_z, float end_x, float end_z) {
  ContourWalk walk = {contour, index, vertices, capacity, steps};
  if (!title_emit(walk, start_x, start_z)) return false;
  for (int k = 1; static_cast<float>(k) < steps; ++k) {
    const float t = static_cast<float>(k) / steps;
    const float a = (1.0f - t) * (1.0f - t), b = 2.0f * t * (1.0f - t), c = t * t;
    if (!title_emit(walk, start_x * a + control_x * b + end_x * c,
                    start_z * a + control_z * b + end_z * c))
      return false;
  }
  return true;
}

bool intro_read_outline_contours(const FT_Outline_& outline, float x0, float y0, float steps,
                                 ListHeader<IntListNode>& contours, MeshVertex* vertices,
                                 int32_t capacity, int32_t& vertex_count) {
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    // FreeType stores the index of each contour's last point, so the next contour starts one after
    // it.
    const int last = outline.contours[c];
    if (last < first || last >= outline.n_points) break;  // a malformed outline ends here
    std::vector<GlyphPoint> points;
    for (int p = first; p <= last; ++p) {
      const FT_Vector& v = outline.points[p];
      // From 1/64 pixels to ems: with x0 = 0, an x of 4096 is 64 pixels and becomes 0.5. The
      // font's y points up and is negated into z, so the top of a letter has the smallest z. Bit 0
      // of the tag marks a point on the curve.
      points.push_back({(static_cast<float>(v.x) / 64.0f - x0) / 128.0f,
                        -(static_cast<float>(v.y) / 64.0f - y0) / 128.0f,
                        (outline.tags[p] & 1) != 0});
    }
    // The list is linked in before it is filled, so when the vertices run out a partly filled
    // contour stays in the caller's lists for the caller to clear.
    IntListNode* node = list_append_int_list(contours);
    ContourWalk walk = {node->list, vertex_count, vertices, capacity, steps};
    if (!title_walk_contour(walk, points)) return false;
    first = last + 1;
  }
  return true;
}

// Tests only the edges of a against b grown by 0.5, so a large box around a small one is missed: x
// from 0 to 4 against 1 to 2 fails, since neither 0 nor 4 lies between 0.5 and 2.5. Swapped, it
// succeeds, which is why title_label_contours asks both ways.
bool intro_boxes_overlap(const TitleBox& a, const TitleBox& b) {
  auto within = [](float v, float low, float high) { return v > low && v < high; };
  const bool x = within(a.x_min, b.x_min - 0.5f, b.x_max + 0.5f) ||
                 within(a.x_max, b.x_min - 0.5f, b.x_max + 0.5f);
  const bool z = within(a.z_min, b.z_min - 0.5f, b.z_max + 0.5f) ||
                 within(a.z_max, b.z_min - 0.5f, b.z_max + 0.5f);
  return x && z;
}

// ---- Grouping contours into outlines and holes --------------------------------------------------

namespace {

// One cleaned contour with its own copy of the point indices, which intro_extrude_contours clears
// at the end. Label 0 means not grouped yet; labels count from 1.
struct GlyphContour {
  IntList points;
  TitleBox box;
  int32_t label;
  bool capped;  // its group gave cap triangles: only capped contours are walled
};

TitleBox title_box_of(const IntList& points, const MeshVertex* vertices) {
  TitleBox box = {1e30f, 1e30f, -1e30f, -1e30f};
  for (const IntNode* n = points.head; n; n = n->next) {
    const Vector3& p = vertices[n->value].position;
    box.x_min = std::fmin(box.x_min, p.x), box.x_max = std::fmax(box.x_max, p.x);
    box.z_min = std::fmin(box.z_min, p.z), box.z_max = std::fmax(box.z_max, p.z);
  }
  return box;
}

void title_copy_ints(IntList& to, IntList& from) {
  for (const IntNode* n = from.head; n; n = n->next) list_append_int(to, n->value);
}

// Cleans each contour and keeps those still enclosing an area, at most TITLE_MAX_CONTOURS.
int title_collect_contours(ListHeader<IntListNode>& contours, const MeshVertex* vertices,
                           std::vector<GlyphContour>& table) {
  bool dropped = false;
  for (IntListNode* node = contours.head; node; node = node->next) {
    tri_simplify_outline(node->list, vertices);
    // Fewer than three points enclose no area and could be neither capped nor walled.
    if (node->list.count < 3) continue;
    if (static_cast<int>(table.size()) == TITLE_MAX_CONTOURS) {
      dropped = true;
      continue;
    }
    table.push_back({});
    // A copy, because intro_extrude_contours clears the source lists as soon as the table is
    // filled.
    title_copy_ints(table.back().points, node->list);
    table.back().box = title_box_of(node->list, vertices);
  }
  if (dropped)
    plat_printf("title font: a glyph has more than %d contours; the rest are left out",
                TITLE_MAX_CONTOURS);
  return static_cast<int>(table.size());
}

// Each unlabelled contour seeds a label; a later contour joins it when its box is near one of
// the label's contours and one of its points lies inside that contour.
int32_t title_label_contours(std::vector<GlyphContour>& table, const MeshVertex* vertices) {
  int32_t label = 1;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].label != 0) continue;
    table[i].label = label;
    // Membership is tested one way, contour k inside contour j, so an outline has to be the seed
    // for its holes. Contours that joined earlier in this pass count as j too, so a shape inside a
    // hole can follow the hole into the group. For an "o" the outer ring takes label 1, the inner
    // one joins it, and the function returns 2, one past the last label.
    for (size_t k = 0; k < table.size(); ++k) {
      if (table[k].label != 0) continue;
      for (size_t j = 0; j < table.size(); ++j) {
        if (table[j].label != label) continue;
        const bool near = intro_boxes_overlap(table[j].box, table[k].box) ||
                          intro_boxes_overlap(table[k].box, table[j].box);
        if (near && !bsp_test_outline_outside(table[k].points, table[j].points, vertices, 0.0f,
                                              1.0f, 0.0f)) {
          table[k].label = label;
          break;
        }
      }
    }
    ++label;
  }
  return label;
}

// The arrays get their full size before any triangulation; the two counts, not the vector sizes,
// tell how much of them is in use.
struct CapWork {
  std::vector<MeshVertex> vertices;
  std::vector<TriangleRecord> triangles;
  int32_t vertex_count = 0;    // l
  int32_t triangle_count = 0;  // h
};

// Triangulates each label's outlines (the seed first) into the cap work arrays.
void title_triangulate_labels(std::vector<GlyphContour>& table, int32_t labels,
                              const MeshVertex* vertices, CapWork& cap) {
  for (int32_t label = 1; label < labels; ++label) {
    ListHeader<IntListNode> outlines;
    int32_t points = 0;
    for (GlyphContour& contour : table) {
      if (contour.label != label) continue;
      title_copy_ints(list_append_int_list(outlines)->list, contour.points);
      points += contour.points.count;
    }
    const int32_t triangles_before = cap.triangle_count;
    // A shape of n points in c outlines needs n + 2c - 4 triangles, so n + 2c is always enough: a
    // square with a square hole has 8 points and 2 outlines, needs 8 triangles and is allowed 12.
    const bool room = cap.vertex_count + points <= static_cast<int32_t>(cap.vertices.size()) &&
                      cap.triangle_count + points + 2 * outlines.count <=
                          static_cast<int32_t>(cap.triangles.size());
    if (room) {
      tri_triangulate(vertices, outlines, {0.0f, 1.0f, 0.0f}, cap.vertices.data(),
                      cap.triangles.data(), cap.vertex_count, cap.triangle_count);
    }
    list_clear_int_lists(outlines);
    // A group that gave no triangles, for lack of room or because nothing came of it, loses its
    // walls as well, so no open tube is left standing without caps.
    const bool capped = cap.triangle_count > triangles_before;
    for (GlyphContour& contour : table)
      if (contour.label == label) contour.capped = capped;
  }
}

// ---- Caps and walls -----------------------------------------------------------------------------

struct MeshWriter {
  const TitleFont& font;
  MeshObject& mesh;
  // The next free vertex and face. Neither put function checks a bound, so the mesh must be
  // allocated to its exact final size beforehand.
  int32_t vertex = 0;
  int32_t face = 0;
};

void title_put_vertex(MeshWriter& w, float x, float y, float z, int colour, float u, float v) {
  MeshVertex& out = w.mesh.vertices[w.vertex++];
  out = MeshVertex{};
  out.position = {x, y, z};
  for (int k = 0; k < 4; ++k) out.colour[k] = w.font.colours[colour][k];
  out.uv0[0] = u, out.uv0[1] = v;
  out.weld_flag = 1;
}

// Copies the texture coordinates of its corners, so the three vertices must have been written
// before the face.
void title_put_face(MeshWriter& w, int32_t a, int32_t b, int32_t c, int part) {
  MeshFace& out = w.mesh.faces[w.face++];
  out = MeshFace{};
  out.indices[0] = a, out.indices[1] = b, out.indices[2] = c;
  // The id also picks the group that later splits the mesh into drawables. With the ids of
  // intro_build_title the back cap and walls have id 1 and land in group 1, the chrome, while the
  // front cap keeps -1 and lands in group 0, the letter face.
  const int32_t id = w.font.texture_ids[part];
  out.texture = static_cast<int16_t>(id >= 0 ? id : w.font.fallback_texture_ids[part]);
  out.group = static_cast<int16_t>(id >= 0 ? 1 : 0);
  for (int k = 0; k < 3; ++k) {
    const MeshVertex& v = w.mesh.vertices[out.indices[k]];
    out.corner_uv[k][0] = v.uv0[0], out.corner_uv[k][1] = v.uv0[1];
  }
  for (float& channel : out.colour) channel = 1.0f;
}

void title_write_caps(MeshWriter& w, const CapWork& cap) {
  const float d = w.font.half_depth;
  TitleBox box = {1e30f, 1e30f, -1e30f, -1e30f};
  // The box spans the caps of the whole glyph, so one picture is stretched from 0 to 1 across the
  // letter, however many separate shapes it has.
  for (int32_t i = 0; i < cap.vertex_count; ++i) {
    const Vector3& p = cap.vertices[i].position;
    box.x_min = std::fmin(box.x_min, p.x), box.x_max = std::fmax(box.x_max, p.x);
    box.z_min = std::fmin(box.z_min, p.z), box.z_max = std::fmax(box.z_max, p.z);
  }
  const float width = box.x_max - box.x_min, depth = box.z_max - box.z_min;
  // Front vertices come first, then the same points again for the back: with 10 cap vertices
  // starting at 0, the front takes 0 to 9 and the back 10 to 19.
  const int32_t front = w.vertex, back = front + cap.vertex_count;
  for (int side = 0; side < 2; ++side) {
    for (int32_t i = 0; i < cap.vertex_count; ++i) {
      const Vector3& p = cap.vertices[i].position;
      const float u = width > 0.0f ? (p.x - box.x_min) / width : 0.0f;
      const float v = depth > 0.0f ? (p.z - box.z_min) / depth : 0.0f;
      title_put_vertex(w, p.x, side == 0 ? d : -d, p.z,
                       side == 0 ? TITLE_COLOUR_FRONT_CAP : TITLE_COLOUR_BACK_CAP, u, v);
    }
  }
  for (int32_t t = 0; t < cap.triangle_count; ++t) {
    const int32_t* i = cap.triangles[t].indices;
    title_put_face(w, front + i[0], front + i[1], front + i[2], TITLE_PART_FRONT_CAP);
  }
  for (int32_t t = 0; t < cap.triangle_count; ++t) {
    const int32_t* i = cap.triangles[t].indices;
    // The last two corners are swapped so that the back cap faces away from the front one.
    title_put_face(w, back + i[0], back + i[2], back + i[1], TITLE_PART_BACK_CAP);
  }
}

Vector3 title_unit_xz(const Vector3& from, const Vector3& to) {
  Vector3 v = {to.x - from.x, 0.0f, to.z - from.z};
  vec_normalize(v);
  return v;
}

// The rim's outward offset at point t: along the bisector of the two edge normals, lengthened
// by the miter factor so the rim keeps its width at corners.
Vector3 title_rim_offset(const std::vector<Vector3>& ring, size_t t, float bevel) {
  // The normal of an edge (x, z) is taken as (z, -x), so the side that counts as outward depends
  // on the direction in which the contour runs.
  const size_t n = ring.size();
  const Vector3 a = title_unit_xz(ring[(t + n - 1) % n], ring[t]);
  const Vector3 b = title_unit_xz(ring[t], ring[(t + 1) % n]);
  Vector3 bisector = {(a.z + b.z) * 0.5f, 0.0f, (-a.x - b.x) * 0.5f};
  vec_normalize(bisector);
  // Half-angle formula on the angle between the two edges; the clamp keeps rounding from putting a
  // negative number under the root. At a right angle the dot product is 0, the cosine 0.707 and
  // the miter 1.414, so a bevel of 0.12 moves the corner by 0.085 and each edge by 0.06.
  const float cos_half = std::sqrt(std::fmax(0.0f, (1.0f + vec_dot3(a, b)) * 0.5f));
  // A contour folding straight back has no finite miter: keep the bevel's own width there.
  const float miter = cos_half > 0.05f ? 1.0f / cos_half : 1.0f;
  const float length = bevel * 0.5f * miter;
  return {bisector.x * length, 0.0f, bisector.z * length};
}

// Two triangles for each of the n edges. Both rings must have n + 1 vertices, as t + 1 reaches the
// closing one.
void title_write_band(MeshWriter& w, int32_t lower, int32_t upper, int32_t n, int part) {
  for (int32_t t = 0; t < n; ++t) {
    title_put_face(w, lower + t, lower + t + 1, upper + t + 1, part);
    title_put_face(w, lower + t, upper + t + 1, upper + t, part);
  }
}

void title_write_walls(MeshWriter& w, const IntList& points, const MeshVertex* vertices, bool rim) {
  std::vector<Vector3> ring;
  for (const IntNode* node = points.head; node; node = node->next)
    ring.push_back(vertices[node->value].position);
  const int32_t n = static_cast<int32_t>(ring.size());
  const float d = w.font.half_depth, s = w.font.rim_position;
  const float repeat = w.font.wall_texture_repeat;
  struct Ring {
    float y;
    int colour;
    float v;
    bool outward;
  };
  // With a half depth of 0.1 and a rim position of 0.8 the rings stand at y = -0.1, 0.08, 0.12 and
  // 0.1: the rim swells outward, rises past the front cap and comes back to meet its edge.
  const Ring rim_rings[4] = {{-d, TITLE_COLOUR_BACK_WALL, 0.0f, false},
                             {s * d, TITLE_COLOUR_RIM, 1.0f, true},
                             {(2.0f - s) * d, TITLE_COLOUR_RIM, 1.0f, true},
                             {d, TITLE_COLOUR_FRONT_WALL, 0.0f, false}};
  const Ring plain_rings[2] = {{-d, TITLE_COLOUR_BACK_WALL, 0.0f, false},
                               {d, TITLE_COLOUR_FRONT_WALL, 1.0f, false}};
  const Ring* rings = rim ? rim_rings : plain_rings;
  const int ring_count = rim ? 4 : 2;
  const int32_t first = w.vertex;
  for (int r = 0; r < ring_count; ++r) {
    // One vertex more than the contour has points: the last repeats the first one's position and
    // offset but carries the full texture repeat, so the picture does not run backwards across the
    // last edge. With 8 points and a repeat of 4, u goes 0, 0.5 and so on up to 4.
    for (int32_t t = 0; t <= n; ++t) {
      const size_t p = static_cast<size_t>(t % n);
      Vector3 offset = {0.0f, 0.0f, 0.0f};
      if (rings[r].outward) offset = title_rim_offset(ring, p, w.font.bevel);
      // t x repeat / n reaches the repeat exactly on the ring's closing vertex.
      const float u = static_cast<float>(t) * repeat / static_cast<float>(n);
      title_put_vertex(w, ring[p].x + offset.x, rings[r].y, ring[p].z + offset.z, rings[r].colour,
                       u, rings[r].v);
    }
  }
  // Each ring takes n + 1 vertices, so with n = 8 and first = 0 the rings start at 0, 9, 18 and
  // 27, and the second band joins 9 to 18.
  for (int band = 0; band + 1 < ring_count; ++band) {
    title_write_band(w, first + band * (n + 1), first + (band + 1) * (n + 1), n,
                     band == 0 ? TITLE_PART_FIRST_BAND : TITLE_PART_OTHER_BANDS);
  }
}

}  // namespace

// Turns flat contours into a closed solid: clean, group, triangulate, then write caps and walls.
// The contour lists are emptied on the way, the vertices are only read, and the caller owns the
// returned mesh.
MeshObject* intro_extrude_contours(const TitleFont& font, ListHeader<IntListNode>& contours,
                                   const MeshVertex* vertices, uint8_t flags) {
  std::vector<GlyphContour> table;
  // The reserve and the limit in title_collect_contours go together: the table never outgrows it,
  // so its records stay in place while it fills.
  table.reserve(TITLE_MAX_CONTOURS);
  title_collect_contours(contours, vertices, table);
  list_clear_int_lists(contours);
  const int32_t labels = title_label_contours(table, vertices);

  int32_t points = 0;
  for (const GlyphContour& contour : table) points += contour.points.count;
  CapWork cap;
  cap.vertices.resize(static_cast<size_t>(points));
  // Enough for the groups taken together, since the table has at most TITLE_MAX_CONTOURS contours
  // and each adds two to its group's allowance.
  cap.triangles.resize(static_cast<size_t>(points) + 2 * TITLE_MAX_CONTOURS);
  title_triangulate_labels(table, labels, vertices, cap);

  const bool rim = (flags & TITLE_GLYPH_RIM) != 0;
  int32_t ring_vertices = 0, edges = 0;
  for (const GlyphContour& contour : table) {
    if (!contour.capped) continue;
    ring_vertices += contour.points.count + 1;
    edges += contour.points.count;
  }
  MeshObject* mesh = new MeshObject{};
  mesh_construct(*mesh);
  // These sums must match what the writers put: two caps, then four rings and three bands for a
  // rim, or two rings and one band without. A square with a rim, capped by 4 vertices and 2
  // triangles, needs 8 + 4 x 5 = 28 vertices and 4 + 6 x 4 = 28 faces.
  mesh_allocate(*mesh, 2 * cap.vertex_count + (rim ? 4 : 2) * ring_vertices,
                2 * cap.triangle_count + (rim ? 6 : 2) * edges);
  MeshWriter writer = {font, *mesh};
  title_write_caps(writer, cap);
  for (const GlyphContour& contour : table)
    if (contour.capped) title_write_walls(writer, contour.points, vertices, rim);
  for (GlyphContour& contour : table) list_clear_ints(contour.points);

  mesh_link_faces(*mesh);
  mesh_compute_normals_welded(*mesh);
  for (int32_t f = 0; f < mesh->face_count; ++f) mesh->faces[f].face_byte = 0;
  return mesh;
}

// ---- One glyph ----------------------------------------------------------------------------------

namespace {

// Stands in for a character without an outline. Being non-null, it lets intro_layout_title_text
// use the entry like any other and not try to build it again.
MeshObject* title_empty_mesh() {
  MeshObject* mesh = new MeshObject{};
  mesh_construct(*mesh);
  return mesh;
}

// The outline of the character, with its advance recorded; null when the font has no outline
// for it.
const FT_Outline* title_load_outline(TitleFont& font, uint8_t code) {
  if (!font.face) return nullptr;
  // A character the font lacks gives index 0, so the font's own missing-glyph shape is loaded. The
  // outline returned below belongs to the face and lasts only until the next glyph is loaded.
  const FT_UInt index = FT_Get_Char_Index(font.face, code);
  if (FT_Load_Glyph(font.face, index, FT_LOAD_NO_BITMAP) != 0) return nullptr;
  const FT_GlyphSlot slot = font.face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  // In ems, like the contours: an advance of 4096 gives 0.5. Lower-case letters get 0.05 more
  // spacing, while the top stays in whole pixels.
  font.advance[code] = static_cast<float>(slot->metrics.horiAdvance) / 8192.0f;
  if (code >= 'a' && code <= 'z') font.advance[code] += 0.05f;
  font.top[code] = std::floor(static_cast<float>(slot->metrics.horiBearingY) / 64.0f);
  return &slot->outline;
}

}  // namespace

void intro_build_glyph_mesh(TitleFont& font, uint8_t code, float steps, uint8_t flags) {
  if (MeshObject* old = font.glyph_meshes[code]) {
    mesh_destroy(*old);
    delete old;
    font.glyph_meshes[code] = nullptr;
  }
  const FT_Outline* outline = title_load_outline(font, code);
  // The advance is already recorded when an outline has no points, so such a character still moves
  // the pen.
  if (!outline || outline->n_points <= 0) {
    font.glyph_meshes[code] = title_empty_mesh();
    return;
  }
  // The extremes include control points, not just points on the curve.
  FT_Pos x_min = outline->points[0].x, y_max = outline->points[0].y;
  for (int p = 1; p < outline->n_points; ++p) {
    x_min = std::min(x_min, outline->points[p].x);
    y_max = std::max(y_max, outline->points[p].y);
  }
  const FT_Glyph_Metrics& metrics = font.face->glyph->metrics;
  // Shifts the glyph so that its leftmost point lands on a whole pixel: with x_min and bearing
  // both 100, that is 1.5625 pixels, x0 is 0.5625 and the point lands at pixel 1. The top is
  // treated likewise through y0.
  const float x0 = static_cast<float>(x_min) / 64.0f -
                   std::floor(static_cast<float>(metrics.horiBearingX) / 64.0f);
  const float y0 = static_cast<float>(y_max) / 64.0f -
                   std::floor(static_cast<float>(metrics.horiBearingY) / 64.0f);

  // Each point's window emits at most the points of one arc and a closing point.
  const float per_point = std::fmin(std::ceil(std::fmax(steps, 1.0f)) + 1.0f,
                                    static_cast<float>(TITLE_MAX_GLYPH_VERTICES));
  // With steps = 2 a point may emit 3 vertices, so 20 points reserve 60. The limit is applied in
  // floating point, before the cast, so a large step count cannot overflow the integer.
  const int32_t capacity =
      static_cast<int32_t>(std::fmin(per_point * static_cast<float>(outline->n_points),
                                     static_cast<float>(TITLE_MAX_GLYPH_VERTICES)));
  std::vector<MeshVertex> points(static_cast<size_t>(capacity));
  ListHeader<IntListNode> contours;
  int32_t count = 0;
  if (!intro_read_outline_contours(*outline, x0, y0, steps, contours, points.data(), capacity,
                                   count)) {
    plat_printf("title font: glyph %d has more than %d points; left out", code,
                TITLE_MAX_GLYPH_VERTICES);
    // On success intro_extrude_contours empties these lists; on this path it is not reached, so
    // they are cleared here.
    list_clear_int_lists(contours);
    font.glyph_meshes[code] = title_empty_mesh();
    return;
  }
  font.glyph_meshes[code] = intro_extrude_contours(font, contours, points.data(), flags);
}
