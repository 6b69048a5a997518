// Shader assembly as the translators read it: a version line, then one instruction a line
// ("+" in front for a co-issued one), comments after "//" or ";". Operands are registers with
// their modifiers, swizzles and masks; places refer to the effect text around the block. Also the
// messages and output both translators write.
#include <strings.h>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx9/internal/d3dx9_internal.h"

namespace {

constexpr size_t MAX_LINE = 512;  // longer lines are refused; no instruction comes near

// The cast to unsigned char matters: tolower on a negative char, as a byte above 127 can be, is
// undefined.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Strips blanks at both ends; a text of blanks alone gives "". '\r' is in the set so that lines
// ending in "\r\n" leave nothing behind once split at '\n'.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\f\v");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\f\v");
  return s.substr(b, e - b + 1);
}

// Drops blanks inside the text too, so "c[ a0.x + 3 ]" reaches the operand parser as "c[a0.x+3]".
std::string without_blanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The comment-free part of a line.
std::string code_of(const std::string& line) {
  // The earlier of the two comment marks wins: "mov r0, c1 ; a // b" is cut at the semicolon.
  size_t cut = line.size();
  size_t slash = line.find("//");
  if (slash != std::string::npos) cut = slash;
  size_t semicolon = line.find(';');
  if (semicolon != std::string::npos && semicolon < cut) cut = semicolon;
  return line.substr(0, cut);
}

// Colour and position letters are the same components, in either case; -1 makes parse_selection
// refuse the text.
int component_of(char c) {
  switch (tolower(static_cast<unsigned char>(c))) {
    case 'x':
    case 'r': return 0;
    case 'y':
    case 'g': return 1;
    case 'z':
    case 'b': return 2;
    case 'w':
    case 'a': return 3;
    default: return -1;
  }
}

// Reads the letters after a dot, one to four of them. A destination turns them into mask bits
// (".xz" gives 1 | 4 = 5), a source into a swizzle, where order and repeats are free.
bool parse_selection(const std::string& text, bool destination, FxOperand* op) {
  if (text.empty() || text.size() > 4) return false;
  int components[4];
  for (size_t i = 0; i < text.size(); i++) {
    components[i] = component_of(text[i]);
    if (components[i] < 0) return false;
  }
  if (destination) {
    op->mask = 0;
    int last = -1;
    for (size_t i = 0; i < text.size(); i++) {
      if (components[i] <= last) return false;  // masks name components in order, once
      last = components[i];
      op->mask |= static_cast<uint8_t>(1u << components[i]);
    }
    return true;
  }
  // A short swizzle repeats its last component up to four: ".xy" becomes 0, 1, 1, 1 and ".x"
  // becomes 0, 0, 0, 0. The written length is kept beside it, since the filled array no longer
  // tells it.
  op->swizzle_length = static_cast<int>(text.size());
  for (int i = 0; i < 4; i++)
    op->swizzle[i] =
        static_cast<uint8_t>(components[i < op->swizzle_length ? i : op->swizzle_length - 1]);
  return true;
}

// Reads digits at *at into *value (at most 3 digits, so indices stay small).
bool take_index(const std::string& s, size_t* at, int* value) {
  size_t start = *at;
  *value = 0;
  // The loop may swallow a fourth digit, which is how the return test notices a number that is too
  // long: "123" passes, "1234" fails, and so does having no digit at all.
  while (*at < s.size() && isdigit(static_cast<unsigned char>(s[*at])) && *at - start < 4) {
    *value = *value * 10 + (s[*at] - '0');
    ++*at;
  }
  return *at > start && *at - start < 4;
}

// "c[a0.x+3]", "c[3+a0.x]", "c[a0.x]", "c[7]".
bool parse_bracket_constant(const std::string& s, size_t* at, FxOperand* op) {
  // *at stands just after the '['. The text must already be in lower case, as "a0" is compared
  // literally.
  size_t close = s.find(']', *at);
  if (close == std::string::npos) return false;
  std::string inside = s.substr(*at, close - *at);
  *at = close + 1;
  op->file = FX_REG_CONST;
  op->index = 0;
  size_t plus = inside.find('+');
  std::string first = plus == std::string::npos ? inside : inside.substr(0, plus);
  std::string second = plus == std::string::npos ? "" : inside.substr(plus + 1);
  // Both sides of the '+' go through the same test, so the address register may come first or
  // second. Numbers add up: "a0.x+3" gives relative with index 3. A second address register is
  // refused.
  for (const std::string& part : {first, second}) {
    if (part.empty()) continue;
    if (part == "a0.x" || part == "a0") {
      if (op->relative) return false;
      op->relative = true;
    } else {
      size_t i = 0;
      int value = 0;
      if (!take_index(part, &i, &value) || i != part.size()) return false;
      op->index += value;
    }
  }
  // With a '+', both sides must be there: "c[+3]" and "c[a0.x+]" fail here, because the loop
  // merely skips an empty part.
  return plus == std::string::npos || (!first.empty() && !second.empty());
}

// Reads one register name at *at and moves *at past it, leaving modifiers and selection to
// fx_parse_operand. Whether a register of that number exists is not checked here.
bool parse_register(const std::string& s, size_t* at, FxOperand* op) {
  std::string rest = lower(s.substr(*at));
  struct Named {
    const char* name;
    FxRegisterFile file;
  };
  static const Named named[] = {
      {"opos", FX_REG_POSITION},
      {"ofog", FX_REG_FOG},
      {"opts", FX_REG_POINT_SIZE},
  };
  for (const Named& n : named) {
    size_t length = strlen(n.name);
    // The name must end here: "oPos.x" matches, but "oPosx" does not and is refused further down,
    // as no prefix fits it.
    if (rest.compare(0, length, n.name) == 0 &&
        (rest.size() == length || !isalnum(static_cast<unsigned char>(rest[length])))) {
      op->file = n.file;
      op->index = 0;
      *at += length;
      return true;
    }
  }
  FxRegisterFile file;
  size_t prefix = 1;
  if (rest.compare(0, 2, "od") == 0)
    file = FX_REG_COLOUR_OUT, prefix = 2;
  else if (rest.compare(0, 2, "ot") == 0)
    file = FX_REG_TEXCOORD_OUT, prefix = 2;
  else if (rest[0] == 'r')
    file = FX_REG_TEMP;
  else if (rest[0] == 'v')
    file = FX_REG_INPUT;
  else if (rest[0] == 't')
    file = FX_REG_TEXTURE;
  else if (rest[0] == 'a')
    file = FX_REG_ADDRESS;
  else if (rest[0] == 'c')
    file = FX_REG_CONST;
  else
    return false;
  op->file = file;
  if (file == FX_REG_CONST && rest.size() > 1 && rest[1] == '[') {
    *at += 2;
    // Lowering keeps the length, so *at means the same place in the lowered copy.
    return parse_bracket_constant(lower(s), at, op);
  }
  *at += prefix;
  return take_index(s, at, &op->index);
}

}  // namespace

const char* fx_register_name(FxRegisterFile file) {
  switch (file) {
    case FX_REG_TEMP: return "r";
    case FX_REG_INPUT: return "v";
    case FX_REG_CONST: return "c";
    case FX_REG_ADDRESS: return "a";
    case FX_REG_TEXTURE: return "t";
    case FX_REG_POSITION: return "oPos";
    case FX_REG_COLOUR_OUT: return "oD";
    case FX_REG_TEXCOORD_OUT: return "oT";
    case FX_REG_FOG: return "oFog";
    case FX_REG_POINT_SIZE: return "oPts";
  }
  return "?";
}

// Reads one operand from left to right: sign or "1-", register, then modifiers and selection.
// "-c[a0.x+3].xy" gives negate, a relative constant with index 3 and swizzle 0, 1, 1, 1. On false,
// *op may be half filled and must not be used.
bool fx_parse_operand(const std::string& raw, bool destination, FxOperand* op) {
  *op = FxOperand{};
  // Without a selection, a source reads its components in place and a destination writes all four.
  for (int i = 0; i < 4; i++) op->swizzle[i] = static_cast<uint8_t>(i);
  op->mask = 0xF;
  std::string s = without_blanks(raw);
  size_t at = 0;
  // Destinations skip this step, so a leading "-" or "1-" there fails as an unknown register.
  if (!destination) {
    if (s.compare(at, 1, "-") == 0) {
      op->negate = true;
      at++;
    }
    if (s.compare(at, 2, "1-") == 0) {
      op->complement = true;
      at += 2;
    }
  }
  if (at >= s.size() || !parse_register(s, &at, op)) return false;
  // Modifiers and the selection, in either order.
  while (at < s.size()) {
    if (s[at] == '_') {
      size_t end = at + 1;
      while (end < s.size() && isalnum(static_cast<unsigned char>(s[end]))) end++;
      // The scan stops at the next '_' or '.', so "r0_bias_x2.x" takes three passes of the loop:
      // two modifiers, then the selection.
      std::string modifier = lower(s.substr(at + 1, end - at - 1));
      if (destination) return false;
      if (modifier == "bias")
        op->bias = true;
      else if (modifier == "bx2")
        op->signed_scale = true;
      else if (modifier == "x2")
        op->times_two = true;
      else if (modifier == "dz" || modifier == "db")
        op->divide = 3;
      else if (modifier == "dw" || modifier == "da")
        op->divide = 4;
      else
        return false;
      at = end;
    } else if (s[at] == '.') {
      size_t end = at + 1;
      while (end < s.size() && isalpha(static_cast<unsigned char>(s[end]))) end++;
      if (!parse_selection(s.substr(at + 1, end - at - 1), destination, op)) return false;
      at = end;
    } else {
      return false;
    }
  }
  return true;
}

// Splits the block into lines; the first one with code is the version, each later one an
// instruction. Operands stay as text in `words`, in the form fx_parse_operand takes. Instructions
// are appended as they are read, so after a failure the assembly holds those before the bad line.
bool fx_parse_assembly(const FxShaderText& shader, FxAssembly* assembly, FxError* error) {
  const std::string& text = shader.source;
  size_t start = 0;
  int line = shader.line;
  bool have_version = false;
  // `<=` together with `start = end + 1` ends the loop: the last line sets end to the text's size,
  // and start then lies one past it.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    // Only the first line starts inside a line of the effect text. With shader.column 10, code
    // after four blanks is at column 14 on the first line and at column 5 on later ones.
    int column_base = line == shader.line ? shader.column : 1;
    size_t lead = raw.find_first_not_of(" \t\r");
    int column = column_base + static_cast<int>(lead == std::string::npos ? 0 : lead);
    // The raw line is measured, so blanks and comments count towards the limit.
    if (raw.size() > MAX_LINE) {
      fx_fail(error, line, column, FX_ERROR_ASM_SYNTAX, "line too long");
      return false;
    }
    std::string code = trim(code_of(raw));
    if (!code.empty()) {
      if (!have_version) {
        // Kept in lower case without blanks, as fx_shader_model compares exact strings. An unknown
        // version is not an error here.
        assembly->version = lower(without_blanks(code));
        assembly->version_line = line;
        assembly->version_column = column;
        have_version = true;
      } else {
        FxInstruction in = {};
        in.line = line;
        in.column = column;
        if (code[0] == '+') {
          in.coissue = true;
          code = trim(code.substr(1));
        }
        size_t space = code.find_first_of(" \t");
        std::string opcode = lower(code.substr(0, space));
        std::string operands = space == std::string::npos ? "" : code.substr(space);
        // Must come before the modifiers are split off, or "_position" would be refused as an
        // unknown one. "dcl_position v0" becomes opcode "dcl" with words "position" and "v0".
        if (opcode.compare(0, 4, "dcl_") == 0) {
          in.opcode = "dcl";
          in.words.push_back(opcode.substr(4));
        } else {
          // Peels off the suffixes one by one. The scale is a power of two, negative for division:
          // "mad_x4_sat" gives opcode "mad", scale 2 and saturate, while "_d8" gives -3.
          size_t underscore = opcode.find('_');
          in.opcode = opcode.substr(0, underscore);
          while (underscore != std::string::npos) {
            size_t next = opcode.find('_', underscore + 1);
            std::string m = opcode.substr(underscore + 1, next - underscore - 1);
            if (m == "sat")
              in.saturate = true;
            else if (m == "x2" || m == "x4" || m == "x8")
              in.scale = m[1] == '2' ? 1 : m[1] == '4' ? 2 : 3;
            else if (m == "d2" || m == "d4" || m == "d8")
              in.scale = m[1] == '2' ? -1 : m[1] == '4' ? -2 : -3;
            else {
              fx_fail(error, line, column, FX_ERROR_ASM_INSTRUCTION,
                      "unknown instruction modifier '_%.16s'", m.c_str());
              return false;
            }
            underscore = next;
          }
        }
        size_t from = 0;
        std::string list = trim(operands);
        // An instruction without operands skips the loop. `<=` gives a trailing comma one more
        // pass, so "r0," is reported as an empty operand instead of being accepted.
        while (!list.empty() && from <= list.size()) {
          size_t comma = list.find(',', from);
          if (comma == std::string::npos) comma = list.size();
          std::string word = trim(list.substr(from, comma - from));
          if (word.empty()) {
            fx_fail(error, line, column, FX_ERROR_ASM_SYNTAX, "empty operand");
            return false;
          }
          in.words.push_back(word);
          from = comma + 1;
          // The usage word of a dcl counts among the six.
          if (in.words.size() > 6) {
            fx_fail(error, line, column, FX_ERROR_ASM_SYNTAX, "too many operands");
            return false;
          }
        }
        assembly->instructions.push_back(std::move(in));
      }
    }
    start = end + 1;
    // Blank and comment lines count as well, which keeps reported places in step with the effect
    // text.
    line++;
  }
  // Reached when the block holds nothing but blanks and comments; the error points at its start.
  if (!have_version) {
    fx_fail(error, shader.line, shader.column, FX_ERROR_ASM_VERSION, "shader version expected");
    return false;
  }
  return true;
}

// Expects the version as fx_parse_assembly stores it. Both separators must agree, and any other
// model gives FX_SHADER_NONE.
FxShaderModel fx_shader_model(const FxAssembly& assembly) {
  const std::string& v = assembly.version;
  if (v == "vs.1.1" || v == "vs_1_1") return FX_SHADER_VS11;
  if (v == "ps.1.4" || v == "ps_1_4") return FX_SHADER_PS14;
  return FX_SHADER_NONE;
}

// Turns a profile word into a Direct3D version number, or 0 when it is malformed. Case counts:
// "vs_2_0" gives version 2.0, "VS_2_0" gives 0.
DWORD fx_shader_version(const std::string& word, bool vertex) {
  // "vs" or "ps", a separator, the major digit, the same separator, then the minor digit or letter.
  if (word.size() != 6 || word.compare(0, 2, vertex ? "vs" : "ps") != 0) return 0;
  const char separator = word[2];
  if ((separator != '.' && separator != '_') || word[4] != separator) return 0;
  const char major = word[3], minor = word[5];
  if (major < '1' || major > '9') return 0;
  // The letters x, a and b all stand for minor 1, so "ps_2_x", "ps_2_a" and "ps_2_b" give the same
  // number.
  DWORD minor_number = 0;
  if (minor >= '0' && minor <= '9')
    minor_number = static_cast<DWORD>(minor - '0');
  else if (minor == 'x' || minor == 'a' || minor == 'b')
    minor_number = 1;
  else
    return 0;
  const DWORD major_number = static_cast<DWORD>(major - '0');
  return vertex ? D3DVS_VERSION(major_number, minor_number)
                : D3DPS_VERSION(major_number, minor_number);
}

// Reports an error at the translation's current line and column, so the caller must have set them
// first. It does not stop the translation, and text beyond 199 characters is cut.
void fx_shader_fail(FxTranslation* t, int code, const char* format, ...) {
  char text[200];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  // The finished text goes through "%s", so that a percent sign taken from the shader is not read
  // as a format again.
  fx_fail(t->error, t->line, t->column, code, "%s", text);
}

// Appends formatted text to the output as it is, adding no line break. One call can add at most
// 1023 characters; the rest is dropped without an error, so longer output must be split over
// several calls.
void fx_shader_emit(FxTranslation* t, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  t->body += text;
}
