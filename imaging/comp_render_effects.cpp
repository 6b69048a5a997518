// Whole-picture effects of compositions: the ripple (a radial sine height field whose slopes
// displace the picture, optionally shading it) and the emboss (each pixel lit by a round light
// looked up at an offset given by the brightness steps to its right and below). Both read a copy
// of the picture taken before they start.
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/internal/comp_render_internal.h"
#include "platform/numeric.h"

float comp_ripple_height(int32_t row, int32_t column, int32_t width, int32_t height,
                         int32_t amplitude, int32_t waves) {
  const double half_width = width / 2, half_height = height / 2;
  const double radius =
      std::max(1.0, std::sqrt(half_width * half_width + half_height * half_height));
  const double dy = row - half_height, dx = column - half_width;
  const double g = std::clamp(std::sqrt(dy * dy + dx * dx) / radius, 0.0, 1.0);
  return static_cast<float>(((std::sin(waves * 3.14159 * g) + 1.0) * 0.5) * (1.0 - g) * amplitude);
}

void comp_ripple(const CompTarget& target, const CompositionOp& op, bool shaded) {
  const int32_t width = target.width, height = target.height;
  const std::vector<uint8_t> before(target.pixels, target.pixels + size_t(width) * height * 4);
  // Heights of rows -1 to height and columns -1 to width, so every pixel has four neighbours.
  const int32_t stride = width + 2;
  std::vector<float> heights(size_t(stride) * (height + 2));
  for (int32_t i = -1; i <= height; ++i) {
    for (int32_t j = -1; j <= width; ++j) {
      heights[size_t(i + 1) * stride + (j + 1)] =
          comp_ripple_height(i, j, width, height, op.param1, op.param2);
    }
  }
  auto height_at = [&](int32_t i, int32_t j) { return heights[size_t(i + 1) * stride + (j + 1)]; };
  for (int32_t i = 0; i < height; ++i) {
    for (int32_t j = 0; j < width; ++j) {
      const float dx = height_at(i, j + 1) - height_at(i, j - 1);
      const float dy = height_at(i + 1, j) - height_at(i - 1, j);
      const int32_t source_x = std::clamp(plat_float_to_int(j + dx), 0, width - 1);
      const int32_t source_y = std::clamp(plat_float_to_int(i + dy), 0, height - 1);
      uint8_t* pixel = target.at(j, i);
      std::memcpy(pixel, before.data() + (size_t(source_y) * width + source_x) * 4, 3);
      if (!shaded) continue;
      const int64_t shade = plat_float_to_int(double(op.y) * dy + double(op.x) * dx) / 2048 + 1;
      for (int k = 0; k < 3; ++k) pixel[k] = uint8_t(std::clamp<int64_t>(pixel[k] * shade, 0, 255));
    }
  }
}

namespace {

// The round light's brightness at (row, column) of the 2W x 2H light field: 300 at the light's
// centre falling to 0 at the radius, capped at 255.
int32_t comp_emboss_light(const CompositionOp& op, int32_t row, int32_t column, int32_t width,
                          int32_t height) {
  const double v = plat_float_to_int(double(comp_scale_y) * op.y - row + height / 2);
  const double u = plat_float_to_int(width / 2 + double(comp_scale_x) * op.x - column);
  const double distance = std::sqrt(u * u + v * v);
  const double ratio = op.param2 > 0 ? distance / op.param2 : 1.0;
  return std::min(255, plat_float_to_int((1.0 - std::min(1.0, std::max(0.0, ratio))) * 300.0));
}

}  // namespace

void comp_emboss(const CompTarget& target, const CompositionOp& op) {
  const int32_t width = target.width, height = target.height;
  const std::vector<uint8_t> before(target.pixels, target.pixels + size_t(width) * height * 4);
  auto weighted = [&](int32_t x, int32_t y) {
    const uint8_t* pixel = before.data() + (size_t(y) * width + x) * 4;
    return int64_t(op.r) * pixel[0] + int64_t(op.g) * pixel[1] + int64_t(op.b) * pixel[2];
  };
  for (int32_t i = 0; i < height; ++i) {
    for (int32_t j = 0; j < width; ++j) {
      const int64_t here = weighted(j, i);
      const int64_t right = weighted(std::min(j + 1, width - 1), i);
      const int64_t down = weighted(j, std::min(i + 1, height - 1));
      const int64_t column = std::clamp<int64_t>(width / 2 + j + right - here, 0, 2 * width - 1);
      const int64_t row = std::clamp<int64_t>(height / 2 + i + down - here, 0, 2 * height - 1);
      const float k = comp_emboss_light(op, int32_t(row), int32_t(column), width, height) / 255.0f;
      uint8_t* pixel = target.at(j, i);
      for (int c = 0; c < 3; ++c)
        pixel[c] = comp_clamp_byte(double(plat_float_to_int(2.0 * pixel[c] * k)));
    }
  }
}
