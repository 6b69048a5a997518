// The OpenGL spellings of translated lines. The statement translator writes its usual forms:
// its high-level forms for GLSL, its vertex-shader assembly for ARB. Each line is rewritten
// here as it is emitted: GLSL gets its type, function and literal spellings; ARB gets its
// opcodes, its named registers and parameters, four-letter source swizzles and the matrix
// transforms spelled out as dot products.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/internal/operands.h"
#include "effects/internal/symbols.h"
#include "effects/internal/targets.h"

namespace {

// The cast is needed because isalnum is undefined for a negative char, which is what a byte above
// 127 is where char is signed.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Strips blanks only, so tabs and line feeds stay. A text of nothing but blanks gives an empty
// string.
std::string trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Pieces of a text cut at its top-level commas.
std::vector<std::string> split_top_level(const std::string& text) {
  // Round and square brackets share one depth count, so "r0, c[2+a0.x], max(a, b)" gives three
  // pieces. The last piece is pushed even when it is empty, so the result has at least one element
  // and the callbacks given to replace_calls can read a[0] without a check.
  std::vector<std::string> pieces;
  int depth = 0;
  std::string current;
  for (char c : text) {
    if (c == '(' || c == '[') depth++;
    if (c == ')' || c == ']') depth--;
    if (c == ',' && depth == 0) {
      pieces.push_back(trim(current));
      current.clear();
      continue;
    }
    current += c;
  }
  pieces.push_back(trim(current));
  return pieces;
}

// Index of the parenthesis that closes the one at open, or npos.
size_t closing_paren(const std::string& text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); i++) {
    if (text[i] == '(') depth++;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return std::string::npos;
}

// ---- GLSL ---------------------------------------------------------------------------------------

// 1.5f becomes 1.5: the GLSL of these programs has no float suffix.
std::string without_float_suffixes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    // An 'f' is a suffix candidate only right after a digit or a point and at the end of a word.
    if (c == 'f' && i > 0 && (is_digit(text[i - 1]) || text[i - 1] == '.') &&
        (i + 1 == text.size() || !is_name_char(text[i + 1]))) {
      // Walks back to the start of the run of digits and points. If a name character stands before
      // that run, the 'f' belongs to an identifier: "v1f" keeps it, while in "2.0f" the run starts
      // the word and the 'f' is dropped.
      size_t start = i;
      while (start > 0 && (is_digit(text[start - 1]) || text[start - 1] == '.')) start--;
      if (start == 0 || !is_name_char(text[start - 1])) continue;
    }
    out += c;
  }
  return out;
}

// Matches whole words only and copies the replacement straight to the output without searching it
// again, so replacing "half" with "half_" neither loops nor touches "halfway".
std::string replace_word(const std::string& text, const char* from, const char* to) {
  std::string out;
  size_t length = std::strlen(from);
  for (size_t i = 0; i < text.size();) {
    bool starts = text.compare(i, length, from) == 0 && (i == 0 || !is_name_char(text[i - 1])) &&
                  (i + length >= text.size() || !is_name_char(text[i + length]));
    if (starts) {
      out += to;
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Replaces each call of name(...) with what make returns for its arguments.
template <typename Make>
std::string replace_calls(const std::string& text, const char* name, Make make) {
  std::string out;
  size_t length = std::strlen(name);
  for (size_t i = 0; i < text.size();) {
    // The name must start a word and be followed by '(' after optional blanks. A name without a
    // parenthesis, or one whose parenthesis is never closed, is copied character by character.
    bool starts = text.compare(i, length, name) == 0 && (i == 0 || !is_name_char(text[i - 1]));
    size_t open = i + length;
    while (starts && open < text.size() && text[open] == ' ') open++;
    size_t close = starts && open < text.size() && text[open] == '(' ? closing_paren(text, open)
                                                                     : std::string::npos;
    if (close == std::string::npos) {
      out += text[i++];
      continue;
    }
    out += make(split_top_level(text.substr(open + 1, close - open - 1)));
    i = close + 1;
  }
  return out;
}

// "D = ( A >= B ) ? X : Y" and "( A < B )": GLSL has no component-wise ternary, step does it.
std::string rewrite_comparison(EffectCompileContext*, const std::string& line) {
  // Handles only lines whose right-hand side is a bracketed condition followed directly by '?'.
  // Each early return hands back other lines unchanged, such as "r0 = (a + b) * c", where the text
  // after the closing bracket starts with '*'.
  size_t equals = line.find(" = ");
  if (equals == std::string::npos) return line;
  std::string rhs = trim(line.substr(equals + 3));
  if (rhs.empty() || rhs[0] != '(') return line;
  size_t close = closing_paren(rhs, 0);
  if (close == std::string::npos) return line;
  std::string rest = trim(rhs.substr(close + 1));
  if (rest.empty() || rest[0] != '?') return line;
  size_t colon = rest.find(':');
  if (colon == std::string::npos) return line;
  std::string when_true = trim(rest.substr(1, colon - 1));
  std::string when_false = trim(rest.substr(colon + 1));
  std::string condition = rhs.substr(1, close - 1);
  bool greater_equal = condition.find(">=") != std::string::npos;
  size_t at = greater_equal ? condition.find(">=") : condition.find('<');
  if (at == std::string::npos) return line;
  std::string a = trim(condition.substr(0, at));
  std::string b = trim(condition.substr(at + (greater_equal ? 2 : 1)));
  // step(edge, x) is 1 where x >= edge, so the operands are swapped: "a >= b" becomes step(b, a).
  std::string step = "step(" + b + ", " + a + ")";
  std::string value;
  // The plain 1/0 choice needs no mix: "r0 = ( a < b ) ? 1.0 : 0.0" becomes "r0 = (1.0 - step(b,
  // a))". The literals are compared as text, which works for "1.0f" only because rewrite_glsl
  // removes float suffixes first.
  if (when_true == "1.0" && when_false == "0.0") {
    value = greater_equal ? step : "(1.0 - " + step + ")";
  } else if (greater_equal) {
    // mix returns its first argument at step 0 and its second at step 1. For >= the step is 1 when
    // the condition holds, so the true value comes second; for < it is 0 then, so the order is
    // reversed below.
    value = "mix(" + when_false + ", " + when_true + ", " + step + ")";
  } else {
    value = "mix(" + when_true + ", " + when_false + ", " + step + ")";
  }
  return line.substr(0, equals + 3) + value;
}

// Words GLSL keeps for itself: a name the description declares that is one of them (a
// constant called half, say) is written with a '_' after it.
const char* const glsl_reserved_words[] = {
    "half",
    "fixed",
    "input",
    "output",
    "hvec2",
    "hvec3",
    "hvec4",
    "fvec2",
    "fvec3",
    "fvec4",
    "dvec2",
    "dvec3",
    "dvec4",
    "long",
    "short",
    "double",
    "unsigned",
    "inline",
    "noinline",
    "volatile",
    "public",
    "static",
    "extern",
    "external",
    "interface",
    "goto",
    "switch",
    "default",
    "class",
    "union",
    "enum",
    "typedef",
    "template",
    "this",
    "packed",
    "asm",
    "cast",
    "namespace",
    "using",
    "sizeof",
    "superp",
    "lowp",
    "mediump",
    "highp",
    "precision",
    "in",
    "out",
    "inout",
    "attribute",
    "uniform",
    "varying",
    "const",
    "struct",
    "while",
    "do",
    "else",
    "true",
    "false",
    "bool",
    "bvec2",
    "bvec3",
    "bvec4",
    "ivec2",
    "ivec3",
    "mat2",
    "mat3",
    "return",
    "void",
    "sampler1D",
    "sampler3D",
    "samplerCube",
    "sampler1DShadow",
    "sampler2DShadow",
    "uint",
    "int",
    "float",
    "vec2",
    "vec3",
    "vec4",
    "mat4",
    "ivec4",
    "sampler2D",
    "for",
    "if",
    "break",
    "continue",
    "discard",
    "main",
};

bool is_reserved(const char* name) {
  for (const char* word : glsl_reserved_words) {
    if (std::strcmp(word, name) == 0) return true;
  }
  return false;
}

// Looks through vertex symbols, pixel constants and textures. The vertex table has an entry per
// register, with null where no symbol starts, hence the null test.
bool declares_name(const EffectCompileContext* context, const char* name) {
  for (const char* symbol : context->vertex_symbol_names) {
    if (symbol && std::strcmp(symbol, name) == 0) return true;
  }
  for (int i = 0; i < context->pixel_constant_count; i++) {
    const char* constant = context->pixel_constant_names[i];
    if (constant && std::strcmp(constant, name) == 0) return true;
  }
  return fxc_find_texture(context, name) >= 0;
}

// GLSL indexes with integers: name[r1.x] becomes name[int(r1.x)].
std::string integer_indices(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    out += text[i];
    // Only a bracket right after a name character is an index; other brackets are copied as they
    // are.
    if (text[i] != '[' || i == 0 || !is_name_char(text[i - 1])) continue;
    size_t close = text.find(']', i);
    if (close == std::string::npos) continue;
    std::string inside = text.substr(i + 1, close - i - 1);
    // Literal indices are already integers, and an index that starts with "int(" is not wrapped a
    // second time.
    bool digits = !inside.empty() && inside.find_first_not_of("0123456789") == std::string::npos;
    if (digits || inside.compare(0, 4, "int(") == 0) continue;
    // The '[' was already copied at the top of the loop, so only the wrapped index and the closing
    // bracket are added, and the scan resumes after that bracket.
    out += "int(" + inside + ")]";
    i = close;
  }
  return out;
}

std::string rewrite_glsl(EffectCompileContext* context, const std::string& line) {
  std::string text = line;
  // Must run before the type spellings below. Those bring in words such as vec4 that are reserved
  // themselves; if a description declares a constant called vec4, renaming afterwards would also
  // turn the types into "vec4_".
  for (const char* word : glsl_reserved_words) {
    if (text.find(word) != std::string::npos && declares_name(context, word))
      text = replace_word(text, word, (std::string(word) + "_").c_str());
  }
  // The [loop] attribute is HLSL syntax with no GLSL counterpart; the prefix is 7 characters
  // including its blank.
  if (text.compare(0, 7, "[loop] ") == 0) text = text.substr(7);
  text = without_float_suffixes(text);
  static const char* const words[][2] = {
      {"float4x4", "mat4"}, {"float4", "vec4"}, {"float3", "vec3"},
      {"float2", "vec2"},   {"int4", "ivec4"},  {"lerp", "mix"},
      {"frac", "fract"},    {"fmod", "mod"},    {"atan2", "atan"},
  };
  // Row order does not matter: whole-word matching keeps float4 from hitting inside float4x4, and
  // no replacement is itself a word to be replaced.
  for (const auto& word : words) text = replace_word(text, word[0], word[1]);
  text = replace_calls(text, "mul", [](const std::vector<std::string>& a) {
    return a.size() == 2 ? "(" + a[0] + " * " + a[1] + ")" : std::string("mul()");
  });
  text = replace_calls(text, "saturate", [](const std::vector<std::string>& a) {
    return "clamp(" + a[0] + ", 0.0, 1.0)";
  });
  text = replace_calls(text, "tex2D", [context](const std::vector<std::string>& a) {
    // Samplers are the declared textures: s<n> is texture n.
    int index = a[0].size() > 1 && a[0][0] == 's' ? std::atoi(a[0].c_str() + 1) : 0;
    // "s2" selects texture_names[2]. An index outside the declared textures leaves the argument's
    // own text as the name.
    const char* name =
        index >= 0 && index < context->texture_count ? context->texture_names[index] : a[0].c_str();
    // The texture name enters the line after the reserved-word pass, so it has to get its '_' here
    // to match its other uses.
    return "texture2D(" + fxc_glsl_name(name) + ", " + (a.size() > 1 ? a[1] : "") + ")";
  });
  size_t cast = text.find("(float) ");
  if (cast != std::string::npos) {
    // Turns "(float) i" into "float(i)": the 8 skipped characters are the cast with its blank, and
    // the operand runs to the end of the name.
    size_t end = cast + 8;
    while (end < text.size() && is_name_char(text[end])) end++;
    text = text.substr(0, cast) + "float(" + text.substr(cast + 8, end - cast - 8) + ")" +
           text.substr(end);
  }
  return rewrite_comparison(context, integer_indices(text));
}

// ---- ARB ----------------------------------------------------------------------------------------

struct Mnemonic {
  const char* assembly;
  const char* arb;
};

// The rows that matter most are those where upper case would give another opcode or none: exp is
// EX2 while expp is EXP, log is LG2 while logp is LOG, and texld is TEX.
const Mnemonic mnemonics[] = {
    {"mov", "MOV"}, {"add", "ADD"},   {"sub", "SUB"},  {"mul", "MUL"}, {"mad", "MAD"},
    {"dp3", "DP3"}, {"dp4", "DP4"},   {"dph", "DPH"},  {"rcp", "RCP"}, {"rsq", "RSQ"},
    {"sge", "SGE"}, {"slt", "SLT"},   {"max", "MAX"},  {"min", "MIN"}, {"lit", "LIT"},
    {"dst", "DST"}, {"expp", "EXP"},  {"logp", "LOG"}, {"exp", "EX2"}, {"log", "LG2"},
    {"frc", "FRC"}, {"texld", "TEX"}, {"cmp", "CMP"},  {"lrp", "LRP"},
};

// The register count of the vertex symbol stored at register first.
int symbol_registers(const EffectCompileContext* context, int first) {
  // The low 16 bits hold the type and the high 16 bits the array length, where 0 means a plain
  // symbol and counts as 1. The word 0x30001 is an array of 3 elements of type 1, so it takes
  // three times that type's registers. A type outside 0 to 3 takes none.
  int32_t word = context->vertex_type_words[first];
  int type = word & 0xFFFF;
  int count = word >> 16;
  int each = type >= 0 && type < 4 ? fxc_symbol_register_counts[type] : 0;
  return each * (count > 0 ? count : 1);
}

// The declared parameter that holds vertex constant register reg, with the offset into it.
// A register that no symbol holds keeps its number.
std::string vertex_parameter(const EffectCompileContext* context, int reg, const char* offset) {
  // Walks down to the nearest register where a symbol starts. With a 4-register symbol m at
  // register 8, register 10 gives "m[2]", or "m[a0.x+2]" with an offset; register 12 lies past its
  // end, so the search stops and "c12" is returned.
  for (int first = reg; first >= 0; first--) {
    const char* name = context->vertex_symbol_names[first];
    if (!name) continue;
    int registers = symbol_registers(context, first);
    if (reg >= first + registers) break;
    bool single = registers == 1;
    char text[FXC_LINE_LENGTH];
    // Tested before the single-register case because relative addressing needs the bracket form
    // whatever the symbol's size. When k is 0 the shorter format ignores the extra argument.
    if (offset) {
      int k = reg - first;
      std::snprintf(text, sizeof text, k ? "%s[%s+%d]" : "%s[%s]", name, offset, k);
    } else if (single) {
      std::snprintf(text, sizeof text, "%s", name);
    } else {
      std::snprintf(text, sizeof text, "%s[%d]", name, reg - first);
    }
    return text;
  }
  char text[32];
  std::snprintf(text, sizeof text, "c%d", reg);
  return text;
}

std::string arb_input(EffectCompileContext* context, int n) {
  static const char* const vertex_inputs[10] = {
      "vertex.position",    "vertex.attrib[6]",   "vertex.attrib[7]",       "vertex.normal",
      "vertex.attrib[1]",   "vertex.color",       "vertex.color.secondary", "vertex.texcoord[0]",
      "vertex.texcoord[1]", "vertex.texcoord[2]",
  };
  // In a pixel program v0 is the primary colour and any other input register the secondary one. In
  // a vertex program the register number indexes the table, so v7 is the first texture coordinate.
  if (context->pixel_context) return n == 0 ? "fragment.color" : "fragment.color.secondary";
  return n >= 0 && n < 10 ? vertex_inputs[n] : "vertex.attrib[15]";
}

// A register base of the assembly form (no sign, no selection) in ARB spelling.
std::string arb_base(EffectCompileContext* context, const std::string& base, int offset) {
  const char* text = base.c_str();
  // The number is -1 unless a digit follows the first letter, so names that merely begin with c, v
  // or t skip the register cases below.
  int number = is_digit(text[1]) ? std::atoi(text + 1) : -1;
  if (text[0] == 'c' && text[1] == '[') {  // c[N+a0.x]
    context->uses_address_register = 1;
    // atoi stops at the '+', so "c[12+a0.x]" with offset 1 refers to register 13. The offset is
    // how write_transform steps through matrix rows.
    int reg = std::atoi(text + 2) + offset;
    return context->pixel_context ? base : vertex_parameter(context, reg, "a0.x");
  }
  if (text[0] == 'c' && number >= 0) {
    int reg = number + offset;
    if (!context->pixel_context) return vertex_parameter(context, reg, nullptr);
    // Pixel constants are found by declaration index; a register without a declared name keeps its
    // assembly spelling.
    if (reg < context->pixel_constant_count && context->pixel_constant_names[reg])
      return context->pixel_constant_names[reg];
    return base;
  }
  if (text[0] == 'v' && number >= 0) return arb_input(context, number);
  if (text[0] == 't' && number >= 0) return "fragment.texcoord[" + std::to_string(number) + "]";
  if (base == "a0") context->uses_address_register = 1;
  if (base == "oPos") return "result.position";
  if (base == "oD0" || base == "oC0") return "result.color";
  if (base == "oD1") return "result.color.secondary";
  // The digit test guards the index: "oT2" becomes "result.texcoord[2]".
  if (base.compare(0, 2, "oT") == 0 && is_digit(text[2]))
    return "result.texcoord[" + base.substr(2) + "]";
  return base;
}

struct ArbOperand {
  bool negate;
  std::string base;
  std::string selection;  // with its dot, or empty
};

ArbOperand split_operand(const std::string& operand) {
  ArbOperand result = {false, operand, ""};
  if (!result.base.empty() && result.base[0] == '-') {
    result.negate = true;
    result.base = result.base.substr(1);
  }
  // The search for the selection's dot starts after a closing bracket, because the index holds a
  // dot of its own: "-c[4+a0.x].y" splits into a negation, "c[4+a0.x]" and ".y".
  size_t from = result.base.find(']');
  size_t dot = result.base.find('.', from == std::string::npos ? 0 : from);
  if (dot != std::string::npos) {
    result.selection = result.base.substr(dot);
    result.base = result.base.substr(0, dot);
  }
  return result;
}

// A source operand: literals become inline constants, short swizzles repeat their last letter
// (which is what a two- or three-letter selection reads).
std::string arb_source(EffectCompileContext* context, const std::string& operand, int offset = 0) {
  // Literals are handled before the split, which would otherwise take the decimal point of "0.5"
  // for the start of a selection.
  if (fxc_is_literal(operand.c_str())) {
    std::string number = operand;
    if (!number.empty() && number.back() == 'f') number.pop_back();
    return "{" + number + "}";
  }
  ArbOperand split = split_operand(operand);
  std::string selection = split.selection;
  // The size includes the dot, so 3 and 4 mean two and three letters: ".xy" becomes ".xyyy" and
  // ".xyz" becomes ".xyzz". A single letter is left alone because ARB accepts it and reads that
  // component throughout.
  if (selection.size() == 3 || selection.size() == 4) {
    selection.append(5 - selection.size(), selection.back());
  }
  return (split.negate ? "-" : "") + arb_base(context, split.base, offset) + selection;
}

// The mask stays as written, unlike a source swizzle: a write mask names each component once, so
// ".xyyy" would not be valid here.
std::string arb_destination(EffectCompileContext* context, const std::string& operand) {
  ArbOperand split = split_operand(operand);
  return arb_base(context, split.base, 0) + split.selection;
}

// m4x4, m3x3, m4x3 and m3x4: one dot product per written component, row k of the matrix in
// register k after the first.
bool write_transform(EffectCompileContext* context, const std::string& mnemonic,
                     const std::vector<std::string>& operands, EffectLineList* out) {
  if (operands.size() != 3) return false;
  // In m4x3 the first digit is the vector width, giving DP4, and the second the number of rows,
  // giving three lines.
  const char* dot_product = mnemonic[1] == '4' ? "DP4" : "DP3";
  int rows = mnemonic[3] - '0';
  ArbOperand destination = split_operand(operands[0]);
  // Without a mask the first letters of "xyzw", one per row, are written; an explicit mask decides
  // instead.
  std::string components =
      destination.selection.empty() ? std::string("xyzw", rows) : destination.selection.substr(1);
  std::string base = arb_base(context, destination.base, 0);
  std::string vector = arb_source(context, operands[1]);
  static const char letters[] = "xyzw";
  for (char component : components) {
    // The row follows from the letter, not from its place in the mask, so a lone ".z" uses the
    // third matrix register. As the components are written one after another, the destination must
    // not be the register that holds the source vector.
    const char* at = std::strchr(letters, component);
    if (!at) return false;
    std::string row = arb_source(context, operands[2], static_cast<int>(at - letters));
    std::string line =
        std::string(dot_product) + " " + base + "." + component + "," + vector + "," + row;
    fxc_append_line(out, line.c_str());
  }
  return true;
}

bool rewrite_arb(EffectCompileContext* context, const std::string& line, EffectLineList* out) {
  size_t space = line.find(' ');
  std::string mnemonic = line.substr(0, space);
  bool instruction = space != std::string::npos && !mnemonic.empty();
  // Only a first word made of lower-case letters and digits counts as an instruction, so
  // assignments such as "r0.x = ..." and lines starting with an upper-case word are passed through
  // unchanged.
  for (char c : mnemonic) instruction = instruction && (std::islower(c) || is_digit(c));
  if (!instruction || mnemonic == "if" || mnemonic == "for") {
    fxc_append_line(out, line.c_str());  // flow control and the like pass as written
    return true;
  }
  std::vector<std::string> operands = split_top_level(line.substr(space + 1));
  // One matrix instruction yields several output lines, so it leaves here before the one-line path
  // below.
  if (mnemonic == "m4x4" || mnemonic == "m3x3" || mnemonic == "m4x3" || mnemonic == "m3x4") {
    return write_transform(context, mnemonic, operands, out);
  }
  std::string opcode;
  // ARB loads its address register with ARL, so a move into a0 is recognised by its destination
  // rather than its mnemonic.
  if ((mnemonic == "mov" || mnemonic == "mova") && !operands.empty() &&
      operands[0].compare(0, 2, "a0") == 0) {
    opcode = "ARL";
  }
  for (const Mnemonic& entry : mnemonics) {
    // The empty test keeps an ARL chosen above from being overwritten by the table's "mov" row.
    if (opcode.empty() && mnemonic == entry.assembly) opcode = entry.arb;
  }
  if (opcode.empty()) {
    // A mnemonic that is not in the table is written in upper case.
    for (char c : mnemonic) opcode += static_cast<char>(std::toupper(c));
  }
  std::string text = opcode + " ";
  for (size_t i = 0; i < operands.size(); i++) {
    if (i) text += ",";
    if (i == 0) {
      text += arb_destination(context, operands[i]);
    } else if (opcode == "ARL" && operands[i].find('.') == std::string::npos) {
      text += arb_source(context, operands[i]) + ".x";
    } else {
      text += arb_source(context, operands[i]);
    }
  }
  fxc_append_line(out, text.c_str());
  return true;
}

}  // namespace

// Adds the same '_' that rewrite_glsl gives to declared names, so text built from this function
// agrees with the rewritten lines.
std::string fxc_glsl_name(const char* name) {
  return is_reserved(name) ? std::string(name) + "_" : std::string(name);
}

bool fxc_opengl_rewrite_line(EffectCompileContext* context, const char* line,
                             EffectLineList* list) {
  if (context->model2x) {
    std::string text = rewrite_glsl(context, line);
    // Rewriting can lengthen a line, for instance when a comparison becomes a mix, so the length
    // is checked on the result. A line that no longer fits is refused and nothing is appended.
    if (!fxc_line_fits(text.c_str())) return false;
    fxc_append_line(list, text.c_str());
    return true;
  }
  return rewrite_arb(context, line, list);
}

// The cut is at the first blank. A line without one is all mnemonic, and the operand list is
// cleared so that nothing from an earlier call remains.
void fxc_split_instruction(const char* line, std::string* mnemonic,
                           std::vector<std::string>* operands) {
  std::string text = line;
  size_t space = text.find(' ');
  *mnemonic = text.substr(0, space);
  operands->clear();
  if (space != std::string::npos) *operands = split_top_level(text.substr(space + 1));
}
