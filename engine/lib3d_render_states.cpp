// The engine's render-state categories: each category and value becomes device render,
// texture-stage and sampler states and materials, a setting recorded in an option, or the choice
// of render target.
//
// Sections:
//   Device helpers: compare codes, render and stage states, float bits, materials
//   Depth, culling, first stage and blending
//   Categories kept in options only
//   Render textures and the render target
//   Lighting, second stage, specular, alpha test and filtering
//   Categories that touch the device
//   Entry points
#include "engine/internal/lib3d_render_states.h"

#include <cstring>

#include "engine/internal/lib3d_context.h"

namespace {

// ---- Device helpers -----------------------------------------------------------------------------

// Engine compare codes 256..263 and 266 onto device compare functions.
bool compare_function(int32_t value, bool allow_never, bool allow_266, DWORD& out) {
  // The two allow flags change just the result, not the output: a refused code still writes `out`,
  // and an unknown code leaves it unset. A caller must therefore test the return value before
  // passing `out` on.
  switch (value) {
    case LIB3D_CMP_LESS: out = D3DCMP_LESS; return true;
    case LIB3D_CMP_GREATER: out = D3DCMP_GREATER; return true;
    case LIB3D_CMP_ALWAYS: out = D3DCMP_ALWAYS; return true;
    case LIB3D_CMP_LESS_EQUAL: out = D3DCMP_LESSEQUAL; return true;
    case LIB3D_CMP_GREATER_EQUAL: out = D3DCMP_GREATEREQUAL; return true;
    case LIB3D_CMP_EQUAL: out = D3DCMP_EQUAL; return true;
    case LIB3D_CMP_NOT_EQUAL: out = D3DCMP_NOTEQUAL; return true;
    case LIB3D_CMP_NEVER: out = D3DCMP_NEVER; return allow_never;
    // Shares its device function with LIB3D_CMP_LESS_EQUAL. Depth testing accepts this code; alpha
    // testing refuses it.
    case 266: out = D3DCMP_LESSEQUAL; return allow_266;
    default: return false;
  }
}

// Uses the device pointer unchecked. lib3d_set_state returns before any caller of this helper runs
// while the pointer is null, so a new caller must keep that order.
void rs(EngineContext& c, D3DRENDERSTATETYPE state, DWORD value) {
  c.device->SetRenderState(state, value);
}

void tss(EngineContext& c, DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  c.device->SetTextureStageState(stage, type, value);
}

// SetRenderState takes a DWORD even for float states, so the bit pattern has to be handed over,
// not the converted number: 1.0f becomes 0x3F800000, where a cast would give 1. Copying the bytes
// avoids reading a float through a pointer of another type.
DWORD float_bits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The diffuse and ambient values also fill the alpha components, so a zero diffuse gives zero
// diffuse alpha. Emissive stays black through the zero initialisation, and the white specular
// colour shows only while D3DRS_SPECULARENABLE is on.
void set_material(EngineContext& c, float diffuse, float ambient, float power) {
  D3DMATERIAL9 material = {};
  material.Diffuse = {diffuse, diffuse, diffuse, diffuse};
  material.Ambient = {ambient, ambient, ambient, ambient};
  material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Power = power;
  c.device->SetMaterial(&material);
}

// ---- Depth, culling, first stage and blending ---------------------------------------------------

bool set_depth(EngineContext& c, int32_t value) {
  // The values of this category change separate device states. On and off set the test and depth
  // writes together, the no-write value changes writes alone, and a compare code changes just the
  // function, which survives switching the test off and on again.
  if (value == LIB3D_DEPTH_OFF || value == LIB3D_TEST_OFF) {
    rs(c, D3DRS_ZENABLE, D3DZB_FALSE);
    rs(c, D3DRS_ZWRITEENABLE, FALSE);
  } else if (value == LIB3D_DEPTH_ON || value == LIB3D_TEST_ON) {
    rs(c, D3DRS_ZENABLE, D3DZB_TRUE);
    rs(c, D3DRS_ZWRITEENABLE, TRUE);
  } else if (value == LIB3D_DEPTH_NO_WRITE) {
    // The test itself stays as it was. A later "on" value is what brings depth writes back.
    rs(c, D3DRS_ZWRITEENABLE, FALSE);
  } else {
    DWORD function;
    // An unknown code, or LIB3D_CMP_NEVER, ends here before any state has been changed.
    if (!compare_function(value, false, true, function)) return false;
    rs(c, D3DRS_ZFUNC, function);
  }
  return true;
}

bool set_cull(EngineContext& c, int32_t value) {
  // The codes name the winding that is discarded, as the device's own constants do, not the
  // winding that stays visible.
  if (value == LIB3D_CULL_NONE)
    rs(c, D3DRS_CULLMODE, D3DCULL_NONE);
  else if (value == LIB3D_CULL_CLOCKWISE)
    rs(c, D3DRS_CULLMODE, D3DCULL_CW);
  else if (value == LIB3D_CULL_COUNTER_CLOCKWISE)
    rs(c, D3DRS_CULLMODE, D3DCULL_CCW);
  else
    return false;
  return true;
}

// The slot records are reset together with the device textures, so they don't go on naming
// textures that are no longer bound. Both stages are cleared whichever stage is switched off, so a
// caller that still wants one of the textures has to bind it again.
void unbind_stages(EngineContext& c) {
  c.device->SetTexture(0, nullptr);
  c.device->SetTexture(1, nullptr);
  c.bound_slot[0] = c.bound_slot[1] = LIB3D_NO_SLOT;
}

bool set_stage0(EngineContext& c, int32_t value) {
  switch (value) {
    case LIB3D_STAGE_OFF:
      unbind_stages(c);
      // Stage 0 stays active with modulate; its colour and alpha arguments remain those last set.
      tss(c, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      tss(c, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      return true;
    case LIB3D_STAGE_TEXTURE:
      // Sets arguments and operations for both colour and alpha, so the result doesn't depend on
      // what an earlier value left in this stage: texture times vertex or lit colour.
      tss(c, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      tss(c, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      tss(c, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      tss(c, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      tss(c, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
      tss(c, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      return true;
    case LIB3D_STAGE_MODULATE:
    case LIB3D_STAGE_ADD: {
      // Only the colour side changes. The alpha operation remains the one last set by the off or
      // texture value, which allows additive colour with modulated alpha. The chosen operation is
      // also recorded in the context.
      const DWORD op = value == LIB3D_STAGE_MODULATE ? D3DTOP_MODULATE : D3DTOP_ADD;
      tss(c, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      tss(c, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      tss(c, 0, D3DTSS_COLOROP, op);
      c.stage_operation[0] = static_cast<int32_t>(op);
      return true;
    }
    case LIB3D_STAGE_WRAP_ON:
      // Coordinate wrapping affects interpolation, not the sampler's address mode: between u = 0.9
      // and u = 0.1 the device takes the short way across 1.0 instead of going back through 0.5.
      // It is set for both coordinate sets, in u and v.
      rs(c, D3DRS_WRAP0, D3DWRAPCOORD_0 | D3DWRAPCOORD_1);
      rs(c, D3DRS_WRAP1, D3DWRAPCOORD_0 | D3DWRAPCOORD_1);
      return true;
    case LIB3D_STAGE_WRAP_OFF:
      rs(c, D3DRS_WRAP0, 0);
      rs(c, D3DRS_WRAP1, 0);
      return true;
    default: return false;
  }
}

bool set_blend(EngineContext& c, int32_t value) {
  struct Blend {
    int32_t value, mode;
    DWORD source, destination;
  };
  // The device computes source x source factor + target x destination factor. For
  // LIB3D_BLEND_MULTIPLY that is source x target + 0, so 0.5 drawn over 0.8 gives 0.4; for
  // LIB3D_BLEND_ADD the source is scaled by its alpha and the target is kept whole.
  static constexpr Blend kBlends[] = {
      {LIB3D_BLEND_ALPHA, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      {LIB3D_BLEND_ADD, 2, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
      {LIB3D_BLEND_MULTIPLY, 3, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
      {LIB3D_BLEND_INVERSE_ALPHA, 4, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA},
      {LIB3D_BLEND_ONE_ONE, 5, D3DBLEND_ONE, D3DBLEND_ONE},
  };
  if (value == LIB3D_BLEND_OFF) {
    // The blend factors are left in place; the option value 0 is what marks blending as off, while
    // the table's modes run from 1 to 5.
    rs(c, D3DRS_ALPHABLENDENABLE, FALSE);
    lib3d_option_ref(c, "N") = 0;
    return true;
  }
  // A value missing from the table leaves the loop without touching the device or the option, so a
  // refused call keeps the previous blending.
  for (const Blend& blend : kBlends) {
    if (blend.value != value) continue;
    rs(c, D3DRS_ALPHABLENDENABLE, TRUE);
    rs(c, D3DRS_SRCBLEND, blend.source);
    rs(c, D3DRS_DESTBLEND, blend.destination);
    lib3d_option_ref(c, "N") = blend.mode;
    return true;
  }
  return false;
}

// ---- Categories kept in options only ------------------------------------------------------------

// Categories that only record a value in an option: (category, value) -> (option, stored).
struct OptionSetting {
  int32_t category, value;
  const char* option;
  int32_t stored;
};

// Both category and value are needed to find a row, since values repeat: 73 stores 0 in "F" under
// category 24 but 2 in "L" under LIB3D_STATE_PRESENT_INTERVAL. One category may also feed several
// options. The search takes the first match, so a second row with the same pair would have no
// effect.
constexpr OptionSetting kOptionSettings[] = {
    {LIB3D_STATE_TOGGLE, LIB3D_TOGGLE_CLAMP, "Y", 1},
    {LIB3D_STATE_TOGGLE, LIB3D_TOGGLE_WRAP, "Y", 0},
    {LIB3D_STATE_TOGGLE, LIB3D_TOGGLE_MIP_ON, "X", 1},
    {LIB3D_STATE_TOGGLE, LIB3D_TOGGLE_MIP_OFF, "X", 0},
    {LIB3D_STATE_TOGGLE, LIB3D_TOGGLE_16BIT, "W", 0},
    {LIB3D_STATE_TOGGLE, LIB3D_TOGGLE_32BIT, "W", 1},
    {LIB3D_STATE_RENDER_TEXTURES, LIB3D_RENDER_TEXTURES_M_ON, "M", 1},
    {LIB3D_STATE_RENDER_TEXTURES, LIB3D_RENDER_TEXTURES_M_OFF, "M", 0},
    {16, 51, "K", 1},
    {16, 50, "K", 0},
    {LIB3D_STATE_SHADOWS, LIB3D_SHADOWS_ON, "E", 1},
    {LIB3D_STATE_SHADOWS, LIB3D_SHADOWS_OFF, "E", 0},
    {18, 52, "d", 1},
    {18, 53, "d", 0},
    {18, 54, "d", 2},
    {LIB3D_STATE_HW_VERTEX_PROCESSING, 0, "R", 0},
    {LIB3D_STATE_HW_VERTEX_PROCESSING, 1, "R", 1},
    {24, 63, "F", 1},
    {24, 64, "F", 2},
    {24, 73, "F", 0},
    {24, 79, "H", 1},
    {24, 80, "H", 0},
    {LIB3D_STATE_PRESENT_INTERVAL, 68, "L", 1},
    {LIB3D_STATE_PRESENT_INTERVAL, 69, "L", 0},
    {LIB3D_STATE_PRESENT_INTERVAL, 73, "L", 2},
    {LIB3D_STATE_PRESENT_INTERVAL, 74, "L", 3},
    {30, 0, "g", 0},
    {30, 1, "g", 1},
    {LIB3D_STATE_MIP_FILTER, 264, "f", 1},
    {LIB3D_STATE_MIP_FILTER, 265, "f", 0},
};

// Needs no device. A false result means either that the category isn't in the table or that the
// value isn't listed for it; lib3d_set_state then goes on to the device categories.
bool set_option_only(EngineContext& c, int32_t category, int32_t value) {
  for (const OptionSetting& setting : kOptionSettings) {
    if (setting.category == category && setting.value == value) {
      lib3d_option_ref(c, setting.option) = setting.stored;
      return true;
    }
  }
  return false;
}

// ---- Render textures and the render target ------------------------------------------------------

bool set_render_textures(EngineContext& c, int32_t value) {
  // This only records the wish and the count; lib3d_make_render_textures creates the textures from
  // them later. Switching off keeps the last count.
  if (value == 0) {
    c.render_to_texture = 0;
  } else if (value == 1) {
    c.render_to_texture = 1;
    c.render_texture_count = 1;
  } else if (value >= lib3d_render_texture_count(1) && value <= lib3d_render_texture_count(10)) {
    c.render_to_texture = 1;
    // Subtracting the code for zero textures turns the code back into a count, which relies on the
    // codes for 0 to 10 being consecutive.
    c.render_texture_count = value - lib3d_render_texture_count(0);
  } else {
    return set_option_only(c, LIB3D_STATE_RENDER_TEXTURES, value);
  }
  return true;
}

void target_back_buffer(EngineContext& c) {
  lib3d_option_ref(c, "J") = LIB3D_TARGET_BACK_BUFFER;
  // With the back buffer already selected there are no saved surfaces to restore, so only the
  // current viewport is applied again. Continuing would bind the null saved target.
  if (c.render_target == LIB3D_TARGET_BACK_BUFFER) {
    c.device->SetViewport(&c.viewport);
    return;
  }
  c.render_target = LIB3D_TARGET_BACK_BUFFER;
  c.device->SetRenderTarget(0, c.saved_target);
  c.device->SetDepthStencilSurface(c.saved_depth);
  // The viewport must follow SetRenderTarget, which resets it to the full size of the new target.
  // Reading it back then leaves the context holding what the device uses.
  c.device->SetViewport(&c.saved_viewport);
  c.device->GetViewport(&c.viewport);
  // GetRenderTarget and GetDepthStencilSurface each added a reference when the back buffer was
  // left. It is given back once the device holds the surfaces again, and the pointers are cleared
  // so that it can't be released twice.
  if (c.saved_target) c.saved_target->Release();
  if (c.saved_depth) c.saved_depth->Release();
  c.saved_target = c.saved_depth = nullptr;
}

bool target_render_texture(EngineContext& c, int32_t value) {
  // Value 14 is a second code for the first texture; the others count up from the base, so base +
  // 3 selects index 3. set_target has already limited the index to 0 to 9.
  const int32_t i = value == 14 ? 0 : value - LIB3D_TARGET_RENDER_TEXTURE;
  // Checked before the option or the target changes, so a refusal leaves the current target in
  // use. The surface test covers textures that were never made or have been released.
  if (!c.render_to_texture || i >= c.render_texture_count || !c.render_surfaces[i]) return false;
  lib3d_option_ref(c, "J") = value;
  // Saved only when leaving the back buffer. Going from one render texture to another must not
  // save again, or the texture's surface would replace the back buffer's and the reference held on
  // the latter would be lost.
  if (c.render_target == LIB3D_TARGET_BACK_BUFFER) {
    c.device->GetRenderTarget(0, &c.saved_target);
    c.device->GetDepthStencilSurface(&c.saved_depth);
    c.device->GetViewport(&c.saved_viewport);
  }
  c.render_target = value;
  c.device->SetRenderTarget(0, c.render_surfaces[i]);
  c.device->SetDepthStencilSurface(c.render_depth_surfaces[i]);
  c.device->SetViewport(&c.render_viewports[i]);
  return true;
}

bool set_target(EngineContext& c, int32_t value) {
  if (value == LIB3D_TARGET_BACK_BUFFER) {
    target_back_buffer(c);
    return true;
  }
  if (value == 14 ||
      (value >= LIB3D_TARGET_RENDER_TEXTURE && value <= LIB3D_TARGET_RENDER_TEXTURE + 9))
    return target_render_texture(c, value);
  // The remaining values select no target: 20 and 35 set a group of render states, 19, 21, 34 and
  // 57 set none, and each of the six is recorded in "h".
  if (value == 20) {
    rs(c, D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(c, D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(c, D3DRS_ZENABLE, D3DZB_TRUE);
    rs(c, D3DRS_ZWRITEENABLE, TRUE);
    rs(c, D3DRS_STENCILENABLE, FALSE);
    rs(c, D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  } else if (value == 35) {
    // Source zero and destination one leave the target's colours as they are (0 x source + 1 x
    // target), so geometry can be drawn for its depth alone. The depth test keeps its earlier
    // setting.
    rs(c, D3DRS_ALPHABLENDENABLE, TRUE);
    rs(c, D3DRS_SRCBLEND, D3DBLEND_ZERO);
    rs(c, D3DRS_DESTBLEND, D3DBLEND_ONE);
    rs(c, D3DRS_ZWRITEENABLE, TRUE);
  } else if (value != 19 && value != 21 && value != 34 && value != 57) {
    return false;
  }
  lib3d_option_ref(c, "h") = value;
  return true;
}

// ---- Lighting, second stage, specular, alpha test and filtering ---------------------------------

void set_lighting(EngineContext& c, int32_t value) {
  if (value == 1) {
    rs(c, D3DRS_LIGHTING, TRUE);
    set_material(c, 1.0f, 1.0f, 20.0f);
    // Device specular follows the remembered setting. Switching lighting off clears the device
    // state but not `specular_enabled`, so highlights return when lighting does.
    rs(c, D3DRS_SPECULARENABLE, c.specular_enabled == 1 ? TRUE : FALSE);
  } else {
    rs(c, D3DRS_LIGHTING, FALSE);
    rs(c, D3DRS_SPECULARENABLE, FALSE);
  }
}

bool set_stage1(EngineContext& c, int32_t value) {
  switch (value) {
    case LIB3D_STAGE_OFF:
      // This clears the texture of stage 0 as well, not just that of stage 1.
      unbind_stages(c);
      tss(c, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      tss(c, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      return true;
    case LIB3D_STAGE_TEXTURE:
      // D3DTA_CURRENT is the result of stage 0, so this stage combines its texture with what the
      // first one produced. The operation is chosen separately by the modulate or add value.
      tss(c, 1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      tss(c, 1, D3DTSS_COLORARG2, D3DTA_CURRENT);
      return true;
    case LIB3D_STAGE_MODULATE:
    case LIB3D_STAGE_ADD: {
      const DWORD op = value == LIB3D_STAGE_MODULATE ? D3DTOP_MODULATE : D3DTOP_ADD;
      tss(c, 1, D3DTSS_COLOROP, op);
      c.stage_operation[1] = static_cast<int32_t>(op);
      return true;
    }
    default: return false;
  }
}

void set_specular(EngineContext& c, int32_t value) {
  if (value == 1) {
    c.specular_enabled = 1;
    rs(c, D3DRS_SPECULARENABLE, TRUE);
  } else if (value == LIB3D_SPECULAR_ONLY) {
    // Black diffuse and ambient leave just the highlights in the lit result, with a tighter
    // exponent than the 20 used for normal lighting. This material stays on the device until
    // set_lighting with 1 writes the full one back.
    rs(c, D3DRS_SPECULARENABLE, FALSE);
    rs(c, D3DRS_LIGHTING, TRUE);
    set_material(c, 0.0f, 0.0f, 60.0f);
    c.specular_enabled = 1;
    rs(c, D3DRS_SPECULARENABLE, TRUE);
  } else {
    c.specular_enabled = 0;
    rs(c, D3DRS_SPECULARENABLE, FALSE);
  }
}

bool set_alpha_test(EngineContext& c, int32_t value) {
  DWORD function;
  // One category carries the reference, the function and the switch. The reference range is tested
  // first and compare codes start at 256, so 128 sets the reference while LIB3D_CMP_LESS sets the
  // function.
  if (value >= 0 && value <= 255)
    rs(c, D3DRS_ALPHAREF, static_cast<DWORD>(value));
  else if (compare_function(value, true, false, function))
    rs(c, D3DRS_ALPHAFUNC, function);
  else if (value == LIB3D_TEST_ON)
    rs(c, D3DRS_ALPHATESTENABLE, TRUE);
  else if (value == LIB3D_TEST_OFF)
    rs(c, D3DRS_ALPHATESTENABLE, FALSE);
  else
    return false;
  return true;
}

void set_lighting_model(EngineContext& c, int32_t value) {
  // The low ten bits hold a code and the rest hold flags: 0x0C3B splits into 59 and 0xC00. A
  // recognised low code wins and the flags are then ignored, so they count only when the low part
  // is something else, such as 0.
  const int32_t low = value & 0x3FF;
  const int32_t high = value - low;
  switch (low) {
    case 59: lib3d_option_ref(c, "b") = 1; break;
    case 62: lib3d_option_ref(c, "b") = 0; break;
    case 60: lib3d_option_ref(c, "a") = 1; break;
    case 61: lib3d_option_ref(c, "a") = 0; break;
    case 70: lib3d_option_ref(c, "a") = 2; break;
    default:
      if (high == 0x3C00 || high == 0x1C00) {
        lib3d_option_ref(c, "c") = 0;
        lib3d_option_ref(c, "a") = 0;
      } else if (high == 0xC00) {
        lib3d_option_ref(c, "c") = 2;
        lib3d_option_ref(c, "a") = 0;
      } else if (high == 0x400) {
        lib3d_option_ref(c, "c") = 3;
      }
      // None of the exact flag values above contains this bit, so the test never overrides one of
      // them.
      if (high & 0x4000) lib3d_option_ref(c, "c") = 3;
      break;
  }
  lib3d_select_techniques(c);
}

bool set_sampler_filter(EngineContext& c, int32_t value) {
  if (value < 84 || value > 87) return false;
  // Odd values address sampler 1, even ones sampler 0; the lower pair is linear and the upper pair
  // is point. So 87 means point filtering on sampler 1.
  const DWORD sampler = (value == 85 || value == 87) ? 1 : 0;
  // "No filter" for magnification and minification is not a valid device filter: nearest.
  const DWORD filter = value <= 85 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  c.device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, filter);
  c.device->SetSamplerState(sampler, D3DSAMP_MINFILTER, filter);
  // Choosing a filter here also turns mipmapping off for that sampler, so it reads the top level
  // only.
  c.device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  return true;
}

bool set_boolean(EngineContext& c, D3DRENDERSTATETYPE state, int32_t value) {
  // Anything but 0 and 1 is refused, unlike dithering, where other values count as off.
  if (value != 0 && value != 1) return false;
  rs(c, state, static_cast<DWORD>(value));
  return true;
}

// ---- Categories that touch the device -----------------------------------------------------------

// Categories whose settings touch the device; they are skipped while no device exists.
bool set_device_state(EngineContext& c, int32_t category, int32_t value) {
  switch (category) {
    case LIB3D_STATE_DEPTH: return set_depth(c, value);
    case LIB3D_STATE_CULL: return set_cull(c, value);
    case LIB3D_STATE_STAGE0: return set_stage0(c, value);
    case LIB3D_STATE_BLEND: return set_blend(c, value);
    case LIB3D_STATE_TARGET: return set_target(c, value);
    case LIB3D_STATE_LIGHTING: set_lighting(c, value); return true;
    case LIB3D_STATE_DEPTH_BIAS:
      // The constant bias is always cleared, and only the slope-scaled part depends on the value:
      // 2 gives -1.0, which pulls steep surfaces towards the viewer, and 0 removes the bias.
      rs(c, D3DRS_DEPTHBIAS, float_bits(0.0f));
      rs(c, D3DRS_SLOPESCALEDEPTHBIAS, float_bits(static_cast<float>(value) * -0.5f));
      return true;
    case LIB3D_STATE_DITHER: rs(c, D3DRS_DITHERENABLE, value == 1); return true;
    case LIB3D_STATE_STAGE1: return set_stage1(c, value);
    case LIB3D_STATE_SPECULAR: set_specular(c, value); return true;
    case LIB3D_STATE_ALPHA_TEST: return set_alpha_test(c, value);
    case LIB3D_STATE_CLIPPING: return set_boolean(c, D3DRS_CLIPPING, value);
    case LIB3D_STATE_AA_LINES: return set_boolean(c, D3DRS_ANTIALIASEDLINEENABLE, value);
    case LIB3D_STATE_SAMPLER_FILTER: return set_sampler_filter(c, value);
    case LIB3D_STATE_FILL_MODE:
      if (value == LIB3D_FILL_WIREFRAME)
        rs(c, D3DRS_FILLMODE, D3DFILL_WIREFRAME);
      else if (value == LIB3D_FILL_SOLID)
        rs(c, D3DRS_FILLMODE, D3DFILL_SOLID);
      else
        return false;
      return true;
    default: return false;
  }
}

}  // namespace

// ---- Entry points -------------------------------------------------------------------------------

void lib3d_select_techniques(EngineContext&) {}

int32_t lib3d_set_state(int32_t category, EngineContext& c, int32_t value) {
  switch (category) {
    // This category returns here whatever the outcome, so its rows in the option table are reached
    // only through set_render_textures.
    case LIB3D_STATE_RENDER_TEXTURES: return set_render_textures(c, value);
    case 19: lib3d_option_ref(c, "e") = value == 55 ? 1 : 0; return 1;
    case LIB3D_STATE_MATERIAL: set_lighting_model(c, value); return 1;
    case LIB3D_STATE_TEXTURE_OFFSET_FIRST: c.texture_offset_first = value; return 1;
    case LIB3D_STATE_TEXTURE_OFFSET_SECOND: c.texture_offset_second = value; return 1;
    default: break;
  }
  // The table comes before the device check so that these options can be set before a device
  // exists.
  if (set_option_only(c, category, value)) return 1;
  // A missing device gives the same 0 as a refused value, and nothing is remembered for later: a
  // blend value sent now doesn't even reach its option.
  if (!c.device) return 0;
  return set_device_state(c, category, value) ? 1 : 0;
}
