// Translation driver.
//
// Sections:
//   Translation state: section texts per technique and pass, technique masks
//   Pre-scan: shader model 3 and depth output
//   Main scan: techniques, passes, vertex format, declarations, sections, render states
//   Technique choice and setup
//   Assembly pass body
//   HLSL pass body
//   Driver: each technique's passes (OpenGL and CPU ones in target_opengl.cpp, cpu_target.cpp)
//   Entry point
#include "effects/internal/translate.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/internal/functions.h"
#include "effects/internal/operands.h"
#include "effects/internal/prepass.h"
#include "effects/internal/program_headers.h"
#include "effects/internal/statements.h"
#include "effects/internal/symbols.h"
#include "effects/internal/targets.h"
#include "effects/internal/user_functions.h"
#include "text/text.h"

namespace {

// ---- Translation state --------------------------------------------------------------------------

enum SectionKind {
  // Kinds index section_headers, Translation::sections and the bit table of pass_output_mask, so a
  // change of order here must be made in those too. The vertex kinds come first, which lets loops
  // stop at VERTEX_SECTION_COUNT.
  SECTION_POSITION,
  SECTION_DIFFUSE,
  SECTION_SPECULAR,
  SECTION_MAPPING0,  // MAPPING0 to MAPPING7 follow in order
  // The eight mapping kinds have no enumerators of their own except the first: MAPPINGk is 3 + k,
  // so MAPPING7 is 10 and this is 11.
  SECTION_SHADER = SECTION_MAPPING0 + 8,
  SECTION_FUNCTIONS,
  SECTION_PSFUNCTIONS,
  SECTION_KIND_COUNT,
};

// Indexed by SectionKind. The words are upper case because next_word folds tokens to upper case
// before section_kind compares them.
const char* const section_headers[SECTION_KIND_COUNT] = {
    "[POSITION]", "[DIFFUSE]",  "[SPECULAR]",  "[MAPPING0]",    "[MAPPING1]",
    "[MAPPING2]", "[MAPPING3]", "[MAPPING4]",  "[MAPPING5]",    "[MAPPING6]",
    "[MAPPING7]", "[SHADER]",   "[FUNCTIONS]", "[PSFUNCTIONS]",
};

constexpr int VERTEX_SECTION_COUNT = SECTION_SHADER;  // POSITION to MAPPING7

// Everything gathered from one description between the scans and the generation. It owns text and
// the section strings, which release_translation frees; the context belongs to the caller. It has
// to start zeroed, since null slots and zero counts mean "not seen yet".
struct Translation {
  EffectCompileContext* context;
  uint32_t options;
  char* text;  // the description without comments
  // Indexed by kind, then by technique * FXC_PASSES_PER_TECHNIQUE + pass. Null means that the pass
  // has no such section, and several later decisions rest on that test.
  char* sections[SECTION_KIND_COUNT][FXC_STATE_BLOCKS];
  // FXC_REQ_ bits that choose_technique compares with the device's FXC_CAP_ bits.
  uint32_t masks[FXC_MAX_TECHNIQUES];
  // Highest pass number seen plus one, not the number of [PASS] headers: a technique with only
  // [PASS2] counts three passes.
  int pass_counts[FXC_MAX_TECHNIQUES];
  int technique_count;
  // Set by prescan and read by declare_symbol. It is kept apart from context->hlsl, which
  // set_up_technique may change later.
  bool shader_model3;
  bool render_states_failed;
};

// Returns a borrowed pointer, or null if the pass lacks the section. It stays valid until
// release_translation.
const char* section(const Translation& t, int kind, int technique, int pass) {
  return t.sections[kind][technique * FXC_PASSES_PER_TECHNIQUE + pass];
}

// Most section slots stay empty: skipping them saves a free call each, which costs a stack
// capture under the address sanitizer.
void release_translation(Translation& t) {
  for (auto& kind : t.sections) {
    for (char*& text : kind) {
      if (!text) continue;
      std::free(text);
      text = nullptr;
    }
  }
  std::free(t.text);
  t.text = nullptr;
}

// Reads one token, drops blanks and line ends from it and folds ASCII letters to upper case, so "
// Tex0" becomes "TEX0". The result may be empty for a token of blanks alone, which is why the end
// of the text has its own marker, "\x01", instead of an empty word.
std::string next_word(const char* text, int* position) {
  const char* token = txt_next_token(text, position);
  if (!token) return std::string("\x01");  // end of text
  std::string word;
  for (const char* p = token; *p; p++) {
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') word += *p;
  }
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word;
}

bool at_end(const std::string& word) { return word == "\x01"; }

// Gives the place where the next token begins, so that a reader which meets a header can put the
// position back to it.
int skip_separators(const char* text, int position) {
  while (text[position] == ' ' || text[position] == '\t' || text[position] == '\n') position++;
  return position;
}

// Reads the keywords of a section up to the next header (left unread) and calls take(word).
template <typename Take>
void read_keywords(const char* text, int* position, Take take) {
  for (;;) {
    // Kept before next_word moves the position, since a header must be given back to the caller's
    // loop.
    int start = skip_separators(text, *position);
    std::string word = next_word(text, position);
    if (at_end(word)) return;
    // The empty test comes first because an empty word is possible and is handed on to take like
    // any other.
    if (!word.empty() && word[0] == '[') {
      *position = start;
      return;
    }
    take(word);
  }
}

// ---- Pre-scan -----------------------------------------------------------------------------------

void prescan(Translation& t) {
  // Runs ahead of main_scan because the shader model decides how arrays in [DEFINES] are declared,
  // and a [DEFINES] section may stand before the [TECHNIQUE] that names the model.
  EffectCompileContext* context = t.context;
  // With d3d10 set, the model keywords are not consulted: the high-level path is switched on at
  // once, and the loop below only looks for DEPTH.
  if (context->d3d10) {  // shader model 4 is HLSL throughout
    context->hlsl = 1;
    context->model2x = 1;
    t.shader_model3 = true;
    fxc_set_reserved_registers(true);
  }
  int position = 0;
  for (;;) {
    const char* token = txt_next_token(t.text, &position);
    if (!token) return;
    if (std::strcmp(token, "[TECHNIQUE]") != 0) continue;
    // Keywords of every technique found are applied to the whole translation, since no technique
    // has been chosen yet.
    read_keywords(t.text, &position, [&](const std::string& word) {
      if (context->d3d10) {
        if (word == "DEPTH") context->depth_output = 1;
        return;
      }
      // Both words select shader model 3; the NOFLOW form also turns off flow_control, which the
      // entry point had set to 1.
      if (word == "MODEL3" || word == "MODEL3NOFLOW") {
        context->hlsl = 1;
        t.shader_model3 = true;
        fxc_set_reserved_registers(true);
        if (word == "MODEL3NOFLOW") context->flow_control = 0;
      }
      if (word == "DEPTH") context->depth_output = 1;
    });
  }
}

// ---- Main scan ----------------------------------------------------------------------------------

uint32_t technique_bits(const std::string& word, uint32_t mask) {
  // Returns the bits to add for one keyword, given those already set for the technique. An unknown
  // word adds nothing.
  if (word == "DOT3") return FXC_REQ_DOT3;
  if (word == "MULTITEXTURE") return FXC_REQ_MULTITEXTURE;
  if (word == "SHADERS") return FXC_REQ_SHADERS;
  if (word == "MODEL2X") return FXC_REQ_MODEL2X;
  // A model 3 keyword counts only while MODEL2X is unset. "MODEL2X MODEL3" therefore gives the
  // MODEL2X bit alone, while "MODEL3 MODEL2X" gives both. The MODEL3 bit is never set without
  // MODEL2X.
  if ((word == "MODEL3" || word == "MODEL3NOFLOW") && !(mask & FXC_REQ_MODEL2X)) {
    return FXC_REQ_MODEL2X | FXC_REQ_MODEL3;
  }
  return 0;
}

// Returns 0 for an unknown word, which leaves the caller's OR unchanged.
int32_t format_bit(const std::string& word) {
  static const struct {
    const char* word;
    int32_t bit;
  } bits[] = {
      {"XYZ", FXC_FORMAT_XYZ},         {"NORMAL", FXC_FORMAT_NORMAL},
      {"DIFFUSE", FXC_FORMAT_DIFFUSE}, {"SPECULAR", FXC_FORMAT_SPECULAR},
      {"TEX0", FXC_FORMAT_TEX0},       {"TEX1", FXC_FORMAT_TEX1},
      {"TEX2", FXC_FORMAT_TEX2},       {"TEX3", FXC_FORMAT_TEX3},
      {"BLEND", FXC_FORMAT_BLEND},     {"MORPH", FXC_FORMAT_MORPH},
  };
  for (const auto& entry : bits) {
    if (word == entry.word) return entry.bit;
  }
  return 0;
}

// Joins numbers with commas, eight decimals each. Direct3D text gets an f suffix: 0.5 and 1 become
// "0.50000000f,1.00000000f", and without it "0.50000000,1.00000000".
std::string format_values(const float* values, int count, bool direct3d) {
  std::string text;
  text.reserve(static_cast<size_t>(count) * 16);
  // The longest finite float needs a sign, 39 digits, a point, 8 decimals and the suffix, 50
  // characters in all, so nothing is cut off.
  char number[64];
  for (int i = 0; i < count; i++) {
    std::snprintf(number, sizeof number, direct3d ? "%3.8ff" : "%3.8f",
                  static_cast<double>(values[i]));
    if (i) text += ",";
    text += number;
  }
  return text;
}

// The text behind '=' of a declaration (empty without one) and the name before it.
void split_declaration(const std::string& statement, std::string* name, std::string* values) {
  // Without '=' find returns npos, and substr(0, npos) then yields the whole statement as the
  // name.
  size_t equals = statement.find('=');
  *name = statement.substr(0, equals);
  *values = equals == std::string::npos ? std::string() : statement.substr(equals + 1);
}

// Declares a plain symbol, or an array written as name[count]. The statement arrives without
// blanks, so the bracket directly follows the name.
void declare_symbol(Translation& t, int type, const std::string& statement) {
  EffectCompileContext* context = t.context;
  size_t bracket = statement.find('[');
  if (bracket == std::string::npos) {
    fxc_add_vertex_symbol(context, type, statement.c_str());
    return;
  }
  std::string name = statement.substr(0, bracket);
  // atoi stops at the closing bracket, so "BONES[3]" gives 3. Text that is no number gives 0.
  int count = std::atoi(statement.c_str() + bracket + 1);
  // Bounds the count before it reaches the loop or the array call; an array can't hold more
  // entries than there are constant registers.
  if (count < 0 || count > FXC_CONSTANT_REGISTERS) {
    fxc_refuse(context, statement.c_str());
    return;
  }
  // These targets take the array as one symbol. context->api must already be set here, which is
  // why the entry point sets it before the scans.
  if (t.shader_model3 || context->api == 1) {
    fxc_add_vertex_array(context, count, type, name.c_str());
    return;
  }
  // Elsewhere an array becomes separate constants with the index joined to the name: "BONES[3]"
  // declares BONES0, BONES1 and BONES2.
  for (int i = 0; i < count; i++) {
    fxc_add_vertex_constant(context, type, (name + std::to_string(i)).c_str());
  }
}

// The value of a vector constant, as text for the effect and as numbers for the CPU target.
void store_vertex_value(Translation& t, const char* name, const float* values, const char* text) {
  if (!fxc_find_vertex_symbol(t.context, name)) return;  // refused when it was declared
  // The setter returns the register of the constant, which also indexes vertex_values, so the text
  // and the numbers stay on the same register.
  int reg = fxc_set_vertex_constant_value(t.context, name, text);
  std::memcpy(t.context->vertex_values[reg], values, sizeof(float) * 4);
}

// Formats the numbers in the target's spelling and stores both forms through store_vertex_value.
void set_vertex_value(Translation& t, const char* name, const float* values) {
  store_vertex_value(t, name, values,
                     format_values(values, 4, t.options & FXC_TARGET_D3D9).c_str());
}

// Handles one declaration from read_defines: the keyword is in upper case, while the statement
// keeps its own case and has lost its blanks. Keywords with a value use the split name and values;
// the others pass the statement on whole.
void declare(Translation& t, const std::string& keyword, const std::string& statement) {
  EffectCompileContext* context = t.context;
  bool direct3d = t.options & FXC_TARGET_D3D9;
  std::string name, values;
  split_declaration(statement, &name, &values);
  if (keyword == "MATRIX") {
    declare_symbol(t, FXC_SYM_MATRIX, statement);
  } else if (keyword == "VECTOR") {
    declare_symbol(t, FXC_SYM_VECTOR, statement);
  } else if (keyword == "DWORD") {
    fxc_add_vertex_constant(context, FXC_SYM_DWORD, statement.c_str());
  } else if (keyword == "CONST") {
    fxc_add_vertex_symbol(context, FXC_SYM_VECTOR, name.c_str());
    // The constant must be added first, since store_vertex_value drops the value of a name it
    // can't find.
    set_vertex_value(t, name.c_str(), txt_parse_vec4(values.c_str()));
  } else if (keyword == "PSCONST") {
    fxc_add_pixel_constant(context, name.c_str());
    const float* numbers = txt_parse_vec4(values.c_str());
    std::string text = format_values(numbers, 4, direct3d);
    // The add above may not have produced an entry, so the value is set only if the name can be
    // found.
    if (fxc_find_pixel_constant(context, name.c_str()))
      fxc_set_pixel_constant_value(name.c_str(), context, text.c_str());
  } else if (keyword == "PSMATRIX") {
    fxc_add_pixel_matrix(context, name.c_str());
    const float* numbers = txt_parse_float_list(values.c_str());
    // A matrix is written as sixteen numbers in one comma-separated text.
    std::string text = format_values(numbers, 16, direct3d);
    if (fxc_find_pixel_matrix(context, name.c_str()))
      fxc_set_pixel_matrix_value(context, name.c_str(), text.c_str());
  } else if (keyword == "TEXTURE") {
    fxc_add_texture(context, statement.c_str());
  }
}

// Gate for read_defines: a new keyword needs both an entry here and a branch in declare, as a word
// missing here never reaches declare.
bool is_declaration_keyword(const std::string& word) {
  return word == "MATRIX" || word == "VECTOR" || word == "DWORD" || word == "CONST" ||
         word == "PSCONST" || word == "PSMATRIX" || word == "TEXTURE";
}

void read_defines(Translation& t, int* position) {
  const char* text = t.text;
  for (;;) {
    // The start of the word is remembered so that a header can be left unread for main_scan.
    int start = skip_separators(text, *position);
    std::string word = next_word(text, position);
    if (at_end(word)) return;
    if (!word.empty() && word[0] == '[') {
      *position = start;
      return;
    }
    // Unknown words are passed over one at a time until a keyword or a header turns up.
    if (!is_declaration_keyword(word)) continue;
    const char* begin = text + *position;
    // The statement is copied by characters up to ';' and not by tokens, so the '[' of an array
    // size isn't taken for a header. "CONST k = 1, 2, 3, 4;" reaches declare as "k=1,2,3,4".
    const char* end = std::strchr(begin, ';');
    std::string statement;
    // Without a closing ';' the rest of the text becomes the statement, and the position moves to
    // the end of the text.
    for (const char* p = begin; end ? p < end : *p; p++) {
      if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') statement += *p;
    }
    *position = end ? static_cast<int>(end - text) + 1 : static_cast<int>(std::strlen(text));
    declare(t, word, statement);
  }
}

void read_render_states(Translation& t, int* position, int block) {
  EffectCompileContext* context = t.context;
  // fxc_state_slots is shared working storage. It is reset first so that settings of the block
  // read before don't carry over, and the result is then copied into this pass's own block.
  fxc_reset_state_values(&fxc_state_slots);
  if (fxc_parse_render_states(t.text, position, context)) {
    context->state_blocks[block] = fxc_state_slots;
  } else {
    // The scan goes on after a failure; the flag makes the entry point return false. Another
    // failure overwrites the message and line kept here.
    t.render_states_failed = true;
    fxc_copy_text(context->render_state_error_text, FXC_RENDER_STATE_ERROR_LENGTH,
                  fxc_render_state_error);
    context->render_state_error_line = fxc_render_state_error_line;
  }
}

// Turns a header into its SectionKind, or -1 for one that isn't a section, which main_scan then
// ignores.
int section_kind(const std::string& header) {
  for (int kind = 0; kind < SECTION_KIND_COUNT; kind++) {
    if (header == section_headers[kind]) return kind;
  }
  return -1;
}

// Walks the text from header to header and files what it finds under the current technique and
// pass. The readers it calls leave the next header unread, so the loop meets it on the next turn.
void main_scan(Translation& t) {
  EffectCompileContext* context = t.context;
  const char* text = t.text;
  int position = 0, pass = 0;
  for (;;) {
    // Text before the first [TECHNIQUE] is filed under technique 0, the same index the first
    // [TECHNIQUE] then receives, so it belongs to that technique.
    int technique = t.technique_count > 0 ? t.technique_count - 1 : 0;
    // Done at the top of each turn, before the end test, so a [PASS] header that is the last word
    // still counts. It also gives a technique without any [PASS] header one pass.
    if (t.pass_counts[technique] < pass + 1) t.pass_counts[technique] = pass + 1;
    std::string word = next_word(text, &position);
    if (at_end(word)) return;
    if (word.empty() || word[0] != '[') continue;
    int block = technique * FXC_PASSES_PER_TECHNIQUE + pass;
    if (word == "[TECHNIQUE]") {
      // Checked before the count grows, as masks and pass_counts have no room for another. The
      // rest of the description is left unread.
      if (t.technique_count >= FXC_MAX_TECHNIQUES) {
        fxc_refuse(context, "more than four techniques");
        return;
      }
      // The reference is bound to the new entry while the count moves on; the next turn derives
      // the technique index from that count.
      uint32_t& mask = t.masks[t.technique_count++];
      pass = 0;
      mask = 0;
      read_keywords(text, &position,
                    [&](const std::string& keyword) { mask |= technique_bits(keyword, mask); });
      // For Direct3D 10 each technique carries both model bits, whatever its keywords say.
      if (context->d3d10) mask |= FXC_REQ_MODEL2X | FXC_REQ_MODEL3;
    } else if (word.size() == 7 && word.compare(0, 5, "[PASS") == 0 && word[5] >= '0' &&
               word[5] <= '3' && word[6] == ']') {
      // Only [PASS0] to [PASS3] get here: seven characters with the digit at index 5. The limit
      // keeps the pass inside its technique's group of blocks.
      pass = word[5] - '0';
    } else if (word == "[VERTEXFORMAT]") {
      // A later [VERTEXFORMAT] replaces the format as a whole, whereas skinned and morphed stay
      // set once a format has named BLEND or MORPH. The format holds for the entire effect, not
      // for one technique.
      int32_t format = 0;
      read_keywords(text, &position, [&](const std::string& keyword) {
        format |= format_bit(keyword);
        if (keyword == "BLEND") context->skinned = 1;
        if (keyword == "MORPH") context->morphed = 1;
      });
      context->vertex_format = format;
    } else if (word == "[DEFINES]") {
      read_defines(t, &position);
    } else if (word == "[MACROS]") {
      // The gathered lines are this function's to free once they have been split into function
      // blocks.
      char* lines = fxc_gather_lines(text, &position);
      fxc_split_function_blocks(context, lines);
      std::free(lines);
    } else if (word == "[RENDER_STATE]") {
      read_render_states(t, &position, block);
    } else if (int kind = section_kind(word); kind >= 0) {
      char*& slot = t.sections[kind][block];
      // A section repeated within a pass replaces the earlier one, whose text must be freed first.
      // On the first occurrence the slot is null, and free ignores that.
      std::free(slot);
      slot = fxc_gather_statements(text, &position);
    }
  }
}

// ---- Technique choice and setup -----------------------------------------------------------------

const struct {
  // Constants that each translation declares besides those of the description. Their position in
  // the table is also the index of their kept text.
  const char* name;
  float values[4];
} fixed_constants[] = {
    {"trigo_mod", {3.14159274f, 0.15915494f, 6.28318548f, 4.71238899f}},
    {"trigo_cst", {0.0f, 1.57079637f, 1.0f, 3.14159274f}},
    {"trigo_cst2", {0.16666667f, 0.00833333f, 0.00019841f, 0.5f}},
    {"trigo_cst3", {0.33333334f, 0.13333334f, 0.05396825f, 0.1f}},
    {"trigo_cst4", {-0.33333334f, 0.2f, -0.14285715f, 0.25f}},
};

constexpr int FIXED_CONSTANT_COUNT = sizeof fixed_constants / sizeof fixed_constants[0];
// The kept texts live in a type sized elsewhere; this stops the build if a constant is added here
// without enlarging it.
static_assert(FIXED_CONSTANT_COUNT == FXC_FIXED_CONSTANT_COUNT);

// The fixed constants read the same in every translation: their texts are formatted once for
// each target spelling and kept, instead of twenty numbers through printf a compile.
const std::string& fixed_constant_text(int index, bool direct3d) {
  // Slot 1 holds the spelling with the f suffix and slot 0 the one without. A table is filled on
  // its first use and not freed here, so the returned reference outlives the call.
  FxcFixedConstantTexts*& texts = fxc_fixed_constant_texts[direct3d ? 1 : 0];
  if (!texts) {
    texts = new FxcFixedConstantTexts;
    for (int i = 0; i < FIXED_CONSTANT_COUNT; i++)
      (*texts)[i] = format_values(fixed_constants[i].values, 4, direct3d);
  }
  return (*texts)[index];
}

// Works like a CONST declaration, but takes the text from the kept table instead of formatting it
// again.
void declare_fixed_constants(Translation& t) {
  const bool direct3d = t.options & FXC_TARGET_D3D9;
  for (int i = 0; i < FIXED_CONSTANT_COUNT; i++) {
    const auto& constant = fixed_constants[i];
    fxc_add_vertex_symbol(t.context, FXC_SYM_VECTOR, constant.name);
    store_vertex_value(t, constant.name, constant.values, fixed_constant_text(i, direct3d).c_str());
  }
}

void write_declarations(Translation& t) {
  EffectCompileContext* context = t.context;
  char line[FXC_LINE_LENGTH];
  // Texture declarations are written only on the assembly path. The value of hlsl seen here is the
  // one from prescan, before set_up_technique has run.
  if (!context->hlsl) {
    for (int i = 0; i < context->texture_count; i++) {
      if (!fxc_format(line, sizeof line, "TEXTURE %s;", context->texture_names[i])) {
        fxc_refuse(context, context->texture_names[i]);
      }
      fxc_append_line(&context->effect_lines, line);
    }
  }
  // Indexed by symbol type, 1 to 3; entry 0 is a filler so that type 2 picks "VECTOR %s;".
  static const char* const keywords[] = {nullptr, "MATRIX %s;", "VECTOR %s;", "DWORD %s;"};
  for (int r = 0; r < FXC_CONSTANT_REGISTERS; r++) {
    const char* name = context->vertex_symbol_names[r];
    // Only the low 16 bits of the word hold the type.
    int type = context->vertex_type_words[r] & 0xFFFF;
    // Passes over unused registers, symbols that carry a value text, such as the fixed constants,
    // and types outside the keyword table.
    if (!name || context->vertex_value_texts[r] || type < 1 || type > 3) continue;
    if (!fxc_format(line, sizeof line, keywords[type], name)) fxc_refuse(context, name);
    fxc_append_line(&context->effect_lines, line);
  }
}

// Takes the first technique whose requirements the device meets, so the order in the description
// is the order of preference. One without requirements fits any device. MODEL3 needs no test,
// since its bit always comes with MODEL2X. The result is -1 if none fits or none was declared.
int choose_technique(const Translation& t) {
  for (int i = 0; i < t.technique_count; i++) {
    uint32_t mask = t.masks[i];
    if ((mask & FXC_REQ_MODEL2X) && !(t.options & FXC_CAP_PS20)) continue;
    if ((mask & FXC_REQ_SHADERS) && !(t.options & FXC_CAP_PS14)) continue;
    if ((mask & FXC_REQ_MULTITEXTURE) && !(t.options & FXC_CAP_MULTITEXTURE)) continue;
    if ((mask & FXC_REQ_DOT3) && !(t.options & FXC_CAP_DOT3)) continue;
    return i;
  }
  return -1;
}

// Fixes the path for the chosen technique and writes what precedes its passes. hlsl has to be
// settled in steps: the mask may raise it, the constants below depend on it, and the OpenGL and
// CPU targets then set their own value.
void set_up_technique(Translation& t, int technique) {
  EffectCompileContext* context = t.context;
  uint32_t mask = t.masks[technique];
  context->selected_technique = technique;
  context->uses_pixel_shader = (mask & FXC_REQ_SHADERS) ? 1 : 0;
  // Replaces the value from prescan, which looked at the whole description, with that of the
  // chosen technique.
  context->model2x = (mask & FXC_REQ_MODEL2X) ? 1 : 0;
  if (mask & FXC_REQ_MODEL3) context->hlsl = 1;
  if ((mask & FXC_REQ_MODEL2X) && (t.options & FXC_TARGET_D3D9)) {
    // These two constants are added only for assembly; "zerocinq" below is added on both Direct3D
    // paths.
    if (!context->hlsl) {
      fxc_add_pixel_constant(context, "sc1");
      fxc_set_pixel_vector_value(
          context, "sc1", "-1.5500992e-006f, -2.1701389e-005f,  0.0026041667f, 0.00026041668f");
      fxc_add_pixel_constant(context, "sc2");
      fxc_set_pixel_vector_value(context, "sc2", "-0.020833334f, -0.12500000f, 1.0f, 0.50000000f");
    }
    fxc_add_pixel_constant(context, "zerocinq");
    fxc_set_pixel_vector_value(context, "zerocinq", "0.5f,0.5f,0.5f,0.0f");
  }
  // Indexed by context->api: 0 is Direct3D, 1 OpenGL and 2 the CPU.
  static const int alias_targets[] = {2, 1, 0x4000};
  if (context->api == 1) {
    // GLSL is written through the translator's high-level forms, ARB through its assembly.
    context->hlsl = context->model2x;
    fxc_write_opengl_declarations(context);
  }
  if (context->api == 2) context->hlsl = 0;  // records are made from the assembly forms
  fxc_write_register_aliases(context, alias_targets[context->api]);
  // Opens the technique block in the effect text; generate_technique writes the closing brace
  // after the last pass.
  if (context->api == 0) {
    fxc_append_line(&context->effect_lines, "");
    fxc_append_line(&context->effect_lines, "TECHNIQUE T0");
    fxc_append_line(&context->effect_lines, "{");
  }
  context->pass_count = t.pass_counts[technique];
}

// Derives a pass's outputs from the sections it has. POSITION, DIFFUSE and MAPPING0 give 0x4 |
// 0x10 | 0x40 = 0x54. The bits are not consecutive: MAPPING4 is 0x400 and MAPPING5 is 0x100000.
// Later code tests the same mask with FXC_OUTPUT_ bits and fxc_mapping_output_bits, so the values
// must agree.
int32_t pass_output_mask(const Translation& t, int technique, int pass) {
  static const int32_t bits[VERTEX_SECTION_COUNT] = {
      0x4, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x100000, 0x200000, 0x400000};
  int32_t mask = 0;
  for (int kind = 0; kind < VERTEX_SECTION_COUNT; kind++) {
    if (section(t, kind, technique, pass)) mask |= bits[kind];
  }
  return mask;
}

// Translates in the order of the kinds, position first, whatever order the description used. The
// caller chooses whether the lines go straight to the effect or to a list of their own.
void translate_vertex_sections(const Translation& t, int technique, int pass,
                               EffectLineList* list) {
  for (int kind = 0; kind < VERTEX_SECTION_COUNT; kind++) {
    if (const char* text = section(t, kind, technique, pass))
      fxc_translate_section(text, list, t.context);
  }
}

// Bundles a pass's section texts for the OpenGL and CPU generators. The pointers are borrowed from
// the Translation, and missing sections stay null.
FxcPassSections pass_sections(const Translation& t, int technique, int pass) {
  FxcPassSections sections = {};
  for (int kind = 0; kind < VERTEX_SECTION_COUNT; kind++)
    sections.vertex[kind] = section(t, kind, technique, pass);
  sections.shader = section(t, SECTION_SHADER, technique, pass);
  sections.functions = section(t, SECTION_FUNCTIONS, technique, pass);
  sections.pixel_functions = section(t, SECTION_PSFUNCTIONS, technique, pass);
  return sections;
}

// The format must take exactly one int.
void format_line(EffectLineList* list, const char* format, int value) {
  char line[FXC_LINE_LENGTH];
  std::snprintf(line, sizeof line, format, value);
  fxc_append_line(list, line);
}

// ---- Assembly pass body -------------------------------------------------------------------------

void write_assembly_routines(EffectCompileContext* context, EffectFunction* table, int count) {
  // Each routine is labelled with its table index, l0, l1 and so on, and ends with its own ret so
  // that it returns to the caller.
  for (int k = 0; k < count; k++) {
    format_line(&context->effect_lines, "label l%d", k);
    fxc_write_user_functions(&table[k], &context->effect_lines, context);
    fxc_append_line(&context->effect_lines, "ret");
  }
}

// Writes the vertex shader and, if there is a [SHADER] section, the pixel shader into
// effect_lines. generate_technique has already written the pass head and the vertex header.
void write_assembly_pass(Translation& t, int technique, int pass, int32_t outputs) {
  EffectCompileContext* context = t.context;
  EffectLineList* lines = &context->effect_lines;
  context->pixel_context = 0;
  const char* functions = section(t, SECTION_FUNCTIONS, technique, pass);
  // Split before the sections are translated, so that the function table is filled by the time
  // their text is read.
  fxc_split_vertex_functions(context, functions);
  translate_vertex_sections(t, technique, pass, lines);
  if (functions && context->model2x) {
    // Ends the main program; without it, execution would run on into the first routine.
    fxc_append_line(lines, "ret");
    write_assembly_routines(context, context->vertex_functions, context->vertex_function_count);
  }
  fxc_append_line(lines, "};");
  fxc_append_line(lines, "");
  // A pass without a pixel shader has its line after the vertex shader's, so the error
  // mapping counts the whole pass as its vertex shader.
  context->pass_function_lines[pass][1] = -1;
  if (const char* shader = section(t, SECTION_SHADER, technique, pass)) {
    if (context->model2x) context->uses_pixel_shader = 1;
    // The switch to the pixel shader: variables and temporary registers of the vertex shader must
    // not carry over.
    context->pixel_context = 1;
    fxc_clear_variables(context);
    context->temporary_register_count = 0;
    // Taken before the header is written, so the header lines count as part of the pixel shader.
    context->pass_function_lines[pass][1] = lines->count;
    fxc_write_pixel_header(context, pass, outputs);
    const char* pixel_functions = section(t, SECTION_PSFUNCTIONS, technique, pass);
    fxc_split_pixel_functions(context, pixel_functions);
    fxc_translate_section(shader, lines, context);
    if (context->model2x) {
      // From shader model 2 on the colour must be moved to oC0, while earlier models output r0 by
      // themselves. It stands before the ret, or it would not be executed.
      fxc_append_line(lines, "mov oC0,r0");
      if (pixel_functions) {
        fxc_append_line(lines, "ret");
        write_assembly_routines(context, context->pixel_functions, context->pixel_function_count);
      }
    }
    fxc_append_line(lines, "};");
    context->pixel_context = 0;
  }
  fxc_append_line(lines, "");
  // Closes the "PASS P" block that generate_technique opened.
  fxc_append_line(lines, "}");
}

// ---- HLSL pass body -----------------------------------------------------------------------------

void move_lines(EffectLineList* from, EffectLineList* to) {
  // Leaves the source list empty, so a scratch list can serve the next function.
  for (EffectLine* line = fxc_first_line(from); line; line = line->next)
    fxc_append_line(to, line->text);
  fxc_clear_lines(from);
}

void clear_temporary_marks(EffectCompileContext* context) {
  for (int r = 0; r < FXC_TEMPORARY_COUNT; r++) {
    context->temp_held[r] = 0;
    context->temp_taken[r] = 0;
    context->temp_used[r] = 0;
  }
}

// Declares just the registers marked as used. The marks come from translating a body, so the body
// has to be translated first even though it follows these lines in the text.
void write_used_temporaries(EffectCompileContext* context, EffectLineList* list) {
  for (int r = 0; r < FXC_TEMPORARY_COUNT; r++) {
    if (context->temp_used[r]) format_line(list, "float4 r%d;", r);
  }
}

// HLSL wants each output fully assigned, and a section may write only some components. The
// position, p0, gets no such line.
void write_output_clears(EffectLineList* list, int32_t outputs) {
  if (outputs & FXC_OUTPUT_DIFFUSE) fxc_append_line(list, "o.v0 = float4(0.0f,0.0f,0.0f,0.0f);");
  if (outputs & FXC_OUTPUT_SPECULAR) fxc_append_line(list, "o.v1 = float4(0.0f,0.0f,0.0f,0.0f);");
  for (int k = 0; k < 8; k++) {
    if (outputs & fxc_mapping_output_bits[k])
      format_line(list, "o.t%d = float4(0.0f,0.0f,0.0f,0.0f);", k);
  }
}

// Unpacks four bytes from one 32-bit value without shifts: each product pushes the higher bytes
// out of the word, and the division brings the wanted one down. Each byte is then divided by 4.
// For 0x0C080400 the bytes are 0, 4, 8 and 12, giving 0, 1, 2 and 3.
const char* const skinning_block[] = {
    "uint twi = i.v2;",
    "WInd.x  = ((twi*16777216)/16777216);",
    "WInd.y  = ((twi*65536)/16777216);",
    "WInd.z  = ((twi*256)/16777216);",
    "WInd.w  = ((twi/16777216));",
    "WInd.x  = WInd.x / 4.0;",
    "WInd.y  = WInd.y / 4.0;",
    "WInd.z  = WInd.z / 4.0;",
    "WInd.w  = WInd.w / 4.0;",
};

// Writes the user functions that this pass's section added to a table into the pass's list,
// recording where each begins within it. Functions of earlier passes stay callable: they are
// already defined above in the text, and HLSL refuses a function defined twice.
void write_hlsl_user_functions(EffectCompileContext* context, int program, int pass, int first,
                               EffectLineList* target) {
  // Program 0 is the vertex shader and 1 the pixel shader; each has its own table, count and line
  // records. Entries from first onwards are the ones this pass added.
  EffectFunction* table = program == 0 ? context->vertex_functions : context->pixel_functions;
  int count = program == 0 ? context->vertex_function_count : context->pixel_function_count;
  int32_t(*lines)[FXC_MAX_PASSES] =
      program == 0 ? context->vertex_function_lines : context->pixel_function_lines;
  (program == 0 ? context->pass_vertex_function_count : context->pass_pixel_function_count)[pass] =
      count - first;
  int start = 0;
  for (int j = 0; first + j < count; j++) {
    // Each function declares its own temporaries, so marks left by the one before must go. The
    // pass's main body has already written its declarations by now.
    clear_temporary_marks(context);
    const char* name =
        fxc_write_user_functions(&table[first + j], &context->function_scratch, context);
    char*& kept = context->function_header_texts[program][pass][j];
    // The slot may still hold a name from before, which is freed before the new copy takes its
    // place.
    std::free(kept);
    kept = fxc_duplicate(name);
    // The translated body waits in function_scratch while the signature and the temporaries, known
    // only after translation, are put in front of it.
    EffectLineList function;
    list_init(function);
    fxc_append_line(&function, context->function_signature);
    fxc_append_line(&function, "{");
    write_used_temporaries(context, &function);
    move_lines(&context->function_scratch, &function);
    fxc_append_line(&function, "}");
    lines[j][pass] = start;
    // The extra one is the blank line appended below. If the first function has 6 lines, the
    // second starts at 7. The count must be read before move_lines empties the list.
    start += function.count + 1;
    move_lines(&function, target);
    fxc_append_line(target, "");
  }
}

void write_hlsl_vertex_function(Translation& t, int technique, int pass, int32_t outputs) {
  EffectCompileContext* context = t.context;
  EffectLineList body;
  list_init(body);
  // Translated into a list of its own first, because this marks the temporaries that must be
  // declared above it.
  translate_vertex_sections(t, technique, pass, &body);
  EffectLineList* list = &context->pass_vertex_function[pass];
  char line[FXC_LINE_LENGTH];
  std::snprintf(line, sizeof line, "VS_OUTPUT%d RenderPassVS%d(VS_INPUT i)", pass, pass);
  fxc_append_line(list, line);
  fxc_append_line(list, "{");
  format_line(list, "VS_OUTPUT%d o;", pass);
  fxc_append_line(list, "");
  write_used_temporaries(context, list);
  fxc_append_line(list, "");
  write_output_clears(list, outputs);
  fxc_append_line(list, "");
  // Placed ahead of the sections, so that WInd holds the unpacked indices by the time they read
  // it.
  if (context->skinned) {
    if (context->d3d10) {
      fxc_write_d3d10_skinning(list);
    } else {
      for (const char* skin : skinning_block) fxc_append_line(list, skin);
    }
    fxc_append_line(list, "");
  }
  fxc_append_line(list, "");
  move_lines(&body, list);
  fxc_append_line(list, "");
  // Comes after the sections, so it limits the final diffuse value. Specular is not clamped.
  if (outputs & FXC_OUTPUT_DIFFUSE) fxc_append_line(list, "o.v0 = clamp( o.v0, 0.0f, 1.0f);");
  fxc_append_line(list, "return o;");
  fxc_append_line(list, "}");
}

// Declares a member for each output bit of the pass, matching the o. members that the vertex
// function writes. The position is always declared, whether or not the pass has a [POSITION]
// section.
void write_vertex_output_structure(EffectCompileContext* context, int pass, int32_t outputs) {
  EffectLineList* list = &context->hlsl_structs;
  format_line(list, "struct VS_OUTPUT%d", pass);
  fxc_append_line(list, "{");
  fxc_append_line(list, context->d3d10 ? "float4 p0 : SV_POSITION;" : "float4 p0 : POSITION;");
  if (outputs & FXC_OUTPUT_DIFFUSE) fxc_append_line(list, "float4 v0 : COLOR0;");
  if (outputs & FXC_OUTPUT_SPECULAR) fxc_append_line(list, "float4 v1 : COLOR1;");
  for (int k = 0; k < 8; k++) {
    if (outputs & fxc_mapping_output_bits[k]) {
      char member[64];
      std::snprintf(member, sizeof member, "float4 t%d : TEXCOORD%d;", k, k);
      fxc_append_line(list, member);
    }
  }
  fxc_append_line(list, "};");
  fxc_append_line(list, "");
}

// Statics that mirror the pixel shader's input. The input is a parameter of the entry function, so
// user functions could not reach it otherwise. write_hlsl_pass calls this for the first pixel pass
// only, as a repeat would define the globals twice.
void write_pixel_input_statics(EffectCompileContext* context, int32_t outputs) {
  for (int k = 7; k >= 0; k--) {
    if (outputs & fxc_mapping_output_bits[k])
      format_line(&context->hlsl_globals, "static float4 it%d;", k);
  }
  if (outputs & FXC_OUTPUT_SPECULAR) fxc_append_line(&context->hlsl_globals, "static float4 iv1;");
  if (outputs & FXC_OUTPUT_DIFFUSE) fxc_append_line(&context->hlsl_globals, "static float4 iv0;");
  if (context->depth_output) fxc_append_line(&context->hlsl_globals, "static float4 ip0;");
}

// Like the vertex function, translates the body first to learn its temporaries. It then copies the
// inputs to the statics, which has to happen before the body can read them.
void write_hlsl_pixel_function(Translation& t, const char* shader, int pass, int32_t outputs) {
  EffectCompileContext* context = t.context;
  EffectLineList body;
  list_init(body);
  fxc_translate_section(shader, &body, context);
  EffectLineList* list = &context->pass_pixel_function[pass];
  char line[FXC_LINE_LENGTH];
  std::snprintf(line, sizeof line, "PS_OUTPUT RenderPassPS%d(VS_OUTPUT%d i)", pass, pass);
  fxc_append_line(list, line);
  fxc_append_line(list, "{");
  fxc_append_line(list, "PS_OUTPUT o;");
  if (context->depth_output) fxc_append_line(list, "ip0 = i.p0;");
  if (outputs & FXC_OUTPUT_DIFFUSE) fxc_append_line(list, "iv0 = i.v0;");
  if (outputs & FXC_OUTPUT_SPECULAR) fxc_append_line(list, "iv1 = i.v1;");
  for (int k = 0; k < 8; k++) {
    if (outputs & fxc_mapping_output_bits[k]) {
      std::snprintf(line, sizeof line, "it%d = i.t%d;", k, k);
      fxc_append_line(list, line);
    }
  }
  fxc_append_line(list, "");
  write_used_temporaries(context, list);
  fxc_append_line(list, "");
  move_lines(&body, list);
  // Direct3D 10 has no alpha test state, so the shader does the test itself, before r0 becomes the
  // output.
  if (context->d3d10) fxc_write_d3d10_alpha_test(list);
  fxc_append_line(list, "o.Out = r0;");
  fxc_append_line(list, "return o;");
  fxc_append_line(list, "}");
}

// Puts one pass into separate lists of the context: states, structures, globals, main functions
// and user functions. The vertex part comes first, and the context is then switched over for the
// pixel part.
void write_hlsl_pass(Translation& t, int technique, int pass, int32_t outputs) {
  EffectCompileContext* context = t.context;
  if (!context->d3d10) fxc_write_pass_states(&context->pass_states[pass], context);
  context->pixel_context = 0;
  context->terminate_statements = 1;
  const char* functions = section(t, SECTION_FUNCTIONS, technique, pass);
  // The count before the split is the index of the first function this pass adds;
  // write_hlsl_user_functions starts from it.
  int first_vertex_function = context->vertex_function_count;
  fxc_split_vertex_functions(context, functions);
  for (int32_t& used : context->temp_used) used = 0;
  if (context->skinned) {
    // The global is declared once, by pass 0, which always runs first; later passes append an
    // empty line in its place.
    fxc_append_line(&context->hlsl_globals, pass == 0 ? "static int4 WInd;" : "");
    if (context->d3d10)
      fxc_append_line(&context->hlsl_globals, pass == 0 ? "static float4 Weights;" : "");
  }
  write_hlsl_vertex_function(t, technique, pass, outputs);
  if (functions) {
    write_hlsl_user_functions(context, 0, pass, first_vertex_function,
                              &context->pass_vertex_user_functions[pass]);
  }
  const char* shader = section(t, SECTION_SHADER, technique, pass);
  // Without a pixel shader the output structure is written here and the pass is finished.
  if (!shader) {
    write_vertex_output_structure(context, pass, outputs);
    return;
  }
  if (context->model2x) context->uses_pixel_shader = 1;
  context->pixel_context = 1;
  fxc_clear_variables(context);
  clear_temporary_marks(context);
  context->temporary_register_count = 0;
  // Read before fxc_write_pixel_header is called, so the answer still describes the state before
  // this pass.
  bool first_pixel_pass = !context->pixel_declarations_written;
  fxc_write_pixel_header(context, pass, outputs);
  const char* pixel_functions = section(t, SECTION_PSFUNCTIONS, technique, pass);
  int first_pixel_function = context->pixel_function_count;
  fxc_split_pixel_functions(context, pixel_functions);
  if (first_pixel_pass) write_pixel_input_statics(context, outputs);
  write_hlsl_pixel_function(t, shader, pass, outputs);
  if (pixel_functions) {
    write_hlsl_user_functions(context, 1, pass, first_pixel_function,
                              &context->pass_pixel_user_functions[pass]);
  }
  context->pixel_context = 0;
}

// ---- Driver -------------------------------------------------------------------------------------

// The format word of the vertex header: declaration style in bit 16, then 0x2 for Direct3D or
// 0x1 for OpenGL, then the vertex format.
int32_t header_format(const Translation& t) {
  // Api 0 gives 2 and api 1 gives 1 in the low bits. Direct3D with declarations in assembly starts
  // from 0x10002, and OpenGL with neither style option from 1; the vertex format is then ORed in.
  EffectCompileContext* context = t.context;
  int32_t style = (t.options & (FXC_DECL_IN_ASM | FXC_TARGET_D3D10)) ? 1 : 0;
  return (style * 65536 + 2 - context->api) | context->vertex_format;
}

void generate_technique(Translation& t, int technique) {
  EffectCompileContext* context = t.context;
  set_up_technique(t, technique);
  bool direct3d = context->api == 0;
  for (int pass = 0; pass < context->pass_count; pass++) {
    // Loads the states that main_scan kept for this pass back into the shared slots, where the
    // state writers look for them.
    fxc_state_slots = context->state_blocks[technique * FXC_PASSES_PER_TECHNIQUE + pass];
    fxc_clear_variables_list(&context->variables);
    fxc_clear_variables_list(&context->local_variables);
    fxc_clear_variables(context);
    bool assembly = direct3d && !context->hlsl;
    if (assembly) {
      fxc_append_line(&context->effect_lines, "");
      // The error mapping's lines: everything from the pass's head to its pixel shader is
      // the pass's own (its states and vertex shader), the pixel shader its [SHADER]'s.
      context->pass_function_lines[pass][0] = context->effect_lines.count;
      format_line(&context->effect_lines, "PASS P%d", pass);
      fxc_append_line(&context->effect_lines, "{");
      fxc_write_pass_states(&context->effect_lines, context);
    }
    int32_t outputs = pass_output_mask(t, technique, pass);
    // OpenGL and assembly write a header for each pass, Direct3D HLSL one for all its passes, and
    // the CPU target none.
    bool header = context->api == 1 || assembly || (direct3d && pass == 0);
    if (header) fxc_write_vertex_header(context, pass, header_format(t), outputs);
    context->pass_outputs[pass] = outputs;
    // The api is tested before hlsl, because set_up_technique also sets hlsl for OpenGL techniques
    // of model 2 and above.
    if (context->api == 1) {
      fxc_generate_opengl_pass(context, pass, pass_sections(t, technique, pass));
    } else if (context->api == 2) {
      fxc_generate_cpu_pass(context, pass, pass_sections(t, technique, pass));
    } else if (context->hlsl) {
      write_hlsl_pass(t, technique, pass, outputs);
    } else {
      write_assembly_pass(t, technique, pass, outputs);
    }
  }
  if (direct3d) {
    fxc_append_line(&context->effect_lines, "}");
    fxc_append_line(&context->effect_lines, "");
  }
}

}  // namespace

// ---- Entry point --------------------------------------------------------------------------------

bool fxc_translate_description(const char* description, EffectCompileContext* context,
                               uint32_t options) {
  // Order matters below: api and d3d10 must be set before the scans, the scans must finish before
  // a technique can be chosen, and global declarations must be written before set_up_technique
  // opens the technique block.
  Translation t = {};
  t.context = context;
  t.options = options;
  t.text = fxc_strip_comments(description);
  context->hlsl = 0;
  context->model2x = 0;
  context->flow_control = 1;
  fxc_set_reserved_registers(false);
  context->api = 0;
  if (options & FXC_TARGET_OPENGL) context->api = 1;
  // The CPU target takes precedence if both options are given.
  if (options & FXC_TARGET_CPU) context->api = 2;
  context->pixel_constant_count = 0;
  if (options & FXC_TARGET_D3D10) context->d3d10 = 1;
  prescan(t);
  main_scan(t);
  declare_fixed_constants(t);
  if (context->api == 0) write_declarations(t);
  int technique = choose_technique(t);
  if (technique < 0) {
    // Without a technique the effect would draw nothing; the buffer keeps its own drawing.
    fxc_refuse(context, "no technique the device can run");
  } else {
    generate_technique(t, technique);
  }
  release_translation(t);
  // Errors don't stop the work on the way; they are collected in flags and judged here. The
  // context may therefore hold partly written lines when the result is false.
  return !context->syntax_error && !context->modifier_error && !t.render_states_failed;
}
