// The title's glyph builder: glyphs of the demo outline font become closed solids whose caps
// hold their holes; contour walking, hole grouping and the text layout on small hand-made
// outlines.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "game/title/intro_title.h"
#include "game/title/title_glyphs.h"

namespace {

class TitleGlyphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(VELLORAN_BUILD_DIR);  // the demo data's data/logo/zav.fnt
    font = {};
    intro_set_title_defaults(font);
    intro_init_title_font(font);
    // The 3D title's settings: only the front caps stay in group 0.
    font.bevel = 0.12f;
    font.rim_flag = 1;
    for (int part = 1; part < 4; ++part) font.texture_ids[part] = 1;
  }
  void TearDown() override {
    intro_free_title_text(font);
    intro_free_title_font(font);
    intro_close_title_font(font);
    std::filesystem::current_path(previous);
  }
  TitleFont font;
  std::filesystem::path previous;
};

// What the mesh is as a surface once coincident vertices are one: every edge must run once each
// way (closed and consistently wound); V - E + F then tells the number of holes through it.
struct Surface {
  bool closed = true;
  int euler = 0;
};

Surface surface_of(const MeshObject& mesh) {
  std::map<std::tuple<long, long, long>, int> welded;
  std::vector<int> id(static_cast<size_t>(mesh.vertex_count));
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    const Vector3& p = mesh.vertices[v].position;
    auto key =
        std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    id[v] = welded.emplace(key, static_cast<int>(welded.size())).first->second;
  }
  std::map<std::pair<int, int>, int> directed;
  for (int32_t f = 0; f < mesh.face_count; ++f)
    for (int k = 0; k < 3; ++k)
      ++directed[{id[mesh.faces[f].indices[k]], id[mesh.faces[f].indices[(k + 1) % 3]]}];
  Surface surface;
  std::set<std::pair<int, int>> edges;
  for (const auto& [edge, count] : directed) {
    auto reverse = directed.find({edge.second, edge.first});
    if (count != 1 || reverse == directed.end() || reverse->second != 1) surface.closed = false;
    edges.insert({std::min(edge.first, edge.second), std::max(edge.first, edge.second)});
  }
  surface.euler =
      static_cast<int>(welded.size()) - static_cast<int>(edges.size()) + mesh.face_count;
  return surface;
}

// Front-cap triangles (group 0 with the title's settings) and the vertices they use.
std::pair<int, int> front_cap_of(const MeshObject& mesh) {
  std::set<int32_t> used;
  int triangles = 0;
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    if (mesh.faces[f].group != 0) continue;
    ++triangles;
    used.insert(mesh.faces[f].indices, mesh.faces[f].indices + 3);
  }
  return {static_cast<int>(used.size()), triangles};
}

}  // namespace

TEST_F(TitleGlyphTest, GlyphsBecomeClosedSolidsWithTheirHoles) {
  ASSERT_TRUE(intro_open_title_font(font));
  struct Case {
    char code;
    uint8_t flags;
    int contours;
    int labels;  // separate caps
    int euler;   // 2 minus twice the holes through the solid
  };
  const Case cases[] = {
      {'L', TITLE_GLYPH_RIM, 1, 1, 2},
      {'O', TITLE_GLYPH_RIM, 2, 1, 0},
      {'i', TITLE_GLYPH_RIM, 2, 2, 4},
      {'B', TITLE_GLYPH_RIM, 3, 1, -2},
      {'O', 0, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "glyph " << c.code << " flags " << int{c.flags});
    intro_build_glyph_mesh(font, static_cast<uint8_t>(c.code), 2.0f, c.flags);
    const MeshObject& mesh = *font.glyph_meshes[static_cast<uint8_t>(c.code)];
    const auto [l, h] = front_cap_of(mesh);
    // Each group of n points with k outlines gives n + 2k - 4 triangles.
    EXPECT_EQ(h, l + 2 * c.contours - 4 * c.labels);
    // The walls: rings of n + 1 vertices (4 with the rim, else 2), 2 faces per edge and band.
    const int rings = c.flags ? 4 : 2, bands = rings - 1;
    const int wall_vertices = mesh.vertex_count - 2 * l, wall_faces = mesh.face_count - 2 * h;
    ASSERT_EQ(wall_vertices % rings, 0);
    ASSERT_EQ(wall_faces % (2 * bands), 0);
    EXPECT_EQ(wall_vertices / rings - wall_faces / (2 * bands), c.contours);
    const Surface surface = surface_of(mesh);
    EXPECT_TRUE(surface.closed);
    EXPECT_EQ(surface.euler, c.euler);
  }
  // "L" is six straight corners: 4 cap triangles, one ring of 7 vertices per wall ring.
  const MeshObject& l = *font.glyph_meshes['L'];
  EXPECT_EQ(l.vertex_count, 2 * 6 + 4 * 7);
  EXPECT_EQ(l.face_count, 2 * 4 + 6 * 6);
}

TEST_F(TitleGlyphTest, TheRimStandsOutAroundTheFrontCapAndTheWallTextureWrapsWithoutASeam) {
  ASSERT_TRUE(intro_open_title_font(font));
  intro_build_glyph_mesh(font, 'L', 2.0f, TITLE_GLYPH_RIM);
  const MeshObject& mesh = *font.glyph_meshes['L'];
  float cap_left = 1e9f, left = 1e9f, top = -1e9f, widest_u = 0.0f;
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    const MeshVertex& vertex = mesh.vertices[v];
    left = std::fmin(left, vertex.position.x);
    top = std::fmax(top, vertex.position.y);
    if (v < 12)
      cap_left = std::fmin(cap_left, vertex.position.x);
    else
      widest_u = std::fmax(widest_u, vertex.uv0[0]);
  }
  EXPECT_NEAR(cap_left - left, 0.12f / 2.0f, 1e-4f) << "outward by half the bevel";
  EXPECT_FLOAT_EQ(top, (2.0f - 0.8f) * 0.1f) << "the rim rises above the front cap";
  EXPECT_EQ(widest_u, 4.0f);
}

TEST_F(TitleGlyphTest, AdvancesComeFromTheFontWithRoomAfterLowerCaseLetters) {
  ASSERT_TRUE(intro_open_title_font(font));
  for (uint8_t code : {uint8_t{'V'}, uint8_t{'o'}}) {
    intro_build_glyph_mesh(font, code, 2.0f, TITLE_GLYPH_RIM);
    FT_Load_Char(font.face, code, FT_LOAD_NO_BITMAP);
    const float em = static_cast<float>(font.face->glyph->metrics.horiAdvance) / 8192.0f;
    EXPECT_FLOAT_EQ(font.advance[code], code == 'o' ? em + 0.05f : em) << code;
  }
}

namespace {

// A hand-made outline of one contour: points in 26.6 units with their on-curve flags.
struct HandOutline {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> ends;
  FT_Outline outline() {
    return {static_cast<short>(ends.size()),
            static_cast<short>(points.size()),
            points.data(),
            tags.data(),
            ends.data(),
            0};
  }
};

// Positions of the walked contour in em units, x and -z as in the font (y up).
std::vector<std::pair<float, float>> walk(HandOutline hand) {
  std::vector<MeshVertex> vertices(64);
  ListHeader<IntListNode> contours;
  int32_t count = 0;
  const FT_Outline outline = hand.outline();
  EXPECT_TRUE(
      intro_read_outline_contours(outline, 0.0f, 0.0f, 2.0f, contours, vertices.data(), 64, count));
  std::vector<std::pair<float, float>> points;
  for (const IntNode* n = contours.head->list.head; n; n = n->next)
    points.push_back(
        {vertices[n->value].position.x * 128.0f, -vertices[n->value].position.z * 128.0f});
  list_clear_int_lists(contours);
  return points;
}

using Points = std::vector<std::pair<float, float>>;

}  // namespace

TEST(TitleContourTest, ContoursAreWalkedIntoPointsWithTheirArcsFlattened) {
  // Pixels x 64: (0, 0), (2, 0), (2, 2), (0, 2).
  HandOutline square = {{{0, 0}, {128, 0}, {128, 128}, {0, 128}}, {1, 1, 1, 1}, {3}};
  EXPECT_EQ(walk(square), (Points{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}))
      << "on-curve points in order, the first again at the end";
  // An arc from A over the control B to C, flattened at its middle: A/4 + B/2 + C/4.
  HandOutline arc = {{{0, 0}, {256, 256}, {512, 0}}, {1, 0, 1}, {2}};
  EXPECT_EQ(walk(arc), (Points{{0, 0}, {4, 2}, {8, 0}, {0, 0}}));
  // The same arc listed from its control point closes along the arc too.
  HandOutline rotated = {{{256, 256}, {512, 0}, {0, 0}}, {0, 1, 1}, {2}};
  EXPECT_EQ(walk(rotated), (Points{{8, 0}, {0, 0}, {4, 2}}));
  // Two controls in a row meet at their midpoint.
  HandOutline two = {{{0, 0}, {256, 256}, {768, 256}, {1024, 0}}, {1, 0, 0, 1}, {3}};
  EXPECT_EQ(walk(two), (Points{{0, 0}, {4, 3}, {8, 4}, {12, 3}, {16, 0}, {0, 0}}));
}

namespace {

// A square contour of the glyph plane from (x, z) with side a; clockwise seen from +y when
// `outer`, the other way for a hole.
void add_square(ListHeader<IntListNode>& contours, std::vector<MeshVertex>& vertices, float x,
                float z, float a, bool outer) {
  const float corners[4][2] = {{x, z}, {x + a, z}, {x + a, z + a}, {x, z + a}};
  IntListNode* node = list_append_int_list(contours);
  for (int k = 0; k < 4; ++k) {
    const int c = outer ? k : 3 - k;
    MeshVertex v = {};
    v.position = {corners[c][0], 0.0f, corners[c][1]};
    vertices.push_back(v);
    list_append_int(node->list, static_cast<int32_t>(vertices.size()) - 1);
  }
}

}  // namespace

// A hole wound against its outer contour holds the outer contour's points on its inside as the
// point test sees it, so the two join one cap whichever the font lists first.
TEST_F(TitleGlyphTest, AHoleIsCutWhicheverContourComesFirst) {
  for (bool hole_first : {false, true}) {
    SCOPED_TRACE(hole_first ? "hole first" : "outer first");
    std::vector<MeshVertex> vertices;
    vertices.reserve(16);
    ListHeader<IntListNode> contours;
    if (hole_first) add_square(contours, vertices, 0.25f, 0.25f, 0.5f, false);
    add_square(contours, vertices, 0.0f, 0.0f, 1.0f, true);
    if (!hole_first) add_square(contours, vertices, 0.25f, 0.25f, 0.5f, false);
    MeshObject* mesh = intro_extrude_contours(font, contours, vertices.data(), TITLE_GLYPH_RIM);
    const auto [l, h] = front_cap_of(*mesh);
    EXPECT_EQ(l, 8);
    EXPECT_EQ(h, 8) << "one cap round the hole, not two filled squares";
    const Surface surface = surface_of(*mesh);
    EXPECT_TRUE(surface.closed);
    EXPECT_EQ(surface.euler, 0);
    mesh_destroy(*mesh);
    delete mesh;
  }
}

TEST_F(TitleGlyphTest, ContoursThatCleanAwayAreLeftOut) {
  std::vector<MeshVertex> vertices;
  vertices.reserve(16);
  ListHeader<IntListNode> contours;
  add_square(contours, vertices, 0.0f, 0.0f, 1.0f, true);
  // Three points on one line enclose nothing.
  IntListNode* flat = list_append_int_list(contours);
  for (float x : {2.0f, 2.5f, 3.0f}) {
    MeshVertex v = {};
    v.position = {x, 0.0f, 0.0f};
    vertices.push_back(v);
    list_append_int(flat->list, static_cast<int32_t>(vertices.size()) - 1);
  }
  MeshObject* mesh = intro_extrude_contours(font, contours, vertices.data(), TITLE_GLYPH_RIM);
  EXPECT_EQ(mesh->vertex_count, 2 * 4 + 4 * 5);
  EXPECT_EQ(mesh->face_count, 2 * 2 + 6 * 4);
  EXPECT_TRUE(surface_of(*mesh).closed);
  mesh_destroy(*mesh);
  delete mesh;
}

TEST_F(TitleGlyphTest, SpacesAdvanceTheTextWithoutGeometry) {
  ASSERT_TRUE(intro_open_title_font(font));
  auto laid_out = [&](const char* text) {
    intro_layout_title_text(font, text);
    float low = 1e9f, high = -1e9f;
    for (int32_t v = 0; v < font.text_mesh->vertex_count; ++v) {
      low = std::fmin(low, font.text_mesh->vertices[v].position.x);
      high = std::fmax(high, font.text_mesh->vertices[v].position.x);
    }
    return std::make_pair(font.text_mesh->vertex_count, high - low);
  };
  const auto [joined_vertices, joined_width] = laid_out("LL");
  const auto [spaced_vertices, spaced_width] = laid_out("L  L");
  EXPECT_EQ(spaced_vertices, joined_vertices);
  EXPECT_EQ(joined_vertices, 2 * font.glyph_meshes['L']->vertex_count);
  EXPECT_NEAR(spaced_width - joined_width, 2 * 0.25f, 1e-4f);
  EXPECT_EQ(font.text_drawables[0], nullptr) << "no engine, no drawables";
}
