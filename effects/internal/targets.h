// The translator's other targets: the Direct3D 10 differences of the HLSL text, the OpenGL
// vertex program (GLSL for a MODEL2X technique, else ARB assembly) and the CPU vertex program.
// The driver hands each pass's section texts over; the targets fill the context's lists.
#pragma once

#include <string>
#include <vector>

#include "effects/internal/compile_context.h"

constexpr int FXC_VERTEX_SECTION_COUNT = 11;  // POSITION, DIFFUSE, SPECULAR, MAPPING0 to 7

// One pass's gathered section texts (null when absent).
struct FxcPassSections {
  const char* vertex[FXC_VERTEX_SECTION_COUNT];
  const char* shader;
  const char* functions;
  const char* pixel_functions;
};

// Direct3D 10.
void fxc_write_d3d10_skinning(EffectLineList* list);
// The discard line of the pass's alpha test (nothing unless ALPHATEST is TRUE).
void fxc_write_d3d10_alpha_test(EffectLineList* list);
// The alpha test line for an operand, from four formats (LESS, LEQUAL, GREATER, any other
// comparison) that take the operand and the reference; false when the pass has no alpha test.
bool fxc_alpha_test_line(char* line, int capacity, const char* const formats[4],
                         const char* operand);

// OpenGL.
void fxc_write_opengl_declarations(EffectCompileContext* context);
void fxc_write_opengl_aliases(EffectCompileContext* context);
void fxc_write_opengl_vertex_header(EffectCompileContext* context, int32_t format);
void fxc_generate_opengl_pass(EffectCompileContext* context, int pass,
                              const FxcPassSections& sections);
// Rebuilds effect_lines as the vertex program of pass 0; nothing for Direct3D assembly.
void fxc_join_opengl_text(EffectCompileContext* context);
// Rewrites one translated line into the target's spelling (OpenGL only; false when refused).
bool fxc_opengl_rewrite_line(EffectCompileContext* context, const char* line, EffectLineList* list);

// A declared name as GLSL code writes it: a word GLSL reserves gets a '_' after it.
std::string fxc_glsl_name(const char* name);
// The mnemonic and the operands (cut at top-level commas) of an assembly line.
void fxc_split_instruction(const char* line, std::string* mnemonic,
                           std::vector<std::string>* operands);

// CPU.
void fxc_generate_cpu_pass(EffectCompileContext* context, int pass,
                           const FxcPassSections& sections);
// Turns one assembly line of a vertex section into instruction records of the current program.
void fxc_append_cpu_line(EffectCompileContext* context, const char* line);
void fxc_free_cpu_programs(EffectCompileContext* context);
