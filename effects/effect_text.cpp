// Effect text assembly: the HLSL layout and the indented write of the working list.
#include "effects/internal/effect_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "effects/internal/targets.h"

namespace {

// Appends the lines of a list to the working list, counting them; returns the counter value of
// the first line containing marker (or -1).
int append_counted(EffectLineList* to, const EffectLineList* from, int* counter,
                   const char* marker) {
  int found = -1;
  for (EffectLine* line = fxc_first_line(from); line; line = line->next) {
    // Tested before the counter moves on, so the result is the zero-based index of the line: a
    // marker in the third line of a list appended at counter 40 gives 42. Later matches are
    // ignored.
    if (marker && found < 0 && std::strstr(line->text, marker)) found = *counter;
    fxc_append_line(to, line->text);
    (*counter)++;
  }
  return found;
}

// Lines added while function positions are still being recorded must go through here or
// append_counted; a plain fxc_append_line would leave the counter behind the list.
void append_line_counted(EffectLineList* to, const char* text, int* counter) {
  fxc_append_line(to, text);
  (*counter)++;
}

// Turns line numbers relative to a pass's user functions into positions in the whole text: 3 with
// an offset of 50 becomes 53. It adds in place, so it may run only once on the same recorded
// numbers.
void shift_function_lines(int32_t (*lines)[FXC_MAX_PASSES], int count, int pass, int offset) {
  for (int j = 0; j < count; j++) lines[j][pass] += offset;
}

// Rebuilds the working list from empty. Globals, structures and declarations come before the
// functions because HLSL needs a name declared before it is used, and the technique comes last
// because it names the functions of the passes.
void lay_out_hlsl(EffectCompileContext* context) {
  EffectLineList* out = &context->effect_lines;
  fxc_clear_lines(out);
  int counter = 0;
  append_counted(out, &context->hlsl_globals, &counter, nullptr);
  append_line_counted(out, "", &counter);
  append_counted(out, &context->hlsl_structs, &counter, nullptr);
  append_line_counted(out, "", &counter);
  append_counted(out, &context->hlsl_declarations, &counter, nullptr);
  append_line_counted(out, "", &counter);
  for (int p = 0; p < context->pass_count; p++) {
    // Has to run before the user functions are appended, while the counter still holds the index
    // their first line will get.
    shift_function_lines(context->vertex_function_lines, context->pass_vertex_function_count[p], p,
                         counter);
    append_counted(out, &context->pass_vertex_user_functions[p], &counter, nullptr);
    append_line_counted(out, "", &counter);
    // Index 0 holds the line of the vertex function and index 1 that of the pixel function, or -1
    // when the marker is not found.
    context->pass_function_lines[p][0] =
        append_counted(out, &context->pass_vertex_function[p], &counter, "RenderPassVS");
    append_line_counted(out, "", &counter);
    shift_function_lines(context->pixel_function_lines, context->pass_pixel_function_count[p], p,
                         counter);
    append_counted(out, &context->pass_pixel_user_functions[p], &counter, nullptr);
    append_line_counted(out, "", &counter);
    context->pass_function_lines[p][1] =
        append_counted(out, &context->pass_pixel_function[p], &counter, "RenderPassPS");
    append_line_counted(out, "", &counter);
  }
  bool d3d10 = context->d3d10;
  // From here on the counter is no longer kept, since no function positions follow.
  fxc_append_line(out, "");
  fxc_append_line(out, d3d10 ? "technique10 T0" : "TECHNIQUE T0");
  fxc_append_line(out, "{");
  char line[FXC_LINE_LENGTH];
  for (int p = 0; p < context->pass_count; p++) {
    fxc_append_line(out, "");
    std::snprintf(line, sizeof line, d3d10 ? "pass P%d" : "PASS P%d", p);
    fxc_append_line(out, line);
    fxc_append_line(out, "{");
    fxc_append_line(out, "");
    std::snprintf(line, sizeof line,
                  d3d10 ? "SetVertexShader(CompileShader(vs_4_0, RenderPassVS%d()));"
                        : "VertexShader = compile vs_3_0 RenderPassVS%d();",
                  p);
    fxc_append_line(out, line);
    fxc_append_line(out, "");
    // A pass without pixel function lines gets no pixel shader assignment at all.
    if (context->pass_pixel_function[p].count > 0) {
      std::snprintf(line, sizeof line,
                    d3d10 ? "SetPixelShader(CompileShader(ps_4_0, RenderPassPS%d()));"
                          : "PixelShader  = compile ps_3_0 RenderPassPS%d();",
                    p);
      fxc_append_line(out, line);
      fxc_append_line(out, "");
    }
    if (d3d10) {
      fxc_append_line(out, "SetGeometryShader(NULL);");
      fxc_append_line(out, "");
    }
    for (EffectLine* state = fxc_first_line(&context->pass_states[p]); state; state = state->next) {
      fxc_append_line(out, state->text);
    }
    fxc_append_line(out, "");
    fxc_append_line(out, "}");
  }
  fxc_append_line(out, "}");
  fxc_append_line(out, "");
}

// The indentation a line is written at, updating the running indentation. It never goes below
// zero, so more closing than opening braces cannot make the two passes disagree.
int indentation_of(const char* text, int* indent) {
  // A closing brace steps back before the position is taken and an opening one steps in after it,
  // so both stand at the outer level: "{" at 0, the lines inside at 2, "}" at 0 again. Only the
  // first character of a line counts.
  if (text[0] == '}') *indent = *indent >= 2 ? *indent - 2 : 0;
  int at = *indent;
  if (text[0] == '{') *indent += 2;
  return at;
}

}  // namespace

// Works in two passes over the same lines: the first measures, the second writes into a block of
// exactly that size. Both must take each line through indentation_of once and in the same order.
// The result comes from malloc and is the caller's to free.
char* fxc_join_effect_text(EffectCompileContext* context) {
  if (context->hlsl && context->api == 0) {
    lay_out_hlsl(context);
  } else {
    fxc_join_opengl_text(context);
  }
  // Starts at 1 for the terminator; each line then adds its indentation, its text and a newline.
  size_t size = 1;
  int indent = 0;
  for (EffectLine* line = fxc_first_line(&context->effect_lines); line; line = line->next) {
    size += static_cast<size_t>(indentation_of(line->text, &indent)) + std::strlen(line->text) + 1;
  }
  char* text = static_cast<char*>(std::malloc(size));
  char* p = text;
  // The second pass must start from the same indentation as the first, or the text written would
  // not match the size measured.
  indent = 0;
  for (EffectLine* line = fxc_first_line(&context->effect_lines); line; line = line->next) {
    int at = indentation_of(line->text, &indent);
    std::memset(p, ' ', static_cast<size_t>(at));
    p += at;
    size_t length = std::strlen(line->text);
    std::memcpy(p, line->text, length);
    p += length;
    *p++ = '\n';
  }
  *p = 0;
  return text;
}
