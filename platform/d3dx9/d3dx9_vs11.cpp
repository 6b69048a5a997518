// vs.1.1 assembly to a GLSL 3.30 vertex program. Inputs are bound by their dcl_ usage to the
// attributes the device feeds from the vertex format; constants are the uniform array u_c; the
// outputs become the varyings the pixel side reads, colours saturated as Direct3D does. The
// program is checked as Direct3D's validator would: register ranges, one constant and one input
// register read per instruction, no read of an unwritten temporary component, oPos written.
//
// Sections:
//   Instruction table
//   Input usages: the attribute each dcl_ usage reads
//   Translator state: errors and the program text it writes
//   Operand texts: swizzles, masks, registers and sources as GLSL writes them
//   Register checks: sources, destinations, written components and read ports
//   Declarations
//   Instructions: operands and one GLSL statement per instruction
//   Program text: helpers, outputs and the whole vertex program
//   Entry point
#include <cstdio>
#include <cstring>

#include "platform/d3dx9/internal/d3dx9_internal.h"

namespace {

// ---- Instruction table --------------------------------------------------------------------------

constexpr int VS_INPUTS = 16;
// Sizes the per-temporary arrays, bounds the register checks and sets how many r variables the
// program declares, so r0 to r11 exist everywhere or nowhere.
constexpr int VS_TEMPS = 12;
// Declarations are not counted; the 129th other instruction ends the translation.
constexpr int VS_MAX_INSTRUCTIONS = 128;

// Selects the branch of translate_instruction that decides which source components are read and
// how the expression is built. A mov to a0 is recognised by its destination instead, before the
// shape is looked at.
enum Shape { COMPONENTWISE, DOT, SCALAR, MATRIX, LIT, DST, ADDRESS };

// One row describes everything the translator needs to know about an opcode before it builds the
// expression.
struct OpInfo {
  const char* name;
  // Source operands only. The destination is one more word, except for nop, where 0 means no
  // operands at all.
  int sources;
  Shape shape;
  int width;  // DOT and MATRIX: components of the dot product; MATRIX: registers in `rows`
  // Also the number of result components that carry a value: m4x3 reads three consecutive
  // registers from its second source and writes x, y and z.
  int rows;
};

// A new COMPONENTWISE or SCALAR row also needs its own case in componentwise_expression or
// scalar_expression. Names not matched there fall through to the last return and would be emitted
// as frc or logp.
const OpInfo OPS[] = {
    {"mov", 1, COMPONENTWISE, 0, 0}, {"add", 2, COMPONENTWISE, 0, 0},
    {"sub", 2, COMPONENTWISE, 0, 0}, {"mul", 2, COMPONENTWISE, 0, 0},
    {"mad", 3, COMPONENTWISE, 0, 0}, {"slt", 2, COMPONENTWISE, 0, 0},
    {"sge", 2, COMPONENTWISE, 0, 0}, {"min", 2, COMPONENTWISE, 0, 0},
    {"max", 2, COMPONENTWISE, 0, 0}, {"frc", 1, COMPONENTWISE, 0, 0},
    {"dp3", 2, DOT, 3, 0},           {"dp4", 2, DOT, 4, 0},
    {"rcp", 1, SCALAR, 0, 0},        {"rsq", 1, SCALAR, 0, 0},
    {"exp", 1, SCALAR, 0, 0},        {"expp", 1, SCALAR, 0, 0},
    {"log", 1, SCALAR, 0, 0},        {"logp", 1, SCALAR, 0, 0},
    {"m4x4", 2, MATRIX, 4, 4},       {"m4x3", 2, MATRIX, 4, 3},
    {"m3x4", 2, MATRIX, 3, 4},       {"m3x3", 2, MATRIX, 3, 3},
    {"m3x2", 2, MATRIX, 3, 2},       {"lit", 1, LIT, 0, 0},
    {"dst", 2, DST, 0, 0},           {"nop", 0, COMPONENTWISE, 0, 0},
};

// The match is exact, so the opcode has to arrive in lower case. An unknown name gives null, which
// translate_instruction reports.
const OpInfo* find_op(const std::string& name) {
  for (const OpInfo& op : OPS)
    if (name == op.name) return &op;
  return nullptr;
}

// ---- Input usages -------------------------------------------------------------------------------

// Attribute locations the device's vertex input uses for a usage; -1 when the device never
// feeds it (the register then reads (0, 0, 0, 1)).
int attribute_location(const std::string& usage, int index) {
  if (usage == "position" && index == 0) return 0;
  if (usage == "normal" && index == 0) return 1;
  if (usage == "color" && index == 0) return 2;
  // Texture coordinates follow the three fixed attributes, so texcoord0 reads location 3 and
  // texcoord2 reads location 5.
  if (usage == "texcoord" && index < D3D9_STAGE_COUNT) return 3 + index;
  return -1;
}

// Separates a misspelt usage, which is an error, from a valid one the device does not feed. For
// example, dcl_tangent passes here although attribute_location gives -1 for it.
bool known_usage(const std::string& usage) {
  static const char* const usages[] = {"position", "blendweight", "blendindices", "normal",
                                       "psize",    "texcoord",    "tangent",      "binormal",
                                       "color",    "fog",         "depth",        "sample"};
  for (const char* u : usages)
    if (usage == u) return true;
  return false;
}

// ---- Translator state ---------------------------------------------------------------------------

struct Translator : FxTranslation {
  // Set by translate_dcl. An input must be declared before an instruction may read it, and only
  // declared inputs appear in the program text.
  bool declared[VS_INPUTS];
  // Meaningful only where declared is true: the array starts as zeros, and 0 is a real location.
  int location[VS_INPUTS];
  // Bit 0 stands for x and bit 3 for w. Bits are only added, never cleared.
  uint8_t written[VS_TEMPS];  // components of each temporary written so far
  // A relative constant read is refused until this is set.
  bool address_written;
  // Writing any component of oPos is enough to set it; it is tested once, after the last
  // instruction.
  bool position_written;
  uint32_t outputs;  // D3D9_SHADER_WRITES_* so far
  // What depends on the vertex inputs (else on constants alone): per temporary, a0, and the
  // colour and coordinate outputs (bits as D3D9_SHADER_WRITES_*, bit 9 for oD0).
  bool temp_varies[VS_TEMPS];
  bool address_varies;
  uint32_t output_varies;
  // Worked out before the instruction is translated and read by note_written afterwards, so it
  // must be reset for each instruction.
  bool sources_vary;  // of the instruction being translated
  bool instructions_started;
};

// ---- Operand texts ------------------------------------------------------------------------------

const char COMPONENT[] = "xyzw";

// An identity swizzle yields no text. Otherwise all four positions are spelt out, so a replicated
// y becomes ".yyyy" and the operand stays a vec4. Each entry must be 0 to 3, as it indexes
// COMPONENT.
std::string swizzle_text(const FxOperand& op) {
  bool identity = true;
  for (int i = 0; i < 4; i++) identity = identity && op.swizzle[i] == i;
  if (identity) return "";
  std::string s = ".";
  for (int i = 0; i < 4; i++) s += COMPONENT[op.swizzle[i]];
  return s;
}

// A mask of 0x5 gives ".xz". A zero mask would give a lone dot, which is not GLSL, so
// translate_instruction refuses it first.
std::string mask_text(uint8_t mask) {
  std::string s = ".";
  for (int i = 0; i < 4; i++)
    if (mask & (1u << i)) s += COMPONENT[i];
  return s;
}

// The register itself, as GLSL names it, `offset` registers further (matrix rows).
std::string register_text(const FxOperand& op, int offset) {
  char text[48];
  switch (op.file) {
    case FX_REG_TEMP: snprintf(text, sizeof(text), "r%d", op.index + offset); break;
    case FX_REG_INPUT: snprintf(text, sizeof(text), "v%d", op.index + offset); break;
    // A fixed index is known to be in range by now and reads u_c directly. A relative one is known
    // only at run time, so it goes through the helper cr, which returns zeros outside the array;
    // GLSL leaves such an access undefined. With a0, c5 at offset 1 becomes "cr(a0 + 6)".
    case FX_REG_CONST:
      if (op.relative)
        snprintf(text, sizeof(text), "cr(a0 + %d)", op.index + offset);
      else
        snprintf(text, sizeof(text), "u_c[%d]", op.index + offset);
      break;
    // Not reached for a source that passed check_source, which refuses every other register file.
    default: snprintf(text, sizeof(text), "vec4(0.0)"); break;
  }
  return text;
}

// The brackets keep the minus with its operand when the text is placed in a larger expression: a
// negated r1 with a y swizzle becomes "(-r1.yyyy)".
std::string source_text(const FxOperand& op, int offset = 0) {
  std::string s = register_text(op, offset) + swizzle_text(op);
  return op.negate ? "(-" + s + ")" : s;
}

// One component of a source, as a float.
std::string scalar_text(const FxOperand& op, int component) {
  // The component argument is a position in the swizzle, not a register component: position 0 of
  // ".wzyx" reads w.
  std::string s = register_text(op, 0) + "." + COMPONENT[op.swizzle[component]];
  return op.negate ? "(-" + s + ")" : s;
}

// ---- Register checks ----------------------------------------------------------------------------

// Checks a source register and the components it reads (bits of the swizzled components).
bool check_source(Translator* t, const FxOperand& op, uint8_t read, int rows) {
  // Negation is the one source modifier left out of this test, because source_text and scalar_text
  // can express it.
  if (op.complement || op.bias || op.signed_scale || op.times_two || op.divide) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "source modifier not allowed in vs.1.1");
    return false;
  }
  switch (op.file) {
    case FX_REG_TEMP:
      // A break leads to the shared range error after the switch. The span counts, not just the
      // first register: r10 with three rows fails, since 10 + 3 exceeds 12.
      if (op.index + rows > VS_TEMPS) break;
      for (int row = 0; row < rows; row++) {
        // Keeps the bits that are read but not yet written. Reading xyz (0x7) when only xy (0x3)
        // is written leaves 0x4, whose lowest set bit is 2, so the message names z.
        uint8_t unwritten = read & ~t->written[op.index + row];
        if (unwritten) {
          fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "reading uninitialized component %c of r%d",
                         COMPONENT[__builtin_ctz(unwritten)], op.index + row);
          return false;
        }
      }
      return true;
    case FX_REG_INPUT:
      if (op.index + rows > VS_INPUTS) break;
      for (int row = 0; row < rows; row++) {
        // A declared input is readable in all four components, so the read mask plays no part
        // here.
        if (!t->declared[op.index + row]) {
          fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "input register v%d is not declared",
                         op.index + row);
          return false;
        }
      }
      return true;
    case FX_REG_CONST:
      // For a relative operand this covers only the fixed part of the index; what a0 adds is
      // checked by cr when the shader runs.
      if (op.index + rows > D3D9_VS_CONSTANT_COUNT) break;
      if (op.relative && !t->address_written) {
        fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "a0 is read before it is written");
        return false;
      }
      return true;
    default:
      fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "%s cannot be read in vs.1.1",
                     fx_register_name(op.file));
      return false;
  }
  // Only the range breaks arrive here. The last register of the span is named, so r10 with three
  // rows reports r12.
  fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "register %s%d out of range", fx_register_name(op.file),
                 op.index + rows - 1);
  return false;
}

// Maps positions in the swizzle to the register components they fetch. With ".wzyx", positions x
// and y (0x3) fetch w and z, giving 0xC.
uint8_t swizzled(const FxOperand& op, uint8_t positions) {
  uint8_t bits = 0;
  for (int i = 0; i < 4; i++)
    if (positions & (1u << i)) bits |= static_cast<uint8_t>(1u << op.swizzle[i]);
  return bits;
}

// The destination as GLSL names it; false when it cannot be written.
bool destination_text(Translator* t, const FxOperand& op, std::string* text) {
  char name[16];
  // Stays 1 for oPos, the fog and the point size, which have a single register each, so index 0
  // alone is valid for them.
  int limit = 1;
  switch (op.file) {
    case FX_REG_TEMP:
      limit = VS_TEMPS;
      snprintf(name, sizeof(name), "r%d", op.index);
      break;
    case FX_REG_POSITION: snprintf(name, sizeof(name), "o_pos"); break;
    case FX_REG_COLOUR_OUT:
      limit = 2;
      snprintf(name, sizeof(name), "o_d%d", op.index);
      break;
    case FX_REG_TEXCOORD_OUT:
      limit = 8;
      snprintf(name, sizeof(name), "o_t%d", op.index);
      break;
    case FX_REG_FOG: snprintf(name, sizeof(name), "o_fog"); break;
    case FX_REG_POINT_SIZE: snprintf(name, sizeof(name), "o_pts"); break;
    // Constants and inputs are read-only and end up here. a0 does not, because
    // translate_instruction handles it before calling this.
    default:
      fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "%s cannot be written", fx_register_name(op.file));
      return false;
  }
  if (op.index >= limit) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "register %s%d out of range",
                   fx_register_name(op.file), op.index);
    return false;
  }
  // These flags make sense on a source only. The output text is set after this test, so a failed
  // call leaves it unchanged.
  if (op.negate || op.complement || op.relative) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "invalid destination");
    return false;
  }
  *text = name;
  return true;
}

// Tells whether a value can differ between vertices of one draw. A constant does so only when it
// is picked through an a0 that itself varies.
bool source_varies(const Translator& t, const FxOperand& s, int rows) {
  if (s.file == FX_REG_INPUT) return true;
  if (s.file == FX_REG_CONST) return s.relative && t.address_varies;
  if (s.file != FX_REG_TEMP) return false;
  // This runs before check_source has tested the range, so the loop must stop at the end of the
  // array itself.
  for (int row = 0; row < rows && s.index + row < VS_TEMPS; row++)
    if (t.temp_varies[s.index + row]) return true;
  return false;
}

// Gives oT0 to oT7 bits 0 to 7. oD0 has a private bit, used only for tracking variation, and
// registers whose variation is not tracked give 0.
uint32_t output_bit(const FxOperand& op) {
  if (op.file == FX_REG_TEXCOORD_OUT) return 1u << op.index;
  if (op.file == FX_REG_COLOUR_OUT) return op.index == 1 ? D3D9_SHADER_WRITES_SPECULAR : 1u << 9;
  return 0;
}

// Records the effect of a finished instruction. The varying marks are never taken back, even if a
// constant later overwrites the register; the worst result is an output interpolated where flat
// would have done.
void note_written(Translator* t, const FxOperand& op, uint8_t mask) {
  if (t->sources_vary) {
    if (op.file == FX_REG_TEMP) t->temp_varies[op.index] = true;
    t->output_varies |= output_bit(op);
  }
  if (op.file == FX_REG_TEMP) t->written[op.index] |= mask;
  if (op.file == FX_REG_POSITION) t->position_written = true;
  if (op.file == FX_REG_TEXCOORD_OUT) t->outputs |= 1u << op.index;
  // oD0 needs no bit in outputs, since the program writes v_diffuse whether or not the shader sets
  // it.
  if (op.file == FX_REG_COLOUR_OUT && op.index == 1) t->outputs |= D3D9_SHADER_WRITES_SPECULAR;
}

// At most one constant and one input register per instruction, as vs.1.1 has one read port each.
bool check_read_ports(Translator* t, const std::vector<FxOperand>& sources) {
  const FxOperand* constant = nullptr;
  const FxOperand* input = nullptr;
  for (const FxOperand& s : sources) {
    // Selects which of the two remembered operands this source competes with. Temporaries give
    // null and are not limited.
    const FxOperand** seen = s.file == FX_REG_CONST   ? &constant
                             : s.file == FX_REG_INPUT ? &input
                                                      : nullptr;
    if (!seen) continue;
    // Reading the same register twice is allowed, even with different swizzles: c1 with c1.x
    // passes, c1 with c2 fails. Plain c1 and c1 offset by a0 also conflict, since they can be
    // different registers.
    if (*seen && ((*seen)->index != s.index || (*seen)->relative != s.relative)) {
      fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "only one %s register can be read per instruction",
                     s.file == FX_REG_CONST ? "constant" : "input");
      return false;
    }
    *seen = &s;
  }
  return true;
}

// ---- Declarations -------------------------------------------------------------------------------

bool translate_dcl(Translator* t, const FxInstruction& in) {
  if (t->instructions_started) {
    fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "dcl must come before the instructions");
    return false;
  }
  if (in.words.size() != 2) {
    fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "dcl takes one register");
    return false;
  }
  std::string usage = in.words[0];
  int index = 0;
  // Splits a usage such as "texcoord2" into "texcoord" and 2. Without digits the index stays 0.
  size_t digits = usage.find_first_of("0123456789");
  if (digits != std::string::npos) {
    if (usage.size() - digits > 2) {
      fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "bad usage index");
      return false;
    }
    index = atoi(usage.c_str() + digits);
    usage.resize(digits);
  }
  FxOperand op;
  // The order matters: op is filled in by the parser, so its file may be looked at only after
  // parsing succeeds.
  if (!known_usage(usage) || !fx_parse_operand(in.words[1], true, &op) || op.file != FX_REG_INPUT) {
    fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "invalid declaration");
    return false;
  }
  // The range test comes first because the index is then used on the declared array.
  if (op.index >= VS_INPUTS || t->declared[op.index]) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "v%d out of range or declared twice", op.index);
    return false;
  }
  t->declared[op.index] = true;
  t->location[op.index] = attribute_location(usage, index);
  return true;
}

// ---- Instructions -------------------------------------------------------------------------------

// Parses and checks every operand of an instruction.
bool take_operands(Translator* t, const FxInstruction& in, const OpInfo& op, FxOperand* dst,
                   std::vector<FxOperand>* sources) {
  // One destination plus the sources, or no words at all for nop.
  if (static_cast<int>(in.words.size()) != op.sources + (op.sources > 0 ? 1 : 0)) {
    fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "'%s' takes %d operands", op.name, op.sources + 1);
    return false;
  }
  if (op.sources == 0) return true;
  if (!fx_parse_operand(in.words[0], true, dst)) {
    fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "invalid destination '%.32s'", in.words[0].c_str());
    return false;
  }
  for (int i = 0; i < op.sources; i++) {
    FxOperand s;
    if (!fx_parse_operand(in.words[1 + i], false, &s)) {
      fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "invalid source '%.32s'", in.words[1 + i].c_str());
      return false;
    }
    sources->push_back(s);
  }
  // Done once all sources are known, because the limit applies to the instruction as a whole.
  return check_read_ports(t, *sources);
}

// The component a scalar instruction reads: a replicated one, or w when none is named.
bool scalar_component(Translator* t, const FxOperand& s, int* component) {
  // The result is a position in the swizzle, either 3 or 0. With no swizzle named, position 3 is
  // w; with ".y" or ".yy", position 0 gives y, and ".xy" is refused.
  if (s.swizzle_length == 0) {
    *component = 3;
    return true;
  }
  for (int i = 1; i < s.swizzle_length; i++) {
    if (s.swizzle[i] != s.swizzle[0]) {
      fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "scalar instruction needs one source component");
      return false;
    }
  }
  *component = 0;
  return true;
}

// Returns the expression without outer brackets; translate_instruction adds them before applying
// the mask. The list must hold as many texts as the opcode has sources.
std::string componentwise_expression(const std::string& name, const std::vector<std::string>& s) {
  if (name == "mov") return s[0];
  if (name == "add") return s[0] + " + " + s[1];
  if (name == "sub") return s[0] + " - " + s[1];
  if (name == "mul") return s[0] + " * " + s[1];
  if (name == "mad") return s[0] + " * " + s[1] + " + " + s[2];
  // Converting the boolean vector gives 1.0 where the comparison holds and 0.0 elsewhere, the
  // results slt and sge must produce.
  if (name == "slt") return "vec4(lessThan(" + s[0] + ", " + s[1] + "))";
  if (name == "sge") return "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))";
  if (name == "min") return "min(" + s[0] + ", " + s[1] + ")";
  if (name == "max") return "max(" + s[0] + ", " + s[1] + ")";
  return "fract(" + s[0] + ")";  // frc
}

// Every result is a vec4 so that any write mask can be applied. Most opcodes replicate one float,
// while expp and logp call helpers whose four components differ.
std::string scalar_expression(const std::string& name, const std::string& x) {
  if (name == "rcp") return "vec4(d3d_rcp(" + x + "))";
  if (name == "rsq") return "vec4(d3d_rsq(" + x + "))";
  if (name == "exp") return "vec4(exp2(" + x + "))";
  if (name == "log") return "vec4(d3d_log(" + x + "))";
  if (name == "expp") return "d3d_expp(" + x + ")";
  return "d3d_logp(" + x + ")";  // logp
}

// Loads a0 from one source component; a mask of 1 (a0.x) or 0xF (no mask named) is accepted. The
// emitted floor matters for negative values: -0.5 gives -1, where a plain int conversion would
// give 0.
bool translate_address(Translator* t, const FxOperand& dst, const FxOperand& s) {
  if (dst.index != 0 || (dst.mask != 1 && dst.mask != 0xF)) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "only a0.x can be written");
    return false;
  }
  if (!check_source(t, s, swizzled(s, 1), 1)) return false;
  // vs.1.1 rounds down when it loads the address register.
  fx_shader_emit(t, "  a0 = int(floor(%s));\n", scalar_text(s, 0).c_str());
  t->address_written = true;
  // Once a0 has varied, later relative reads count as varying, even after a0 is reloaded from a
  // constant.
  if (source_varies(*t, s, 1)) t->address_varies = true;
  return true;
}

// Checks the opcode and operands, works out whether the result varies, builds a vec4 expression
// for the opcode's shape and emits one masked assignment. State is updated last, so the checks see
// the registers as they were before the instruction.
bool translate_instruction(Translator* t, const FxInstruction& in) {
  const OpInfo* op = find_op(in.opcode);
  if (!op) {
    fx_shader_fail(t, FX_ERROR_ASM_INSTRUCTION, "unknown instruction '%.32s'", in.opcode.c_str());
    return false;
  }
  if (in.saturate || in.scale || in.coissue) {
    fx_shader_fail(t, FX_ERROR_ASM_INSTRUCTION, "instruction modifiers are not allowed in vs.1.1");
    return false;
  }
  FxOperand dst;
  std::vector<FxOperand> s;
  if (!take_operands(t, in, *op, &dst, &s)) return false;
  // Leaves before any source is indexed, since nop has none.
  if (op->sources == 0) return true;  // nop
  t->sources_vary = false;
  for (size_t i = 0; i < s.size(); i++)
    if (source_varies(*t, s[i], op->shape == MATRIX && i == 1 ? op->rows : 1))
      t->sources_vary = true;
  // Must come before destination_text, which treats a0 as unwritable.
  if (dst.file == FX_REG_ADDRESS) {
    if (std::string(op->name) != "mov") {
      fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "a0 is written by mov only");
      return false;
    }
    return translate_address(t, dst, s[0]);
  }
  std::string target;
  if (!destination_text(t, dst, &target)) return false;
  uint8_t mask = dst.mask;
  std::string expression;
  switch (op->shape) {
    case COMPONENTWISE:
      // Only components that feed the written ones count as read: mov r0.x, r1 needs r1.x alone,
      // so the rest of r1 may still be unwritten.
      for (const FxOperand& x : s)
        if (!check_source(t, x, swizzled(x, mask), 1)) return false;
      {
        std::vector<std::string> texts;
        for (const FxOperand& x : s) texts.push_back(source_text(x));
        expression = componentwise_expression(op->name, texts);
      }
      break;
    case DOT: {
      // The mask does not narrow what a dot product reads: dp3 needs xyz of both sources even when
      // it writes one component.
      uint8_t positions = op->width == 3 ? 0x7 : 0xF;
      for (const FxOperand& x : s)
        if (!check_source(t, x, swizzled(x, positions), 1)) return false;
      const char* part = op->width == 3 ? ".xyz" : "";
      expression = "vec4(dot((" + source_text(s[0]) + ")" + part + ", (" + source_text(s[1]) + ")" +
                   part + "))";
      break;
    }
    case SCALAR: {
      int c = 0;
      if (!scalar_component(t, s[0], &c)) return false;
      if (!check_source(t, s[0], static_cast<uint8_t>(1u << s[0].swizzle[c == 3 ? 3 : 0]), 1))
        return false;
      expression = scalar_expression(op->name, scalar_text(s[0], c == 3 ? 3 : 0));
      break;
    }
    case MATRIX: {
      uint8_t positions = op->width == 3 ? 0x7 : 0xF;
      if (!check_source(t, s[0], swizzled(s[0], positions), 1)) return false;
      // Each row is used as a whole register, so the swizzle has no place; the next check can then
      // pass the positions unchanged.
      if (s[1].swizzle_length) {
        fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "matrix source cannot have a swizzle");
        return false;
      }
      if (!check_source(t, s[1], positions, op->rows)) return false;
      uint8_t rows_mask = static_cast<uint8_t>((1u << op->rows) - 1);
      // With no mask named, only the rows that exist are written, so m4x3 r0 leaves r0.w as it
      // was. A named mask is cut to the same rows: with m3x2, ".xz" becomes x, and ".z" becomes
      // empty and is refused below.
      mask = dst.mask == 0xF ? rows_mask : static_cast<uint8_t>(dst.mask & rows_mask);
      const char* part = op->width == 3 ? ".xyz" : "";
      std::string m = "(" + source_text(s[0]) + ")" + part;
      expression = "vec4(";
      // Missing rows are padded with 0.0 to complete the vec4; the mask drops them again.
      for (int row = 0; row < 4; row++) {
        if (row > 0) expression += ", ";
        if (row < op->rows)
          expression += "dot(" + m + ", (" + source_text(s[1], row) + ")" + part + ")";
        else
          expression += "0.0";
      }
      expression += ")";
      break;
    }
    case LIT:
      // 0xB stands for x, y and w; z is not used by d3d_lit and may be unwritten.
      if (!check_source(t, s[0], swizzled(s[0], 0xB), 1)) return false;
      expression = "d3d_lit(" + source_text(s[0]) + ")";
      break;
    case DST:
      // d3d_dst takes y and z from the first source (0x6) and y and w from the second (0xA).
      if (!check_source(t, s[0], swizzled(s[0], 0x6), 1)) return false;
      if (!check_source(t, s[1], swizzled(s[1], 0xA), 1)) return false;
      expression = "d3d_dst(" + source_text(s[0]) + ", " + source_text(s[1]) + ")";
      break;
    case ADDRESS: break;
  }
  if (!mask) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "empty write mask");
    return false;
  }
  // The same mask goes on both sides, as in "r0.xz = (...).xz", because GLSL needs equal sizes.
  // The right side is evaluated in full first, so a register may be both source and destination.
  std::string m = mask_text(mask);
  fx_shader_emit(t, "  %s%s = (%s)%s;\n", target.c_str(), m.c_str(), expression.c_str(), m.c_str());
  note_written(t, dst, mask);
  return true;
}

// ---- Program text -------------------------------------------------------------------------------

const char* const HELPERS =
    "const float D3D_FLT_MAX = 3.402823466e38;\n"
    "float d3d_rcp(float x) { return x == 1.0 ? 1.0 : (x == 0.0 ? D3D_FLT_MAX : 1.0 / x); }\n"
    "float d3d_rsq(float x) { float a = abs(x); return a == 1.0 ? 1.0 :"
    " (a == 0.0 ? D3D_FLT_MAX : inversesqrt(a)); }\n"
    "float d3d_log(float x) { float a = abs(x); return a == 0.0 ? -D3D_FLT_MAX : log2(a); }\n"
    "vec4 d3d_expp(float x) { float f = floor(x); return vec4(exp2(f), x - f, exp2(x), 1.0); }\n"
    "vec4 d3d_logp(float x) { float a = abs(x); if (a == 0.0) return vec4(-D3D_FLT_MAX,"
    " -D3D_FLT_MAX, -D3D_FLT_MAX, 1.0); float e = floor(log2(a)); float m = a / exp2(e);\n"
    "  if (m >= 2.0) { e += 1.0; m *= 0.5; } else if (m < 1.0) { e -= 1.0; m *= 2.0; }\n"
    "  return vec4(e, m, log2(a), 1.0); }\n"
    "vec4 d3d_lit(vec4 s) { vec4 d = vec4(1.0, 0.0, 0.0, 1.0);"
    " float p = clamp(s.w, -127.9961, 127.9961);\n"
    "  if (s.x > 0.0) { d.y = s.x; if (s.y > 0.0) d.z = pow(s.y, p); } return d; }\n"
    "vec4 d3d_dst(vec4 a, vec4 b) { return vec4(1.0, a.y * b.y, a.z, b.w); }\n"
    "vec4 cr(int i) { return i >= 0 && i < 96 ? u_c[i] : vec4(0.0); }\n";

// An output that is written but never varies has one value for the whole draw, so it can be passed
// flat. Its flag is its write bit moved up by D3D9_SHADER_FLAT_SHIFT.
uint32_t flat_outputs(const Translator& t) {
  uint32_t flat = 0;
  for (int bit = 0; bit <= 8; bit++)
    if ((t.outputs & (1u << bit)) && !(t.output_varies & (1u << bit)))
      flat |= 1u << (bit + D3D9_SHADER_FLAT_SHIFT);
  // An oD0 that is never written also counts as flat, as it keeps its constant default.
  if (!(t.output_varies & (1u << 9))) flat |= D3D9_SHADER_FLAT_DIFFUSE;
  return flat;
}

// The text has no #version line and uses INTERP without defining it, so both must be put in front
// before it is compiled. Each optional varying is declared and assigned under the same test on
// outputs; changing one side alone breaks the shader.
std::string assemble(const Translator& t) {
  std::string s;
  for (int i = 0; i < VS_INPUTS; i++) {
    if (t.declared[i] && t.location[i] >= 0) {
      char line[64];
      snprintf(line, sizeof(line), "layout(location = %d) in vec4 v%d;\n", t.location[i], i);
      s += line;
    }
  }
  s += "uniform vec4 u_c[96];\nuniform vec2 u_pixel_offset;\n";
  // Only the outputs written become varyings: each one costs the rasteriser per pixel.
  uint32_t flat = flat_outputs(t);
  s += flat & D3D9_SHADER_FLAT_DIFFUSE ? "flat out vec4 v_diffuse;\n"
                                       : "INTERP out vec4 v_diffuse;\n";
  if (t.outputs & D3D9_SHADER_WRITES_SPECULAR)
    s += flat & (D3D9_SHADER_WRITES_SPECULAR << D3D9_SHADER_FLAT_SHIFT)
             ? "flat out vec4 v_specular;\n"
             : "INTERP out vec4 v_specular;\n";
  for (int i = 0; i < 8; i++)
    if (t.outputs & (1u << i))
      s += std::string(flat & (1u << (i + D3D9_SHADER_FLAT_SHIFT)) ? "flat " : "") +
           "out vec4 v_texture" + std::to_string(i) + ";\n";
  s += HELPERS;
  s += "void main() {\n";
  // Declared inputs without an attribute become locals, so the body can still name them.
  for (int i = 0; i < VS_INPUTS; i++)
    if (t.declared[i] && t.location[i] < 0)
      s += "  vec4 v" + std::to_string(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  for (int i = 0; i < VS_TEMPS; i++) s += "  vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
  s += "  int a0 = 0;\n";
  s += "  vec4 o_pos = vec4(0.0, 0.0, 0.0, 1.0), o_fog = vec4(0.0), o_pts = vec4(0.0);\n";
  s += "  vec4 o_d0 = vec4(0.0, 0.0, 0.0, 1.0), o_d1 = vec4(0.0, 0.0, 0.0, 1.0);\n";
  for (int i = 0; i < 8; i++)
    s += "  vec4 o_t" + std::to_string(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  // The body goes after the declarations, as its statements use those variables, and before the
  // final conversion. That conversion maps depth 0 to w onto -w to w: with w = 1, z = 0 gives -1
  // and z = 1 gives 1.
  s += t.body;
  // Direct3D clip space (y up, depth 0 to w) into a target stored top row first.
  s += "  gl_Position = vec4(o_pos.x + o_pos.w * u_pixel_offset.x,"
       " -o_pos.y + o_pos.w * u_pixel_offset.y, 2.0 * o_pos.z - o_pos.w, o_pos.w);\n";
  s += "  v_diffuse = clamp(o_d0, 0.0, 1.0);\n";
  if (t.outputs & D3D9_SHADER_WRITES_SPECULAR) s += "  v_specular = clamp(o_d1, 0.0, 1.0);\n";
  for (int i = 0; i < 8; i++)
    if (t.outputs & (1u << i))
      s += "  v_texture" + std::to_string(i) + " = o_t" + std::to_string(i) + ";\n";
  s += "}\n";
  return s;
}

}  // namespace

// ---- Entry point --------------------------------------------------------------------------------

bool fx_translate_vs11(const FxAssembly& assembly, std::string* glsl, uint32_t* outputs,
                       FxError* error) {
  // The zero start matters: nothing is declared, written or varying until an instruction makes it
  // so.
  Translator t = {};
  t.error = error;
  int count = 0;
  for (const FxInstruction& in : assembly.instructions) {
    // Kept up to date so that an error raised anywhere below carries the position of this
    // instruction.
    t.line = in.line;
    t.column = in.column;
    bool ok;
    if (in.opcode == "dcl") {
      ok = translate_dcl(&t, in);
    } else {
      t.instructions_started = true;
      if (++count > VS_MAX_INSTRUCTIONS) {
        fx_shader_fail(&t, FX_ERROR_ASM_VALIDATION, "too many instructions for vs.1.1");
        return false;
      }
      ok = translate_instruction(&t, in);
    }
    // The first error ends the translation, before glsl or outputs has been assigned.
    if (!ok) return false;
  }
  // Known only once all instructions are through. No single one is to blame, so the error points
  // at the version line.
  if (!t.position_written) {
    fx_fail(error, assembly.version_line, assembly.version_column, FX_ERROR_ASM_VALIDATION,
            "oPos is not written");
    return false;
  }
  *glsl = assemble(t);
  *outputs = t.outputs | flat_outputs(t);
  return true;
}
