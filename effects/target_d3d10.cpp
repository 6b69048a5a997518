// Direct3D 10 differences of the HLSL text: bone indices and weights unpacked from one float
// each, and the alpha test written as a discard in each pixel function (shader model 4 has no
// alpha-test state).
#include <cstdio>

#include "effects/internal/render_states.h"
#include "effects/internal/targets.h"

namespace {

constexpr int STATE_TRUE = 508;
constexpr int STATE_LESS = 558;
constexpr int STATE_LEQUAL = 560;
constexpr int STATE_GREATER = 561;

}  // namespace

void fxc_write_d3d10_skinning(EffectLineList* list) {
  fxc_append_line(list, "");
  fxc_append_line(list, "float4 IWeights = i.v1;");
  char line[FXC_LINE_LENGTH];
  // Each float holds index * 4 + weight: 8.75 gives int(2.1875) = 2 and 8.75 - 8 = 0.75. The index
  // line must come first, because the weight line reads it.
  for (char c : {'w', 'z', 'y', 'x'}) {
    std::snprintf(line, sizeof line, "WInd.%c  = int(IWeights.%c/4.0);", c, c);
    fxc_append_line(list, line);
    std::snprintf(line, sizeof line, "Weights.%c = IWeights.%c - (float(WInd.%c)*4.0);", c, c, c);
    fxc_append_line(list, line);
  }
}

// Returns false and leaves line untouched unless the alpha test is on. The formats come in the
// order less, less-or-equal, greater, everything else.
bool fxc_alpha_test_line(char* line, int capacity, const char* const formats[4],
                         const char* operand) {
  const int32_t* values = fxc_state_slots.values;
  if (values[FXC_SLOT_ALPHATEST] != STATE_TRUE) return false;
  int32_t reference = values[FXC_SLOT_ALPHAREF];
  // An unset reference counts as 16, which prints as 0.063; a reference of 128 prints as 0.502.
  double threshold = reference == FXC_STATE_UNDEFINED ? 16.0 / 255.0 : reference / 255.0;
  int32_t function = values[FXC_SLOT_ALPHAFUNC];
  const char* format = formats[3];
  if (function == STATE_LESS) format = formats[0];
  if (function == STATE_LEQUAL) format = formats[1];
  if (function == STATE_GREATER) format = formats[2];
  std::snprintf(line, static_cast<size_t>(capacity), format, operand, threshold);
  return true;
}

// A discard removes what the test would reject, so each comparison is the opposite of its
// function: "less" discards on >=. The last f in %3.3ff is literal text, the float suffix.
void fxc_write_d3d10_alpha_test(EffectLineList* list) {
  static const char* const formats[4] = {"if (%s.a>=%3.3ff) discard;", "if (%s.a>%3.3ff) discard;",
                                         "if (%s.a<=%3.3ff) discard;", "if (%s.a<%3.3ff) discard;"};
  char line[FXC_LINE_LENGTH];
  if (fxc_alpha_test_line(line, sizeof line, formats, "r0")) fxc_append_line(list, line);
}
