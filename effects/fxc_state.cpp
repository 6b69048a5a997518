// Every mutable global of the effect compiler, with its start value, and fxc_reset_state, which
// puts each back to it.
#include "effects/effects.h"
#include "effects/internal/compile.h"
#include "effects/internal/prepass.h"
#include "effects/internal/render_states.h"
#include "effects/internal/statements.h"
#include "effects/internal/translate.h"
#include "platform/library_state.h"

// ---- What the compiler needs from above (effects.h) ---------------------------------------------
VELLORAN_STATE(fxc) FxcImports fxc_imports = {nullptr};

// ---- The error-line routines' line (compile.h) --------------------------------------------------
VELLORAN_STATE(fxc) char fxc_line_buffer[FXC_LINE_BUFFER_SIZE];

// ---- The branch flattening's reserved registers (prepass.h) -------------------------------------
VELLORAN_STATE(fxc) const char* fxc_mask_register = "r11";
VELLORAN_STATE(fxc) const char* fxc_blend_register_a = "r10";
VELLORAN_STATE(fxc) const char* fxc_blend_register_b = "r9";

// ---- The working render states (render_states.h) ------------------------------------------------
VELLORAN_STATE(fxc) RenderStateSet fxc_state_slots;
VELLORAN_STATE(fxc) char fxc_render_state_error[FXC_RENDER_STATE_ERROR_LENGTH];
VELLORAN_STATE(fxc) int fxc_render_state_error_line = -1;
VELLORAN_STATE(fxc) char fxc_state_value_hex[5];

// ---- The operands' scratch texts (statements.h) -------------------------------------------------
VELLORAN_STATE(fxc) char fxc_scratch_strings[FXC_SCRATCH_COUNT][FXC_SCRATCH_LENGTH];
VELLORAN_STATE(fxc) int fxc_scratch_next = 0;

// ---- The fixed constants' texts (translate.h) ---------------------------------------------------
VELLORAN_STATE(fxc) FxcFixedConstantTexts* fxc_fixed_constant_texts[2] = {};

VELLORAN_STATE_START(fxc);

void fxc_reset_imports() { fxc_state_start.restore(fxc_imports); }

void fxc_reset_state() {
  for (FxcFixedConstantTexts* texts : fxc_fixed_constant_texts) delete texts;
  fxc_state_start.restore_all();
}
