// Effect text: parameter declarations, then techniques of passes of state assignments, with the
// shaders' assembly kept as text for the translators. The reader stops at the first fault and
// says where it is; nothing in the text can make it read past its end.
#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx9/internal/d3dx9_internal.h"

// The first fault wins: later calls return at once, so an outer function that also reports cannot
// replace the original position and message. The text is cut to 255 characters.
void fx_fail(FxError* error, int line, int column, int code, const char* format, ...) {
  if (error->failed) return;
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  error->failed = true;
  error->line = line;
  error->column = column;
  error->code = code;
  error->text = text;
}

// Names match with exact case, unlike the keywords in is_word. The result is an index because it
// stays valid as the parameter vector grows, where a pointer would not.
int fx_find_parameter(const FxEffectText& effect, const char* name) {
  for (size_t i = 0; i < effect.parameters.size(); i++)
    if (effect.parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

// Names longer than this are refused rather than kept: no name the runtime knows comes close.
constexpr size_t MAX_NAME = 256;
// Both limits are tested before an item is added, so the 64th is accepted and the 65th refused.
constexpr int MAX_TECHNIQUES = 64;
constexpr int MAX_PASSES = 64;

// TOKEN_BAD reports nothing by itself. It fails where a parser function wants another kind of
// token, while the functions that skip blocks step over it.
enum TokenKind { TOKEN_END, TOKEN_NAME, TOKEN_NUMBER, TOKEN_PUNCT, TOKEN_BAD };

struct Token {
  TokenKind kind;
  std::string text;
  // A double holds each 32-bit integer exactly, so 4294967295 reaches the range checks unrounded.
  double number;
  bool is_integer;
  int line, column;
};

// The scanner state (at, line, column) already stands just past the current token, which keeps its
// own starting position for messages. take_raw_block depends on this to copy characters directly
// after a '{'. Lines and columns count from 1.
struct Reader {
  const char* text;
  size_t length;
  size_t at;
  int line, column;
  Token token;  // the current one
  FxError* error;
  std::vector<std::string> hlsl_types;  // struct names the HLSL items declared, in order
};

// Returns '\0' past the end, so callers can look ahead without a bounds check. No real zero byte
// is confused with it, as fx_parse_effect cuts the text at the first one.
char peek_char(const Reader& r, size_t ahead = 0) {
  return r.at + ahead < r.length ? r.text[r.at + ahead] : '\0';
}

void advance_char(Reader* r) {
  if (r->at >= r->length) return;
  if (r->text[r->at] == '\n') {
    r->line++;
    r->column = 1;
  } else {
    r->column++;
  }
  r->at++;
}

void skip_blanks_and_comments(Reader* r) {
  while (r->at < r->length) {
    char c = peek_char(*r);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      advance_char(r);
    } else if (c == '/' && peek_char(*r, 1) == '/') {
      while (r->at < r->length && peek_char(*r) != '\n') advance_char(r);
    } else if (c == '/' && peek_char(*r, 1) == '*') {
      advance_char(r);
      advance_char(r);
      while (r->at < r->length && !(peek_char(*r) == '*' && peek_char(*r, 1) == '/'))
        advance_char(r);
      // In an unclosed comment the text has run out by now. These two steps then do nothing, and
      // the next token is TOKEN_END.
      advance_char(r);
      advance_char(r);
    } else {
      break;
    }
  }
}

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

// Scans loosely and lets the C library judge the result. "1.2.3" is taken whole, strtod stops
// after "1.2", and the leftover text turns it into one bad token instead of two numbers.
void read_number(Reader* r, Token* t) {
  size_t start = r->at;
  if (peek_char(*r) == '-' || peek_char(*r) == '+') advance_char(r);
  bool hex = peek_char(*r) == '0' && (peek_char(*r, 1) == 'x' || peek_char(*r, 1) == 'X');
  if (hex) {
    advance_char(r);
    advance_char(r);
    while (isxdigit(static_cast<unsigned char>(peek_char(*r)))) advance_char(r);
  } else {
    while (is_digit(peek_char(*r)) || peek_char(*r) == '.') advance_char(r);
    if (peek_char(*r) == 'e' || peek_char(*r) == 'E') {
      advance_char(r);
      if (peek_char(*r) == '-' || peek_char(*r) == '+') advance_char(r);
      while (is_digit(peek_char(*r))) advance_char(r);
    }
  }
  std::string digits(r->text + start, r->at - start);
  // The suffix goes into the token's text but not into digits, which strtod must consume
  // completely: "1.0f" is converted from "1.0". In hex, f is a digit and has been read already.
  if (!hex && (peek_char(*r) == 'f' || peek_char(*r) == 'F')) advance_char(r);
  t->text.assign(r->text + start, r->at - start);
  // A letter, digit or underscore straight after the number, as in "12abc", makes the token bad,
  // so it is not split into a number and a name.
  if (is_name_char(peek_char(*r)) || digits.size() > 64) {
    t->kind = TOKEN_BAD;
    return;
  }
  // The library functions set errno but do not clear it, so an ERANGE left by an earlier call
  // would make a good number look out of range.
  errno = 0;
  char* end = nullptr;
  t->kind = TOKEN_NUMBER;
  if (hex) {
    t->number = static_cast<double>(strtoull(digits.c_str(), &end, 16));
    t->is_integer = true;
  } else {
    t->number = strtod(digits.c_str(), &end);
    t->is_integer = digits.find_first_of(".eE") == std::string::npos;
  }
  if (!end || *end != '\0' || errno == ERANGE || !std::isfinite(t->number)) t->kind = TOKEN_BAD;
}

// Reads the next token into r->token.
void next(Reader* r) {
  skip_blanks_and_comments(r);
  Token& t = r->token;
  t = Token{};
  t.line = r->line;
  t.column = r->column;
  if (r->at >= r->length) {
    t.kind = TOKEN_END;
    return;
  }
  char c = peek_char(*r);
  if (is_name_start(c)) {
    size_t start = r->at;
    while (is_name_char(peek_char(*r))) advance_char(r);
    // An overlong name still consumes its characters, but only the first 256 are kept for the
    // message.
    t.kind = r->at - start > MAX_NAME ? TOKEN_BAD : TOKEN_NAME;
    t.text.assign(r->text + start, std::min(r->at - start, MAX_NAME));
    return;
  }
  // A sign or dot starts a number only when a digit or dot follows, so ".5" and "-1" are single
  // tokens and a lone '-' is bad.
  if (is_digit(c) || ((c == '-' || c == '+' || c == '.') &&
                      (is_digit(peek_char(*r, 1)) || peek_char(*r, 1) == '.'))) {
    read_number(r, &t);
    return;
  }
  advance_char(r);
  t.text.assign(1, c);
  // strchr also finds the terminating zero of its string, hence the separate test of c. Characters
  // such as '*' or '"' become TOKEN_BAD, which lets HLSL expressions be skipped though they are
  // not understood.
  t.kind = strchr("{}[]<>=;,()", c) && c != '\0' ? TOKEN_PUNCT : TOKEN_BAD;
}

bool failed(const Reader& r) { return r.error->failed; }

// The position and the quoted text come from the current token, so this must be called before next
// moves on.
void fail_here(Reader* r, int code, const char* what) {
  const Token& t = r->token;
  if (t.kind == TOKEN_END)
    fx_fail(r->error, t.line, t.column, code, "%s at the end of the text", what);
  else
    fx_fail(r->error, t.line, t.column, code, "%s near '%.40s'", what, t.text.c_str());
}

bool is_punct(const Reader& r, char c) {
  return r.token.kind == TOKEN_PUNCT && r.token.text[0] == c;
}

// Keywords ignore case: "technique", "Technique" and "TECHNIQUE" are the same word.
bool is_word(const Reader& r, const char* word) {
  return r.token.kind == TOKEN_NAME && strcasecmp(r.token.text.c_str(), word) == 0;
}

// The character is consumed only on success. On failure the reader stays on the unexpected token,
// which is the one reported.
bool expect(Reader* r, char c) {
  if (!is_punct(*r, c)) {
    char what[32];
    snprintf(what, sizeof(what), "'%c' expected", c);
    fail_here(r, FX_ERROR_SYNTAX, what);
    return false;
  }
  next(r);
  return true;
}

bool take_name(Reader* r, std::string* name) {
  if (r->token.kind != TOKEN_NAME) {
    fail_here(r, FX_ERROR_SYNTAX, "name expected");
    return false;
  }
  *name = r->token.text;
  next(r);
  return true;
}

// Words that only HLSL effect text uses: they start the HLSL items between the techniques, and
// naming them where our own text stands gives a clearer refusal than a syntax error.
bool is_hlsl_word(const std::string& word) {
  // These are compared with exact case. "float" and "texture" are absent because declaration_type
  // also claims them, and fx_parse_effect decides between the two uses.
  static const char* const words[] = {
      "float2",  "float3",        "float4",    "float4x4", "float3x3", "float4x3",
      "int",     "int2",          "int4",      "bool",     "half",     "half4",
      "struct",  "sampler",       "sampler2D", "static",   "uniform",  "const",
      "compile", "sampler_state", "void",      "return",
  };
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

void refuse_hlsl(Reader* r) {
  fail_here(r, FX_ERROR_UNSUPPORTED,
            "HLSL is not supported: this runtime takes vs.1.1 and ps.1.4 assembly only");
}

// ---- Values -------------------------------------------------------------------------------------
bool take_float(Reader* r, float* value) {
  if (r->token.kind != TOKEN_NUMBER) {
    fail_here(r, FX_ERROR_SYNTAX, "number expected");
    return false;
  }
  // Tested while still a double, since converting a value beyond float's range is undefined: 1e39
  // is a finite double but is refused here.
  if (std::fabs(r->token.number) > 3.4028234e38) {
    fail_here(r, FX_ERROR_SYNTAX, "number out of range");
    return false;
  }
  *value = static_cast<float>(r->token.number);
  next(r);
  return true;
}

// { f, f, ... } into values; *count gets how many were written (at most capacity).
bool take_float_list(Reader* r, float* values, int capacity, int* count) {
  if (!expect(r, '{')) return false;
  *count = 0;
  // The closing brace is tested again after each comma, so "{}" and a trailing comma are accepted:
  // "{1, 2,}" gives a count of 2. Elements past the count keep what the caller put there.
  while (!is_punct(*r, '}')) {
    if (*count == capacity) {
      fail_here(r, FX_ERROR_SYNTAX, "too many values");
      return false;
    }
    if (!take_float(r, &values[*count])) return false;
    ++*count;
    if (is_punct(*r, ','))
      next(r);
    else if (!is_punct(*r, '}')) {
      fail_here(r, FX_ERROR_SYNTAX, "',' or '}' expected");
      return false;
    }
  }
  next(r);
  return true;
}

bool take_parameter_reference(Reader* r, const FxEffectText& effect, int* parameter) {
  if (!expect(r, '<')) return false;
  // Remembered before take_name moves on, so the error points at the name itself. A parameter must
  // be declared earlier in the text than its first use.
  int line = r->token.line, column = r->token.column;
  std::string name;
  if (!take_name(r, &name)) return false;
  *parameter = fx_find_parameter(effect, name.c_str());
  if (*parameter < 0) {
    fx_fail(r->error, line, column, FX_ERROR_UNDECLARED, "undeclared identifier '%s'",
            name.c_str());
    return false;
  }
  return expect(r, '>');
}

bool take_index(Reader* r, DWORD limit, DWORD* index) {
  if (!expect(r, '[')) return false;
  // The limit is exclusive, so with 256 the highest index is 255. "1.0" is refused although it is
  // whole, because is_integer depends on how the number was written.
  if (r->token.kind != TOKEN_NUMBER || !r->token.is_integer || r->token.number < 0 ||
      r->token.number >= limit) {
    fail_here(r, FX_ERROR_STATE, "index out of range");
    return false;
  }
  *index = static_cast<DWORD>(r->token.number);
  next(r);
  return expect(r, ']');
}

// ---- Declarations -------------------------------------------------------------------------------
bool declaration_type(const Reader& r, FxParameterType* type) {
  if (is_word(r, "TEXTURE"))
    *type = FX_PARAM_TEXTURE;
  else if (is_word(r, "MATRIX"))
    *type = FX_PARAM_MATRIX;
  else if (is_word(r, "VECTOR") || is_word(r, "DWORD"))
    *type = FX_PARAM_VECTOR;
  else if (is_word(r, "FLOAT"))
    *type = FX_PARAM_FLOAT;
  else
    return false;
  return true;
}

// HLSL's types of the parameters above, for its plain declarations ("float4x4 WORLD;",
// "float4 half = { ... };"), which D3DX makes parameters as it does ours.
bool hlsl_parameter_type(const Reader& r, FxParameterType* type) {
  // float3 and float2 become four-component vectors as well; components that the text does not
  // give stay zero.
  if (is_word(r, "float4x4"))
    *type = FX_PARAM_MATRIX;
  else if (is_word(r, "float4") || is_word(r, "float3") || is_word(r, "float2"))
    *type = FX_PARAM_VECTOR;
  else
    return false;
  return true;
}

// Whether the current type word is followed by a name and then ';' or '=': a plain declaration,
// not an HLSL function, array or annotated declaration.
bool plain_declaration_follows(const Reader& r) {
  // Looks ahead on a copy, so the real reader does not move, and with an error record of its own,
  // so the trial cannot mark the parse as failed. "float Fade;" and "float Fade = 1;" pass, while
  // "float Fade(" and "float Fade[4]" do not.
  Reader ahead = r;
  FxError ignored;
  ahead.error = &ignored;
  next(&ahead);
  if (ahead.token.kind != TOKEN_NAME) return false;
  next(&ahead);
  return is_punct(ahead, ';') || is_punct(ahead, '=');
}

// `hlsl_names`: the declaration is HLSL's own, whose names may be words that only our other
// declarations refuse.
bool parse_declaration(Reader* r, FxParameterType type, FxEffectText* effect, bool hlsl_names) {
  next(r);
  int line = r->token.line, column = r->token.column;
  if (!hlsl_names && r->token.kind == TOKEN_NAME && is_hlsl_word(r->token.text)) {
    refuse_hlsl(r);
    return false;
  }
  FxParameter p = {};
  p.type = type;
  if (!take_name(r, &p.name)) return false;
  if (fx_find_parameter(*effect, p.name.c_str()) >= 0) {
    fx_fail(r->error, line, column, FX_ERROR_REDEFINITION, "redefinition of '%s'", p.name.c_str());
    return false;
  }
  // Elements 0, 5, 10 and 15 are the diagonal. This comes before the initializer is read, so a
  // list shorter than 16 overwrites from the front and leaves the identity's values in the rest.
  if (type == FX_PARAM_MATRIX)
    for (int i = 0; i < 4; i++) p.value[i * 5] = 1.0f;  // unset matrices are the identity
  // A texture takes no initializer: its '=' is left in place and fails the ';' check below.
  if (is_punct(*r, '=') && type != FX_PARAM_TEXTURE) {
    next(r);
    int count = 0;
    if (is_punct(*r, '{')) {
      if (!take_float_list(r, p.value, type == FX_PARAM_MATRIX ? 16 : 4, &count)) return false;
    } else if (!take_float(r, &p.value[0])) {
      return false;
    }
  }
  if (!expect(r, ';')) return false;
  effect->parameters.push_back(p);
  return true;
}

// ---- Shaders ------------------------------------------------------------------------------------
// Takes the text of a { } block whose '{' is the current token, up to its matching '}'.
bool take_raw_block(Reader* r, FxShaderText* shader) {
  if (!is_punct(*r, '{')) {
    fail_here(r, FX_ERROR_SYNTAX, "'{' expected");
    return false;
  }
  // The reader stands just past the '{' token.
  shader->line = r->line;
  shader->column = r->column;
  // Works on characters, not tokens, because assembly holds text the tokenizer has no tokens for.
  // The first '}' ends the block, even inside a comment, and nothing nests.
  size_t start = r->at;
  while (r->at < r->length && peek_char(*r) != '}') advance_char(r);
  if (r->at >= r->length) {
    fx_fail(r->error, shader->line, shader->column, FX_ERROR_SYNTAX,
            "shader block without its closing '}'");
    return false;
  }
  shader->source.assign(r->text + start, r->at - start);
  shader->present = shader->assigned = true;
  advance_char(r);  // '}'
  next(r);
  return true;
}

// decl { } is the vertex declaration of older effect files; the runtime binds inputs by their
// dcl_ usage, so its content is skipped.
bool skip_decl_block(Reader* r) {
  next(r);
  if (!expect(r, '{')) return false;
  // Counts the brace that expect has just consumed. The loop moves past the matching '}', leaving
  // the token after the block current, where parse_shader_value looks for "asm".
  int depth = 1;
  while (depth > 0) {
    if (r->token.kind == TOKEN_END) {
      fail_here(r, FX_ERROR_SYNTAX, "'}' expected");
      return false;
    }
    if (is_punct(*r, '{')) depth++;
    if (is_punct(*r, '}')) depth--;
    next(r);
  }
  return true;
}

// Skips a balanced run of tokens from the opening bracket that is the current token to its match,
// which is consumed; any token may stand inside (HLSL expressions) but the end of the text and a
// technique, which only an unclosed bracket can bring there.
bool skip_bracketed(Reader* r) {
  // A stack of the closing brackets still due. For "(a[1])" it grows to ")]" and empties again, so
  // kinds must match as well as counts: "(]" is refused. It is empty on entry, hence the do-while.
  std::string opened;
  do {
    if (r->token.kind == TOKEN_END || (!opened.empty() && is_word(*r, "TECHNIQUE"))) {
      char what[32];
      snprintf(what, sizeof(what), "'%c' expected", opened.empty() ? '}' : opened.back());
      fail_here(r, FX_ERROR_SYNTAX, what);
      return false;
    }
    if (r->token.kind == TOKEN_PUNCT) {
      const char c = r->token.text[0];
      if (c == '(' || c == '[' || c == '{') opened.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
      if ((c == ')' || c == ']' || c == '}')) {
        if (opened.empty() || opened.back() != c) {
          fail_here(r, FX_ERROR_SYNTAX, "unbalanced brackets");
          return false;
        }
        opened.pop_back();
      }
    }
    next(r);
  } while (!opened.empty());
  return true;
}

// "compile vs_3_0 Function(arguments)": HLSL, which this runtime cannot compile. The shader is
// kept as its profile, so the technique is created and fails validation.
bool parse_compiled_shader(Reader* r, FxShaderText* shader, bool vertex) {
  next(r);
  if (r->token.kind != TOKEN_NAME) {
    fail_here(r, FX_ERROR_SYNTAX, "shader profile expected");
    return false;
  }
  const DWORD version = fx_shader_version(r->token.text, vertex);
  if (!version) {
    fail_here(r, FX_ERROR_SYNTAX,
              vertex ? "vertex shader profile expected" : "pixel shader profile expected");
    return false;
  }
  *shader = FxShaderText{};
  // Errors about this shader are placed at its profile word.
  shader->line = r->token.line;
  shader->column = r->token.column;
  next(r);
  if (r->token.kind != TOKEN_NAME) {
    fail_here(r, FX_ERROR_SYNTAX, "function name expected");
    return false;
  }
  next(r);
  if (!is_punct(*r, '(')) {
    fail_here(r, FX_ERROR_SYNTAX, "'(' expected");
    return false;
  }
  // The arguments: expressions, which hold no ';' and no braces.
  for (int depth = 0; depth > 0 || is_punct(*r, '(');) {
    if (r->token.kind == TOKEN_END || is_punct(*r, ';') || is_punct(*r, '{') || is_punct(*r, '}')) {
      fail_here(r, FX_ERROR_SYNTAX, "')' expected");
      return false;
    }
    if (is_punct(*r, '(')) depth++;
    if (is_punct(*r, ')')) depth--;
    next(r);
    // Without this break, the loop's condition would start on a second '(' standing right after
    // the closing one. In "F(a, g(b))" depth goes 1, 2, 1, 0 and the loop ends here.
    if (depth == 0) break;
  }
  shader->assigned = shader->compiled = true;
  shader->compiled_version = version;
  return true;
}

bool parse_shader_value(Reader* r, FxShaderText* shader, bool vertex) {
  if (is_word(*r, "NULL")) {
    next(r);
    *shader = FxShaderText{};
    // assigned without present is what "NULL" means: the pass clears the device's shader. A pass
    // that never names the shader has neither flag and leaves the device's alone.
    shader->assigned = true;
    return true;
  }
  if (is_word(*r, "compile")) return parse_compiled_shader(r, shader, vertex);
  if (is_word(*r, "decl") && !skip_decl_block(r)) return false;
  if (!is_word(*r, "asm")) {
    fail_here(r, FX_ERROR_SYNTAX, "'asm' expected");
    return false;
  }
  next(r);
  return take_raw_block(r, shader);
}

// ---- HLSL items ---------------------------------------------------------------------------------
bool is_hlsl_type(const Reader& r) {
  if (r.token.kind != TOKEN_NAME) return false;
  // Struct names match with exact case, and only those declared earlier in the text are known.
  return std::find(r.hlsl_types.begin(), r.hlsl_types.end(), r.token.text) != r.hlsl_types.end();
}

bool starts_hlsl_item(const Reader& r) {
  return r.token.kind == TOKEN_NAME && (is_hlsl_word(r.token.text) || is_hlsl_type(r));
}

// An HLSL declaration, structure, sampler or function, of which the runtime keeps nothing: up to
// its ';', or to the '}' that closes a function's body. "struct NAME" makes NAME a type that may
// start later items (functions returning it). A technique inside is a missing ';'.
bool skip_hlsl_item(Reader* r) {
  // After "struct VS_OUT { ... };" an item starting with VS_OUT is recognised by starts_hlsl_item.
  // A struct without a name adds nothing.
  if (is_word(*r, "struct")) {
    next(r);
    if (r->token.kind == TOKEN_NAME) r->hlsl_types.push_back(r->token.text);
  }
  // These decide whether a '{' opens a function body, which ends the item without a ';'. "float4
  // f(float2 uv) { ... }" has a '(' before any '=', so its brace is a body. In "sampler s =
  // sampler_state { ... };" the '=' comes first, and in a struct there is no '(', so both run on
  // to their ';'.
  bool parameters = false, assigned = false;
  for (;;) {
    if (r->token.kind == TOKEN_END || is_word(*r, "TECHNIQUE")) {
      fail_here(r, FX_ERROR_SYNTAX, "';' expected");
      return false;
    }
    if (is_punct(*r, ';')) {
      next(r);
      return true;
    }
    if (is_punct(*r, '=')) assigned = true;
    if (is_punct(*r, '(')) parameters = parameters || !assigned;
    if (is_punct(*r, '(') || is_punct(*r, '[') || is_punct(*r, '{')) {
      const bool body = is_punct(*r, '{') && parameters && !assigned;
      if (!skip_bracketed(r)) return false;
      if (body) return true;
      continue;
    }
    // skip_bracketed consumes matched pairs, so a closing bracket seen at this level has no
    // opening one.
    if (is_punct(*r, ')') || is_punct(*r, ']') || is_punct(*r, '}')) {
      fail_here(r, FX_ERROR_SYNTAX, "unbalanced brackets");
      return false;
    }
    next(r);
  }
}

// ---- Passes -------------------------------------------------------------------------------------
// VertexShaderConstant, ...Constant1 to 4, ...ConstantF: the registers one assignment writes
// (0 for "as many as the value has").
bool constant_assignment(const std::string& name, FxAssignmentKind* kind, int* registers) {
  const char* rest = nullptr;
  // 20 and 19 are the lengths of the two prefixes, and rest is what follows them.
  // "VertexShaderConstant4" leaves "4" and gives four registers. A suffix other than 1 to 4 or F
  // returns false, and the name is then looked up as an ordinary state.
  if (strncasecmp(name.c_str(), "VertexShaderConstant", 20) == 0) {
    *kind = FX_ASSIGN_VS_CONSTANT;
    rest = name.c_str() + 20;
  } else if (strncasecmp(name.c_str(), "PixelShaderConstant", 19) == 0) {
    *kind = FX_ASSIGN_PS_CONSTANT;
    rest = name.c_str() + 19;
  } else {
    return false;
  }
  if (rest[0] == '\0' || strcasecmp(rest, "F") == 0)
    *registers = 0;
  else if (rest[0] >= '1' && rest[0] <= '4' && rest[1] == '\0')
    *registers = rest[0] - '0';
  else
    return false;
  return true;
}

int parameter_registers(FxParameterType type) { return type == FX_PARAM_MATRIX ? 4 : 1; }

bool parse_constant(Reader* r, const FxEffectText& effect, FxAssignmentKind kind, int registers,
                    FxAssignment* a) {
  DWORD capacity = kind == FX_ASSIGN_VS_CONSTANT ? D3D9_VS_CONSTANT_COUNT : D3D9_PS_CONSTANT_COUNT;
  int line = r->token.line, column = r->token.column;
  if (!take_index(r, capacity, &a->index)) return false;
  if (!expect(r, '=')) return false;
  a->kind = kind;
  if (is_punct(*r, '<')) {
    if (!take_parameter_reference(r, effect, &a->parameter)) return false;
    FxParameterType type = effect.parameters[a->parameter].type;
    if (type == FX_PARAM_TEXTURE) {
      fx_fail(r->error, line, column, FX_ERROR_STATE, "a texture cannot fill constant registers");
      return false;
    }
    // A width in the name wins over the parameter's own: a matrix fills four registers by default,
    // but three under VertexShaderConstant3.
    a->registers = registers ? registers : parameter_registers(type);
  } else {
    int count = 0;
    if (!take_float_list(r, a->literal, registers ? registers * 4 : 16, &count)) return false;
    // Rounds up to whole registers: five numbers take (5 + 3) / 4 = 2 registers, and the last
    // three components stay zero because the assignment was zeroed at the start.
    a->registers = registers ? registers : (count + 3) / 4;
  }
  // An empty list without a width in the name gives 0 registers and is refused. The sum matters
  // because take_index checked the first register alone: the last one is a valid start for one
  // register but not for four. save_states copies by this range without checking it again.
  if (a->registers < 1 || a->index + static_cast<DWORD>(a->registers) > capacity) {
    fx_fail(r->error, line, column, FX_ERROR_STATE, "constant registers out of range");
    return false;
  }
  return true;
}

bool parse_state_value(Reader* r, const FxEffectText& effect, const FxStateName& state,
                       FxAssignment* a) {
  if (state.kind == FX_ASSIGN_TEXTURE) {
    if (!take_parameter_reference(r, effect, &a->parameter)) return false;
    if (effect.parameters[a->parameter].type != FX_PARAM_TEXTURE) {
      fx_fail(r->error, a->line, a->column, FX_ERROR_STATE, "'%s' is not a texture",
              effect.parameters[a->parameter].name.c_str());
      return false;
    }
    return true;
  }
  // Only the parameter's type is checked now. Its value can change later, so state_value converts
  // it each time the pass is applied.
  if (is_punct(*r, '<')) {
    if (!take_parameter_reference(r, effect, &a->parameter)) return false;
    if (effect.parameters[a->parameter].type == FX_PARAM_TEXTURE) {
      fx_fail(r->error, a->line, a->column, FX_ERROR_STATE, "a texture cannot give a state");
      return false;
    }
    return true;
  }
  if (r->token.kind == TOKEN_NUMBER) {
    double n = r->token.number;
    bool float_kind = state.values == FX_VALUES_FLOAT || state.values == FX_VALUES_ZBIAS;
    // The range joins the signed and unsigned 32-bit ranges, so both -1 and 0xFFFFFFFF can be
    // written. States with float values skip this check and accept fractions.
    if (!float_kind && (!r->token.is_integer || n < -2147483648.0 || n > 4294967295.0)) {
      fail_here(r, FX_ERROR_STATE, "state value out of range");
      return false;
    }
    a->value = fx_state_number(state.values, n);
    next(r);
    return true;
  }
  if (r->token.kind == TOKEN_NAME &&
      fx_value_word(state.values, r->token.text.c_str(), &a->value)) {
    next(r);
    return true;
  }
  char what[96];
  snprintf(what, sizeof(what), "invalid value for state '%s'", state.name);
  fail_here(r, FX_ERROR_STATE, what);
  return false;
}

bool parse_assignment(Reader* r, FxEffectText* effect, FxPassText* pass) {
  FxAssignment a = {};
  // -1 marks a literal value. Zero, left by the initializer, would refer to the first parameter.
  a.parameter = -1;
  a.line = r->token.line;
  a.column = r->token.column;
  if (r->token.kind != TOKEN_NAME) {
    fail_here(r, FX_ERROR_SYNTAX, "state name expected");
    return false;
  }
  // Copied because next overwrites the token, and the name is still needed for the lookups and
  // messages below.
  std::string name = r->token.text;
  next(r);
  // The whole name is compared, so "VertexShaderConstant" goes on to the branch below. Shaders are
  // stored in the pass itself, not in its assignment list, and a later one replaces an earlier
  // one.
  if (strcasecmp(name.c_str(), "VertexShader") == 0 ||
      strcasecmp(name.c_str(), "PixelShader") == 0) {
    if (!expect(r, '=')) return false;
    bool vertex = strcasecmp(name.c_str(), "VertexShader") == 0;
    if (!parse_shader_value(r, vertex ? &pass->vertex_shader : &pass->pixel_shader, vertex))
      return false;
    return expect(r, ';');
  }
  FxAssignmentKind constant_kind;
  int registers = 0;
  if (constant_assignment(name, &constant_kind, &registers)) {
    if (!parse_constant(r, *effect, constant_kind, registers, &a)) return false;
  } else {
    const FxStateName* state = fx_find_state(name.c_str());
    if (!state) {
      if (is_hlsl_word(name)) {
        fx_fail(r->error, a.line, a.column, FX_ERROR_UNSUPPORTED,
                "HLSL is not supported: this runtime takes vs.1.1 and ps.1.4 assembly only");
      } else {
        fx_fail(r->error, a.line, a.column, FX_ERROR_STATE, "unknown state '%.64s'", name.c_str());
      }
      return false;
    }
    a.kind = state->kind;
    a.state = state->state;
    if (state->indexed) {
      // 256 is a bound for the text, not the device's stage count. A higher stage than the device
      // has still parses, and apply_assignment leaves it out.
      if (!take_index(r, 256, &a.index)) return false;
    } else if (is_punct(*r, '[')) {
      fail_here(r, FX_ERROR_STATE, "this state takes no index");
      return false;
    }
    if (!expect(r, '=')) return false;
    if (!parse_state_value(r, *effect, *state, &a)) return false;
  }
  if (!expect(r, ';')) return false;
  pass->assignments.push_back(a);
  return true;
}

bool parse_pass(Reader* r, FxEffectText* effect, FxTechniqueText* technique) {
  if (technique->passes.size() >= MAX_PASSES) {
    fail_here(r, FX_ERROR_SYNTAX, "too many passes");
    return false;
  }
  FxPassText pass;
  pass.line = r->token.line;
  next(r);
  if (r->token.kind == TOKEN_NAME) {
    pass.name = r->token.text;
    next(r);
  }
  if (!expect(r, '{')) return false;
  while (!is_punct(*r, '}')) {
    // parse_assignment would fail at the end of the text too; testing here names the missing brace
    // instead of a missing state name.
    if (r->token.kind == TOKEN_END) {
      fail_here(r, FX_ERROR_SYNTAX, "'}' expected");
      return false;
    }
    if (!parse_assignment(r, effect, &pass)) return false;
  }
  next(r);
  // Added once its closing brace has been read, so a pass that fails halfway does not reach the
  // technique.
  technique->passes.push_back(std::move(pass));
  return true;
}

bool parse_technique(Reader* r, FxEffectText* effect) {
  if (effect->techniques.size() >= MAX_TECHNIQUES) {
    fail_here(r, FX_ERROR_SYNTAX, "too many techniques");
    return false;
  }
  FxTechniqueText technique;
  technique.line = r->token.line;
  next(r);
  if (r->token.kind == TOKEN_NAME) {
    technique.name = r->token.text;
    next(r);
  }
  for (const FxTechniqueText& t : effect->techniques) {
    // Names are compared with exact case. Any number of techniques may be unnamed, since empty
    // names are left out of the check.
    if (!technique.name.empty() && t.name == technique.name) {
      fx_fail(r->error, technique.line, 1, FX_ERROR_REDEFINITION, "redefinition of '%s'",
              technique.name.c_str());
      return false;
    }
  }
  if (!expect(r, '{')) return false;
  while (!is_punct(*r, '}')) {
    if (!is_word(*r, "PASS")) {
      fail_here(r, FX_ERROR_SYNTAX, "'pass' expected");
      return false;
    }
    if (!parse_pass(r, effect, &technique)) return false;
  }
  next(r);
  effect->techniques.push_back(std::move(technique));
  return true;
}

}  // namespace

bool fx_parse_effect(const char* text, size_t length, FxEffectText* effect, FxError* error) {
  Reader r = {};
  r.text = text;
  r.length = text ? strnlen(text, length) : 0;  // the text ends at its first zero byte
  r.line = r.column = 1;
  r.error = error;
  next(&r);
  // The parser functions' results are ignored below because each failure is recorded in the error,
  // which ends this loop. A function that returned false without calling fx_fail would let parsing
  // go on from the middle of an item. The caller's error must therefore start out not failed.
  while (!failed(r) && r.token.kind != TOKEN_END) {
    FxParameterType type;
    if (r.token.kind == TOKEN_BAD) {
      fail_here(&r, FX_ERROR_SYNTAX, "unexpected character");
    } else if (is_word(r, "TECHNIQUE")) {
      parse_technique(&r, effect);
    } else if (declaration_type(r, &type)) {
      // "float" and "texture" are HLSL's words too, where they may start a function.
      const bool hlsl_too = is_word(r, "FLOAT") || is_word(r, "TEXTURE");
      // "float Fade(float t) { ... }" is skipped as a function, while "float Fade = 1;" becomes a
      // parameter that techniques can refer to.
      if (hlsl_too && !plain_declaration_follows(r))
        skip_hlsl_item(&r);
      else
        parse_declaration(&r, type, effect, false);
    } else if (hlsl_parameter_type(r, &type) && plain_declaration_follows(r)) {
      parse_declaration(&r, type, effect, true);
    } else if (starts_hlsl_item(r)) {
      // Functions such as "float4 main(...)" arrive here because the look-ahead above turned them
      // down, together with structs, samplers and const declarations.
      skip_hlsl_item(&r);
    } else {
      fail_here(&r, FX_ERROR_SYNTAX, "syntax error: unexpected token");
    }
  }
  // Empty text succeeds with no parameters and no techniques. After a failure, effect may hold the
  // items read before the fault.
  return !failed(r);
}
