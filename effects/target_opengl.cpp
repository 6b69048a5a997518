// The OpenGL target: declarations of the vertex symbols and pixel constants, the register names
// of GLSL, the per-pass vertex and fragment code, and the join of pass 0's vertex program (GLSL
// for a MODEL2X technique, ARB assembly otherwise). The fragment lists are kept, never joined.
#include <cstdio>
#include <cstring>

#include "effects/internal/functions.h"
#include "effects/internal/operands.h"
#include "effects/internal/program_headers.h"
#include "effects/internal/statements.h"
#include "effects/internal/targets.h"
#include "effects/internal/user_functions.h"

namespace {

// Names written by vertex code and names read by pixel code share one table. oTexture0 and Tex0
// map to the same built-in, which is how a coordinate passes from one stage to the other.
const FxcRegisterAlias glsl_outputs[] = {
    {"oPos", "gl_Position"},
    {"oDiffuse", "gl_FrontColor"},
    {"oSpecular", "gl_FrontSecondaryColor"},
    {"oTexture0", "gl_TexCoord[0]"},
    {"oTexture1", "gl_TexCoord[1]"},
    {"oTexture2", "gl_TexCoord[2]"},
    {"oTexture3", "gl_TexCoord[3]"},
    {"oTexture4", "gl_TexCoord[4]"},
    {"oTexture5", "gl_TexCoord[5]"},
    {"oTexture6", "gl_TexCoord[6]"},
    {"oTexture7", "gl_TexCoord[7]"},
    {"Position", "gl_FragCoord"},
    {"Diffuse", "gl_Color"},
    {"Specular", "gl_SecondaryColor"},
    {"Tex0", "gl_TexCoord[0]"},
    {"Tex1", "gl_TexCoord[1]"},
    {"Tex2", "gl_TexCoord[2]"},
    {"Tex3", "gl_TexCoord[3]"},
    {"Tex4", "gl_TexCoord[4]"},
    {"Tex5", "gl_TexCoord[5]"},
    {"Tex6", "gl_TexCoord[6]"},
    {"Tex7", "gl_TexCoord[7]"},
};

// Normals and texture coordinates come in with fewer than four components; they are read as
// four, filled as a vertex register fills them (z 0, w 1), so that any statement can use them.
const FxcRegisterAlias glsl_inputs[] = {
    {"iPos", "VertexPosition"},
    {"iPos2", "VertexPosition2"},
    {"iNorm", "vec4(VertexNormal,1)"},
    {"iNorm2", "vec4(VertexNormal2,1)"},
    {"iDiffuse", "VertexColor"},
    {"iSpecular", "VertexSecondaryColor"},
    {"iTexture0", "vec4(MultiTexCoord0,0,1)"},
    {"iTexture1", "vec4(MultiTexCoord1,0,1)"},
    {"iTexture2", "vec4(MultiTexCoord2,0,1)"},
    {"iTexture3", "vec4(MultiTexCoord3,0,1)"},
    {"iWeights", "Weights"},
    {"iWIndices", "WIndices"},
};

struct FormatLine {
  int32_t bits;  // any of them
  const char* line;
};

// The first entry matches a format with any bit set. Morphing also brings in the normal and the
// first texture coordinate, even if their own bits are clear. IWeights is the packed attribute
// from which write_glsl_main_head fills Weights and WIndices.
const FormatLine attribute_lines[] = {
    {~0, "attribute vec4 VertexPosition;"},
    {FXC_FORMAT_NORMAL | FXC_FORMAT_MORPH, "attribute vec3 VertexNormal;"},
    {FXC_FORMAT_MORPH, "attribute vec4 VertexPosition2;"},
    {FXC_FORMAT_MORPH, "attribute vec3 VertexNormal2;"},
    {FXC_FORMAT_DIFFUSE, "attribute vec4 VertexColor;"},
    {FXC_FORMAT_SPECULAR, "attribute vec4 VertexSecondaryColor;"},
    {FXC_FORMAT_TEX0 | FXC_FORMAT_MORPH, "attribute vec2 MultiTexCoord0;"},
    {FXC_FORMAT_TEX1, "attribute vec2 MultiTexCoord1;"},
    {FXC_FORMAT_TEX2, "attribute vec2 MultiTexCoord2;"},
    {FXC_FORMAT_TEX3, "attribute vec2 MultiTexCoord3;"},
    {FXC_FORMAT_BLEND, "attribute vec4 IWeights;"},
};

// model2x alone chooses between GLSL and ARB assembly throughout this target.
bool glsl(const EffectCompileContext* context) { return context->model2x != 0; }

// The format must take one string when value is null and two otherwise. A line that does not fit
// refuses the description under the symbol's name.
void add_line(EffectCompileContext* context, EffectLineList* list, const char* format,
              const char* name, const char* value = nullptr) {
  char line[FXC_LINE_LENGTH];
  bool fits = value ? fxc_format(line, sizeof line, format, name, value)
                    : fxc_format(line, sizeof line, format, name);
  if (!fits) fxc_refuse(context, name);
  fxc_append_line(list, line);
}

void add_numbered(EffectLineList* list, const char* format, int value) {
  char line[FXC_LINE_LENGTH];
  std::snprintf(line, sizeof line, format, value);
  fxc_append_line(list, line);
}

// Walks the registers, not a list of symbols: a matrix or array has its name at its first
// register, and slots without a name are passed over.
void write_glsl_declarations(EffectCompileContext* context) {
  char line[FXC_LINE_LENGTH];
  for (int r = 0; r < FXC_CONSTANT_REGISTERS; r++) {
    if (!context->vertex_symbol_names[r]) continue;
    // Keeps the converted name alive for the whole iteration, since name points into it.
    std::string safe = fxc_glsl_name(context->vertex_symbol_names[r]);
    const char* name = safe.c_str();
    int32_t word = context->vertex_type_words[r];
    // Undoes the packing of fxc_add_vertex_constant_array: 196609 gives type 1 and count 3. A
    // count of 0 means a single symbol.
    int type = word & 0xFFFF, count = word >> 16;
    EffectLineList* list = &context->gl_declarations;
    // Tested before the type, so any symbol with a value becomes a constant vec4 and not a
    // uniform.
    if (context->vertex_value_texts[r]) {
      add_line(context, list, "const vec4 %s = vec4( %s );", name, context->vertex_value_texts[r]);
    } else if (type == FXC_SYM_DWORD) {
      add_line(context, list, "uniform uint %s;", name);
    } else if (count > 0) {
      bool fits = fxc_format(
          line, sizeof line,
          type == FXC_SYM_MATRIX ? "uniform mat4 %s[%d];" : "uniform vec4 %s[%d];", name, count);
      if (!fits) fxc_refuse(context, name);
      fxc_append_line(list, line);
    } else {
      add_line(context, list, type == FXC_SYM_MATRIX ? "uniform mat4 %s;" : "uniform vec4 %s;",
               name);
    }
  }
  for (int i = 0; i < context->texture_count; i++)
    add_line(context, &context->gl_pixel_declarations, "uniform sampler2D %s;",
             fxc_glsl_name(context->texture_names[i]).c_str());
  for (int i = 0; i < context->pixel_constant_count; i++) {
    const char* value = context->pixel_constant_values[i];
    // Pixel constants without a value get no declaration here.
    if (!context->pixel_constant_names[i] || !value) continue;
    add_line(
        context, &context->gl_pixel_declarations,
        context->pixel_constant_kinds[i] == 4 ? "mat4 %s = mat4 ( %s );" : "vec4 %s = vec4 ( %s );",
        fxc_glsl_name(context->pixel_constant_names[i]).c_str(), value);
  }
}

// Vectors without a value and matrix arrays read the program's environment parameters in
// register order; single matrices are the program matrices, in order.
void write_arb_declarations(EffectCompileContext* context) {
  char line[FXC_LINE_LENGTH];
  // The two counters run separately. A vector, an array of two matrices and another vector take
  // env[0], env[1..8] and env[9], while single matrices in between advance just the matrix number.
  // A vector with a value uses neither.
  int environment = 0, matrix = 0;
  for (int r = 0; r < FXC_CONSTANT_REGISTERS; r++) {
    const char* name = context->vertex_symbol_names[r];
    if (!name) continue;
    int32_t word = context->vertex_type_words[r];
    int type = word & 0xFFFF, count = word >> 16;
    bool fits = true;
    if (type == FXC_SYM_DWORD) {
      fits = fxc_format(line, sizeof line, "PARAM %s;", name);
    } else if (type == FXC_SYM_VECTOR && context->vertex_value_texts[r]) {
      fits =
          fxc_format(line, sizeof line, "PARAM %s = { %s };", name, context->vertex_value_texts[r]);
    } else if (type == FXC_SYM_VECTOR && count == 0) {
      fits = fxc_format(line, sizeof line, "PARAM %s = program.env[%d];", name, environment++);
    } else if (count > 0) {
      // A matrix fills four environment vectors, so its array is declared with four entries per
      // element.
      int entries = type == FXC_SYM_MATRIX ? 4 * count : count;
      fits = fxc_format(line, sizeof line, "PARAM %s[%d] = { program.env[%d..%d] };", name, entries,
                        environment, environment + entries - 1);
      environment += entries;
    } else if (type == FXC_SYM_MATRIX) {
      fits = fxc_format(line, sizeof line, "PARAM %s[4] = { state.matrix.program[%d] };", name,
                        matrix++);
    } else {
      // Skips the append below, which would otherwise write the previous symbol's line again.
      continue;
    }
    if (!fits) fxc_refuse(context, name);
    fxc_append_line(&context->gl_declarations, line);
  }
  for (int i = 0; i < context->pixel_constant_count; i++) {
    const char* name = context->pixel_constant_names[i];
    const char* value = context->pixel_constant_values[i];
    if (name && value)
      add_line(context, &context->gl_pixel_declarations, "PARAM %s = { %s };", name, value);
  }
  fxc_append_line(&context->gl_pixel_declarations, "PARAM zerocinq = { 0.5,0.5,0.5,0.0 };");
}

// Goes further than fxc_clear_variables by clearing temp_used too, so that the next program or
// function declares just the registers it uses itself.
void clear_temporary_marks(EffectCompileContext* context) {
  for (int r = 0; r < FXC_TEMPORARY_COUNT; r++) {
    context->temp_held[r] = 0;
    context->temp_taken[r] = 0;
    context->temp_used[r] = 0;
  }
}

// The join declares r0 to r15 and the three mask registers in GLSL, r0 to r11 in ARB: a program
// that needs any other register cannot be written.
void check_temporaries(EffectCompileContext* context) {
  for (int r = 0; r < FXC_TEMPORARY_COUNT; r++) {
    bool declared = glsl(context) ? r < 16 || r >= 29 : r < 12;
    if (context->temp_used[r] && !declared) {
      fxc_refuse(context, "the OpenGL program needs more temporary registers than it declares");
      return;
    }
  }
}

// Leaves the source list empty, so that function_scratch can serve the next function; append_all
// is the variant that keeps the source.
void move_lines(EffectLineList* from, EffectLineList* to) {
  for (EffectLine* line = fxc_first_line(from); line; line = line->next)
    fxc_append_line(to, line->text);
  fxc_clear_lines(from);
}

// GLSL user functions of the table from first on, each with its own temporaries; their lines
// are complete statements because the join copies them as they are.
void write_glsl_functions(EffectCompileContext* context, EffectFunction* table, int first,
                          int count, EffectLineList* target) {
  uint8_t terminate = context->terminate_statements;
  context->terminate_statements = 1;
  for (int k = first; k < count; k++) {
    // This also wipes the record of registers used by the main program, so callers must check or
    // declare those before they come here.
    clear_temporary_marks(context);
    // The body is written to a scratch list first, because the registers to declare above it are
    // known once it has been translated.
    fxc_write_user_functions(&table[k], &context->function_scratch, context);
    EffectLineList signature;
    list_init(signature);
    fxc_opengl_rewrite_line(context, context->function_signature, &signature);
    move_lines(&signature, target);
    fxc_append_line(target, "{");
    for (int r = 0; r < FXC_TEMPORARY_COUNT; r++) {
      if (context->temp_used[r]) add_numbered(target, "vec4 r%d;", r);
    }
    move_lines(&context->function_scratch, target);
    fxc_append_line(target, "}");
  }
  // The vertex and pixel lines outside functions rely on the caller's setting, so it is put back.
  context->terminate_statements = terminate;
}

// Translates one pass's pixel section into a local list, then writes the temporaries it used ahead
// of it. Variables and register marks start empty, so nothing carries over from the vertex
// program, whose own temporaries must have been checked by then.
void write_pixel_code(EffectCompileContext* context, int pass, const FxcPassSections& sections) {
  context->pixel_context = 1;
  fxc_clear_variables(context);
  clear_temporary_marks(context);
  context->temporary_register_count = 0;
  fxc_restart_scratch();
  char out[FXC_LINE_LENGTH];
  // The resolved name may lie in scratch, which restarts with every statement, yet it is needed
  // after the whole section. Hence the copy.
  fxc_copy_text(out, sizeof out, fxc_resolve_operand(context, "Out", 1));
  // Functions below this index belong to earlier passes and have already been written; the split
  // adds this pass's functions from here on.
  int first_function = context->pixel_function_count;
  fxc_split_pixel_functions(context, sections.pixel_functions);
  EffectLineList body;
  list_init(body);
  fxc_translate_section(sections.shader, &body, context);
  char line[FXC_LINE_LENGTH];
  if (glsl(context)) {
    static const char* const formats[4] = {"if (%s.a>=%3.3f) discard", "if (%s.a>%3.3f) discard",
                                           "if (%s.a<=%3.3f) discard", "if (%s.a<%3.3f) discard"};
    // The test goes after the section's statements, when the output register holds its final
    // colour, and before that colour is assigned to gl_FragColor.
    if (fxc_alpha_test_line(line, sizeof line, formats, out)) fxc_append_line(&body, line);
    add_line(context, &body, "gl_FragColor = %s", out);
  }
  EffectLineList* code = &context->gl_pixel_code[pass];
  fxc_append_line(code, "");
  for (int r = 0; r < FXC_TEMPORARY_COUNT; r++) {
    if (!context->temp_used[r]) continue;
    if (glsl(context)) add_numbered(code, "vec4 r%d", r);
    if (!glsl(context) && r < 12) add_numbered(code, "TEMP r%d", r);
  }
  fxc_append_line(code, "");
  move_lines(&body, code);
  // Must follow the declarations above, since writing the functions clears temp_used.
  if (glsl(context) && sections.pixel_functions) {
    write_glsl_functions(context, context->pixel_functions, first_function,
                         context->pixel_function_count, &context->gl_pixel_functions);
  }
  context->pixel_context = 0;
}

// Picks the lines that the join copies without adding a semicolon: "" and "{" pass as they are,
// while "r0 = r1" must be terminated.
bool ends_with_terminator_free(const char* text) {
  if (!text[0]) return true;
  if (std::strchr(text, '{') || std::strchr(text, '}')) return true;
  // A loop head; a name that merely contains the letters (format, transform) is a statement.
  return std::strncmp(text, "for ", 4) == 0 || std::strncmp(text, "for(", 4) == 0;
}

void append_terminated(EffectLineList* list, const char* text) {
  char line[FXC_LINE_LENGTH];
  std::snprintf(line, sizeof line, "%s;", text);
  fxc_append_line(list, line);
}

// The source stays intact, so the join can be run again from the same lists.
void append_all(EffectLineList* to, const EffectLineList* from) {
  for (EffectLine* line = fxc_first_line(from); line; line = line->next)
    fxc_append_line(to, line->text);
}

// Writes everything that comes before the translated vertex lines and leaves main open;
// fxc_join_opengl_text closes it.
void write_glsl_main_head(EffectCompileContext* context, EffectLineList* out) {
  int32_t format = context->vertex_format;
  for (const FormatLine& entry : attribute_lines) {
    if (format & entry.bits) fxc_append_line(out, entry.line);
  }
  fxc_append_line(out, "");
  // Declared outside main and ahead of the functions, because GLSL needs a declaration before its
  // use and this makes both names visible in functions as well as in main.
  if (context->skinned) {
    fxc_append_line(out, "vec4 Weights;");
    fxc_append_line(out, "ivec4 WIndices;");
    fxc_append_line(out, "");
  }
  append_all(out, &context->gl_functions);
  fxc_append_line(out, "");
  fxc_append_line(out, "void main(void)");
  fxc_append_line(out, "{");
  fxc_append_line(out, "");
  // This fixed set has to agree with check_temporaries, which refuses programs that use any other
  // register.
  for (int r = 0; r < 16; r++) add_numbered(out, "vec4 r%d;", r);
  for (int r = 29; r < 32; r++) add_numbered(out, "vec4 r%d;", r);
  fxc_append_line(out, "");
  if (context->skinned) {
    char line[FXC_LINE_LENGTH];
    // An attribute value of 8.75 unpacks to index 2 and weight 0.75. The code runs at the top of
    // main, before any statement can read the results.
    for (char c : {'x', 'y', 'z', 'w'}) {
      std::snprintf(line, sizeof line, "WIndices.%c  = int(IWeights.%c/4.0);", c, c);
      fxc_append_line(out, line);
      std::snprintf(line, sizeof line, "Weights.%c = IWeights.%c - (float(WIndices.%c)*4.0);", c, c,
                    c);
      fxc_append_line(out, line);
    }
    fxc_append_line(out, "");
  }
}

}  // namespace

void fxc_write_opengl_declarations(EffectCompileContext* context) {
  if (glsl(context)) {
    write_glsl_declarations(context);
  } else {
    write_arb_declarations(context);
  }
}

// Both tables get the same entries, so an output name resolves alike in the main program and in a
// user function, whichever table is searched.
void fxc_write_opengl_aliases(EffectCompileContext* context) {
  for (const FxcRegisterAlias& alias : glsl_outputs) {
    fxc_add_alias(context, &context->output_aliases, alias.script_name, alias.target);
    fxc_add_alias(context, &context->function_aliases, alias.script_name, alias.target);
  }
}

void fxc_write_opengl_vertex_header(EffectCompileContext* context, int32_t) {
  if (!glsl(context)) return;  // ARB keeps the assembly names, spelled out as lines are written
  // Emptied first so that a repeated call rebuilds the table; otherwise each call would add the
  // same names again until it was full.
  context->input_aliases.count = 0;
  for (const FxcRegisterAlias& alias : glsl_inputs)
    fxc_add_alias(context, &context->input_aliases, alias.script_name, alias.target);
}

// Translates the vertex sections, checks their registers, writes the user functions and finally
// the pixel code. The order matters because the later steps clear the register marks that the
// earlier ones read.
void fxc_generate_opengl_pass(EffectCompileContext* context, int pass,
                              const FxcPassSections& sections) {
  context->pixel_context = 0;
  context->terminate_statements = 0;  // the join ends each vertex line
  // Taken before the split, so that just the functions of this pass are written below and those of
  // earlier passes are not repeated.
  int first_function = context->vertex_function_count;
  fxc_split_vertex_functions(context, sections.functions);
  // Cleared once for the pass and not for each section: all its vertex texts go to one list and
  // share its register declarations.
  for (int32_t& used : context->temp_used) used = 0;
  context->uses_address_register = 0;
  for (const char* text : sections.vertex) {
    if (text) fxc_translate_section(text, &context->gl_vertex_code[pass], context);
  }
  // Has to run before the functions are written, because that step clears the marks tested here.
  check_temporaries(context);
  if (glsl(context) && sections.functions) {
    fxc_append_line(&context->gl_functions, "");
    write_glsl_functions(context, context->vertex_functions, first_function,
                         context->vertex_function_count, &context->gl_functions);
  }
  if (!glsl(context)) {
    // ARB declares all twelve registers whether used or not. The address register is declared on
    // demand, which is known now that the sections are translated. These lines carry no semicolon;
    // the join adds it.
    for (int r = 0; r < 12; r++) add_numbered(&context->gl_temporaries[pass], "TEMP r%d", r);
    if (context->uses_address_register)
      fxc_append_line(&context->gl_temporaries[pass], "ADDRESS a0");
    fxc_append_line(&context->gl_temporaries[pass], "");
  }
  if (sections.shader) write_pixel_code(context, pass, sections);
}

void fxc_join_opengl_text(EffectCompileContext* context) {
  // With api 0 the existing text is left alone. Any other value empties it first, so a repeated
  // join replaces the text and does not extend it.
  if (context->api == 0) return;
  EffectLineList* out = &context->effect_lines;
  fxc_clear_lines(out);
  if (context->api != 1) return;  // the CPU target's program is its records
  // An ARB program must begin with this marker, so it goes ahead of the declarations.
  if (!glsl(context)) fxc_append_line(out, "!!ARBvp1.0");
  append_all(out, &context->gl_declarations);
  if (glsl(context)) write_glsl_main_head(context, out);
  fxc_append_line(out, "");
  // These lists are filled for ARB alone; in GLSL the loop finds nothing, as main already declares
  // its registers.
  for (EffectLine* line = fxc_first_line(&context->gl_temporaries[0]); line; line = line->next) {
    if (line->text[0]) {
      append_terminated(out, line->text);
    } else {
      fxc_append_line(out, "");
    }
  }
  for (EffectLine* line = fxc_first_line(&context->gl_vertex_code[0]); line; line = line->next) {
    if (ends_with_terminator_free(line->text)) {
      fxc_append_line(out, line->text);
    } else {
      append_terminated(out, line->text);
    }
  }
  // The brace closes the main opened by write_glsl_main_head; END is the ARB terminator.
  fxc_append_line(out, glsl(context) ? "}" : "END");
}
