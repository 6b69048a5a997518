// The state of one effect translation: output line lists, symbol tables, register aliases,
// temporaries, user functions, render-state blocks, error flags and the line tables of the
// error mapping. A render buffer keeps its context from its first compile until it is
// destroyed; fxc_free_context releases what the context owns.
#pragma once

#include <cstdint>

#include "effects/effects.h"
#include "effects/internal/cpu_program.h"
#include "effects/internal/effect_lists.h"
#include "effects/internal/render_states.h"

constexpr int FXC_MAX_PASSES = 8;  // pass slots of the context (passes 0-3 are used)
constexpr int FXC_MAX_TECHNIQUES = 4;
constexpr int FXC_PASSES_PER_TECHNIQUE = 4;
constexpr int FXC_STATE_BLOCKS = FXC_MAX_TECHNIQUES * FXC_PASSES_PER_TECHNIQUE;
constexpr int FXC_CONSTANT_REGISTERS = 256;
constexpr int FXC_PIXEL_CONSTANTS = 256;
constexpr int FXC_ALIAS_CAPACITY = 32;
constexpr int FXC_TEMPORARY_COUNT = 32;
constexpr int FXC_FUNCTION_TABLE_SIZE = 64;
constexpr int FXC_MAX_USER_FUNCTIONS = 32;  // calls find only the first 32 of a table
constexpr int FXC_MAX_LOOP_DEPTH = 4;
constexpr int FXC_STATEMENT_TEXT_LENGTH = 1024;
constexpr int FXC_PARAMETER_NAME_LENGTH = 64;

constexpr int FXC_TEMP_RESERVED = 666;  // taken mark of a user-function parameter register

// Option word of fxc_translate_description.
constexpr uint32_t FXC_TARGET_OPENGL = 0x1;
constexpr uint32_t FXC_TARGET_D3D9 = 0x2;
constexpr uint32_t FXC_TARGET_CPU = 0x4000;
constexpr uint32_t FXC_DECL_IN_ASM = 0x10000;
constexpr uint32_t FXC_TARGET_D3D10 = 0x80000;
constexpr uint32_t FXC_CAP_MULTITEXTURE = 0x800;
constexpr uint32_t FXC_CAP_DOT3 = 0x1000;
constexpr uint32_t FXC_CAP_PS14 = 0x2000;
constexpr uint32_t FXC_CAP_PS20 = 0x40000;

// Vertex symbol type codes (low 16 bits of a type word; the high 16 bits hold an array length).
enum FxcSymbolType : int32_t {
  FXC_SYM_NONE = 0,
  FXC_SYM_MATRIX = 1,
  FXC_SYM_VECTOR = 2,
  FXC_SYM_DWORD = 3,
};

struct FxcRegisterAlias {
  const char* script_name;
  const char* target;
};

struct FxcAliasTable {
  FxcRegisterAlias entries[FXC_ALIAS_CAPACITY];
  int32_t count;
};

struct EffectCompileContext {
  int32_t api;  // 0 Direct3D, 1 OpenGL, 2 CPU
  int32_t last_lookup_index;
  int32_t last_lookup_register_count;
  int32_t declared_variable_count;
  int32_t
      program_serial;  // counts the programs begun, so a record can tell it was bound in this one

  EffectLineList effect_lines;  // the working list
  EffectLineList pass_vertex_function[FXC_MAX_PASSES];
  EffectLineList pass_vertex_user_functions[FXC_MAX_PASSES];
  EffectLineList pass_pixel_function[FXC_MAX_PASSES];
  EffectLineList pass_pixel_user_functions[FXC_MAX_PASSES];
  EffectLineList pass_states[FXC_MAX_PASSES];
  EffectLineList hlsl_globals;
  EffectLineList function_scratch;
  EffectLineList hlsl_structs;
  EffectLineList hlsl_declarations;

  int32_t pass_count;
  int32_t temporary_register_count;
  int32_t pass_outputs[FXC_MAX_PASSES];
  int32_t vertex_format;
  uint8_t binding;      // call arguments are being bound (macro expansion)
  int32_t macro_depth;  // macros being expanded inside one another

  // Pixel constants in declaration order; entry i is pixel constant register c i.
  char* pixel_constant_names[FXC_PIXEL_CONSTANTS];
  uint8_t pixel_constant_kinds[FXC_PIXEL_CONSTANTS];  // 1 vector, 4 matrix
  char* pixel_constant_values[FXC_PIXEL_CONSTANTS];
  int32_t pixel_constant_count;

  // Vertex constants by constant register.
  char* vertex_value_texts[FXC_CONSTANT_REGISTERS];
  char* vertex_symbol_names[FXC_CONSTANT_REGISTERS];
  int32_t vertex_type_words[FXC_CONSTANT_REGISTERS];
  int32_t vertex_register_count;

  char* texture_names[FXC_STAGE_COUNT];
  int32_t texture_count;

  FxcAliasTable input_aliases;
  FxcAliasTable output_aliases;
  FxcAliasTable function_aliases;

  EffectVariableList variables;        // the program's names
  EffectVariableList local_variables;  // a macro's parameters while its call is bound

  RenderStateSet state_blocks[FXC_STATE_BLOCKS];  // technique x 4 + pass
  EffectLineList* output_list;
  int32_t selected_technique;
  char render_state_error_text[FXC_RENDER_STATE_ERROR_LENGTH];
  int32_t render_state_error_line;  // where render_state_error_text was found, from 0

  EffectFunctionList macros;  // EffectFunctionNode
  // The user functions, up to FXC_FUNCTION_TABLE_SIZE of each; the tables (malloc'd, owned)
  // grow as functions are added: at full size they were nine tenths of the context.
  EffectFunction* vertex_functions;
  EffectFunction* pixel_functions;
  int32_t vertex_function_count;
  int32_t pixel_function_count;
  int32_t vertex_function_capacity;
  int32_t pixel_function_capacity;
  int32_t pass_vertex_function_count[FXC_MAX_PASSES];
  int32_t pass_pixel_function_count[FXC_MAX_PASSES];

  uint8_t phase_emitted;
  uint8_t pixel_context;
  int32_t pixel_instruction_count;
  uint8_t destination_read;
  uint8_t uses_pixel_shader;
  uint8_t model2x;
  uint8_t hlsl;
  uint8_t skinned;
  uint8_t morphed;
  uint8_t d3d10;
  uint8_t terminate_statements;
  uint8_t colour_or_depth;
  uint8_t pixel_declarations_written;  // PS_OUTPUT and the samplers are in the HLSL text

  int32_t temp_held[FXC_TEMPORARY_COUNT];
  int32_t temp_taken[FXC_TEMPORARY_COUNT];
  int32_t temp_used[FXC_TEMPORARY_COUNT];
  uint8_t in_user_function;
  int32_t loop_depth;

  int32_t flow_control;  // shifted left by 10 it is the D3DX compile flags
  int32_t depth_output;

  char failing_statement[FXC_STATEMENT_TEXT_LENGTH];
  uint8_t statement_active;  // a statement is being translated: its text names any error
  uint8_t syntax_error;
  uint8_t modifier_error;
  int32_t error_line;

  // Error mapping: first effect-text line of user function j in pass slot i, per program,
  // and the lines of the vertex (0) and pixel (1) main function heads per pass slot.
  int32_t vertex_function_lines[FXC_FUNCTION_TABLE_SIZE + 1][FXC_MAX_PASSES];
  int32_t pixel_function_lines[FXC_FUNCTION_TABLE_SIZE + 1][FXC_MAX_PASSES];
  int32_t pass_function_lines[FXC_MAX_PASSES][2];
  char* function_header_texts[2][FXC_MAX_PASSES][FXC_FUNCTION_TABLE_SIZE];

  // OpenGL target: vertex and fragment code per pass, declarations, user functions and the
  // ARB temporary declarations per pass.
  EffectLineList gl_vertex_code[FXC_MAX_PASSES];
  EffectLineList gl_pixel_code[FXC_MAX_PASSES];
  EffectLineList gl_declarations;
  EffectLineList gl_pixel_declarations;
  EffectLineList gl_functions;
  EffectLineList gl_pixel_functions;
  EffectLineList gl_temporaries[FXC_MAX_PASSES];
  uint8_t uses_address_register;  // an ARB program that indexes declares a0

  // CPU target: one program per pass (heap, with its work buffers).
  CpuVertexProgram* cpu_programs[FXC_MAX_PASSES];
  CpuVertexProgram* current_cpu_program;

  // Initial vertex values as numbers, for the CPU target, which is not handed text. Pixel
  // constants only ever reach a target as text.
  float vertex_values[FXC_CONSTANT_REGISTERS][4];

  // The HLSL user function being written: its signature and parameters.
  char function_signature[FXC_LINE_LENGTH];
  char parameter_names[FXC_MAX_PARAMETERS][FXC_PARAMETER_NAME_LENGTH];
  int32_t parameter_types[FXC_MAX_PARAMETERS];
};

void fxc_init_context(EffectCompileContext* context);
void fxc_reset_context(EffectCompileContext* context);

// The description cannot be translated (a capacity exceeded, a text too long for its field, no
// technique the device can run): it is refused as a syntax error. Outside a statement the reason
// becomes the failing-statement text of the message.
void fxc_refuse(EffectCompileContext* context, const char* what);
