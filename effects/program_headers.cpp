// Register aliases and program heads. The alias texts are fixed texts of the program.
#include "effects/internal/program_headers.h"

#include <cstdio>

#include "effects/internal/operands.h"
#include "effects/internal/statements.h"
#include "effects/internal/targets.h"

// Writes the text that comes before a shader's body and fills the alias tables that turn script
// register names into names valid in that text. The entry points at the end choose a variant from
// the context's hlsl and model2x flags and the target bits, and the helpers append lines to the
// context's line lists. Declarations and aliases come in matching tables, so a register number
// changed in one must change in the other. fxc_write_register_aliases has to run first, because
// the HLSL and model 2 vertex headers then replace the input aliases with the set that fits the
// vertex format.
const int32_t fxc_mapping_output_bits[8] = {0x40,  0x80,     0x100,    0x200,
                                            0x400, 0x100000, 0x200000, 0x400000};

namespace {

struct AliasPair {
  const char* script_name;
  const char* target;
};

// The o. and i. targets are members of the structure that write_output_structure emits (p0, v0,
// v1, t0 to t7), so renaming a member there breaks both halves of this table.
const AliasPair hlsl_outputs[] = {
    {"oPos", "o.p0"},      {"oDiffuse", "o.v0"},  {"oSpecular", "o.v1"}, {"oTexture0", "o.t0"},
    {"oTexture1", "o.t1"}, {"oTexture2", "o.t2"}, {"oTexture3", "o.t3"}, {"oTexture4", "o.t4"},
    {"oTexture5", "o.t5"}, {"oTexture6", "o.t6"}, {"oTexture7", "o.t7"}, {"Position", "i.p0"},
    {"Diffuse", "i.v0"},   {"Specular", "i.v1"},  {"Tex0", "i.t0"},      {"Tex1", "i.t1"},
    {"Tex2", "i.t2"},      {"Tex3", "i.t3"},      {"Tex4", "i.t4"},      {"Tex5", "i.t5"},
    {"Tex6", "i.t6"},      {"Tex7", "i.t7"},
};

const AliasPair hlsl_function_inputs[] = {
    {"Position", "ip0"}, {"Diffuse", "iv0"}, {"Specular", "iv1"}, {"Tex0", "it0"},
    {"Tex1", "it1"},     {"Tex2", "it2"},    {"Tex3", "it3"},     {"Tex4", "it4"},
    {"Tex5", "it5"},     {"Tex6", "it6"},    {"Tex7", "it7"},
};

const AliasPair assembly_outputs[] = {
    {"oPos", "oPos"},     {"oDiffuse", "oD0"},  {"oSpecular", "oD1"}, {"oTexture0", "oT0"},
    {"oTexture1", "oT1"}, {"oTexture2", "oT2"}, {"oTexture3", "oT3"}, {"oTexture4", "oT4"},
    {"oTexture5", "oT5"}, {"oTexture6", "oT6"}, {"oTexture7", "oT7"}, {"Diffuse", "v0"},
    {"Specular", "v1"},   {"Tex0", "t0"},       {"Tex1", "t1"},       {"Tex2", "t2"},
    {"Tex3", "t3"},       {"Tex4", "t4"},       {"Tex5", "t5"},       {"Tex6", "t6"},
    {"Tex7", "t7"},
};

// One table serves every model 1 vertex layout because each attribute keeps its register there.
// iPos2 and iWeights share v1: morph_lines_model1 declares v1 as the second position, while
// model1_declarations declares it as the blend weight.
const AliasPair model1_inputs[] = {
    {"iPos", "v0"},      {"iPos2", "v1"},     {"iWeights", "v1"},  {"iWIndices", "v2"},
    {"iNorm", "v3"},     {"iNorm2", "v4"},    {"iDiffuse", "v5"},  {"iSpecular", "v6"},
    {"iTexture0", "v7"}, {"iTexture1", "v8"}, {"iTexture2", "v9"}, {"Address", "a0.x"},
};

// Model 2 registers depend on the layout: iTexture0 is v4 here and v2 in model2_inputs. The
// numbers must equal those in morph_lines_model2.
const AliasPair model2_morph_inputs[] = {
    {"iPos", "v0"}, {"iPos2", "v1"}, {"iNorm", "v2"}, {"iNorm2", "v3"}, {"iTexture0", "v4"},
};
const AliasPair model2_blend_inputs[] = {
    {"iPos", "v0"},     {"iWeights", "v1"},  {"iWIndices", "v2"}, {"iNorm", "v3"},
    {"iDiffuse", "v3"}, {"iTexture0", "v4"}, {"iTexture1", "v5"}, {"iTexture2", "v6"},
};
const AliasPair model2_inputs[] = {
    {"iPos", "v0"},      {"iNorm", "v1"},     {"iDiffuse", "v1"},
    {"iTexture0", "v2"}, {"iTexture1", "v3"}, {"iTexture2", "v4"},
};

// Targets are members of VS_INPUT as listed in morph_members. The HLSL layouts keep a fixed number
// per attribute, so iNorm is i.v3 in all three tables.
const AliasPair hlsl_morph_inputs[] = {
    {"iPos", "i.v0"},   {"iPos2", "i.v1"},     {"iNorm", "i.v3"},
    {"iNorm2", "i.v4"}, {"iTexture0", "i.v7"},
};
const AliasPair hlsl_blend_inputs[] = {
    {"iPos", "i.v0"},      {"iWeights", "i.v1"},   {"iWIndices", "WInd"}, {"iNorm", "i.v3"},
    {"iDiffuse", "i.v5"},  {"iSpecular", "i.v6"},  {"iTexture0", "i.v7"}, {"iTexture1", "i.v8"},
    {"iTexture2", "i.v9"}, {"iTexture3", "i.v10"},
};
const AliasPair hlsl_inputs[] = {
    {"iPos", "i.v0"},      {"iNorm", "i.v3"},     {"iDiffuse", "i.v5"},  {"iSpecular", "i.v6"},
    {"iTexture0", "i.v7"}, {"iTexture1", "i.v8"}, {"iTexture2", "i.v9"}, {"iTexture3", "i.v10"},
};

template <int N>
void add_aliases(EffectCompileContext* context, FxcAliasTable* table, const AliasPair (&pairs)[N]) {
  for (const AliasPair& pair : pairs) fxc_add_alias(context, table, pair.script_name, pair.target);
}

template <int N>
void restart_inputs(EffectCompileContext* context, const AliasPair (&pairs)[N]) {
  // Dropping the old entries matters because the same name can need another register in the next
  // pass: with model 2, iNorm is v3 under blending and v1 without it.
  context->input_aliases.count = 0;
  add_aliases(context, &context->input_aliases, pairs);
}

// A declaration line written when its vertex-format bit is set.
struct FormatLine {
  int32_t bit;
  const char* line;
};

// Goes through the table in order, and a bit may own several rows. A format with only
// FXC_FORMAT_XYZ and FXC_FORMAT_BLEND gives three lines from model1_declarations: v0, v1 and v2.
template <int N>
void write_format_lines(EffectLineList* list, int32_t format, const FormatLine (&lines)[N]) {
  for (const FormatLine& entry : lines) {
    if (format & entry.bit) fxc_append_line(list, entry.line);
  }
}

const FormatLine model1_declarations[] = {
    {FXC_FORMAT_XYZ, "dcl_position v0"},       {FXC_FORMAT_BLEND, "dcl_blendweight v1"},
    {FXC_FORMAT_BLEND, "dcl_blendindices v2"}, {FXC_FORMAT_NORMAL, "dcl_normal v3"},
    {FXC_FORMAT_DIFFUSE, "dcl_color0 v5"},     {FXC_FORMAT_SPECULAR, "dcl_color1 v6"},
    {FXC_FORMAT_TEX0, "dcl_texcoord0 v7"},     {FXC_FORMAT_TEX1, "dcl_texcoord1 v8"},
    {FXC_FORMAT_TEX2, "dcl_texcoord2 v9"},
};
const FormatLine model2_blend_declarations[] = {
    {FXC_FORMAT_XYZ, "dcl_position v0"},       {FXC_FORMAT_BLEND, "dcl_blendweight v1"},
    {FXC_FORMAT_BLEND, "dcl_blendindices v2"}, {FXC_FORMAT_NORMAL, "dcl_normal v3"},
    {FXC_FORMAT_DIFFUSE, "dcl_color0 v3"},     {FXC_FORMAT_TEX0, "dcl_texcoord0 v4"},
    {FXC_FORMAT_TEX1, "dcl_texcoord1 v5"},     {FXC_FORMAT_TEX2, "dcl_texcoord2 v6"},
};
const FormatLine model2_declarations[] = {
    {FXC_FORMAT_XYZ, "dcl_position v0"},   {FXC_FORMAT_NORMAL, "dcl_normal v1"},
    {FXC_FORMAT_DIFFUSE, "dcl_color0 v1"}, {FXC_FORMAT_TEX0, "dcl_texcoord0 v2"},
    {FXC_FORMAT_TEX1, "dcl_texcoord1 v3"}, {FXC_FORMAT_TEX2, "dcl_texcoord2 v4"},
};
// The member names are what the i. targets of hlsl_blend_inputs and hlsl_inputs refer to, so both
// sides must use the same numbers.
const FormatLine hlsl_input_members[] = {
    {FXC_FORMAT_XYZ, "float4 v0 : POSITION;"},      {FXC_FORMAT_BLEND, "float4 v1 : BLENDWEIGHT;"},
    {FXC_FORMAT_BLEND, "DWORD v2 : BLENDINDICES;"}, {FXC_FORMAT_NORMAL, "float3 v3 : NORMAL;"},
    {FXC_FORMAT_DIFFUSE, "float4 v5 : COLOR0;"},    {FXC_FORMAT_SPECULAR, "float4 v6 : COLOR1;"},
    {FXC_FORMAT_TEX0, "float2 v7 : TEXCOORD0;"},    {FXC_FORMAT_TEX1, "float2 v8 : TEXCOORD1;"},
    {FXC_FORMAT_TEX2, "float2 v9 : TEXCOORD2;"},    {FXC_FORMAT_TEX3, "float2 v10 : TEXCOORD3;"},
};

// The calls to append_all pass the lengths of this array and the next two as literals (5, 5 and
// 6). Adding a line means changing the call too, and a count above the length would read past the
// end.
const char* const morph_lines_model1[] = {"dcl_position0 v0", "dcl_position1 v1", "dcl_normal0 v3",
                                          "dcl_normal1 v4", "dcl_texcoord v7"};
const char* const morph_lines_model2[] = {"dcl_position0 v0", "dcl_position1 v1", "dcl_normal0 v2",
                                          "dcl_normal1 v3", "dcl_texcoord v4"};
const char* const morph_members[] = {"float4 v0 : POSITION0;", "float3 v3 : NORMAL0;",
                                     "float2 v7 : TEXCOORD0;", "float4 v1 : POSITION1;",
                                     "float3 v4 : NORMAL1;",   "float2 v8 : TEXCOORD1;"};

void append_all(EffectLineList* list, const char* const* lines, int count) {
  for (int i = 0; i < count; i++) fxc_append_line(list, lines[i]);
}

// Emits, in order, the constant assignments, an empty decl block, the version line and the vertex
// declarations. The asm brace is left open so that the shader body can follow directly.
void write_assembly_vertex_header(EffectCompileContext* context, int32_t format) {
  EffectLineList* list = &context->effect_lines;
  char line[FXC_LINE_LENGTH];
  fxc_append_line(list, "");
  // Model 1 stops at register 95, while model 2 goes up to FXC_CONSTANT_REGISTERS - 1.
  int last = context->model2x ? FXC_CONSTANT_REGISTERS - 1 : 95;
  for (int r = 0; r <= last; r++) {
    const char* name = context->vertex_symbol_names[r];
    if (!name) continue;
    // The low 16 bits of the type word hold the symbol kind. A matrix fills four registers, so one
    // at register 8 is written with VertexShaderConstant4[8] and any other kind with
    // VertexShaderConstant1[8].
    int count = (context->vertex_type_words[r] & 0xFFFF) == FXC_SYM_MATRIX ? 4 : 1;
    bool fits =
        context->vertex_value_texts[r]
            ? fxc_format(line, sizeof line, "VertexShaderConstant%d[%d] = { %s };", count, r,
                         context->vertex_value_texts[r])
            : fxc_format(line, sizeof line, "VertexShaderConstant%d[%d] = <%s>;", count, r, name);
    if (!fits) fxc_refuse(context, name);
    fxc_append_line(list, line);
  }
  static const char* const head[] = {"", "VertexShader =", "decl", "{", "}", "asm", "{"};
  append_all(list, head, 7);
  fxc_append_line(list, context->model2x ? "vs.2.x" : "vs.1.1");
  // Morph is tested before blend, so a format with both bits gets the morph layout. Its lines are
  // fixed, and the other format bits have no effect on them.
  bool morph = format & FXC_FORMAT_MORPH;
  // Model 1 leaves input_aliases alone, since fxc_write_register_aliases has already filled it
  // with numbers that fit both branches.
  if (!context->model2x) {
    if (morph) {
      append_all(list, morph_lines_model1, 5);
    } else {
      write_format_lines(list, format, model1_declarations);
    }
  } else if (morph) {
    append_all(list, morph_lines_model2, 5);
    restart_inputs(context, model2_morph_inputs);
  } else if (format & FXC_FORMAT_BLEND) {
    write_format_lines(list, format, model2_blend_declarations);
    restart_inputs(context, model2_blend_inputs);
  } else {
    write_format_lines(list, format, model2_declarations);
    restart_inputs(context, model2_inputs);
  }
}

// Sends text to three places: texture and constant globals to hlsl_globals, VS_INPUT to
// hlsl_declarations, and only blank lines to effect_lines. Then it points the input aliases at the
// VS_INPUT members that suit the format.
void write_hlsl_vertex_header(EffectCompileContext* context, int pass, int32_t format) {
  char line[FXC_LINE_LENGTH];
  fxc_append_line(&context->effect_lines, "");
  for (int i = 0; i < FXC_STAGE_COUNT; i++) {
    if (!context->texture_names[i]) continue;
    if (!fxc_format(line, sizeof line, "Texture %s;", context->texture_names[i])) {
      fxc_refuse(context, context->texture_names[i]);
    }
    fxc_append_line(&context->hlsl_globals, line);
  }
  fxc_append_line(&context->effect_lines, "");
  for (int r = 0; r < FXC_CONSTANT_REGISTERS; r++) {
    const char* name = context->vertex_symbol_names[r];
    if (!name) continue;
    // The low half of the word is the symbol kind and the high half an array length. A matrix
    // whose high half is 3 becomes an array of three float4x4; with 0 it is a single float4x4.
    int32_t word = context->vertex_type_words[r];
    bool fits;
    if (context->vertex_value_texts[r]) {
      fits = fxc_format(line, sizeof line, "float4 %s = { %s };", name,
                        context->vertex_value_texts[r]);
    } else if ((word & 0xFFFF) != FXC_SYM_MATRIX) {
      fits = fxc_format(line, sizeof line, "float4 %s;", name);
    } else if (word >> 16) {
      fits = fxc_format(line, sizeof line, "float4x4 %s[%d];", name, word >> 16);
    } else {
      fits = fxc_format(line, sizeof line, "float4x4 %s;", name);
    }
    if (!fits) fxc_refuse(context, name);
    fxc_append_line(&context->hlsl_globals, line);
  }
  bool morph = format & FXC_FORMAT_MORPH;
  // VS_INPUT has no pass number in its name, so it is declared once, from the format given with
  // pass 0. The aliases below are rebuilt on every call.
  if (pass == 0) {
    EffectLineList* list = &context->hlsl_declarations;
    fxc_append_line(list, "struct VS_INPUT");
    fxc_append_line(list, "{");
    if (morph) {
      append_all(list, morph_members, 6);
    } else {
      write_format_lines(list, format, hlsl_input_members);
    }
    fxc_append_line(list, "};");
  }
  if (morph) {
    restart_inputs(context, hlsl_morph_inputs);
  } else if (format & FXC_FORMAT_BLEND) {
    restart_inputs(context, hlsl_blend_inputs);
  } else {
    restart_inputs(context, hlsl_inputs);
  }
}

// The pass number is part of the structure's name, so passes with different outputs can each have
// their own member list.
void write_output_structure(EffectCompileContext* context, EffectLineList* list, int pass,
                            int32_t outputs) {
  char line[FXC_LINE_LENGTH];
  std::snprintf(line, sizeof line, "struct VS_OUTPUT%d", pass);
  fxc_append_line(list, line);
  fxc_append_line(list, "{");
  fxc_append_line(list, context->d3d10 ? "float4 p0 : SV_POSITION;" : "float4 p0 : POSITION;");
  if (outputs & FXC_OUTPUT_DIFFUSE) fxc_append_line(list, "float4 v0 : COLOR0;");
  if (outputs & FXC_OUTPUT_SPECULAR) fxc_append_line(list, "float4 v1 : COLOR1;");
  // The mapping bits are not contiguous (index 4 is 0x400, index 5 is 0x100000), hence the lookup
  // instead of a shift. An outputs value of 0x140 matches indices 0 and 2 and gives t0 and t2, so
  // the numbers are kept and not packed.
  for (int k = 0; k < 8; k++) {
    if (!(outputs & fxc_mapping_output_bits[k])) continue;
    std::snprintf(line, sizeof line, "float4 t%d : TEXCOORD%d;", k, k);
    fxc_append_line(list, line);
  }
  fxc_append_line(list, "};");
}

// Out becomes the first free temporary (r0 in a fresh program).
void bind_pixel_output(EffectCompileContext* context) {
  // Old variables and scratch state have to go before Out is resolved, or Out could land on a
  // later temporary.
  fxc_clear_variables(context);
  fxc_restart_scratch();
  fxc_resolve_operand(context, "Out", 1);
}

void write_pixel_constant_definitions(EffectCompileContext* context, int count) {
  char line[FXC_LINE_LENGTH];
  // The index is also the register number, so a constant without a name or value leaves a gap:
  // entries 0 and 2 alone give c0 and c2.
  for (int i = 0; i < count && i < context->pixel_constant_count; i++) {
    if (!context->pixel_constant_names[i] || !context->pixel_constant_values[i]) continue;
    if (!fxc_format(line, sizeof line, "def  c%d, %s", i, context->pixel_constant_values[i])) {
      fxc_refuse(context, context->pixel_constant_names[i]);
    }
    fxc_append_line(&context->effect_lines, line);
  }
}

void write_hlsl_pixel_header(EffectCompileContext* context, int pass, int32_t outputs) {
  char line[FXC_LINE_LENGTH];
  bind_pixel_output(context);
  context->temp_used[0] = 1;
  // Only ps.1.4 has a phase instruction, so here the flag starts as if it were already written.
  // write_model1_pixel_header starts it at 0.
  context->phase_emitted = 1;
  if (context->depth_output) fxc_add_alias(context, &context->output_aliases, "Depth", "o.Depth");
  EffectLineList* list = &context->hlsl_structs;
  // PS_OUTPUT and the samplers are written once, at the first pass that has pixel code.
  bool first = !context->pixel_declarations_written;
  if (first) {
    for (int i = 0; i < context->pixel_constant_count; i++) {
      const char* name = context->pixel_constant_names[i];
      const char* value = context->pixel_constant_values[i];
      if (!name || !value) continue;
      bool fits = fxc_format(
          line, sizeof line,
          context->pixel_constant_kinds[i] == 4 ? "float4x4  %s = { %s };" : "float4  %s = { %s };",
          name, value);
      if (!fits) fxc_refuse(context, name);
      fxc_append_line(list, line);
    }
    fxc_append_line(list, "struct PS_OUTPUT");
    fxc_append_line(list, "{");
    fxc_append_line(list, "float4 Out : COLOR0;");
    if (context->depth_output) fxc_append_line(list, "float Depth : DEPTH;");
    fxc_append_line(list, "};");
  }
  write_output_structure(context, list, pass, outputs);
  if (first) {
    for (int i = 0; i < context->texture_count; i++) {
      std::snprintf(line, sizeof line, "sampler s%d = ", i);
      fxc_append_line(list, line);
      fxc_append_line(list, "sampler_state");
      fxc_append_line(list, "{");
      if (!fxc_format(line, sizeof line, "Texture = <%s>;", context->texture_names[i])) {
        fxc_refuse(context, context->texture_names[i]);
      }
      fxc_append_line(list, line);
      fxc_append_line(list, "MipFilter = LINEAR;");
      fxc_append_line(list, "MinFilter = LINEAR;");
      fxc_append_line(list, "MagFilter = LINEAR;");
      fxc_append_line(list, "};");
    }
    fxc_append_line(list, "");
    context->pixel_declarations_written = 1;
  }
}

void write_model2_pixel_header(EffectCompileContext* context, int32_t outputs) {
  EffectLineList* list = &context->effect_lines;
  char line[FXC_LINE_LENGTH];
  static const char* const head[] = {"PixelShader =", "asm", "{", "ps.2.x", ""};
  append_all(list, head, 5);
  bind_pixel_output(context);
  context->phase_emitted = 1;
  fxc_add_alias(context, &context->output_aliases, "Depth", "oDepth");
  write_pixel_constant_definitions(context, FXC_PIXEL_CONSTANTS);
  fxc_append_line(list, "");
  if (outputs & FXC_OUTPUT_DIFFUSE) fxc_append_line(list, "dcl v0");
  if (outputs & FXC_OUTPUT_SPECULAR) fxc_append_line(list, "dcl v1");
  for (int k = 0; k < 8; k++) {
    if (!(outputs & fxc_mapping_output_bits[k])) continue;
    std::snprintf(line, sizeof line, "dcl t%d", k);
    fxc_append_line(list, line);
  }
  fxc_append_line(list, "");
  for (int stage = 0; stage < FXC_STAGE_COUNT; stage++) {
    // The bindings come from the TEXTURE[n] statements of the render states, so these must be
    // parsed before this header is written or the samplers go undeclared.
    if (!fxc_texture_bindings[stage]) continue;
    std::snprintf(line, sizeof line, "dcl_2d s%d", stage);
    fxc_append_line(list, line);
  }
  fxc_append_line(list, "");
}

void write_model1_pixel_header(EffectCompileContext* context) {
  static const char* const head[] = {"PixelShader =", "asm", "{", "ps.1.4", ""};
  append_all(&context->effect_lines, head, 5);
  bind_pixel_output(context);
  context->phase_emitted = 0;
  write_pixel_constant_definitions(context, 8);
  fxc_append_line(&context->effect_lines, "");
}

}  // namespace

void fxc_write_register_aliases(EffectCompileContext* context, int target) {
  // Target 1 selects the OpenGL names only together with model2x; with model 1 it falls through to
  // the ordinary tables.
  if (target == 1 && context->model2x) {
    fxc_write_opengl_aliases(context);
  } else if (context->hlsl) {
    add_aliases(context, &context->output_aliases, hlsl_outputs);
    add_aliases(context, &context->function_aliases, hlsl_function_inputs);
  } else {
    add_aliases(context, &context->output_aliases, assembly_outputs);
  }
  // Model 2 input registers depend on the vertex format, which this function is not given, so the
  // vertex header sets them.
  if (!context->model2x) add_aliases(context, &context->input_aliases, model1_inputs);
}

void fxc_write_vertex_header(EffectCompileContext* context, int pass, int32_t format, int32_t) {
  int32_t vertex_format = format & ~(FXC_DECL_IN_ASM | FXC_TARGET_D3D9 | FXC_TARGET_OPENGL);
  // OpenGL is chosen only when its bit stands alone. With both target bits set the comparison
  // fails and one of the other two headers is written.
  if ((format & (FXC_TARGET_D3D9 | FXC_TARGET_OPENGL)) == FXC_TARGET_OPENGL) {
    fxc_write_opengl_vertex_header(context, vertex_format);
  } else if (context->hlsl) {
    write_hlsl_vertex_header(context, pass, vertex_format);
  } else {
    write_assembly_vertex_header(context, vertex_format);
  }
}

// hlsl is tested first, so model2x does not affect the choice when both flags are set.
void fxc_write_pixel_header(EffectCompileContext* context, int pass, int32_t outputs) {
  if (context->hlsl) {
    write_hlsl_pixel_header(context, pass, outputs);
  } else if (context->model2x) {
    write_model2_pixel_header(context, outputs);
  } else {
    write_model1_pixel_header(context);
  }
}
