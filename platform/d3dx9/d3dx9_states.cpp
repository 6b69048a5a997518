// The state names effect text assigns, and the value words of each kind of state, as Direct3D's
// effect files spell them (case-insensitive).
#include <strings.h>
#include <cstring>

#include "platform/d3dx9/internal/d3dx9_internal.h"

namespace {

// A row ties a state name to the kind of assignment it makes, the Direct3D state number, the kind
// of value it takes and a flag that is true on exactly the rows that are not render states. The
// value kind matters as much as the number: DepthBias and Zbias both set D3DRS_DEPTHBIAS, but
// their different kinds make fx_state_number convert the written number differently. A new row
// therefore needs a kind whose words are in WORDS, or whose numbers fx_state_number handles.
const FxStateName STATES[] = {
    {"ZEnable", FX_ASSIGN_RENDER_STATE, D3DRS_ZENABLE, FX_VALUES_ZBUFFER, false},
    {"FillMode", FX_ASSIGN_RENDER_STATE, D3DRS_FILLMODE, FX_VALUES_FILL, false},
    {"ShadeMode", FX_ASSIGN_RENDER_STATE, D3DRS_SHADEMODE, FX_VALUES_SHADE, false},
    {"ZWriteEnable", FX_ASSIGN_RENDER_STATE, D3DRS_ZWRITEENABLE, FX_VALUES_BOOL, false},
    {"AlphaTestEnable", FX_ASSIGN_RENDER_STATE, D3DRS_ALPHATESTENABLE, FX_VALUES_BOOL, false},
    {"SrcBlend", FX_ASSIGN_RENDER_STATE, D3DRS_SRCBLEND, FX_VALUES_BLEND, false},
    {"DestBlend", FX_ASSIGN_RENDER_STATE, D3DRS_DESTBLEND, FX_VALUES_BLEND, false},
    {"CullMode", FX_ASSIGN_RENDER_STATE, D3DRS_CULLMODE, FX_VALUES_CULL, false},
    {"ZFunc", FX_ASSIGN_RENDER_STATE, D3DRS_ZFUNC, FX_VALUES_CMP, false},
    {"AlphaRef", FX_ASSIGN_RENDER_STATE, D3DRS_ALPHAREF, FX_VALUES_NUMBER, false},
    {"AlphaFunc", FX_ASSIGN_RENDER_STATE, D3DRS_ALPHAFUNC, FX_VALUES_CMP, false},
    {"DitherEnable", FX_ASSIGN_RENDER_STATE, D3DRS_DITHERENABLE, FX_VALUES_BOOL, false},
    {"AlphaBlendEnable", FX_ASSIGN_RENDER_STATE, D3DRS_ALPHABLENDENABLE, FX_VALUES_BOOL, false},
    {"SpecularEnable", FX_ASSIGN_RENDER_STATE, D3DRS_SPECULARENABLE, FX_VALUES_BOOL, false},
    {"StencilEnable", FX_ASSIGN_RENDER_STATE, D3DRS_STENCILENABLE, FX_VALUES_BOOL, false},
    {"StencilFail", FX_ASSIGN_RENDER_STATE, D3DRS_STENCILFAIL, FX_VALUES_STENCILOP, false},
    {"StencilZFail", FX_ASSIGN_RENDER_STATE, D3DRS_STENCILZFAIL, FX_VALUES_STENCILOP, false},
    {"StencilPass", FX_ASSIGN_RENDER_STATE, D3DRS_STENCILPASS, FX_VALUES_STENCILOP, false},
    {"StencilFunc", FX_ASSIGN_RENDER_STATE, D3DRS_STENCILFUNC, FX_VALUES_CMP, false},
    {"StencilRef", FX_ASSIGN_RENDER_STATE, D3DRS_STENCILREF, FX_VALUES_NUMBER, false},
    {"StencilMask", FX_ASSIGN_RENDER_STATE, D3DRS_STENCILMASK, FX_VALUES_NUMBER, false},
    {"StencilWriteMask", FX_ASSIGN_RENDER_STATE, D3DRS_STENCILWRITEMASK, FX_VALUES_NUMBER, false},
    {"Wrap0", FX_ASSIGN_RENDER_STATE, D3DRS_WRAP0, FX_VALUES_NUMBER, false},
    {"Wrap1", FX_ASSIGN_RENDER_STATE, D3DRS_WRAP1, FX_VALUES_NUMBER, false},
    {"Clipping", FX_ASSIGN_RENDER_STATE, D3DRS_CLIPPING, FX_VALUES_BOOL, false},
    {"Lighting", FX_ASSIGN_RENDER_STATE, D3DRS_LIGHTING, FX_VALUES_BOOL, false},
    {"Ambient", FX_ASSIGN_RENDER_STATE, D3DRS_AMBIENT, FX_VALUES_NUMBER, false},
    {"VertexBlend", FX_ASSIGN_RENDER_STATE, D3DRS_VERTEXBLEND, FX_VALUES_NUMBER, false},
    {"ClipPlaneEnable", FX_ASSIGN_RENDER_STATE, D3DRS_CLIPPLANEENABLE, FX_VALUES_NUMBER, false},
    {"SlopeScaleDepthBias", FX_ASSIGN_RENDER_STATE, D3DRS_SLOPESCALEDEPTHBIAS, FX_VALUES_FLOAT,
     false},
    {"AntialiasedLineEnable", FX_ASSIGN_RENDER_STATE, D3DRS_ANTIALIASEDLINEENABLE, FX_VALUES_BOOL,
     false},
    {"TwoSidedStencilMode", FX_ASSIGN_RENDER_STATE, D3DRS_TWOSIDEDSTENCILMODE, FX_VALUES_BOOL,
     false},
    {"Ccw_StencilFail", FX_ASSIGN_RENDER_STATE, D3DRS_CCW_STENCILFAIL, FX_VALUES_STENCILOP, false},
    {"Ccw_StencilZFail", FX_ASSIGN_RENDER_STATE, D3DRS_CCW_STENCILZFAIL, FX_VALUES_STENCILOP,
     false},
    {"Ccw_StencilPass", FX_ASSIGN_RENDER_STATE, D3DRS_CCW_STENCILPASS, FX_VALUES_STENCILOP, false},
    {"Ccw_StencilFunc", FX_ASSIGN_RENDER_STATE, D3DRS_CCW_STENCILFUNC, FX_VALUES_CMP, false},
    {"DepthBias", FX_ASSIGN_RENDER_STATE, D3DRS_DEPTHBIAS, FX_VALUES_FLOAT, false},
    // The effect compiler still writes the older name of the depth bias.
    {"Zbias", FX_ASSIGN_RENDER_STATE, D3DRS_DEPTHBIAS, FX_VALUES_ZBIAS, false},

    {"ColorOp", FX_ASSIGN_STAGE_STATE, D3DTSS_COLOROP, FX_VALUES_TEXTUREOP, true},
    {"ColorArg1", FX_ASSIGN_STAGE_STATE, D3DTSS_COLORARG1, FX_VALUES_TEXTUREARG, true},
    {"ColorArg2", FX_ASSIGN_STAGE_STATE, D3DTSS_COLORARG2, FX_VALUES_TEXTUREARG, true},
    {"AlphaOp", FX_ASSIGN_STAGE_STATE, D3DTSS_ALPHAOP, FX_VALUES_TEXTUREOP, true},
    {"AlphaArg1", FX_ASSIGN_STAGE_STATE, D3DTSS_ALPHAARG1, FX_VALUES_TEXTUREARG, true},
    {"AlphaArg2", FX_ASSIGN_STAGE_STATE, D3DTSS_ALPHAARG2, FX_VALUES_TEXTUREARG, true},
    {"TexCoordIndex", FX_ASSIGN_STAGE_STATE, D3DTSS_TEXCOORDINDEX, FX_VALUES_NUMBER, true},

    {"AddressU", FX_ASSIGN_SAMPLER_STATE, D3DSAMP_ADDRESSU, FX_VALUES_ADDRESS, true},
    {"AddressV", FX_ASSIGN_SAMPLER_STATE, D3DSAMP_ADDRESSV, FX_VALUES_ADDRESS, true},
    {"MagFilter", FX_ASSIGN_SAMPLER_STATE, D3DSAMP_MAGFILTER, FX_VALUES_FILTER, true},
    {"MinFilter", FX_ASSIGN_SAMPLER_STATE, D3DSAMP_MINFILTER, FX_VALUES_FILTER, true},
    {"MipFilter", FX_ASSIGN_SAMPLER_STATE, D3DSAMP_MIPFILTER, FX_VALUES_FILTER, true},

    {"Texture", FX_ASSIGN_TEXTURE, 0, FX_VALUES_NUMBER, true},
};

// A word has a meaning only together with its kind, because the same spelling recurs: "Zero" is
// both a blend factor and a stencil operation, and "Point" is both a fill mode and a filter.
struct ValueWord {
  // Compared before the word, so a word listed under another kind is never accepted.
  FxValueKind kind;
  // Points at a string literal, so nothing has to free it; case is ignored when it is matched.
  const char* word;
  // The number Direct3D expects for the state, already in its final form; it does not pass through
  // fx_state_number.
  DWORD value;
};

// The order of rows does not matter, since no kind lists the same word twice. Two words may share
// a value, as Gouraud and Smooth do. FX_VALUES_NUMBER, FX_VALUES_FLOAT and FX_VALUES_ZBIAS have no
// rows here, so states of those kinds can only be given as numbers.
const ValueWord WORDS[] = {
    {FX_VALUES_BOOL, "True", 1},
    {FX_VALUES_BOOL, "False", 0},
    {FX_VALUES_ZBUFFER, "True", D3DZB_TRUE},
    {FX_VALUES_ZBUFFER, "False", D3DZB_FALSE},
    {FX_VALUES_FILL, "Point", 1},
    {FX_VALUES_FILL, "Wireframe", D3DFILL_WIREFRAME},
    {FX_VALUES_FILL, "Solid", D3DFILL_SOLID},
    {FX_VALUES_SHADE, "Flat", D3DSHADE_FLAT},
    {FX_VALUES_SHADE, "Gouraud", D3DSHADE_GOURAUD},
    {FX_VALUES_SHADE, "Smooth", D3DSHADE_GOURAUD},
    {FX_VALUES_BLEND, "Zero", D3DBLEND_ZERO},
    {FX_VALUES_BLEND, "One", D3DBLEND_ONE},
    {FX_VALUES_BLEND, "SrcColor", D3DBLEND_SRCCOLOR},
    {FX_VALUES_BLEND, "InvSrcColor", D3DBLEND_INVSRCCOLOR},
    {FX_VALUES_BLEND, "SrcAlpha", D3DBLEND_SRCALPHA},
    {FX_VALUES_BLEND, "InvSrcAlpha", D3DBLEND_INVSRCALPHA},
    {FX_VALUES_BLEND, "DestAlpha", D3DBLEND_DESTALPHA},
    {FX_VALUES_BLEND, "InvDestAlpha", D3DBLEND_INVDESTALPHA},
    {FX_VALUES_BLEND, "DestColor", D3DBLEND_DESTCOLOR},
    {FX_VALUES_BLEND, "InvDestColor", D3DBLEND_INVDESTCOLOR},
    {FX_VALUES_CULL, "None", D3DCULL_NONE},
    {FX_VALUES_CULL, "Cw", D3DCULL_CW},
    {FX_VALUES_CULL, "Ccw", D3DCULL_CCW},
    {FX_VALUES_CMP, "Never", D3DCMP_NEVER},
    {FX_VALUES_CMP, "Less", D3DCMP_LESS},
    {FX_VALUES_CMP, "Equal", D3DCMP_EQUAL},
    {FX_VALUES_CMP, "LessEqual", D3DCMP_LESSEQUAL},
    {FX_VALUES_CMP, "Greater", D3DCMP_GREATER},
    {FX_VALUES_CMP, "NotEqual", D3DCMP_NOTEQUAL},
    {FX_VALUES_CMP, "GreaterEqual", D3DCMP_GREATEREQUAL},
    {FX_VALUES_CMP, "Always", D3DCMP_ALWAYS},
    {FX_VALUES_STENCILOP, "Keep", D3DSTENCILOP_KEEP},
    {FX_VALUES_STENCILOP, "Zero", D3DSTENCILOP_ZERO},
    {FX_VALUES_STENCILOP, "Replace", D3DSTENCILOP_REPLACE},
    {FX_VALUES_STENCILOP, "IncrSat", D3DSTENCILOP_INCRSAT},
    {FX_VALUES_STENCILOP, "DecrSat", D3DSTENCILOP_DECRSAT},
    {FX_VALUES_STENCILOP, "Invert", D3DSTENCILOP_INVERT},
    {FX_VALUES_STENCILOP, "Incr", D3DSTENCILOP_INCR},
    {FX_VALUES_STENCILOP, "Decr", D3DSTENCILOP_DECR},
    {FX_VALUES_TEXTUREOP, "Disable", D3DTOP_DISABLE},
    {FX_VALUES_TEXTUREOP, "SelectArg1", D3DTOP_SELECTARG1},
    {FX_VALUES_TEXTUREOP, "SelectArg2", D3DTOP_SELECTARG2},
    {FX_VALUES_TEXTUREOP, "Modulate", D3DTOP_MODULATE},
    {FX_VALUES_TEXTUREOP, "Modulate2x", D3DTOP_MODULATE2X},
    {FX_VALUES_TEXTUREOP, "Modulate4x", 6},
    {FX_VALUES_TEXTUREOP, "Add", D3DTOP_ADD},
    {FX_VALUES_TEXTUREOP, "AddSigned", D3DTOP_ADDSIGNED},
    {FX_VALUES_TEXTUREOP, "AddSigned2x", D3DTOP_ADDSIGNED2X},
    {FX_VALUES_TEXTUREOP, "Subtract", D3DTOP_SUBTRACT},
    {FX_VALUES_TEXTUREOP, "BumpEnvMap", 22},
    {FX_VALUES_TEXTUREOP, "DotProduct3", D3DTOP_DOTPRODUCT3},
    {FX_VALUES_TEXTUREARG, "Diffuse", D3DTA_DIFFUSE},
    {FX_VALUES_TEXTUREARG, "Current", D3DTA_CURRENT},
    {FX_VALUES_TEXTUREARG, "Texture", D3DTA_TEXTURE},
    {FX_VALUES_TEXTUREARG, "TFactor", 3},
    {FX_VALUES_TEXTUREARG, "Specular", D3DTA_SPECULAR},
    {FX_VALUES_TEXTUREARG, "Temp", 5},
    {FX_VALUES_FILTER, "None", D3DTEXF_NONE},
    {FX_VALUES_FILTER, "Point", D3DTEXF_POINT},
    {FX_VALUES_FILTER, "Linear", D3DTEXF_LINEAR},
    {FX_VALUES_FILTER, "Anisotropic", 3},
    {FX_VALUES_ADDRESS, "Wrap", D3DTADDRESS_WRAP},
    {FX_VALUES_ADDRESS, "Mirror", 2},
    {FX_VALUES_ADDRESS, "Clamp", D3DTADDRESS_CLAMP},
    {FX_VALUES_ADDRESS, "Border", 4},
};

// Direct3D passes every render state as a DWORD, so a float state travels as its bit pattern and
// not as a rounded integer: 1.0f becomes 0x3F800000, not 1.
DWORD float_bits(float f) {
  DWORD bits;
  // Copying the bytes avoids reading a float through a DWORD pointer, which the language's
  // aliasing rules forbid. It relies on both types being four bytes wide.
  memcpy(&bits, &f, sizeof(bits));
  return bits;
}

}  // namespace

// Scans the table from the top and returns a pointer into it, which stays valid for the whole run
// and must not be freed. The name must not be null, because strcasecmp reads it at once.
const FxStateName* fx_find_state(const char* name) {
  // The loop variable has to be a reference: the address of a copy would dangle as soon as the
  // function returned.
  for (const FxStateName& s : STATES)
    if (strcasecmp(s.name, name) == 0) return &s;
  return nullptr;
}

// Looks the word up within one kind and stores its number. When nothing matches, value is left as
// it was, so the caller must test the result before using it.
bool fx_value_word(FxValueKind kind, const char* word, DWORD* value) {
  for (const ValueWord& w : WORDS) {
    // Both tests are needed: "zero" yields D3DBLEND_ZERO for FX_VALUES_BLEND and D3DSTENCILOP_ZERO
    // for FX_VALUES_STENCILOP, and is refused for FX_VALUES_CULL.
    if (w.kind == kind && strcasecmp(w.word, word) == 0) {
      *value = w.value;
      return true;
    }
  }
  return false;
}

// Turns a number written in effect text into the DWORD the state takes. The two fractional kinds
// become float bits; every other kind is treated as an integer. For example, a Zbias of 16 gives
// -16 / 65536 = -0.000244140625, whose bits are 0xB9800000.
DWORD fx_state_number(FxValueKind kind, double number) {
  // The value is narrowed to float first, because the state holds a 32-bit float: 1.5 is returned
  // as 0x3FC00000.
  if (kind == FX_VALUES_FLOAT) return float_bits(static_cast<float>(number));
  // The older bias counted steps toward the viewer, 16 at most; a step here is 1/65536 of depth.
  if (kind == FX_VALUES_ZBIAS) return float_bits(static_cast<float>(-number / 65536.0));
  // Converting a negative double straight to an unsigned type is undefined, so it goes through
  // int32_t: -1 becomes 0xFFFFFFFF. The number must lie within the int32_t range.
  if (number < 0) return static_cast<DWORD>(static_cast<int32_t>(number));
  // The fraction is dropped, not rounded, so 2.9 gives 2. Non-negative values get this separate
  // path because those from 2147483648 up, such as a colour or mask with its top bit set, would
  // not fit int32_t.
  return static_cast<DWORD>(number);
}
