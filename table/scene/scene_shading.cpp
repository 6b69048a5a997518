// The three painting presets of the table's meshes.
#include "table/scene/internal/scene_shading.h"

#include <cmath>

namespace {

// Paints a mesh's face and vertex colours, either in one flat grey level or shaded by how far each
// vertex normal turns towards the scene's light in the horizontal plane. The shaded preset reads
// the vertex normals, so these have to be computed before it runs. It also overwrites the
// vertices' group marks.
void scene_set_colour(float* colour, float r, float g, float b, float a) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  colour[3] = a;
}

void scene_set_all_colours(MeshObject& mesh, float value) {
  for (int f = 0; f < mesh.face_count; f++) {
    scene_set_colour(mesh.faces[f].colour, value, value, value, 1.0f);
  }
  for (int v = 0; v < mesh.vertex_count; v++) {
    scene_set_colour(mesh.vertices[v].colour, value, value, value, 1.0f);
  }
}

// Cosine between the normal's horizontal part and the light, clamped to 0 to 1. A vertical
// normal (no horizontal part) would divide 0 by 0: it counts as facing away.
float scene_light_facing(const Vector3& normal) {
  float lx = scene_light_x, ly = scene_light_y;
  float across =
      std::sqrt(lx * lx + ly * ly) * std::sqrt(normal.x * normal.x + normal.y * normal.y);
  if (!(across > 0.0f)) return 0.0f;
  // With light (3, 4) and normal (1, 0) this is 3 / 5 = 0.6. The clamp above 1 catches rounding.
  float u = (normal.x * lx + normal.y * ly) / across;
  return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
}

}  // namespace

void scene_shade_vertex_colours(MeshObject& mesh) {
  for (int f = 0; f < mesh.face_count; f++) {
    MeshFace& face = mesh.faces[f];
    scene_set_colour(face.colour, 1.0f, 1.0f, 1.0f, 1.0f);
    // A vertex shared by several faces keeps the mark of the last one, and that mark selects grey
    // or the table colour below.
    for (int k = 0; k < 3; k++) mesh.vertices[face.indices[k]].group_mark = face.face_short;
  }
  for (int v = 0; v < mesh.vertex_count; v++) {
    MeshVertex& vertex = mesh.vertices[v];
    float u = scene_light_facing(vertex.normal);
    // Squaring narrows the lit side: facing 0.5 counts as 0.25. Marked vertices run from grey 0.1
    // to 0.3, the others from a fifth of the table colour to 1.2 times it.
    float q = u * u;
    if (vertex.group_mark != 0) {
      float grey = 0.2f * q + 0.1f;
      scene_set_colour(vertex.colour, grey, grey, grey, 0.0f);
    } else {
      const float* c = scene_table_colour;
      scene_set_colour(vertex.colour, c[0] * q + c[0] / 5, c[1] * q + c[1] / 5, c[2] * q + c[2] / 5,
                       0.0f);
    }
  }
}

void scene_set_vertex_colours_white(MeshObject& mesh) { scene_set_all_colours(mesh, 1.0f); }

void scene_set_vertex_colours_grey(MeshObject& mesh) { scene_set_all_colours(mesh, 0.85f); }
