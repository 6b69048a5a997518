// Every mutable global of the effect compiler, with its start value, and fxc_reset_state, which
// puts each back to it.
#include <algorithm>
#include <iterator>

#include "effects/effects.h"
#include "effects/internal/compile.h"
#include "effects/internal/prepass.h"
#include "effects/internal/render_states.h"
#include "effects/internal/statements.h"
#include "effects/internal/translate.h"
#include "platform/library_state.h"

// ---- What the compiler needs from above (effects.h) ---------------------------------------------
VELLORAN_STATE(fxc) FxcImports fxc_imports = {nullptr};

void fxc_reset_imports() { state_restore(fxc_imports); }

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

void fxc_reset_state() {
  fxc_reset_imports();
  std::fill(std::begin(fxc_line_buffer), std::end(fxc_line_buffer), '\0');
  // The same literals as the start values, so that the pointers come back equal too.
  fxc_mask_register = "r11";
  fxc_blend_register_a = "r10";
  fxc_blend_register_b = "r9";
  state_restore(fxc_state_slots);
  std::fill(std::begin(fxc_render_state_error), std::end(fxc_render_state_error), '\0');
  fxc_render_state_error_line = -1;
  std::fill(std::begin(fxc_state_value_hex), std::end(fxc_state_value_hex), '\0');
  std::fill(&fxc_scratch_strings[0][0], &fxc_scratch_strings[0][0] + sizeof fxc_scratch_strings,
            '\0');
  fxc_scratch_next = 0;
  for (FxcFixedConstantTexts*& texts : fxc_fixed_constant_texts) {
    delete texts;
    texts = nullptr;
  }
}
