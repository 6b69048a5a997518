// Render-state tables, value conversions, the [RENDER_STATE] section parser and the pass-state
// writer. The slot order of fxc_state_table is the order in which states are written.
#include "effects/internal/render_states.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "effects/internal/compile_context.h"
#include "text/text.h"

// Turns the words of a render-state section into numeric codes and prints those codes as effect
// state assignments. Two tables drive both directions: a keyword leads to a slot and an effect
// name, a value word to a code and an effect spelling. The codes and texture bindings live in the
// shared fxc_state_slots, which the parser fills and the writer reads. The parser touches only the
// slots it finds statements for, so fxc_reset_state_values has to run between passes or earlier
// values carry over into the next one.
#define FXC_STAGES4(KEY, NAME, FIRST, HLSL)                                       \
  {KEY "[0]", FIRST, NAME "[0]", HLSL}, {KEY "[1]", FIRST + 1, NAME "[1]", HLSL}, \
      {KEY "[2]", FIRST + 2, NAME "[2]", HLSL}, {                                 \
    KEY "[3]", FIRST + 3, NAME "[3]", HLSL                                        \
  }
// Each stage takes one slot counted from FIRST, so the next group has to start at FIRST + 8. With
// "MIP", "MipFilter" and 28, the sixth row is MIP[5], slot 33, written as MipFilter[5].
#define FXC_STAGES8(KEY, NAME, FIRST, HLSL)                                                 \
  FXC_STAGES4(KEY, NAME, FIRST, HLSL), {KEY "[4]", FIRST + 4, NAME "[4]", HLSL},            \
      {KEY "[5]", FIRST + 5, NAME "[5]", HLSL}, {KEY "[6]", FIRST + 6, NAME "[6]", HLSL}, { \
    KEY "[7]", FIRST + 7, NAME "[7]", HLSL                                                  \
  }

// Slots must not overlap, or two keywords would overwrite each other's value. FXC_STATE_ROW_COUNT
// has to equal the number of rows: a surplus row would be zeroed and hand a null keyword to
// strcmp.
const RenderStateRow fxc_state_table[FXC_STATE_ROW_COUNT] = {
    FXC_STAGES4("ALPHAOP", "AlphaOp", 0, true),
    FXC_STAGES4("ALPHAARG1", "AlphaArg1", 4, true),
    FXC_STAGES4("ALPHAARG2", "AlphaArg2", 8, true),
    FXC_STAGES4("COLOROP", "ColorOp", 12, true),
    FXC_STAGES4("COLORARG1", "ColorArg1", 16, true),
    FXC_STAGES4("COLORARG2", "ColorArg2", 20, true),
    FXC_STAGES4("TEXTURECOORDINATE", "TexCoordIndex", 24, false),
    FXC_STAGES8("MIP", "MipFilter", 28, false),
    FXC_STAGES8("MAG", "MagFilter", 36, false),
    FXC_STAGES8("MIN", "MinFilter", 44, false),
    FXC_STAGES8("ADDRESSU", "AddressU", 52, true),
    FXC_STAGES8("ADDRESSV", "AddressV", 60, true),
    {"BLEND", 68, "AlphaBlendEnable", true},
    {"SRCBLEND", 69, "SrcBlend", true},
    {"DSTBLEND", 70, "DestBlend", true},
    {"ZBUFFER", 71, "ZEnable", true},
    {"ZBUFFERWRITE", 72, "ZWriteEnable", true},
    {"ZBIAS", 73, "Zbias", true},
    {"SHADEMODE", 74, "ShadeMode", true},
    {"ZFUNC", 75, "ZFunc", true},
    {"ALPHATEST", 76, "AlphaTestEnable", true},
    {"ALPHAREF", 77, "AlphaRef", true},
    {"ALPHAFUNC", 78, "AlphaFunc", true},
    {"DITHER", 79, "DitherEnable", true},
    {"CULL", 80, "CullMode", true},
    {"RENDERTARGET", 81, nullptr, false},
    {"STENCIL", 82, nullptr, false},
};

// Word codes start at 500, clear of the 0 to 255 that stand for literal bytes, so one integer slot
// can hold either. The codes are unique but not in order, so lookups scan the table. Words with an
// empty effect name have no direct spelling; INCREMENT, for example, has code 535, which picks a
// group below.
const RenderStateValue fxc_state_values[FXC_STATE_VALUE_ROW_COUNT] = {
    {"UNDEFINED", 500, ""},
    {"MODULATE", 501, "Modulate"},
    {"BUMPENVMAPPING", 567, "BumpEnvMap"},
    {"ADD", 502, "Add"},
    {"DOT3", 503, "DotProduct3"},
    {"DIFFUSE", 511, "Diffuse"},
    {"SPECULAR", 512, "Specular"},
    {"TEXTURE", 510, "Texture"},
    {"CURRENT", 513, "Current"},
    {"DISABLE", 504, "Disable"},
    {"TRUE", 508, "True"},
    {"FALSE", 509, "False"},
    {"ZERO", 517, "Zero"},
    {"ONE", 518, "One"},
    {"INVSRCALPHA", 520, "InvSrcAlpha"},
    {"SRCALPHA", 519, "SrcAlpha"},
    {"INVDSTALPHA", 524, "InvDestAlpha"},
    {"DSTALPHA", 523, "DestAlpha"},
    {"INVSRCCOLOR", 522, "InvSrcColor"},
    {"SRCCOLOR", 521, "SrcColor"},
    {"INVDSTCOLOR", 526, "invDestColor"},
    {"DSTCOLOR", 525, "DestColor"},
    {"NONE", 514, "None"},
    {"CW", 515, "Cw"},
    {"CCW", 516, "Ccw"},
    {"ADDSIGNED", 505, "AddSigned"},
    {"ADDSIGNED2X", 570, "AddSigned2x"},
    {"MODULATE2X", 506, "Modulate2x"},
    {"SUBTRACT", 507, "Subtract"},
    {"SELECTARG1", 564, "SelectArg1"},
    {"SELECTARG2", 565, "SelectArg2"},
    {"TEXCOO0", 527, "0"},
    {"TEXCOO1", 528, "1"},
    {"TEXCOO2", 529, "2"},
    {"TEXCOO3", 571, "3"},
    {"STENCIL", 530, ""},
    {"TWOSIDED", 666, ""},
    {"RENDER", 531, ""},
    {"BOTH", 532, ""},
    {"STENCIL_NOZTEST", 533, ""},
    {"ZBUFFER", 534, ""},
    {"INCREMENT", 535, ""},
    {"DECREMENT", 536, ""},
    {"SET_ONE", 537, ""},
    {"EQUAL_ZERO", 538, ""},
    {"EQUAL_ONE", 539, ""},
    {"ALWAYS", 540, "Always"},
    {"NOT_ONE", 541, ""},
    {"NOT_ZERO", 542, ""},
    {"LEQUAL_ONE", 543, ""},
    {"GEQUAL_ONE", 544, ""},
    {"SMOOTH", 547, "Gouraud"},
    {"FLAT", 548, "Flat"},
    {"OFFSET_0", 549, "0"},
    {"OFFSET_1", 550, "1"},
    {"OFFSET_2", 551, "2"},
    {"OFFSET_3", 552, "3"},
    {"OFFSET_4", 553, "4"},
    {"OFFSET_5", 554, "5"},
    {"OFFSET_6", 555, "6"},
    {"OFFSET_7", 556, "7"},
    {"NEVER", 557, "Never"},
    {"LESS", 558, "Less"},
    {"EQUAL", 559, "Equal"},
    {"LEQUAL", 560, "LessEqual"},
    {"GREATER", 561, "Greater"},
    {"NOTEQUAL", 562, "NotEqual"},
    {"GEQUAL", 563, "GreaterEqual"},
    {"CLAMP", 568, "Clamp"},
    {"REPEAT", 569, "Wrap"},
    {"LINEAR", 566, "Linear"},
    {"POINT", 572, "Point"},
};

// Points into fxc_state_slots and owns nothing, so resetting that set with fxc_reset_state_values
// also clears the bindings the pixel header reads.
const char** const fxc_texture_bindings = fxc_state_slots.textures;

namespace {

const RenderStateRow* find_row_by_keyword(const char* keyword) {
  for (const RenderStateRow& row : fxc_state_table) {
    if (std::strcmp(row.keyword, keyword) == 0) return &row;
  }
  return nullptr;
}

const RenderStateValue* find_value_by_code(int code) {
  for (const RenderStateValue& value : fxc_state_values) {
    if (value.code == code) return &value;
  }
  return nullptr;
}

// Gives 0x08 for 8 and True for 508. An unknown code gives an empty string, never null, so the
// result can go straight into %s. For bytes it is the shared hex buffer, which the next such call
// overwrites.
const char* effect_value_text(int code) {
  if (code >= 0 && code <= 255) return fxc_format_state_value(code);
  const RenderStateValue* value = find_value_by_code(code);
  return value ? value->effect_name : "";
}

// The stencil-operation groups, by STENCIL value.
struct StateGroup {
  int code;
  // Unset entries are null and are skipped by write_group. The largest group, 666, fills all 18,
  // so a longer one needs a larger bound.
  const char* lines[18];
};

// The codes are those of fxc_state_values: EQUAL_ZERO is 538 and gives reference 0 with an Equal
// test. Code 540 is also the comparison word ALWAYS, which ZFUNC prints through the value table
// instead.
const StateGroup stencil_groups[] = {
    {535,
     {"StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;",
      "StencilPass = Incr;"}},
    {536,
     {"StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;",
      "StencilPass = Decr;"}},
    {537,
     {"StencilRef = 0x1;", "StencilMask = 0xffffffff;", "StencilWriteMask = 0xffffffff;",
      "StencilPass = Replace;"}},
    {538, {"StencilRef = 0x0;", "StencilFunc = Equal;", "StencilPass = Replace;"}},
    {539, {"StencilRef = 0x1;", "StencilFunc = Equal;", "StencilPass = Replace;"}},
    {540, {"StencilRef = 0x1;", "StencilFunc = Always;", "StencilPass = Replace;"}},
    {541, {"StencilRef = 0x1;", "StencilFunc = NotEqual;", "StencilPass = Replace;"}},
    {542, {"StencilRef = 0x0;", "StencilFunc = NotEqual;", "StencilPass = Replace;"}},
    {543, {"StencilRef = 0x1;", "StencilFunc = LessEqual;", "StencilPass = Replace;"}},
    {544, {"StencilRef = 0x1;", "StencilFunc = GreaterEqual;", "StencilPass = Replace;"}},
};

// The render-target groups, by RENDERTARGET value.
const StateGroup target_groups[] = {
    {530,
     {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilFunc = Always;",
      "StencilZFail = Keep;", "StencilFail = Keep;", "StencilEnable = True;", "ShadeMode = Flat;"}},
    {531, {"StencilEnable = False;", "ShadeMode = Gouraud;"}},
    {532,
     {"StencilEnable = True;", "StencilZFail = Keep;", "StencilFail = Keep;",
      "ShadeMode = Gouraud;"}},
    {533,
     {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilFunc = Always;",
      "StencilZFail = Replace;", "StencilFail = Keep;", "StencilEnable = True;",
      "ShadeMode = Flat;"}},
    {534,
     {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "ZWriteEnable = True;"}},
    {666,
     {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "StencilEnable = True;",
      "ShadeMode = Flat;", "StencilRef = 0x1;", "StencilMask = 0xffffffff;",
      "StencilWriteMask = 0xffffffff;", "TwoSidedStencilMode = True;", "StencilPass = Incr;",
      "StencilZFail = Keep;", "StencilFunc = Always;", "StencilFail = Keep;",
      "Ccw_StencilPass = Decr;", "Ccw_StencilZFail = Keep;", "Ccw_StencilFunc = Always;",
      "Ccw_StencilFail = Keep;", "CullMode = None;\n"}},
};

template <int N>
void write_group(EffectLineList* list, const StateGroup (&groups)[N], int code) {
  for (const StateGroup& group : groups) {
    if (group.code != code) continue;
    for (const char* line : group.lines) {
      if (line) fxc_append_line(list, line);
    }
    return;
  }
}

// The failing word's text, and the line of the statement it belongs to for the error report.
void set_render_state_error(const char* word, const char* text, int statement_start) {
  fxc_format(fxc_render_state_error, FXC_RENDER_STATE_ERROR_LENGTH, "Error: RS:'%s'", word);
  // Counts the newlines before the statement, which makes the line zero-based and relative to
  // text: two newlines before it give 2. A later failure replaces both the message and this line.
  fxc_render_state_error_line = static_cast<int>(std::count(text, text + statement_start, '\n'));
}

// Reads the next token into a local buffer, blanks removed; false at the end of the text.
bool read_token(const char* text, int* position, char* out, int capacity) {
  const char* token = txt_next_token(text, position);
  // At the end of the text out is left as it was, so callers that ignore the result start with an
  // empty buffer.
  if (!token) return false;
  fxc_copy_text(out, capacity, token);
  txt_remove_blanks(out);
  return true;
}

int token_start(const char* text, int position) {
  while (text[position] == ' ' || text[position] == '\t' || text[position] == '\n') position++;
  return position;
}

// The token must equal one of the FXC_STAGE_COUNT spellings, so a stage out of range is an error,
// and its texture name is then left unread.
bool bind_texture_stage(const char* stage_token, const char* text, int* position, int start,
                        EffectCompileContext* context) {
  int stage = -1;
  for (int n = 0; n < FXC_STAGE_COUNT; n++) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "TEXTURE[%d]", n);
    if (std::strcmp(stage_token, expected) == 0) {
      stage = n;
      break;
    }
  }
  if (stage < 0) {
    set_render_state_error(stage_token, text, start);
    return false;
  }
  // Unlike keywords, the name is not put in upper case, so it must match a texture name letter for
  // letter.
  char name[1024] = "";
  read_token(text, position, name, sizeof name);
  const char* bound = nullptr;
  for (int i = 0; i < context->texture_count && i < FXC_STAGE_COUNT; i++) {
    if (context->texture_names[i] && std::strcmp(context->texture_names[i], name) == 0) {
      // The context's own string is kept, because name is a local buffer that is gone after the
      // return. The binding is valid only as long as that string is.
      bound = context->texture_names[i];
    }
  }
  if (!bound) {
    set_render_state_error(name, text, start);
    return false;
  }
  fxc_texture_bindings[stage] = bound;
  return true;
}

}  // namespace

int32_t* fxc_find_state_slot(const char* keyword) {
  const RenderStateRow* row = find_row_by_keyword(keyword);
  return row ? &fxc_state_slots.values[row->slot] : nullptr;
}

// Null has two meanings: the keyword is unknown, or it is RENDERTARGET or STENCIL, which have no
// single effect name.
const char* fxc_find_state_name(const char* keyword) {
  const RenderStateRow* row = find_row_by_keyword(keyword);
  return row ? row->effect_name : nullptr;
}

const char* fxc_find_state_entry(const char* keyword) {
  const RenderStateRow* row = find_row_by_keyword(keyword);
  return row && row->in_hlsl ? row->effect_name : nullptr;
}

const char* fxc_find_value_effect_name(const char* word) {
  for (const RenderStateValue& value : fxc_state_values) {
    if (std::strcmp(value.word, word) == 0) return value.effect_name;
  }
  return nullptr;
}

// Lower-case letters and other characters give 0, the same as '0', so the caller must pass
// upper-case text and cannot detect a bad digit here.
int fxc_hex_digit_value(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Words are tried before hex. 0X7F gives 7 * 16 + 15 = 127, digits after the second are ignored,
// and a decimal number gives -1.
int fxc_parse_state_value(const char* value) {
  for (const RenderStateValue& row : fxc_state_values) {
    if (std::strcmp(row.word, value) == 0) return row.code;
  }
  if (value[0] == '0' && value[1] == 'X') {
    int high = fxc_hex_digit_value(value[2]);
    // Checking value[2] first keeps the read inside the string when the text is just 0X.
    int low = value[2] ? fxc_hex_digit_value(value[3]) : 0;
    return 16 * high + low;
  }
  return -1;
}

// For codes above 255 this returns the script word, not the effect spelling: 508 gives TRUE.
// Negative and unknown codes give null, so the result needs a check.
const char* fxc_format_state_value(int code) {
  if (code >= 0 && code <= 255) {
    std::snprintf(fxc_state_value_hex, sizeof fxc_state_value_hex, "0x%02X", code);
    return fxc_state_value_hex;
  }
  if (code > 255) {
    const RenderStateValue* value = find_value_by_code(code);
    return value ? value->word : nullptr;
  }
  return nullptr;
}

void fxc_reset_state_values(RenderStateSet* slots) {
  for (int32_t& value : slots->values) value = FXC_STATE_UNDEFINED;
  for (const char*& texture : slots->textures) texture = nullptr;
}

void fxc_write_pass_states(EffectLineList* list, const EffectCompileContext* context) {
  char line[FXC_LINE_LENGTH];
  // The HLSL path names its textures in the sampler blocks of the pixel header instead.
  if (!context->hlsl) {
    for (int stage = 0; stage < FXC_STAGE_COUNT; stage++) {
      const char* texture = fxc_state_slots.textures[stage];
      if (!texture) continue;
      fxc_format(line, sizeof line, "Texture[%d] = <%s>;", stage, texture);
      fxc_append_line(list, line);
    }
  }
  for (const RenderStateRow& row : fxc_state_table) {
    // Leaves out the two group states, whose null effect name must not reach the format call. They
    // are expanded after the loop.
    if (row.slot > FXC_SLOT_CULL) continue;
    int code = fxc_state_slots.values[row.slot];
    if (code == FXC_STATE_UNDEFINED) continue;
    if (context->hlsl && !row.in_hlsl) continue;
    fxc_format(line, sizeof line, "%s = %s;", row.effect_name, effect_value_text(code));
    fxc_append_line(list, line);
  }
  write_group(list, stencil_groups, fxc_state_slots.values[FXC_SLOT_STENCIL]);
  write_group(list, target_groups, fxc_state_slots.values[FXC_SLOT_RENDERTARGET]);
  fxc_append_line(list, "");
}

// Reads keyword and value pairs until the text ends or a new section opens. A bad value or texture
// does not stop it: the slot keeps its old content, parsing goes on, and the result is false at
// the end.
bool fxc_parse_render_states(const char* text, int* position, EffectCompileContext* context) {
  bool ok = true;
  char token[1024];
  for (;;) {
    int start = token_start(text, *position);
    if (!read_token(text, position, token, sizeof token)) break;
    txt_to_upper(token);
    // A bracket opens the next section. The position goes back to it so that the caller can read
    // the header.
    if (token[0] == '[') {
      *position = start;
      break;
    }
    if (txt_contains("TEXTURE[", token)) {
      if (!bind_texture_stage(token, text, position, start, context)) ok = false;
      continue;
    }
    int32_t* slot = fxc_find_state_slot(token);
    // Only the keyword is skipped, so its value is read as the next keyword: in FOO TRUE both
    // words are looked up and passed over.
    if (!slot) continue;
    char value[1024] = "";
    read_token(text, position, value, sizeof value);
    txt_to_upper(value);
    int code = fxc_parse_state_value(value);
    // Also catches a missing value: the buffer is then empty and matches no word.
    if (code < 0) {
      set_render_state_error(value, text, start);
      ok = false;
      continue;
    }
    *slot = code;
  }
  return ok;
}
