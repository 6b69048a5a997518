// Lamp cutting, the polygon span scan, the redraw into the working playfield and the glow map,
// the per-frame update and the drop targets of the collision map.
#include "table/scene/internal/lamp_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/lib3d.h"
#include "platform/numeric.h"
#include "sim/sim.h"
#include "table/data/table_data.h"
#include "table/scene/internal/lamp_layers.h"
#include "table/scene/internal/lamp_tiles.h"

namespace {

constexpr float LAMP_PI = 3.1415927f;
// Element coordinates come from the table's files; anything this far out is off the playfield
// anyway, and keeping them here keeps every sum below inside 32 bits.
constexpr int64_t LAMP_COORDINATE_LIMIT = 1 << 20;

// The argument is 64-bit so that a caller can pass the difference of two 32-bit coordinates
// without overflow; the result lies within plus or minus 1,048,576.
int lamp_clamp_coordinate(int64_t value) {
  return static_cast<int>(std::clamp(value, -LAMP_COORDINATE_LIMIT, LAMP_COORDINATE_LIMIT));
}

// A record can exist without pixels, because lamp_cut_record returns one even when it cuts
// nothing. Whatever draws a lamp tests this first.
bool lamp_has_pixels(const LampRecord* record) {
  return record && record->unlit_pixels && record->lit_pixels && record->width > 0 &&
         record->height > 0;
}

// Walks the closed outline, with the last corner joined back to the first. The corners must run
// clockwise on screen, since lamp_scan_edge tells left from right by each edge's direction. The
// caller resets lamp_span_top and lamp_span_bottom beforehand.
void lamp_scan_corners(const int32_t (&xs)[4], const int32_t (&ys)[4]) {
  for (int k = 0; k < 4; ++k) lamp_scan_edge(xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4]);
}

// The columns of span row r that a lamp at (x, y), `width` wide, redraws: [*left, *right).
// False when the row draws nothing (the lamp's top row is never redrawn).
bool lamp_row_span(int r, int x, int y, int width, int* left, int* right) {
  int l = lamp_span_left[r];
  int rr = lamp_span_right[r];
  if (!(rr > l && r > y)) return false;
  // Clips the span to the lamp's rectangle, because the pixel blocks hold nothing outside it. With
  // x = 100 and width = 20, a span of [95, 130) becomes [100, 120).
  if (l < x) l = x;
  if (rr - l > width) rr = l + width;
  if (rr > x + width) rr = x + width;
  *left = l;
  *right = rr;
  // Clipping can empty a span that was valid before: [130, 140) against the same rectangle ends as
  // left 130, right 120.
  return rr > l;
}

// Takes the table's slot by reference and leaves it null, so freeing twice does no harm.
void lamp_free_record(LampRecord*& record) {
  if (!record) return;
  std::free(record->unlit_pixels);
  std::free(record->lit_pixels);
  delete record;
  record = nullptr;
}

// Packs the lamp's bounding rectangle of the working playfield as RGB and hands it to the tiles.
void lamp_refresh_tiles(const LampRecord* record) {
  // The whole rectangle is sent, not just the lamp's polygon. Corners outside a rotated lamp
  // therefore carry what the playfield currently shows there, including neighbouring lamps.
  uint8_t* out = lamp_rect_scratch;
  for (int row = 0; row < record->height; ++row) {
    const uint8_t* in = lamp_playfield_pixels +
                        (size_t(record->y + row) * LAMP_LAYER_WIDTH + size_t(record->x)) * 4;
    for (int col = 0; col < record->width; ++col, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
  lamp_write_tiles(record->x, record->y, record->width, record->height, lamp_rect_scratch);
}

}  // namespace

bool lamp_glow_active() { return lib3d_render_textures_in_use() > 0 && table_glow_setting() != 0; }

// Turns an element's rectangle about its centre, takes the upright box around the result and
// copies that box from both layers. The caller owns the record and frees it with lamp_free_record.
// It is never null, but it has no pixels when the box is outside the size limits or a layer is
// absent.
LampRecord* lamp_cut_record(int x1, int y1, int width, int height, int rotation,
                            const uint8_t* unlit_layer, const uint8_t* lit_layer, int row_width) {
  LampRecord* record = new LampRecord{};
  // -1 means no target object; lamp_load_layers numbers the targets that have one, and
  // lamp_update_frame skips the others.
  record->object_index = -1;
  const int cx = x1 + width / 2;
  const int cy = y1 + height / 2;
  const float a = static_cast<float>(rotation) * LAMP_PI / 180.0f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const int px[4] = {x1, x1 + width, x1 + width, x1};
  const int py[4] = {y1, y1, y1 + height, y1 + height};
  float xr[4], yr[4];
  for (int k = 0; k < 4; ++k) {
    const float dx = static_cast<float>(px[k] - cx);
    const float dy = static_cast<float>(py[k] - cy);
    // The angle is in degrees and, with y pointing down, a positive one turns anticlockwise on
    // screen. A 40 x 20 rectangle at (100, 100) turned by 90 has its centre at (120, 110); its
    // first corner moves to about (110, 130), and the box becomes 20 x 40 at (110, 90).
    xr[k] = static_cast<float>(cx) + c * dx + s * dy;
    yr[k] = static_cast<float>(cy) - s * dx + c * dy;
  }
  int X = LAMP_LAYER_WIDTH, Y = LAMP_LAYER_HEIGHT;
  for (int k = 0; k < 4; ++k) {
    if (xr[k] < static_cast<float>(X)) X = plat_float_to_int(xr[k]);
    if (yr[k] < static_cast<float>(Y)) Y = plat_float_to_int(yr[k]);
  }
  int W = 0, H = 0;
  for (int k = 0; k < 4; ++k) {
    W = std::max(W, plat_float_to_int(xr[k] - static_cast<float>(X)));
    H = std::max(H, plat_float_to_int(yr[k] - static_cast<float>(Y)));
  }
  // Overhang on the right or bottom is trimmed: X = 560 with W = 30 leaves W = 16. A box that
  // starts left of or above the playfield is not trimmed but loses its whole size below.
  if (X + W > LAMP_LAYER_WIDTH) W = LAMP_LAYER_WIDTH - X;
  if (Y + H > LAMP_LAYER_HEIGHT) H = LAMP_LAYER_HEIGHT - Y;
  // A rectangle that starts right of or below the playfield would get a negative size.
  if (X < 0 || Y < 0 || W < 0 || H < 0) W = H = 0;
  record->x = X;
  record->y = Y;
  record->width = W;
  record->height = H;
  // The record keeps its rectangle but gets no pixels or corners. Its state is still followed each
  // frame; only the drawing is skipped.
  if (W < LAMP_MIN_SIDE || H < LAMP_MIN_SIDE || W >= LAMP_MAX_SIDE || H >= LAMP_MAX_SIDE)
    return record;
  if (!unlit_layer || !lit_layer) return record;
  const size_t bytes = size_t(W) * size_t(H) * 3;
  record->unlit_pixels = static_cast<uint8_t*>(std::malloc(bytes));
  record->lit_pixels = static_cast<uint8_t*>(std::malloc(bytes));
  uint8_t* unlit_out = record->unlit_pixels;
  uint8_t* lit_out = record->lit_pixels;
  for (int row = 0; row < H; ++row) {
    // row_width counts pixels of the source layers, which have four bytes each. The blocks are
    // packed at three bytes, without alpha.
    const size_t start = (size_t(Y + row) * size_t(row_width) + size_t(X)) * 4;
    for (int col = 0; col < W; ++col, unlit_out += 3, lit_out += 3) {
      std::memcpy(unlit_out, unlit_layer + start + size_t(col) * 4, 3);
      std::memcpy(lit_out, lit_layer + start + size_t(col) * 4, 3);
    }
  }
  // The corners are stored unclipped so that the scan follows the true slanted edges; lamp_draw
  // cuts the spans to the rectangle afterwards.
  for (int k = 0; k < 4; ++k) {
    record->corners[k][0] = plat_float_to_int(xr[k]);
    record->corners[k][1] = plat_float_to_int(yr[k]);
  }
  record->angle = rotation;
  return record;
}

void lamp_scan_edge(int xa, int ya, int xb, int yb) {
  // Horizontal edges widen the row range too, although they write no columns.
  lamp_span_top = std::min({lamp_span_top, ya, yb});
  lamp_span_bottom = std::max({lamp_span_bottom, ya, yb});
  if (ya != yb) {
    // Rising edges (A below B) bound the left side, falling ones the right.
    int32_t* table = ya > yb ? lamp_span_left : lamp_span_right;
    const int x0 = ya > yb ? xb : xa;
    const int y0 = std::min(ya, yb);
    const int y1 = std::max(ya, yb);
    // Columns advance in 16.16 fixed point, and 64 bits keep the product from overflowing. For the
    // edge (10, 0) to (20, 4) the step is 163840, or 2.5 columns, and rows 0 to 3 get 12, 15, 17
    // and 20. Row 4 is left to the edge that continues from there.
    const int64_t step = (int64_t{ya > yb ? xa - xb : xb - xa} * 65536) / (y1 - y0);
    // Rows off the table are skipped, x still advancing by one step for each.
    const int first = std::max(y0, 0);
    const int end = std::min(y1, LAMP_SPAN_ROWS);
    for (int row = first; row < end; ++row) {
      const int64_t x = int64_t{x0} * 65536 + int64_t{row - y0 + 1} * step;
      table[row] = static_cast<int32_t>(std::clamp<int64_t>(x >> 16, INT32_MIN, INT32_MAX));
    }
  }
  // Callers index the span tables from top up to but not including bottom, so both ends must stay
  // inside the tables.
  if (lamp_span_top < 0) lamp_span_top = 0;
  if (lamp_span_bottom >= LAMP_SPAN_ROWS) lamp_span_bottom = LAMP_SPAN_ROWS - 1;
}

// Repeats the lamp's polygon on the glow map, scaled from 576 x 1050 to 256 x 256: the playfield
// point (288, 525) lands on (128, 128). It overwrites the shared span range, so lamp_draw calls it
// before starting its own scan.
void lamp_blend_glow(const LampRecord* record, int lit) {
  if (!lamp_has_pixels(record) || !lamp_glow_map) return;
  auto scale_x = [](int v) { return static_cast<int>(int64_t{v} * 256 / LAMP_LAYER_WIDTH); };
  auto scale_y = [](int v) { return static_cast<int>(int64_t{v} * 256 / LAMP_LAYER_HEIGHT); };
  const int x = scale_x(record->x), y = scale_y(record->y), width = scale_x(record->width);
  int32_t xs[4], ys[4];
  for (int k = 0; k < 4; ++k) {
    xs[k] = scale_x(record->corners[k][0]);
    ys[k] = scale_y(record->corners[k][1]);
  }
  lamp_span_top = LAMP_GLOW_SIZE - 1;
  lamp_span_bottom = 0;
  lamp_scan_corners(xs, ys);
  // The dirty rows grow over all lamps drawn in a frame, so lamp_update_frame can upload them once
  // at the end.
  if (lamp_span_top < lamp_span_bottom) {
    lamp_glow_dirty_top = std::min(lamp_glow_dirty_top, lamp_span_top);
    lamp_glow_dirty_bottom = std::max(lamp_glow_dirty_bottom, lamp_span_bottom);
  }
  // The scan limits rows only to LAMP_SPAN_ROWS, so the map's own height is checked here and its
  // width below.
  for (int r = lamp_span_top; r < lamp_span_bottom && r < LAMP_GLOW_SIZE; ++r) {
    int left, right;
    if (!lamp_row_span(r, x, y, width, &left, &right)) continue;
    left = std::max(left, 0);
    right = std::min(right, LAMP_GLOW_SIZE);
    for (int col = left; col < right; ++col) {
      uint8_t* pixel = lamp_glow_map + r * LAMP_GLOW_ROW_BYTES + col * 3;
      // Pixels are replaced, not added: a lit lamp shows the lights picture at the same position,
      // and an unlit one, or a missing picture, gives black.
      if (lit && lamp_lights_picture)
        std::memcpy(pixel, lamp_lights_picture + r * LAMP_GLOW_ROW_BYTES + col * 3, 3);
      else
        std::memset(pixel, 0, 3);
    }
  }
}

void lamp_draw(const LampRecord* record, int lit) {
  if (!lamp_has_pixels(record) || !lamp_playfield_pixels) return;
  if (lamp_glow_active()) lamp_blend_glow(record, lit);
  // The range starts inverted so that the first edge sets both ends. The column tables need no
  // clearing, because a closed outline rewrites both sides of each row in its range.
  lamp_span_top = LAMP_SPAN_ROWS;
  lamp_span_bottom = 0;
  int32_t xs[4], ys[4];
  for (int k = 0; k < 4; ++k) {
    xs[k] = record->corners[k][0];
    ys[k] = record->corners[k][1];
  }
  lamp_scan_corners(xs, ys);
  const uint8_t* block = lit ? record->lit_pixels : record->unlit_pixels;
  for (int r = lamp_span_top; r < lamp_span_bottom; ++r) {
    int left, right;
    if (!lamp_row_span(r, record->x, record->y, record->width, &left, &right)) continue;
    // The unclipped corners can reach below the trimmed rectangle, where the block has no rows.
    if (r - record->y >= record->height) continue;
    const uint8_t* in =
        block + (size_t(r - record->y) * size_t(record->width) + size_t(left - record->x)) * 3;
    uint8_t* out = lamp_playfield_pixels + (size_t(r) * LAMP_LAYER_WIDTH + size_t(left)) * 4;
    // Only three bytes are written per pixel, so the playfield's alpha stays as it was.
    for (int col = left; col < right; ++col, in += 3, out += 4) std::memcpy(out, in, 3);
  }
  lamp_refresh_tiles(record);
}

void lamp_build_all(const uint8_t* unlit_layer, const uint8_t* lit_layer, int row_width) {
  // The old records go first, since the loops below overwrite their pointers.
  lamp_free_all();
  if (lamp_playfield_pixels && unlit_layer)
    std::memcpy(lamp_playfield_pixels, unlit_layer, LAMP_LAYER_BYTES);
  if (lamp_glow_map) std::memset(lamp_glow_map, 0, LAMP_GLOW_BYTES);
  auto cut = [&](const PlayfieldElement& e) {
    const int x1 = lamp_clamp_coordinate(e.x1), y1 = lamp_clamp_coordinate(e.y1);
    // The subtraction is done in 64 bits, before clamping, so extreme coordinates in the element
    // cannot overflow it.
    return lamp_cut_record(x1, y1, lamp_clamp_coordinate(int64_t{e.x2} - e.x1),
                           lamp_clamp_coordinate(int64_t{e.y2} - e.y1), e.angle, unlit_layer,
                           lit_layer, row_width);
  };
  for (int i = 0; i < LAMP_LIGHT_COUNT; ++i) lamp_lights[i] = cut(sim_light_records[i]);
  for (int j = 0; j < LAMP_TARGET_COUNT; ++j) lamp_targets[j] = cut(sim_target_records[j]);
  for (int k = 0; k < LAMP_ZONE_COUNT; ++k) lamp_zones[k] = cut(sim_zone_records[k]);
  // Drawing every lamp unlit also pushes its rectangle to the tiles and blanks its share of the
  // glow map. The zones are not touched again by lamp_update_frame.
  for (LampRecord* record : lamp_lights) lamp_draw(record, 0);
  for (LampRecord* record : lamp_targets) lamp_draw(record, 0);
  for (LampRecord* record : lamp_zones) lamp_draw(record, 0);
  if (lamp_glow_active() && lamp_glow_map) lamp_upload_glow_rows(0, LAMP_GLOW_SIZE);
}

void lamp_update_frame() {
  // An inverted range means that no glow row has changed yet.
  lamp_glow_dirty_top = LAMP_GLOW_SIZE;
  lamp_glow_dirty_bottom = 0;
  int changes = 0;
  for (int i = 0; i < LAMP_LIGHT_COUNT; ++i) {
    LampRecord* record = lamp_lights[i];
    if (!record) continue;
    record->previous_state = record->state;
    record->state = rules_lights[i];
    if (record->previous_state == record->state) continue;
    // Counted before the pixel test, so lights that have nothing to draw can also make the targets
    // wait.
    ++changes;
    if (lamp_has_pixels(record)) lamp_draw(record, record->state);
  }
  // Many lights changing at once is already a heavy frame: the targets wait for a calmer one.
  if (changes <= 1) {
    // While the targets wait, their stored states stay untouched, so a change is still noticed on
    // the next calm frame. One that reverts in the meantime goes unseen.
    for (int j = 0; j < LAMP_TARGET_COUNT; ++j) {
      LampRecord* record = lamp_targets[j];
      if (!record) continue;
      record->previous_state = record->state;
      record->state = rules_cibles[j];
      // Written even without a change, which keeps the object's state in step with the rules.
      if (record->object_index >= 0 && record->object_index < LAMP_TARGET_COUNT)
        lamp_target_object_states[record->object_index] = record->state;
      if (record->previous_state == record->state) continue;
      lamp_target_changed = 1;
      if (!lamp_has_pixels(record)) continue;
      lamp_draw(record, record->state);
      // The collision map follows the picture: 1 fills the target's block and 0 clears it. A
      // target without pixels never gets here.
      lamp_draw_target_in_map(j, record->state != 0 ? 1 : 0);
    }
  }
  if (lamp_glow_active() && lamp_glow_map && lamp_glow_dirty_top < lamp_glow_dirty_bottom)
    lamp_upload_glow_rows(lamp_glow_dirty_top, lamp_glow_dirty_bottom);
}

// The same index j picks the target and its layout block, and a block of another type is left
// alone.
void lamp_draw_target_in_map(int j, int fill) {
  if (j < 0 || j >= LAMP_TARGET_BLOCKS) return;
  const LayoutBlock& block = table_layout_blocks[j];
  if (block.type != TABLE_BLOCK_DROP_TARGET) return;
  // The block's angle goes to cos and sin as it is, in radians, unlike the degrees of the lamp
  // elements. Its x and y are the centre of the block.
  const float c = std::cos(block.angle);
  const float s = std::sin(block.angle);
  const float hw = block.width / 2, hl = block.length / 2;
  const float dx[4] = {-hw, hw, hw, -hw};
  const float dy[4] = {-hl, -hl, hl, hl};
  int xs[4], ys[4];
  for (int k = 0; k < 4; ++k) {
    xs[k] = plat_float_to_int(block.x + c * dx[k] + s * dy[k]);
    ys[k] = plat_float_to_int(block.y - s * dx[k] + c * dy[k]);
  }
  // The simulation has its own span state. It must be reset before the four edges are scanned, and
  // the fill comes last because it uses what they recorded.
  sim_reset_spans();
  for (int k = 0; k < 4; ++k) sim_scan_edge(xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4]);
  sim_fill_spans(sim_collision_map, fill);
}

// Leaves every slot null, which the update and drawing code accepts as no lamp.
void lamp_free_all() {
  for (LampRecord*& record : lamp_lights) lamp_free_record(record);
  for (LampRecord*& record : lamp_targets) lamp_free_record(record);
  for (LampRecord*& record : lamp_zones) lamp_free_record(record);
}
