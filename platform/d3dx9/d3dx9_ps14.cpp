// ps.1.4 assembly to the body of a GLSL fragment program (ps_main). Direct3D's pixel rules are
// kept: constants read within [-1, 1], results within [-8, 8] unless saturated, texture
// coordinates and samples read only before arithmetic in each phase, colour inputs only in the
// last phase, a co-issued pair reading its sources before either writes, and r0 as the result.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx9/internal/d3dx9_internal.h"

namespace {

// Turns a list of parsed instructions into GLSL text in a single walk. fx_translate_ps14 hands
// each instruction to the handler for its kind, which checks it against the state in Translator
// and appends statements to the body; assemble then wraps that body in declarations. Registers
// keep their names as GLSL locals, while arithmetic results pass through q# temporaries on the way
// to r#. A handler that returns false has recorded an error or left that to its caller, and the
// walk stops there with no GLSL delivered.
constexpr int PS_TEMPS = 6;
constexpr int PS_TEXTURES = 6;
constexpr int PS_COLOURS = 2;
constexpr int PS_ARITHMETIC_PER_PHASE = 8;
constexpr int PS_TEXTURE_OPS_PER_PHASE = 6;

const char COMPONENT[] = "xyzw";

// State of one translation. It must start zeroed, so that no register counts as written and no
// constant as defined.
struct Translator : FxTranslation {
  bool defined[D3D9_PS_CONSTANT_COUNT];
  float constants[D3D9_PS_CONSTANT_COUNT][4];
  // One flag for a whole register: writing r1.x alone marks r1 as written, and its other
  // components then read as the 0.0 they are declared with. A phase marker does not clear it, so
  // results carry over.
  bool written[PS_TEMPS];
  bool last_phase;       // colour inputs are read in the last phase only
  bool arithmetic_seen;  // in the current phase
  int arithmetic_count, texture_count;
  // Not reset between phases, because all q# names share one GLSL function scope.
  int temporaries;  // GLSL temporaries made so far
  FxShaderNeeds* needs;
};

struct ArithmeticOp {
  const char* name;
  int sources;
};

// The source count excludes the destination. A new entry also needs a branch in
// arithmetic_expression, which takes any name it does not test for as dp4.
const ArithmeticOp ARITHMETIC[] = {{"mov", 1}, {"add", 2}, {"sub", 2}, {"mul", 2},
                                   {"mad", 3}, {"lrp", 3}, {"cnd", 3}, {"cmp", 3},
                                   {"dp3", 2}, {"dp4", 2}, {"nop", 0}};

const ArithmeticOp* find_arithmetic(const std::string& name) {
  for (const ArithmeticOp& op : ARITHMETIC)
    if (name == op.name) return &op;
  return nullptr;
}

bool parse(Translator* t, const std::string& word, bool destination, FxOperand* op) {
  if (!fx_parse_operand(word, destination, op)) {
    fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "invalid operand '%.32s'", word.c_str());
    return false;
  }
  return true;
}

// Relative addressing is refused even when the index itself is in range.
bool check_index(Translator* t, const FxOperand& op, int limit) {
  if (op.index < limit && !op.relative) return true;
  fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "register %s%d out of range", fx_register_name(op.file),
                 op.index);
  return false;
}

bool check_temp_written(Translator* t, const FxOperand& op) {
  // The range check must come first, since written has only PS_TEMPS entries.
  if (!check_index(t, op, PS_TEMPS)) return false;
  if (t->written[op.index]) return true;
  fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "reading uninitialized register r%d", op.index);
  return false;
}

// ---- Texture instructions -----------------------------------------------------------------------
// The coordinates a texld or texcrd reads, as a vec4 with any projection done.
bool coordinate_text(Translator* t, const FxOperand& s, bool allow_temp, std::string* text) {
  char base[32];
  if (s.file == FX_REG_TEXTURE) {
    if (!check_index(t, s, PS_TEXTURES)) return false;
    snprintf(base, sizeof(base), "v_texture%d", s.index);
  } else if (s.file == FX_REG_TEMP && allow_temp) {
    if (!check_temp_written(t, s)) return false;
    snprintf(base, sizeof(base), "r%d", s.index);
  } else {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "texture coordinates must come from %s",
                   allow_temp ? "t# or r#" : "t#");
    return false;
  }
  if (s.negate || s.complement || s.bias || s.signed_scale || s.times_two) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "source modifier not allowed on texture coordinates");
    return false;
  }
  // The register name is pasted in several times, and z and w pass through undivided: t0 with a
  // divide of 3 becomes vec4(v_texture0.xy / v_texture0.z, v_texture0.zw).
  if (s.divide == 3)
    *text = std::string("vec4(") + base + ".xy / " + base + ".z, " + base + ".zw)";
  else if (s.divide == 4)
    *text = std::string("vec4(") + base + ".xy / " + base + ".w, " + base + ".zw)";
  else
    *text = base;
  return true;
}

bool translate_texture_op(Translator* t, const FxInstruction& in) {
  if (t->arithmetic_seen) {
    fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "texture instructions must come before arithmetic");
    return false;
  }
  // Counted before the test, so the sixth instruction passes and the seventh fails.
  if (++t->texture_count > PS_TEXTURE_OPS_PER_PHASE) {
    fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "too many texture instructions in one phase");
    return false;
  }
  size_t operands = in.opcode == "texkill" ? 1 : 2;
  if (in.words.size() != operands || in.saturate || in.scale || in.coissue) {
    fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "'%s' takes %zu operands and no modifier",
                   in.opcode.c_str(), operands);
    return false;
  }
  if (in.opcode == "texkill") {
    FxOperand s;
    std::string coordinate;
    if (!parse(t, in.words[0], false, &s) || !coordinate_text(t, s, true, &coordinate))
      return false;
    // One negative component among x, y and z drops the pixel; w is not looked at. No register is
    // written, so this path returns before the written flag is set.
    fx_shader_emit(t, "  if (any(lessThan((%s).xyz, vec3(0.0)))) discard;\n", coordinate.c_str());
    return true;
  }
  FxOperand dst, s;
  if (!parse(t, in.words[0], true, &dst) || !parse(t, in.words[1], false, &s)) return false;
  if (dst.file != FX_REG_TEMP || !check_index(t, dst, PS_TEMPS)) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "'%s' writes r0 to r5", in.opcode.c_str());
    return false;
  }
  std::string coordinate;
  if (in.opcode == "texcrd") {
    if (!coordinate_text(t, s, false, &coordinate)) return false;
    // A full mask shrinks to xyz, which leaves the register's w as it was. A partial mask that
    // names w stores the constant 1.0 there.
    uint8_t mask = dst.mask == 0xF ? 0x7 : dst.mask;
    std::string m = ".";
    for (int i = 0; i < 4; i++)
      if (mask & (1u << i)) m += COMPONENT[i];
    fx_shader_emit(t, "  r%d%s = clamp(vec4((%s).xyz, 1.0), -8.0, 8.0)%s;\n", dst.index, m.c_str(),
                   coordinate.c_str(), m.c_str());
  } else {
    // texld samples the stage its destination names.
    // A dependent read (coordinates from r#) needs a first phase to have computed them.
    if (!coordinate_text(t, s, t->last_phase, &coordinate)) return false;
    // The destination picks the sampler, so texld r2, t0 reads u_texture2 at v_texture0. The stage
    // is recorded before the device limit is tested, so the caller also learns of stages beyond
    // it.
    if (dst.index > t->needs->highest_stage) t->needs->highest_stage = dst.index;
    if (dst.index < D3D9_STAGE_COUNT)
      fx_shader_emit(t, "  r%d = texture(u_texture%d, (%s).xy);\n", dst.index, dst.index,
                     coordinate.c_str());
    else
      fx_shader_emit(t, "  r%d = vec4(1.0);\n",
                     dst.index);  // the device has no such stage: never runs
  }
  // Set only after the source was checked, so an instruction cannot count its own destination as
  // already written.
  t->written[dst.index] = true;
  return true;
}

// ---- Arithmetic ---------------------------------------------------------------------------------
bool source_text(Translator* t, const FxOperand& s, std::string* text) {
  char base[48];
  switch (s.file) {
    case FX_REG_TEMP:
      if (!check_temp_written(t, s)) return false;
      snprintf(base, sizeof(base), "r%d", s.index);
      break;
    case FX_REG_CONST:
      if (!check_index(t, s, D3D9_PS_CONSTANT_COUNT)) return false;
      snprintf(base, sizeof(base), "c%d", s.index);
      break;
    case FX_REG_INPUT:
      if (!check_index(t, s, PS_COLOURS)) return false;
      if (!t->last_phase) {
        fx_shader_fail(t, FX_ERROR_ASM_VALIDATION, "v%d can be read in the last phase only",
                       s.index);
        return false;
      }
      snprintf(base, sizeof(base), "v%d", s.index);
      break;
    default:
      fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "%s cannot be read by arithmetic in ps.1.4",
                     fx_register_name(s.file));
      return false;
  }
  if (s.divide) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "_dz and _dw are for texture instructions");
    return false;
  }
  std::string v = base;
  // A length of 0 means no swizzle was given. One letter is repeated to keep the operand a vec4,
  // so r0 with .a becomes r0.wwww; four letters pass only as xyzw in order, which needs no text.
  if (s.swizzle_length) {
    bool replicate = s.swizzle_length == 1;
    bool identity = s.swizzle_length == 4;
    for (int i = 0; i < 4; i++) identity = identity && s.swizzle[i] == i;
    if (!replicate && !identity) {
      fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "ps.1.4 sources take only .r, .g, .b or .a");
      return false;
    }
    if (replicate) v += std::string(".") + std::string(4, COMPONENT[s.swizzle[0]]);
  }
  // Modifiers nest from the inside out with negation last, so a negated, biased r0 becomes (-(r0 -
  // 0.5)). The brackets are needed because arithmetic_expression joins the texts with bare
  // operators.
  if (s.complement) v = "(1.0 - " + v + ")";
  if (s.bias) v = "(" + v + " - 0.5)";
  // Maps 0..1 onto -1..1; 0.75 becomes 0.5.
  if (s.signed_scale) v = "(2.0 * (" + v + " - 0.5))";
  if (s.times_two) v = "(2.0 * " + v + ")";
  if (s.negate) v = "(-" + v + ")";
  *text = v;
  return true;
}

std::string arithmetic_expression(const std::string& name, const std::vector<std::string>& s) {
  if (name == "mov") return s[0];
  if (name == "add") return s[0] + " + " + s[1];
  if (name == "sub") return s[0] + " - " + s[1];
  if (name == "mul") return s[0] + " * " + s[1];
  if (name == "mad") return s[0] + " * " + s[1] + " + " + s[2];
  // GLSL's mix weights its second argument by the third, hence the reversed order: s[0] = 0.25
  // gives 0.25 * s[1] + 0.75 * s[2].
  if (name == "lrp") return "mix(" + s[2] + ", " + s[1] + ", " + s[0] + ")";
  // Chosen per component, since the comparison becomes 0.0 or 1.0 as the mix weight. Exactly 0.5
  // selects s[2].
  if (name == "cnd")
    return "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThan(" + s[0] + ", vec4(0.5))))";
  // Here the boundary goes the other way: exactly 0 selects s[1].
  if (name == "cmp")
    return "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThanEqual(" + s[0] + ", vec4(0.0))))";
  // The scalar is spread over a vec4 so that any write mask can pick from it.
  if (name == "dp3") return "vec4(dot((" + s[0] + ").xyz, (" + s[1] + ").xyz))";
  return "vec4(dot(" + s[0] + ", " + s[1] + "))";  // dp4
}

// A result held in q# until write_pending copies it to r#. A destination of -1 means there is
// nothing to write.
struct Pending {
  int temporary;
  int destination;
  uint8_t mask;
};

// Computes an instruction into a fresh temporary; the write waits so that a co-issued partner
// reads the registers as they were.
bool compute_arithmetic(Translator* t, const FxInstruction& in, Pending* pending) {
  const ArithmeticOp* op = find_arithmetic(in.opcode);
  if (!op) {
    fx_shader_fail(t, FX_ERROR_ASM_INSTRUCTION, "unknown instruction '%.32s'", in.opcode.c_str());
    return false;
  }
  // Set before the nop return, so that write_pending skips a nop.
  pending->destination = -1;
  if (op->sources == 0) {
    if (in.words.empty()) return true;
    fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "nop takes no operands");
    return false;
  }
  // The extra operand is the destination.
  if (static_cast<int>(in.words.size()) != op->sources + 1) {
    fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "'%s' takes %d operands", op->name, op->sources + 1);
    return false;
  }
  FxOperand dst;
  if (!parse(t, in.words[0], true, &dst)) return false;
  if (dst.file != FX_REG_TEMP || !check_index(t, dst, PS_TEMPS)) {
    fx_shader_fail(t, FX_ERROR_ASM_REGISTER, "arithmetic writes r0 to r5");
    return false;
  }
  std::vector<std::string> sources;
  for (int i = 0; i < op->sources; i++) {
    FxOperand s;
    std::string text;
    if (!parse(t, in.words[1 + i], false, &s) || !source_text(t, s, &text)) return false;
    sources.push_back(text);
  }
  // The brackets make the scale apply to the whole result, as in (r0 + r1) * 2.0.
  std::string value = "(" + arithmetic_expression(op->name, sources) + ")";
  // Scale is an exponent of two: 1 gives 2.0 and 3 gives 8.0, while -1, -2 and lower give 0.5,
  // 0.25 and 0.125. The clamp follows the scaling.
  if (in.scale > 0) value += " * " + std::to_string(1 << in.scale) + ".0";
  if (in.scale < 0)
    value += " * " + std::string(in.scale == -1 ? "0.5" : in.scale == -2 ? "0.25" : "0.125");
  const char* range = in.saturate ? "0.0, 1.0" : "-8.0, 8.0";
  pending->temporary = t->temporaries++;
  pending->destination = dst.index;
  pending->mask = dst.mask;
  // All four components are computed; the mask applies only when the result is copied to its
  // register.
  fx_shader_emit(t, "  vec4 q%d = clamp(%s, %s);\n", pending->temporary, value.c_str(), range);
  return true;
}

void write_pending(Translator* t, const Pending& p) {
  if (p.destination < 0) return;
  std::string m = ".";
  for (int i = 0; i < 4; i++)
    if (p.mask & (1u << i)) m += COMPONENT[i];
  fx_shader_emit(t, "  r%d%s = q%d%s;\n", p.destination, m.c_str(), p.temporary, m.c_str());
  t->written[p.destination] = true;
}

bool translate_def(Translator* t, const FxInstruction& in) {
  FxOperand c;
  // The count is tested first because the parse reads words[0].
  if (in.words.size() != 5 || !parse(t, in.words[0], true, &c) || c.file != FX_REG_CONST) {
    fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "def takes a constant register and four numbers");
    return false;
  }
  if (!check_index(t, c, D3D9_PS_CONSTANT_COUNT)) return false;
  for (int i = 0; i < 4; i++) {
    std::string number = in.words[1 + i];
    // strtod would stop at a float suffix, so 0.5f is read as 0.5. A lone f becomes empty and is
    // rejected below.
    if (!number.empty() && (number.back() == 'f' || number.back() == 'F')) number.pop_back();
    // strtod sets errno on a range error but does not clear it on success.
    errno = 0;
    char* end = nullptr;
    double value = strtod(number.c_str(), &end);
    // Trailing text, range errors and non-finite values are refused. The 3.4e38 bound lies just
    // under the largest float, so the cast below cannot overflow.
    if (number.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value) ||
        std::fabs(value) > 3.4e38) {
      fx_shader_fail(t, FX_ERROR_ASM_SYNTAX, "invalid number '%.32s'", in.words[1 + i].c_str());
      return false;
    }
    t->constants[c.index][i] = static_cast<float>(value);
  }
  t->defined[c.index] = true;
  return true;
}

// translate_texture_op treats whatever is neither texkill nor texcrd as texld, so a name added
// here needs its own branch there.
bool is_texture_op(const std::string& opcode) {
  return opcode == "texld" || opcode == "texcrd" || opcode == "texkill";
}

std::string assemble(const Translator& t) {
  // The colour and coordinate inputs are declared by the backend, which knows what the vertex
  // side writes.
  std::string s;
  for (int i = 0; i < D3D9_STAGE_COUNT; i++)
    s += "uniform sampler2D u_texture" + std::to_string(i) + ";\n";
  // The loop below indexes u_pc by constant number, so D3D9_PS_CONSTANT_COUNT must not exceed this
  // array size.
  s += "uniform vec4 u_pc[8];\nvec4 ps_main() {\n";
  for (int i = 0; i < D3D9_PS_CONSTANT_COUNT; i++) {
    char line[160];
    // A def takes the place of the uniform, whose value is then ignored for that register. Nine
    // significant digits preserve a float exactly, and a def of 2.5 reads as 1.0 after the clamp.
    if (t.defined[i])
      snprintf(line, sizeof(line), "  vec4 c%d = clamp(vec4(%.9g, %.9g, %.9g, %.9g), -1.0, 1.0);\n",
               i, t.constants[i][0], t.constants[i][1], t.constants[i][2], t.constants[i][3]);
    else
      snprintf(line, sizeof(line), "  vec4 c%d = clamp(u_pc[%d], -1.0, 1.0);\n", i, i);
    s += line;
  }
  s += "  vec4 v0 = v_diffuse, v1 = v_specular;\n";
  for (int i = 0; i < PS_TEMPS; i++) s += "  vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
  s += t.body;
  s += "  return r0;\n}\n";
  return s;
}

// Gives the index of the first marker, or -1, so the main loop can tell a second marker from the
// first.
int phase_marker(const FxAssembly& assembly) {
  for (size_t i = 0; i < assembly.instructions.size(); i++)
    if (assembly.instructions[i].opcode == "phase") return static_cast<int>(i);
  return -1;
}

}  // namespace

// glsl is assigned only on success, but needs may already have been raised when this returns
// false.
bool fx_translate_ps14(const FxAssembly& assembly, std::string* glsl, FxShaderNeeds* needs,
                       FxError* error) {
  Translator t = {};
  t.error = error;
  t.needs = needs;
  int phase = phase_marker(assembly);
  // Without a marker the only phase is also the last, so colour inputs are readable from the
  // start.
  t.last_phase = phase < 0;
  bool defs_allowed = true;
  const std::vector<FxInstruction>& list = assembly.instructions;
  for (size_t i = 0; i < list.size(); i++) {
    const FxInstruction& in = list[i];
    // Errors raised through fx_shader_fail are tied to this position, so it must be set before a
    // handler runs.
    t.line = in.line;
    t.column = in.column;
    if (in.opcode == "def") {
      if (!defs_allowed) {
        fx_shader_fail(&t, FX_ERROR_ASM_VALIDATION, "def must come before the instructions");
        return false;
      }
      if (!translate_def(&t, in)) return false;
      continue;
    }
    defs_allowed = false;
    if (in.opcode == "phase") {
      // With markers at 3 and 9, phase is 3, so the one at 9 fails here.
      if (static_cast<int>(i) != phase || !in.words.empty()) {
        fx_shader_fail(&t, FX_ERROR_ASM_VALIDATION, "one phase marker, without operands");
        return false;
      }
      t.last_phase = true;
      t.arithmetic_seen = false;
      t.arithmetic_count = t.texture_count = 0;
      continue;
    }
    if (is_texture_op(in.opcode)) {
      if (!translate_texture_op(&t, in)) return false;
      continue;
    }
    // A valid partner is consumed together with the instruction before it, so this catches one
    // that comes first, follows a texture instruction or is third in a row.
    if (in.coissue) {
      fx_shader_fail(&t, FX_ERROR_ASM_VALIDATION,
                     "a co-issued instruction must follow an arithmetic one");
      return false;
    }
    // A nop counts too, both towards the limit and in barring later texture instructions. A
    // co-issued pair counts once.
    t.arithmetic_seen = true;
    if (++t.arithmetic_count > PS_ARITHMETIC_PER_PHASE) {
      fx_shader_fail(&t, FX_ERROR_ASM_VALIDATION, "too many arithmetic instructions in one phase");
      return false;
    }
    // The second starts with destination -1, so without a partner its write is skipped.
    Pending first = {}, second = {-1, -1, 0};
    if (!compute_arithmetic(&t, in, &first)) return false;
    if (i + 1 < list.size() && list[i + 1].coissue) {
      // Advancing i here keeps the loop from translating the partner again.
      const FxInstruction& partner = list[++i];
      t.line = partner.line;
      t.column = partner.column;
      if (is_texture_op(partner.opcode) || !compute_arithmetic(&t, partner, &second)) {
        // A texture partner gets here with no error recorded; a failure inside compute_arithmetic
        // keeps its own message.
        if (!error->failed)
          fx_shader_fail(&t, FX_ERROR_ASM_VALIDATION, "only arithmetic can be co-issued");
        return false;
      }
    }
    // Both q# lines are already in the body, so mov r0, r1 paired with mov r1, r0 swaps the two.
    // If both write the same component, the second wins.
    write_pending(&t, first);
    write_pending(&t, second);
  }
  // Writing any one component is enough. The error points at the version line, as no single
  // instruction is at fault.
  if (!t.written[0]) {
    fx_fail(error, assembly.version_line, assembly.version_column, FX_ERROR_ASM_VALIDATION,
            "r0 is not written");
    return false;
  }
  *glsl = assemble(t);
  return true;
}
