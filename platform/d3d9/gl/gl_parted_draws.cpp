// Additive screen rectangles that sample a render texture, drawn only where the texture is not
// black. A glow is such a rectangle: a full-screen sprite that adds a small render texture,
// stretched, to the frame, and that texture is black but for a few lamps and balls. Where every
// texel a pixel reads is black, the draw adds zero to the pixel and leaves it as it was, yet a
// software rasteriser pays the texture reads of every pixel. The draw is sent once per scissor
// rectangle around the parts that are not black instead: the same triangles, cut by disjoint
// scissors, write the same bits where they draw, and nothing where they would have added zero.
//
// Only llvmpipe takes this path: the texture has been drawn to its end when the target moved off
// it (gl_apply_target), so reading it back costs a copy and no wait. On a GPU, reading back stalls
// more than the fragments cost.
//
// Sections: what a render texture holds, the draws that qualify, the rectangles, drawing.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/gl/internal/gl_backend.h"

namespace {

// A separate draw costs the rasteriser's thread about as much as this many pixels' fragments cost
// all its threads; a rectangle that saves fewer is drawn with its neighbours.
constexpr long DRAW_COST_IN_PIXELS = 16384;
constexpr int GL_MAX_SCISSORS = 32;
constexpr int GL_MAX_BANDS = 32;      // along each axis
constexpr int GL_MAX_ROW_WORDS = 64;  // textures up to 2048 texels wide
// Bands of pixels are cut where the texels they read pass from one cell to the next; this much of
// a texel either side of what a band reads is taken as read too, for the rounding of coordinates
// on their way to the texture unit.
constexpr double TEXEL_MARGIN = 0.125;
// Direct3D's pixel centre lies this far at most to the right of or below the integer coordinate
// the layer moves it to (gl_states.cpp), so a pixel's coordinates are read over that span.
constexpr double CENTRE_SPAN = 1.0 / 64.0;

// ---- What a render texture holds ----------------------------------------------------------------
GLContent* content_of(GLDevice* gl, const D3D9Texture* texture) {
  for (GLContent& content : gl->contents)
    if (content.texture == texture) return &content;
  return nullptr;
}

// Reads level 0 back into a bit per texel: whether it has colour, and whether it has colour or
// alpha. The texture is idle: the target moved off it, and the rasteriser drew it to its end.
bool read_content(GLDevice* gl, const D3D9Texture* texture, GLContent* content) {
  const UINT width = texture->width, height = texture->height;
  const size_t texels = static_cast<size_t>(width) * height;
  const int words = static_cast<int>((width + 31) / 32);
  const size_t bits = static_cast<size_t>(words) * height;
  if (texels > gl->content_texels) {
    uint32_t* grown = static_cast<uint32_t*>(realloc(gl->content_pixels, texels * 4));
    if (!grown) return false;
    gl->content_pixels = grown;
    gl->content_texels = texels;
  }
  if (bits > content->capacity) {
    uint32_t* grown = static_cast<uint32_t*>(realloc(content->colour, bits * 2 * 4));
    if (!grown) return false;
    content->colour = grown;
    content->capacity = bits;
  }
  content->words = words;
  content->any = content->colour + bits;
  glActiveTexture(GL_TEXTURE0 + GL_SCRATCH_UNIT);
  glBindTexture(GL_TEXTURE_2D, texture->gl_name);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Bytes R, G, B, A as the texture stores them: a copy, with no conversion.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, gl->content_pixels);
  memset(content->colour, 0, bits * 2 * 4);
  const uint32_t colour_bits = 0x00FFFFFFu;  // R, G, B of a little-endian RGBA word
  for (UINT y = 0; y < height; y++) {
    const uint32_t* row = gl->content_pixels + static_cast<size_t>(y) * width;
    uint32_t* colour = content->colour + static_cast<size_t>(y) * words;
    uint32_t* any = content->any + static_cast<size_t>(y) * words;
    for (UINT x = 0; x < width; x++) {
      if (!row[x]) continue;
      any[x / 32] |= 1u << (x % 32);
      if (row[x] & colour_bits) colour[x / 32] |= 1u << (x % 32);
    }
  }
  content->known = true;
  return true;
}

// ---- The draws that qualify ---------------------------------------------------------------------
// A stage result of zero wherever the texture reads zero.
bool keeps_zero(uint8_t op, uint8_t arg1, uint8_t arg2) {
  switch (op) {
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X: return arg1 == D3DTA_TEXTURE || arg2 == D3DTA_TEXTURE;
    case D3DTOP_SELECTARG1: return arg1 == D3DTA_TEXTURE;
    case D3DTOP_SELECTARG2: return arg2 == D3DTA_TEXTURE;
    default: return false;
  }
}

// Where the source colour is zero, a draw that adds it to the target (destination factor one)
// changes nothing: not colour, not depth, not stencil. `with_alpha`: the target keeps alpha, so
// the source alpha must be zero there too.
bool adds_to_target(const D3D9Device* device, const GLDevice* gl, bool* with_alpha) {
  const DWORD* rs = device->state.render_states;
  if (!rs[D3DRS_ALPHABLENDENABLE] || rs[D3DRS_DESTBLEND] != D3DBLEND_ONE) return false;
  const bool depth_writes =
      gl->target_has_depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE && rs[D3DRS_ZWRITEENABLE];
  const bool stencil = gl->target_has_stencil && rs[D3DRS_STENCILENABLE];
  if (depth_writes || stencil) return false;
  *with_alpha = !gl->target_is_x8;
  return true;
}

// The fixed-function program of one texture stage whose result is zero where its texture is.
bool stage_keeps_zero(const GLProgramKey& key, bool with_alpha) {
  if (key.vertex_shader || key.pixel_shader || !key.pretransformed || key.specular) return false;
  if (key.stage_count != 1) return false;
  const GLStageKey& stage = key.stages[0];
  if (!stage.has_texture || stage.texture_set == 0xFF) return false;
  if (!keeps_zero(stage.colour_op, stage.colour_arg1, stage.colour_arg2)) return false;
  return !with_alpha || keeps_zero(stage.alpha_op, stage.alpha_arg1, stage.alpha_arg2);
}

// An axis-aligned rectangle of four vertices at one rhw whose texture coordinate u follows x alone
// and v follows y alone: over either triangle, the coordinate at a pixel is then the same affine
// function of the pixel's position.
struct Rectangle {
  double x[2], u[2];  // the two distinct x, and u at each
  double y[2], v[2];
};

bool axis_pair(double position, double coordinate, int* count, double p[2], double c[2]) {
  for (int i = 0; i < *count; i++)
    if (p[i] == position) return c[i] == coordinate;
  if (*count == 2) return false;
  p[*count] = position;
  c[*count] = coordinate;
  ++*count;
  return true;
}

bool rectangle_of(const uint8_t* vertices, UINT stride, DWORD fvf, int set, Rectangle* out) {
  const size_t at = 16 + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) + 8 * static_cast<size_t>(set);
  int xs = 0, ys = 0;
  float rhw0 = 0.0f;
  for (int i = 0; i < 4; i++) {
    float position[4], uv[2];
    memcpy(position, vertices + static_cast<size_t>(i) * stride, sizeof(position));
    memcpy(uv, vertices + static_cast<size_t>(i) * stride + at, sizeof(uv));
    for (float f : {position[0], position[1], uv[0], uv[1]})
      if (!std::isfinite(f)) return false;
    if (i == 0) rhw0 = position[3];
    if (position[3] != rhw0 || !(rhw0 > 0.0f)) return false;
    if (!axis_pair(position[0], uv[0], &xs, out->x, out->u)) return false;
    if (!axis_pair(position[1], uv[1], &ys, out->y, out->v)) return false;
  }
  return xs == 2 && ys == 2;
}

// ---- The rectangles -----------------------------------------------------------------------------
// Pixels [begin, end) along one axis, and the texels [low, high] they may read.
struct Band {
  int begin, end;
  long low, high;
};

// Cuts pixels [first, last) of one axis into bands where the texels they read pass from one cell
// to the next. The quad runs from p[0] to p[1] with texture coordinates c[0] to c[1], over a
// texture of `size` texels. Returns the number of bands.
int cut_axis(int first, int last, const double p[2], const double c[2], UINT size,
             Band bands[GL_MAX_BANDS]) {
  const double texels_per_pixel = (c[1] - c[0]) / (p[1] - p[0]) * size;
  auto texel = [&](double pixel) {
    return (c[0] - p[0] * (c[1] - c[0]) / (p[1] - p[0])) * size + pixel * texels_per_pixel - 0.5;
  };
  const long cell = (static_cast<long>(size) + GL_MAX_BANDS - 1) / GL_MAX_BANDS;
  const long cells = (static_cast<long>(size) + cell - 1) / cell;
  // The pixels where a new cell begins, in pixel order.
  int cuts[GL_MAX_BANDS];
  int cut_count = 0;
  if (texels_per_pixel != 0.0) {
    for (long k = 1; k < cells; k++) {
      const long at = texels_per_pixel > 0.0 ? k : cells - k;
      const double pixel = (static_cast<double>(at * cell) - 0.5 - texel(0.0)) / texels_per_pixel;
      if (pixel > first && pixel < last) cuts[cut_count++] = static_cast<int>(std::ceil(pixel));
    }
  }
  int count = 0;
  int begin = first;
  for (int i = 0; i <= cut_count; i++) {
    const int end = i < cut_count ? cuts[i] : last;
    if (end <= begin) continue;
    double a = texel(begin), b = texel(end - 1 + CENTRE_SPAN);
    if (a > b) {
      const double swap = a;
      a = b;
      b = swap;
    }
    // Bilinear filtering reads the texel at floor(s) and the next; point sampling one of them.
    // Clamped addressing reads the edge texel for those beyond it.
    const long top = static_cast<long>(size) - 1;
    auto clamp = [top](double t) {
      return t < 0.0 ? 0L : t > static_cast<double>(top) ? top : static_cast<long>(t);
    };
    bands[count++] = {begin, end, clamp(std::floor(a - TEXEL_MARGIN)),
                      clamp(std::floor(b + TEXEL_MARGIN) + 1.0)};
    begin = end;
  }
  return count;
}

struct Scissor {
  int x0, y0, x1, y1;
};

// Whether any bit in [low, high] is set.
bool any_bit(const uint32_t* bits, long low, long high) {
  for (long w = low / 32; w <= high / 32; w++) {
    uint32_t word = bits[w];
    if (w == low / 32) word &= ~0u << (low % 32);
    if (w == high / 32 && high % 32 != 31) word &= (2u << (high % 32)) - 1u;
    if (word) return true;
  }
  return false;
}

// Disjoint rectangles that hold every pixel whose texels are not all black; false when drawing
// the quad whole costs less. A run of bands in one row band continues the rectangle of the row band
// above when it spans the same columns.
bool gather_rectangles(const uint32_t* texel_bits, int words, const Band* columns, int column_count,
                       const Band* rows, int row_count, Scissor* out, int* out_count) {
  if (words > GL_MAX_ROW_WORDS) return false;
  const long whole = static_cast<long>(columns[column_count - 1].end - columns[0].begin) *
                     (rows[row_count - 1].end - rows[0].begin);
  long drawn = 0;
  int closed = 0;      // out[0, closed): finished
  int open_count = 0;  // out[closed, closed + open_count): may go on in this row band
  Scissor next[GL_MAX_SCISSORS];
  for (int r = 0; r < row_count; r++) {
    uint32_t read[GL_MAX_ROW_WORDS] = {};  // the texels of the rows this band reads, OR'ed
    for (long y = rows[r].low; y <= rows[r].high; y++)
      for (int w = 0; w < words; w++) read[w] |= texel_bits[y * words + w];
    bool needed[GL_MAX_BANDS];
    for (int c = 0; c < column_count; c++)
      needed[c] = any_bit(read, columns[c].low, columns[c].high);
    int next_count = 0;
    for (int c = 0; c < column_count;) {
      if (!needed[c]) {
        c++;
        continue;
      }
      int end = c + 1;
      // A gap of a band or two is drawn rather than paid for with one more draw.
      for (int k = end; k < column_count && k <= end + 2; k++)
        if (needed[k]) end = k + 1;
      Scissor run = {columns[c].begin, rows[r].begin, columns[end - 1].end, rows[r].end};
      for (int i = closed; i < closed + open_count; i++) {
        if (out[i].x0 != run.x0 || out[i].x1 != run.x1) continue;
        run.y0 = out[i].y0;
        out[i] = out[closed + --open_count];  // taken over by the run
        break;
      }
      if (closed + open_count + next_count == GL_MAX_SCISSORS) return false;
      next[next_count++] = run;
      drawn += static_cast<long>(run.x1 - run.x0) * (rows[r].end - rows[r].begin);
      c = end;
    }
    closed += open_count;  // those the runs did not take over end above this row band
    memcpy(out + closed, next, static_cast<size_t>(next_count) * sizeof(Scissor));
    open_count = next_count;
  }
  *out_count = closed + open_count;
  return drawn + *out_count * DRAW_COST_IN_PIXELS < whole;
}

}  // namespace

// ---- Drawing ------------------------------------------------------------------------------------
void gl_note_texture_drawn(GLDevice* gl, const D3D9Texture* texture) {
  GLContent* content = content_of(gl, texture);
  if (!content) {
    content = &gl->contents[gl->next_content];
    gl->next_content = (gl->next_content + 1) % GL_CONTENT_SLOTS;
    content->texture = texture;
  }
  content->known = false;
}

void gl_note_texture_uploaded(GLDevice* gl, const D3D9Texture* texture) {
  GLContent* content = content_of(gl, texture);
  if (content) content->known = false;
}

void gl_forget_texture(GLDevice* gl, const D3D9Texture* texture) {
  GLContent* content = content_of(gl, texture);
  if (content) {
    content->texture = nullptr;
    content->known = false;
  }
}

void gl_free_contents(GLDevice* gl) {
  for (GLContent& content : gl->contents) {
    free(content.colour);
    content = {};
  }
  free(gl->content_pixels);
  gl->content_pixels = nullptr;
  gl->content_texels = 0;
}

bool gl_draw_parted(D3D9Device* device, const D3D9Draw& draw, GLenum mode, GLint first) {
  GLDevice* gl = gl_device(device);
  const D3D9DeviceState& s = device->state;
  if (!gl->binning_rasteriser || d3d9_whole_draws || draw.indexed || draw.vertex_count != 4 ||
      (draw.type != D3DPT_TRIANGLEFAN && draw.type != D3DPT_TRIANGLESTRIP) || !s.textures[0])
    return false;
  const D3D9Texture* texture = d3d9_texture(s.textures[0]);
  GLContent* content = content_of(gl, texture);
  if (!content || texture == gl->target_texture || texture->levels != 1) return false;
  bool with_alpha = false;
  if (!adds_to_target(device, gl, &with_alpha) || !stage_keeps_zero(gl->key, with_alpha))
    return false;
  const DWORD* ss = s.sampler_states[0];
  if (ss[D3DSAMP_ADDRESSU] != D3DTADDRESS_CLAMP || ss[D3DSAMP_ADDRESSV] != D3DTADDRESS_CLAMP)
    return false;
  // An opaque texture reads alpha 1 whatever it stores.
  if (with_alpha && texture->format == D3DFMT_X8R8G8B8) return false;

  const uint8_t* vertices;
  UINT stride;
  if (draw.user_vertices) {
    vertices = static_cast<const uint8_t*>(draw.user_vertices);
    stride = draw.user_stride;
  } else {
    vertices = d3d9_vertex_buffer(s.stream_buffer)->data + s.stream_offset +
               static_cast<size_t>(draw.start) * s.stream_stride;
    stride = s.stream_stride;
  }
  Rectangle quad;
  if (!rectangle_of(vertices, stride, s.fvf, gl->key.stages[0].texture_set, &quad)) return false;
  if (!content->known && !read_content(gl, texture, content)) return false;

  // The pixels the quad may cover, inside the viewport.
  const D3DVIEWPORT9& v = s.viewport;
  auto span = [](double a, double b, long low, long high, int* first, int* last) {
    const double lo = a < b ? a : b, hi = a < b ? b : a;
    const double from = std::floor(lo) - 1.0, to = std::ceil(hi) + 2.0;
    *first = static_cast<int>(from < low ? low : from > high ? high : from);
    *last = static_cast<int>(to < low ? low : to > high ? high : to);
    return *first < *last;
  };
  int x_first, x_last, y_first, y_last;
  if (!span(quad.x[0], quad.x[1], v.X, static_cast<long>(v.X) + v.Width, &x_first, &x_last) ||
      !span(quad.y[0], quad.y[1], v.Y, static_cast<long>(v.Y) + v.Height, &y_first, &y_last))
    return false;
  Band columns[GL_MAX_BANDS], rows[GL_MAX_BANDS];
  const int column_count = cut_axis(x_first, x_last, quad.x, quad.u, texture->width, columns);
  const int row_count = cut_axis(y_first, y_last, quad.y, quad.v, texture->height, rows);
  Scissor scissors[GL_MAX_SCISSORS];
  int count = 0;
  const uint32_t* bits = with_alpha ? content->any : content->colour;
  if (!gather_rectangles(bits, content->words, columns, column_count, rows, row_count, scissors,
                         &count))
    return false;
  device->parted_draws++;
  if (count == 0) return true;  // all black: the draw changes nothing
  glEnable(GL_SCISSOR_TEST);
  for (int i = 0; i < count; i++) {
    const Scissor& r = scissors[i];
    glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    glDrawArrays(mode, first, 4);
  }
  glDisable(GL_SCISSOR_TEST);
  return true;
}
