// Internal to platform/d3dx9/: the records of the effect runtime. Effect text is parsed into an
// FxEffectText (parameters, techniques, passes with their state assignments and the assembly of
// their shaders); the shaders are translated to GLSL; the effect object then applies a pass's
// assignments to the device through its ordinary calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/internal/d3d9_internal.h"
#include "platform/d3dx9_effect.h"

// ---- Errors -------------------------------------------------------------------------------------
// The first one found, with its place in the effect text (1-based line and column).
struct FxError {
  bool failed = false;
  int line = 0, column = 0;
  int code = 0;  // the X number of the message
  std::string text;
};

// Codes of the messages, in the ranges D3DX uses: effect syntax, then shader assembly.
constexpr int FX_ERROR_SYNTAX = 3000;
constexpr int FX_ERROR_REDEFINITION = 3003;
constexpr int FX_ERROR_UNDECLARED = 3004;
constexpr int FX_ERROR_STATE = 3025;
constexpr int FX_ERROR_UNSUPPORTED = 3501;
constexpr int FX_ERROR_ASM_SYNTAX = 5000;
constexpr int FX_ERROR_ASM_INSTRUCTION = 5001;
constexpr int FX_ERROR_ASM_REGISTER = 5002;
constexpr int FX_ERROR_ASM_VERSION = 5003;
constexpr int FX_ERROR_ASM_VALIDATION = 5004;

void fx_fail(FxError* error, int line, int column, int code, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// ---- Parsed effect text -------------------------------------------------------------------------
enum FxParameterType { FX_PARAM_TEXTURE, FX_PARAM_MATRIX, FX_PARAM_VECTOR, FX_PARAM_FLOAT };

struct FxParameter {
  std::string name;
  FxParameterType type;
  float value[16];                 // a matrix row-major; a vector or float in the first components
  IDirect3DBaseTexture9* texture;  // held with a reference
};

enum FxAssignmentKind {
  FX_ASSIGN_RENDER_STATE,
  FX_ASSIGN_STAGE_STATE,
  FX_ASSIGN_SAMPLER_STATE,
  FX_ASSIGN_TEXTURE,      // Texture[n] = <param>
  FX_ASSIGN_VS_CONSTANT,  // VertexShaderConstantN[r] = <param> or { floats }
  FX_ASSIGN_PS_CONSTANT,
};

struct FxAssignment {
  FxAssignmentKind kind;
  DWORD state;    // render state, stage state or sampler state number
  DWORD index;    // stage, sampler or first register
  DWORD value;    // when no parameter gives it
  int parameter;  // index into the effect's parameters, -1 for a literal
  int registers;  // constants: registers written
  float literal[16];
  int line, column;
};

enum FxShaderModel { FX_SHADER_NONE, FX_SHADER_VS11, FX_SHADER_PS14 };

// An asm { } block, where it starts in the effect text, or an HLSL "compile <profile> f()".
struct FxShaderText {
  bool assigned = false;       // the pass names this shader (NULL included)
  bool present = false;        // with assembly
  bool compiled = false;       // HLSL: only its profile is kept, as nothing here compiles HLSL
  DWORD compiled_version = 0;  // D3DVS_VERSION / D3DPS_VERSION of the HLSL profile
  std::string source;
  int line = 0, column = 0;
};

struct FxPassText {
  std::string name;
  int line;
  std::vector<FxAssignment> assignments;
  FxShaderText vertex_shader, pixel_shader;
};

struct FxTechniqueText {
  std::string name;
  int line;
  std::vector<FxPassText> passes;
};

struct FxEffectText {
  std::vector<FxParameter> parameters;
  std::vector<FxTechniqueText> techniques;
};

// Parses `text` (length bytes, not necessarily terminated). False with *error on the first fault.
bool fx_parse_effect(const char* text, size_t length, FxEffectText* effect, FxError* error);
int fx_find_parameter(const FxEffectText& effect, const char* name);

// ---- State names and value words (d3dx9_states.cpp) ---------------------------------------------
enum FxValueKind {
  FX_VALUES_NUMBER,  // numbers only
  FX_VALUES_BOOL,
  FX_VALUES_ZBUFFER,
  FX_VALUES_FILL,
  FX_VALUES_SHADE,
  FX_VALUES_BLEND,
  FX_VALUES_CULL,
  FX_VALUES_CMP,
  FX_VALUES_STENCILOP,
  FX_VALUES_TEXTUREOP,
  FX_VALUES_TEXTUREARG,
  FX_VALUES_FILTER,
  FX_VALUES_ADDRESS,
  FX_VALUES_FLOAT,  // stored as the bits of a float
  FX_VALUES_ZBIAS,  // the older integer bias, stored as a float depth bias
};

struct FxStateName {
  const char* name;
  FxAssignmentKind kind;
  DWORD state;
  FxValueKind values;
  bool indexed;  // takes [n]
};

const FxStateName* fx_find_state(const char* name);
// The value of a word for a state's kind of values; false when the word is not one of them.
bool fx_value_word(FxValueKind kind, const char* word, DWORD* value);
// A number written for a state: the float kinds take the bits of the number.
DWORD fx_state_number(FxValueKind kind, double number);

// ---- Shader assembly (d3dx9_asm.cpp), shared by the two translators -----------------------------
enum FxRegisterFile {
  FX_REG_TEMP,          // r
  FX_REG_INPUT,         // v
  FX_REG_CONST,         // c
  FX_REG_ADDRESS,       // a0
  FX_REG_TEXTURE,       // t (pixel)
  FX_REG_POSITION,      // oPos
  FX_REG_COLOUR_OUT,    // oD
  FX_REG_TEXCOORD_OUT,  // oT
  FX_REG_FOG,           // oFog
  FX_REG_POINT_SIZE,    // oPts
};

struct FxOperand {
  FxRegisterFile file;
  int index;
  bool relative;  // c[a0.x + index]
  bool negate;
  bool complement;                     // 1 - x (pixel)
  bool bias, signed_scale, times_two;  // _bias, _bx2, _x2 (pixel sources)
  int divide;                          // texld/texcrd _dz (3) or _dw (4), else 0
  uint8_t swizzle[4];                  // source components; identity when none is written
  int swizzle_length;                  // 0 when none was written
  uint8_t mask;                        // destination write mask, bits x y z w
};

struct FxInstruction {
  std::string opcode;  // without modifiers, lower case
  int scale;           // instruction modifier: 0, or +1/+2/+3 for _x2/_x4/_x8, -1/-2/-3 for _d2...
  bool saturate;
  bool coissue;  // written with a leading '+'
  std::vector<FxOperand> operands;
  std::vector<std::string> words;  // raw operand texts (dcl usage, def numbers)
  int line, column;
};

struct FxAssembly {
  std::string version;  // as written, e.g. "vs.1.1"
  int version_line, version_column;
  std::vector<FxInstruction> instructions;
};

// Splits a shader's text into instructions; the places refer to the effect text.
bool fx_parse_assembly(const FxShaderText& shader, FxAssembly* assembly, FxError* error);
// Parses one operand text ("-r0.xyz", "c[a0.x+3]", "r1_bx2.a"); false when it is not one.
bool fx_parse_operand(const std::string& text, bool destination, FxOperand* operand);
const char* fx_register_name(FxRegisterFile file);

// ---- Translators --------------------------------------------------------------------------------
// GLSL for the device's backend, with the pass needs they found.
// What both translators keep of the instruction being translated and of the program they write.
struct FxTranslation {
  FxError* error;
  int line, column;  // of the instruction being translated
  std::string body;  // the GLSL statements written so far
};

// Reports an error at the instruction being translated.
void fx_shader_fail(FxTranslation* t, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Appends GLSL text to the program's body.
void fx_shader_emit(FxTranslation* t, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

struct FxShaderNeeds {
  int highest_stage;  // highest texture stage sampled, -1 for none
};

// *outputs gets the D3D9_SHADER_WRITES_* bits of the outputs the program writes.
bool fx_translate_vs11(const FxAssembly& assembly, std::string* glsl, uint32_t* outputs,
                       FxError* error);
bool fx_translate_ps14(const FxAssembly& assembly, std::string* glsl, FxShaderNeeds* needs,
                       FxError* error);
// The version line a shader text starts with, and whether it is one this runtime translates.
FxShaderModel fx_shader_model(const FxAssembly& assembly);
// The D3DVS_VERSION / D3DPS_VERSION of a version word ("vs.2.0", "vs_3_0", "ps.2.x", "ps_2_b"):
// a letter for the minor number counts as 1. 0 when the word is not a version of that kind.
DWORD fx_shader_version(const std::string& word, bool vertex);
