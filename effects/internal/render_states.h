// Render states of a pass: the keyword and value tables of the [RENDER_STATE] section, the
// process-wide working set that the section parser fills, and the writer that turns one pass's
// set into effect state lines (including the fixed stencil and render-target groups).
#pragma once

#include <cstdint>

#include "effects/internal/effect_lists.h"

struct EffectCompileContext;

constexpr int FXC_STATE_VALUE_SLOTS = 83;
constexpr int FXC_STAGE_COUNT = 16;
constexpr int FXC_STATE_UNDEFINED = 500;
constexpr int FXC_STATE_ROW_COUNT = 83;
constexpr int FXC_STATE_VALUE_ROW_COUNT = 72;
constexpr int FXC_RENDER_STATE_ERROR_LENGTH = 1024;

// Slots of the states that other parts of the compiler read by name.
enum FxcStateSlot : int {
  FXC_SLOT_BLEND = 68,
  FXC_SLOT_ALPHATEST = 76,
  FXC_SLOT_ALPHAREF = 77,
  FXC_SLOT_ALPHAFUNC = 78,
  FXC_SLOT_CULL = 80,
  FXC_SLOT_RENDERTARGET = 81,
  FXC_SLOT_STENCIL = 82,
};

// 83 state values (500 = undefined, 501 and up a value word, 0-255 a raw number), then the
// texture bound to each stage (a name owned by the compile context, or null).
struct RenderStateSet {
  int32_t values[FXC_STATE_VALUE_SLOTS];
  const char* textures[FXC_STAGE_COUNT];
};

struct RenderStateRow {
  const char* keyword;
  int slot;
  const char* effect_name;  // null for RENDERTARGET and STENCIL
  bool in_hlsl;
};

struct RenderStateValue {
  const char* word;
  int code;
  const char* effect_name;  // empty for the words of the stencil and render-target groups
};

extern const RenderStateRow fxc_state_table[FXC_STATE_ROW_COUNT];
extern const RenderStateValue fxc_state_values[FXC_STATE_VALUE_ROW_COUNT];
extern RenderStateSet fxc_state_slots;
// The texture bound to each stage in the working set (slots 83 to 98 of the state words).
extern const char** const fxc_texture_bindings;
extern char fxc_render_state_error[FXC_RENDER_STATE_ERROR_LENGTH];
// The description line (counted from 0) of the statement that set fxc_render_state_error.
extern int fxc_render_state_error_line;

int32_t* fxc_find_state_slot(const char* keyword);
const char* fxc_find_state_name(const char* keyword);
const char* fxc_find_state_entry(const char* keyword);
const char* fxc_find_value_effect_name(const char* word);
int fxc_hex_digit_value(char c);
int fxc_parse_state_value(const char* value);
// A code of 0 to 255 is written as "0xNN" into fxc_state_value_hex, overwritten by the next call.
extern char fxc_state_value_hex[5];
const char* fxc_format_state_value(int code);
void fxc_reset_state_values(RenderStateSet* slots);
void fxc_write_pass_states(EffectLineList* list, const EffectCompileContext* context);

// Reads [RENDER_STATE] lines from *position up to the next section header (left unread);
// false when a value or a texture binding was not understood (message in
// fxc_render_state_error). The slots read are those of fxc_state_slots.
bool fxc_parse_render_states(const char* text, int* position, EffectCompileContext* context);
