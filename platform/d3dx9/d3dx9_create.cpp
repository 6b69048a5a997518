// D3DXCreateEffect: effect text parsed, every pass's shaders translated and handed to the device
// (which keeps one copy of each distinct translation, so its programs compile once), and the
// first technique the device runs made current. A technique the device cannot run (HLSL, shader
// models above vs.1.1 and ps.1.4, states it lacks the caps for) is created all the same and only
// fails validation; text that does not parse or assemble leaves no effect and, when asked, an
// error buffer in D3DX's message shape.
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3dx9/internal/d3dx9_effect_internal.h"

namespace {

struct FxBuffer : ID3DXBuffer {
  std::string bytes;
  LPVOID GetBufferPointer() override { return bytes.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes.size()); }
  ULONG Release() override {
    delete this;
    return 0;
  }
};

ID3DXBuffer* error_buffer(const FxError& error) {
  FxBuffer* buffer = new (std::nothrow) FxBuffer();
  if (!buffer) return nullptr;
  char head[64];
  snprintf(head, sizeof(head), "memory(%d,%d): error X%04d: ", error.line, error.column,
           error.code);
  buffer->bytes = head + error.text;
  buffer->bytes.push_back('\0');
  return buffer;
}

// The stage operations the device's fixed-function pixel emulation computes.
bool stage_operation_emulated(DWORD op) {
  switch (op) {
    case D3DTOP_DISABLE:
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_ADD:
    case D3DTOP_ADDSIGNED:
    case D3DTOP_ADDSIGNED2X:
    case D3DTOP_SUBTRACT:
    case D3DTOP_DOTPRODUCT3: return true;
    default: return false;
  }
}

// A literal TwoSidedStencilMode = True, or one a parameter may turn on.
bool asks_two_sided_stencil(const FxPass& pass) {
  for (const FxAssignment& a : pass.text.assignments)
    if (a.kind == FX_ASSIGN_RENDER_STATE && a.state == D3DRS_TWOSIDEDSTENCILMODE &&
        (a.parameter >= 0 || a.value != 0))
      return true;
  return false;
}

bool pass_runs(const FxPass& pass, const D3DCAPS9& caps) {
  if (!pass.translated) return false;
  if (asks_two_sided_stencil(pass) && !(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED)) return false;
  if (pass.vertex_version && pass.vertex_version > caps.VertexShaderVersion) return false;
  if (pass.pixel_version && pass.pixel_version > caps.PixelShaderVersion) return false;
  if (pass.highest_stage >= static_cast<int>(caps.MaxSimultaneousTextures)) return false;
  for (const FxAssignment& a : pass.text.assignments) {
    bool op =
        a.kind == FX_ASSIGN_STAGE_STATE && (a.state == D3DTSS_COLOROP || a.state == D3DTSS_ALPHAOP);
    if (op && a.parameter < 0 && !stage_operation_emulated(a.value)) return false;
  }
  return true;
}

int highest_stage_of(const FxPassText& pass) {
  int highest = -1;
  for (const FxAssignment& a : pass.assignments) {
    bool stage =
        a.kind == FX_ASSIGN_TEXTURE || (a.kind == FX_ASSIGN_STAGE_STATE &&
                                        !(a.state == D3DTSS_COLOROP && a.value == D3DTOP_DISABLE) &&
                                        !(a.state == D3DTSS_ALPHAOP && a.value == D3DTOP_DISABLE));
    if (stage && static_cast<int>(a.index) > highest) highest = static_cast<int>(a.index);
  }
  return highest;
}

bool refuse_model(const FxAssembly& assembly, bool vertex, FxError* error) {
  const std::string& v = assembly.version;
  bool is_vertex = v.compare(0, 2, "vs") == 0;
  bool is_pixel = v.compare(0, 2, "ps") == 0;
  const char* expected = vertex ? "vs.1.1" : "ps.1.4";
  if ((vertex && is_pixel) || (!vertex && is_vertex) || (!is_vertex && !is_pixel)) {
    fx_fail(error, assembly.version_line, assembly.version_column, FX_ERROR_ASM_VERSION,
            "'%.16s' is not a %s shader version", v.c_str(), vertex ? "vertex" : "pixel");
  } else {
    fx_fail(error, assembly.version_line, assembly.version_column, FX_ERROR_ASM_VERSION,
            "%.16s is not supported: this device runs %s", v.c_str(), expected);
  }
  return false;
}

// Assembly of the right kind in a model this runtime does not translate: the shader is kept as
// its version only (*shader stays null), as D3DX keeps a technique the device cannot run.
bool keep_untranslated(const FxAssembly& assembly, bool vertex, DWORD* version, FxError* error) {
  *version = fx_shader_version(assembly.version, vertex);
  return *version != 0 || refuse_model(assembly, vertex, error);
}

bool prepare_shader(D3D9Device* device, const FxShaderText& text, bool vertex, D3D9Shader** shader,
                    DWORD* version, int* highest_stage, FxError* error) {
  FxAssembly assembly;
  if (!fx_parse_assembly(text, &assembly, error)) return false;
  FxShaderModel model = fx_shader_model(assembly);
  if (model != (vertex ? FX_SHADER_VS11 : FX_SHADER_PS14))
    return keep_untranslated(assembly, vertex, version, error);
  std::string glsl;
  uint32_t outputs = 0;
  if (vertex) {
    if (!fx_translate_vs11(assembly, &glsl, &outputs, error)) return false;
    *version = D3DVS_VERSION(1, 1);
  } else {
    FxShaderNeeds needs = {-1};
    if (!fx_translate_ps14(assembly, &glsl, &needs, error)) return false;
    *version = D3DPS_VERSION(1, 4);
    if (needs.highest_stage > *highest_stage) *highest_stage = needs.highest_stage;
  }
  *shader = d3d9_find_shader(device, vertex ? D3D9_VERTEX_SHADER : D3D9_PIXEL_SHADER, glsl.c_str(),
                             outputs);
  if (!*shader) {
    fx_fail(error, text.line, text.column, FX_ERROR_UNSUPPORTED, "out of memory");
    return false;
  }
  return true;
}

// One shader of a pass: HLSL keeps its profile's version; assembly is translated when it can be.
// False only for text that does not assemble; *translated is cleared for a shader not translated.
bool prepare_pass_shader(D3D9Device* device, const FxShaderText& text, bool vertex,
                         D3D9Shader** shader, DWORD* version, int* highest_stage, bool* translated,
                         FxError* error) {
  if (text.compiled) {
    *version = text.compiled_version;
    *translated = false;
    return true;
  }
  if (!text.present) return true;
  if (!prepare_shader(device, text, vertex, shader, version, highest_stage, error)) return false;
  if (!*shader) *translated = false;
  return true;
}

bool prepare_pass(D3D9Device* device, FxPassText&& text, FxPass* pass, FxError* error) {
  pass->highest_stage = highest_stage_of(text);
  pass->translated = true;
  if (!prepare_pass_shader(device, text.vertex_shader, true, &pass->vertex_shader,
                           &pass->vertex_version, &pass->highest_stage, &pass->translated, error) ||
      !prepare_pass_shader(device, text.pixel_shader, false, &pass->pixel_shader,
                           &pass->pixel_version, &pass->highest_stage, &pass->translated, error))
    return false;
  pass->text = std::move(text);
  return true;
}

bool assigns_shader(const FxPassText& text, bool vertex) {
  // Passes that never name the shader leave the device's as it is.
  return vertex ? text.vertex_shader.assigned : text.pixel_shader.assigned;
}

bool prepare_effect(D3D9Device* device, FxEffectText&& text, FxEffect* effect, FxError* error) {
  for (FxTechniqueText& t : text.techniques) {
    FxTechnique technique;
    technique.name = t.name;
    for (FxPassText& p : t.passes) {
      FxPass pass = {};
      pass.assigns_vertex_shader = assigns_shader(p, true);
      pass.assigns_pixel_shader = assigns_shader(p, false);
      if (!prepare_pass(device, std::move(p), &pass, error)) return false;
      technique.passes.push_back(std::move(pass));
    }
    effect->techniques.push_back(std::move(technique));
  }
  text.techniques.clear();
  effect->text = std::move(text);
  return true;
}

}  // namespace

bool fx_technique_runs(const FxEffect& effect, const FxTechnique& technique) {
  D3D9Device* device = d3d9_device(effect.device);
  D3DCAPS9 caps = {};
  if (FAILED(device->d3d->GetDeviceCaps(0, device->type, &caps))) return false;
  for (const FxPass& pass : technique.passes)
    if (!pass_runs(pass, caps)) return false;
  return true;
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID data, UINT length, const D3DXMACRO*,
                         ID3DXInclude*, DWORD, ID3DXEffectPool*, ID3DXEffect** effect,
                         ID3DXBuffer** compilation_errors) {
  if (compilation_errors) *compilation_errors = nullptr;
  if (!effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  if (!device || !data || length == 0) return D3DERR_INVALIDCALL;
  FxError error;
  FxEffectText text;
  FxEffect* made = nullptr;
  if (fx_parse_effect(static_cast<const char*>(data), length, &text, &error)) {
    made = fx_new_effect(device);
    if (!made) return E_OUTOFMEMORY;
    if (!prepare_effect(d3d9_device(device), std::move(text), made, &error)) {
      made->Release();
      made = nullptr;
    }
  }
  if (!made) {
    if (compilation_errors) *compilation_errors = error_buffer(error);
    return E_FAIL;
  }
  for (size_t i = 0; i < made->techniques.size() && made->current < 0; i++)
    if (fx_technique_runs(*made, made->techniques[i])) made->current = static_cast<int>(i);
  *effect = made;
  return D3D_OK;
}
