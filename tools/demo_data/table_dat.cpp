// gfx/table.dat: the layout sections in file order, unused records zero.
#include <cstdio>

#include "table/scene/table.h"
#include "tools/demo_data/data_files.h"
#include "tools/demo_data/table_writers.h"

namespace {

// Lays the table model out as fixed-size sections, in the order the file needs. Each section has a
// set number of records: the model's entries come first, then the record writers get null and put
// zeros in the same fields, so later sections keep their offsets. Shape sizes are checked before
// any shape is written, because the shape writer copies points into a fixed array without
// checking. Everything gathers in one memory buffer, which reaches the disk only when every
// section fits.
void demo_put_point(ByteWriter* out, const ModelPoint& point) {
  demo_put_f32(out, point.x);
  demo_put_f32(out, point.y);
  demo_put_f32(out, 0);  // tangent slots, rewritten by the reader's spline evaluation
  demo_put_f32(out, 0);
  demo_put_i32(out, point.flags);
}

// Writes the full point capacity whatever the shape uses, then the count and type. Callers must
// have passed the model through demo_shapes_fit, since the copy below has no bound of its own.
void demo_put_shape(ByteWriter* out, const ModelShape* shape) {
  ModelPoint points[TABLE_SHAPE_POINT_CAPACITY] = {};
  int count = 0;
  if (shape) {
    for (const ModelPoint& point : shape->points) points[count++] = point;
    if (shape->type == TABLE_SHAPE_BORDERED_RAMP) {
      // The pegs take the last slots after the outline is copied and are left out of count: a ramp
      // with 10 points still stores 10.
      for (int peg = 0; peg < 3; peg++) points[253 + peg] = shape->border_pegs[peg];
    }
  }
  for (const ModelPoint& point : points) demo_put_point(out, point);
  demo_put_i32(out, count);
  demo_put_i32(out, shape ? shape->type : 0);
}

// The closing integer is 1 for a post of the model and 0 for an unused record. The third float
// stays zero in both cases, a slot that peg records lack.
void demo_put_post(ByteWriter* out, const ModelCircle* post) {
  demo_put_f32(out, post ? post->x : 0);
  demo_put_f32(out, post ? post->y : 0);
  demo_put_f32(out, 0);
  demo_put_f32(out, post ? post->radius : 0);
  demo_put_i32(out, post ? 1 : 0);
}

void demo_put_peg(ByteWriter* out, const ModelCircle* peg) {
  demo_put_f32(out, peg ? peg->x : 0);
  demo_put_f32(out, peg ? peg->y : 0);
  demo_put_f32(out, peg ? peg->radius : 0);
  demo_put_i32(out, peg ? 1 : 0);
}

void demo_put_block(ByteWriter* out, const ModelBlock* block) {
  // A zeroed block takes the place of a null entry, so used and unused records go through the same
  // writes. It must live as long as the reference b.
  const ModelBlock none = {};
  const ModelBlock& b = block ? *block : none;
  for (float value : {b.x, b.y, b.angle, b.width, b.length, 0.0f}) demo_put_f32(out, value);
  demo_put_i32(out, b.type);
}

void demo_put_rubber_wall(ByteWriter* out, const ModelRubberWall* wall) {
  for (int point = 0; point < 3; point++) {
    demo_put_f32(out, wall ? wall->x[point] : 0);
    demo_put_f32(out, wall ? wall->y[point] : 0);
  }
  demo_put_zeros(out, 8);
}

// Stores the ends and the type only; one_way is not written here, though the collision mask uses
// it to draw gates.
void demo_put_segment(ByteWriter* out, const ModelSegment* segment) {
  const ModelSegment none = {};
  const ModelSegment& s = segment ? *segment : none;
  for (float value : {s.x1, s.y1, s.x2, s.y2}) demo_put_f32(out, value);
  demo_put_i32(out, s.type);
}

// Writes count records, taking the model's entries first and empty records after them.
template <typename Entry, typename Put>
bool demo_put_section(ByteWriter* out, const std::vector<Entry>& entries, int count, Put put,
                      const char* what, const TableModel& model) {
  // Too many entries fail the whole table rather than being cut off, before any record of this
  // section is written.
  if (static_cast<int>(entries.size()) > count) {
    std::fprintf(stderr, "table %s: %zu %s, the layout holds %d\n", model.folder.c_str(),
                 entries.size(), what, count);
    return false;
  }
  // With 2 entries and a count of 5, records 0 and 1 get pointers and 2 to 4 get null.
  for (int i = 0; i < count; i++) {
    put(out, i < static_cast<int>(entries.size()) ? &entries[i] : nullptr);
  }
  return true;
}

// A bordered ramp keeps control points 253 to 255 for its pegs.
bool demo_shapes_fit(const TableModel& model) {
  for (const ModelShape& shape : model.shapes) {
    // At most 253 points fill indices 0 to 252, so a bordered ramp's outline cannot run into its
    // pegs.
    size_t room = shape.type == TABLE_SHAPE_BORDERED_RAMP ? 253 : TABLE_SHAPE_POINT_CAPACITY;
    if (shape.points.size() < 3 || shape.points.size() > room) {
      std::fprintf(stderr, "table %s: a shape has %zu control points (3 to %zu)\n",
                   model.folder.c_str(), shape.points.size(), room);
      return false;
    }
  }
  return true;
}

}  // namespace

bool demo_write_table_dat(const TableModel& model, const std::string& table_folder) {
  // Any version other than 2 is written as version 1: no marker, and the version 1 shape and peg
  // counts. The other sections have the same size in both.
  bool version2 = model.layout_version == 2;
  ByteWriter out;
  if (version2) {
    for (char c : TABLE_LAYOUT_MARKER) demo_put_u8(&out, static_cast<uint8_t>(c));
  }
  int shapes = version2 ? TABLE_V2_SHAPE_COUNT : TABLE_V1_SHAPE_COUNT;
  int pegs = version2 ? TABLE_V2_PEG_COUNT : TABLE_V1_PEG_COUNT;
  // The && chain sets the section order and stops at the first failure; the shape check must stay
  // ahead of demo_put_shape.
  bool fits =
      demo_shapes_fit(model) &&
      demo_put_section(&out, model.shapes, shapes, demo_put_shape, "shapes", model) &&
      demo_put_section(&out, model.posts, TABLE_POST_COUNT, demo_put_post, "posts", model) &&
      demo_put_section(&out, model.pegs, pegs, demo_put_peg, "pegs", model) &&
      demo_put_section(&out, model.blocks, TABLE_BLOCK_COUNT, demo_put_block, "blocks", model) &&
      demo_put_section(&out, model.rubber_walls, TABLE_RUBBER_WALL_COUNT, demo_put_rubber_wall,
                       "rubber walls", model) &&
      demo_put_section(&out, model.segments, TABLE_SEGMENT_COUNT, demo_put_segment, "segments",
                       model);
  // When something did not fit, the partly filled buffer is dropped and no write is attempted.
  return fits && demo_write_bytes(table_folder + "/gfx/table.dat", out.bytes);
}
