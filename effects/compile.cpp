// Compile driver and error mapping: the translation, the effect creation through the effect
// framework, and the search of the description line behind a failing statement or behind a
// line of the generated effect text.
#include "effects/internal/compile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "effects/internal/effect_text.h"
#include "effects/internal/prepass.h"
#include "effects/internal/translate.h"
#include "text/text.h"

namespace {

// These bits are the same for each translation; compile_in_context() ORs in the bits that depend
// on the target.
constexpr uint32_t FXC_COMPILE_OPTIONS = FXC_TARGET_D3D9 | FXC_DECL_IN_ASM;

// The copy has to come from the malloc family: creation_failure() releases the results of
// fxc_number_lines(), which are made here, with std::free.
char* heap_text(const std::string& text) { return fxc_duplicate(text.c_str()); }

// Both arguments are passed in a fixed order, so a format has to take an int first and a string
// second. The first snprintf only measures; the second may write size() + 1 bytes because the
// terminator lands on the string's own.
std::string format_text(const char* format, int number, const char* text) {
  int length = std::snprintf(nullptr, 0, format, number, text);
  std::string out(static_cast<size_t>(length), '\0');
  std::snprintf(out.data(), out.size() + 1, format, number, text);
  return out;
}

// A description line as the searches compare it: blanks removed, upper case, cut at '#'. It is
// written into a buffer the search keeps, so that a line costs no allocation of its own.
void make_searchable(std::string_view line, std::string* out) {
  // Blanks and comments only shorten a line, so the full length is room enough for the raw pointer
  // writes below; the last resize cuts to what was kept. "r0 = c1 # x" becomes "R0=C1".
  out->resize(line.size());
  char* kept = out->data();
  for (char c : line) {
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    *kept++ = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  out->resize(static_cast<size_t>(kept - out->data()));
}

// Changes ASCII letters only and keeps blanks, so a search text must come without blanks to match
// a line from make_searchable().
std::string upper(const char* text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// std::string::find reports an empty needle at position 0, so without the first test an empty
// statement would match the first line searched.
bool contains(const std::string& haystack, const std::string& needle) {
  return !needle.empty() && haystack.find(needle) != std::string::npos;
}

// The statement as it is searched for: upper case, and its compact increment form.
void search_forms(const char* statement, std::string* plain, std::string* compact) {
  *plain = upper(statement);
  char buffer[FXC_STATEMENT_TEXT_LENGTH * 2];
  // fxc_normalize_increment() leaves its output untouched when the statement is no increment.
  // Filling the buffer first makes the compact form equal the plain one in that case.
  fxc_copy_text(buffer, sizeof buffer, plain->c_str());
  fxc_normalize_increment(plain->c_str(), buffer, sizeof buffer);
  *compact = buffer;
}

char* translation_failure(EffectCompileContext* context, const char* description) {
  // A statement that failed names its own line; a render-state section that failed alone has
  // no failing statement, so it is reported with its own line and text.
  if (!context->syntax_error && !context->modifier_error && context->render_state_error_text[0]) {
    context->error_line = context->render_state_error_line;
    return heap_text(format_text("Syntax error in line : %d : \"%s\"", context->error_line,
                                 context->render_state_error_text));
  }
  // The result is a zero-based line, or -1 when the statement is not found; it is stored for the
  // caller as well as printed.
  context->error_line = fxc_find_script_line(context->failing_statement, description);
  const char* format = context->syntax_error ? "Syntax error in line : %d : \"%s\""
                                             : "Syntax error on modifiers in line : %d : \"%s\"";
  return heap_text(format_text(format, context->error_line, context->failing_statement));
}

std::string error_buffer_text(ID3DXBuffer* errors) {
  if (!errors) return std::string();
  const char* bytes = static_cast<const char*>(errors->GetBufferPointer());
  DWORD size = errors->GetBufferSize();
  if (!bytes) return std::string();
  std::string text(bytes, size);
  // The buffer's size may count a terminator or bytes behind it, so the text ends at the first
  // zero byte.
  size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

// Turns a framework error, which names a line of the generated text, into a report with the
// description line, the message and a numbered listing of that text. The caller keeps effect_text
// and frees the returned string.
char* creation_failure(EffectCompileContext* context, const char* description,
                       const char* effect_text, const std::string& message) {
  int mapped =
      fxc_map_effect_line(description, fxc_parse_error_line(message.c_str()), effect_text, context);
  int line = mapped;
  // The mapped line only locates a function header or a section. For a subscript error the message
  // quotes the name, so the search goes on from there to the first line that contains it.
  if (message.find("subscript") != std::string::npos) {
    if (const char* quoted = txt_inside_quotes(message.c_str())) {
      std::string name = quoted;
      line = fxc_find_script_line_after(name.c_str(), description, mapped);
    }
  }
  context->error_line = line;
  char* converted = fxc_number_lines(message.c_str(), false);
  char* listing = fxc_number_lines(effect_text, true);
  // Only the heading goes through the format; the empty string fills its second argument, and the
  // long texts are appended afterwards.
  std::string result = format_text("Error in line (owner script) : %d\n%s", line, "");
  result += std::string(converted) + "\n" + listing + "\n";
  std::free(converted);
  std::free(listing);
  return heap_text(result);
}

uint32_t capability_bits(const FxcEffectTarget* target) {
  uint32_t bits = 0;
  if (target->cap_multitexture) bits |= FXC_CAP_MULTITEXTURE;
  if (target->cap_dot3) bits |= FXC_CAP_DOT3;
  if (target->cap_ps14) bits |= FXC_CAP_PS14;
  if (target->cap_ps20) bits |= FXC_CAP_PS20;
  return bits;
}

// Calls visit(line) for each LF-separated line of a text; a final LF ends the last line.
template <typename Visit>
void for_each_line(const char* text, Visit visit) {
  const char* p = text;
  // An empty text gets no visit, while "a\n\nb" gets three, the middle one with an empty view.
  while (*p) {
    const char* end = std::strchr(p, '\n');
    if (!end) {
      visit(std::string_view(p));
      return;
    }
    visit(std::string_view(p, static_cast<size_t>(end - p)));
    p = end + 1;
  }
}

// Translates the description in a context set to the state of a new one and creates its effect.
char* compile_in_context(FxcEffectTarget* target, EffectCompileContext* context,
                         const char* description) {
  // The memory is either fresh from malloc or has just been through fxc_free_context(), so nothing
  // in it may be read before these two calls.
  fxc_init_context(context);
  fxc_reset_context(context);
  if (!fxc_translate_description(description, context,
                                 FXC_COMPILE_OPTIONS | capability_bits(target))) {
    return translation_failure(context, description);
  }
  // The joined text belongs to this function and is freed on both paths, on failure only after
  // creation_failure() has listed it.
  char* text = fxc_join_effect_text(context);
  *target->effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  // Starting from failure sends a missing create_effect down the same reporting path as a rejected
  // effect.
  HRESULT result = E_FAIL;
  if (fxc_imports.create_effect) {
    result = fxc_imports.create_effect(
        target->device, text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr,
        static_cast<DWORD>(context->flow_control) << 10, nullptr, target->effect, &errors);
  }
  // The message is copied out here because the next line releases the buffer that holds it.
  std::string message = fxc_imports.create_effect ? error_buffer_text(errors) : "no effect runtime";
  if (errors) errors->Release();
  if (FAILED(result)) {
    char* failure = creation_failure(context, description, text, message);
    std::free(text);
    return failure;
  }
  std::free(text);
  // A success code without an effect object still counts as a failure, since the calls below need
  // the object.
  if (!*target->effect) return heap_text("ERROR");
  ID3DXEffect* effect = *target->effect;
  effect->SetTechnique(effect->GetTechniqueByName("T0"));
  *target->flags |= FXC_OWN_EFFECT_FLAG;
  return nullptr;
}

}  // namespace

char* fxc_compile_effect(FxcEffectTarget* target, const char* description) {
  // An existing context means no second compile: the call only sets the flag and reports success
  // with null. fxc_recompile_effect() is the way to translate again.
  if (*target->effect_context) {
    *target->flags |= FXC_OWN_EFFECT_FLAG;
    return nullptr;
  }
  // The context is stored in the target before compiling, so it stays there after a failure and
  // its error_line can still be read.
  EffectCompileContext* context =
      static_cast<EffectCompileContext*>(std::malloc(sizeof(EffectCompileContext)));
  *target->effect_context = context;
  return compile_in_context(target, context, description);
}

char* fxc_recompile_effect(FxcEffectTarget* target, const char* description) {
  EffectCompileContext* context = *target->effect_context;
  if (!context) return fxc_compile_effect(target, description);
  // Releases what the context holds but not the block itself, which the next call initializes and
  // uses again.
  fxc_free_context(context);
  return compile_in_context(target, context, description);
}

// Returns the shared fxc_line_buffer, so the next call overwrites the line. An empty line gives an
// empty string; null means the end of the text. For "ab\ncd" the position goes from 0 to 3 to 5.
char* fxc_read_line(const char* text, int* position) {
  if (!text[*position]) return nullptr;
  const char* start = text + *position;
  const char* end = std::strchr(start, '\n');
  size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
  fxc_copy_text(fxc_line_buffer, sizeof fxc_line_buffer, std::string(start, length).c_str());
  *position += static_cast<int>(length) + (end ? 1 : 0);
  return fxc_line_buffer;
}

// Ends each line with CR LF and, when numbering, puts a one-based number before it, as in "0001"
// and a tab. The caller frees the result.
char* fxc_number_lines(const char* text, bool numbering) {
  std::string out;
  int number = 1;
  for_each_line(text, [&](std::string_view line) {
    if (numbering) {
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "%04d\t", number++);
      out += prefix;
    }
    out += line;
    out += "\r\n";
  });
  return heap_text(out);
}

// Rewrites "R0=R0+C1" as "R0+=C1". Any other shape returns early without writing to output, which
// search_forms() relies on.
void fxc_normalize_increment(const char* statement, char* output, int capacity) {
  std::string text = statement;
  size_t equals = text.find('=');
  if (equals == std::string::npos) return;
  size_t op = text.find_first_of("+-", equals + 1);
  if (op == std::string::npos) return;
  std::string target = text.substr(0, equals);
  // The text between the equals sign and the operator must be the whole target, so "R0=R1+C1" is
  // left alone.
  if (text.compare(equals + 1, op - equals - 1, target) != 0 || op - equals - 1 != target.size())
    return;
  std::string operand = text.substr(op + 1);
  // The pre-pass turns the sign of every term of a -= it spells out; the description has them
  // as written.
  if (text[op] == '-') {
    std::string written;
    // The slice starts at the operator so that the first term has its sign too. For "R0=R0-A+B",
    // "-A+B" turns into "+A-B", the leading plus is dropped and the result is "R0-=A-B".
    fxc_negate_terms(std::string_view(text).substr(op), &written);
    operand = written.substr(written[0] == '+' ? 1 : 0);
  }
  std::string compact = target + text[op] + "=" + operand;
  fxc_copy_text(output, capacity, compact.c_str());
}

int fxc_count_lines(const char* text) {
  int count = 0, position = 0;
  while (txt_next_line(text, &position)) count++;
  return count;
}

// Lines count from one and the given line itself is not examined. Without a closing brace after it
// the result is the last line, or 0 for an empty text.
int fxc_find_block_end(const char* text, int line) {
  int number = 0, last = 0, found = -1;
  for_each_line(text, [&](std::string_view piece) {
    number++;
    last = number;
    if (found < 0 && number > line && piece.find('}') != std::string::npos) found = number;
  });
  return found >= 0 ? found : last;
}

int fxc_find_script_line(const char* statement, const char* description) {
  std::string a, b;
  search_forms(statement, &a, &b);
  // The counter is shared with txt_next_line(), which advances it, so it has to be reset before
  // the scan.
  txt_line_count = 0;
  std::string joined, line, both;
  int span = 1, position = 0;
  while (const char* raw = txt_next_line(description, &position)) {
    make_searchable(raw, &line);
    if (contains(line, a) || contains(line, b)) return txt_line_count - 1;
    both.assign(joined).append(line);
    if (contains(both, a)) return txt_line_count - span - 1;
    if (!line.empty()) {
      joined = line;
      span = 1;
    } else {
      span++;
    }
  }
  return -1;
}

// Zero-based like fxc_find_script_line(), but without joining lines. The search includes
// first_line; a value of -1 searches the whole description.
int fxc_find_script_line_after(const char* text, const char* description, int first_line) {
  std::string a, b;
  search_forms(text, &a, &b);
  int number = 0, found = -1;
  std::string line;
  for_each_line(description, [&](std::string_view raw) {
    make_searchable(raw, &line);
    if (found < 0 && number >= first_line && (contains(line, a) || contains(line, b)))
      found = number;
    number++;
  });
  return found;
}

int fxc_find_line_in_pass(const char* text, const char* description, int pass) {
  std::string needle = upper(text);
  int number = 0, passes = -1, found = -1;
  std::string line;
  for_each_line(description, [&](std::string_view raw) {
    make_searchable(raw, &line);
    // Counting starts at -1, so the first line containing PASS opens pass 0. It is counted before
    // the comparison, which lets a header such as "[PASS1]" be found within its own pass.
    if (line.find("PASS") != std::string::npos) passes++;
    size_t equals = line.find('=');
    // Only the part left of the equals sign is compared, so a name used in an assigned value does
    // not match.
    if (equals != std::string::npos) line.resize(equals);
    if (found < 0 && passes == pass && contains(line, needle)) found = number;
    number++;
  });
  return found;
}

// Reads 12 from "(12,5): error". Without a parenthesis followed by a comma the result is -1.
int fxc_parse_error_line(const char* message) {
  const char* open = std::strchr(message, '(');
  const char* comma = std::strchr(message, ',');
  if (!open || !comma || comma < open) return -1;
  return std::atoi(open + 1);
}

int fxc_map_effect_line(const char* description, int effect_line, const char* effect_text,
                        EffectCompileContext* context) {
  auto& v = context->vertex_function_lines;
  auto& p = context->pixel_function_lines;
  auto& main_lines = context->pass_function_lines;
  int total = fxc_count_lines(effect_text);
  int passes = context->pass_count < FXC_MAX_PASSES ? context->pass_count : FXC_MAX_PASSES;
  // The entry behind the last function receives the line of the main function, so each function j
  // ends at entry j + 1. In a pass without functions, entry 0 is then the main function's line.
  auto set_sentinels = [&](int i) {
    v[context->pass_vertex_function_count[i]][i] = main_lines[i][0];
    p[context->pass_pixel_function_count[i]][i] = main_lines[i][1];
  };
  // All passes need their sentinels before the loop, because pass i reads entry 0 of pass i + 1 to
  // find its end.
  for (int i = 0; i < passes; i++) set_sentinels(i);
  const int l = effect_line;
  for (int i = 0; i < passes; i++) {
    // A pass's lines run up to the first line of the next pass: in HLSL its first vertex
    // function, or its vertex main function (the sentinel v[0] holds it then); in assembly
    // its head. The first closing brace after the pass's first block would end the pass
    // inside that block.
    int e = i == passes - 1 ? total : v[0][i + 1];
    // A pixel main line before the vertex one cannot bound a range, so the pass end replaces it,
    // and the sentinels are set again to carry the new value.
    if (main_lines[i][1] < main_lines[i][0]) main_lines[i][1] = e;
    set_sentinels(i);
    if (l <= v[0][i]) continue;
    if (l < main_lines[i][0]) {
      for (int j = 0; j < context->pass_vertex_function_count[i]; j++) {
        const char* name = context->function_header_texts[0][i][j];
        if (v[j][i] < l && l < v[j + 1][i] && name)
          return fxc_find_line_in_pass(name, description, i);
      }
    } else if (l < p[0][i]) {
      char header[32];
      std::snprintf(header, sizeof header, "[PASS%d]", i);
      return fxc_find_line_in_pass(header, description, i);
    } else if (l < main_lines[i][1]) {
      for (int j = 0; j < context->pass_pixel_function_count[i]; j++) {
        const char* name = context->function_header_texts[1][i][j];
        if (p[j][i] < l && l < p[j + 1][i] && name)
          return fxc_find_line_in_pass(name, description, i);
      }
    }
    // Lines of the pass that matched no range above, such as those of the pixel main function or
    // exactly on a boundary, are reported at its [SHADER] line.
    if (l < e) return fxc_find_line_in_pass("[SHADER]", description, i);
  }
  return -1;
}
