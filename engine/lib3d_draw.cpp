// Drawing the current render buffer: whole, group by group in blend order with each group's
// texture and material, through every pass of its own effect, or as a built-in shadow volume.
// After a draw, stage 0 reads the first coordinates again and stage 1 is off; a buffer without
// device buffers draws nothing.
#include "engine/internal/lib3d_draw.h"

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_effect_bind.h"
#include "engine/internal/lib3d_rbuf.h"
#include "engine/internal/lib3d_render_states.h"
#include "engine/internal/lib3d_texmgr.h"
#include "platform/d3dx9_effect.h"

namespace {

constexpr int32_t BLEND_OPAQUE = 0, BLEND_ALPHA = 1, BLEND_ADDITIVE = 2;

// One draw's worth of what stays fixed while a buffer is drawn.
struct Draw {
  EngineContext& context;
  IDirect3DDevice9* device;
  RenderBuffer& buffer;
  int32_t stencil_option;  // option "g"; absent reads LIB3D_OPTION_ABSENT, which is not 0
};

// The index range of a draw: lowest vertex, vertex count, first index, triangles.
struct Range {
  UINT lowest_vertex, vertex_count, first_index, triangles;
};

Range whole_buffer(const RenderBuffer& buffer) {
  return {0, static_cast<UINT>(buffer.vertex_count), 0, static_cast<UINT>(buffer.index_count / 3)};
}

Range group_range(const RenderBuffer& buffer, const DrawGroup& group) {
  const UINT triangles = static_cast<UINT>((group.end_index - group.first_index) / 3);
  if (group.vertex_end >= 0) {
    return {static_cast<UINT>(group.vertex_first),
            static_cast<UINT>(group.vertex_end - group.vertex_first),
            static_cast<UINT>(group.first_index), triangles};
  }
  return {0, static_cast<UINT>(buffer.vertex_count), static_cast<UINT>(group.first_index),
          triangles};
}

void draw_range(IDirect3DDevice9* device, const Range& range) {
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.lowest_vertex, range.vertex_count,
                               range.first_index, range.triangles);
}

int32_t group_texture(const DrawGroup& group) {
  return static_cast<int16_t>(static_cast<uint32_t>(group.textures) & 0xFFFF);
}

int32_t group_blend_class(const DrawGroup& group) {
  return static_cast<int16_t>(static_cast<uint32_t>(group.blend) >> 16);
}

bool slot_used(const EngineContext& c, int32_t slot) {
  return slot >= 0 && slot < LIB3D_TEXTURE_SLOTS && lib3d_texmgr_slot_used(c.textures, slot);
}

// Lit buffers take their material from a texture slot's material, white of power 20 without one.
void set_material(const Draw& d, int32_t slot) {
  const TextureRecord* record = slot >= 0 ? lib3d_texmgr_record(d.context.textures, slot) : nullptr;
  D3DMATERIAL9 material = {};
  if (record && record->material) {
    const TextureMaterial& m = *record->material;
    material.Ambient = {m.colours[0][0], m.colours[0][1], m.colours[0][2], m.colours[0][3]};
    material.Diffuse = {m.colours[1][0], m.colours[1][1], m.colours[1][2], m.colours[1][3]};
    material.Specular = {m.colours[2][0], m.colours[2][1], m.colours[2][2], m.colours[2][3]};
    material.Power = static_cast<float>(m.power);
  } else {
    material.Diffuse = material.Ambient = material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Power = 20.0f;
  }
  d.device->SetMaterial(&material);
}

void set_stream(const Draw& d) {
  const RenderBuffer& b = d.buffer;
  d.device->SetStreamSource(0, b.vertex_buffer, 0,
                            static_cast<UINT>(lib3d_rbuf_stride(b.vertex_type)));
  d.device->SetFVF(lib3d_rbuf_fvf(b.vertex_type));
  switch (b.vertex_type) {
    case 2: d.device->SetTexture(0, nullptr); break;
    case 7:
      d.device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
      d.device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
      d.device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
      break;
    case 5:
      if (!(b.flags & RB_FLAG_SHADOW_VOLUME)) set_material(d, d.context.bound_slot[0]);
      break;
    default: break;
  }
}

void set_stage0(const Draw& d) {
  const DWORD op = static_cast<DWORD>(d.context.stage_operation[0]);
  d.device->SetTextureStageState(0, D3DTSS_COLOROP, op);
  d.device->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
  d.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d.device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// Stage 0 reads the first texture coordinates again and stage 1 is switched off, whatever the
// buffer's effect or the caller set up for it.
void reset_stages(const Draw& d) {
  IDirect3DDevice9* device = d.device;
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

// Every pass of the effect over the range; with stencil marking on, only the last pass replaces
// the stencil value.
void draw_passes(const Draw& d, UINT passes, const Range& range) {
  for (UINT pass = 0; pass < passes; ++pass) {
    if (d.stencil_option != 0) {
      d.device->SetRenderState(D3DRS_STENCILPASS,
                               pass + 1 == passes ? D3DSTENCILOP_REPLACE : D3DSTENCILOP_KEEP);
    }
    d.buffer.effect->BeginPass(pass);
    d.buffer.effect->CommitChanges();
    draw_range(d.device, range);
    d.buffer.effect->EndPass();
  }
}

// Alpha blending for the group's class; an inverse-colour blend chosen by the caller (option N
// at 3 or more) stays as it is.
void set_group_blend(const Draw& d, int32_t blend_class) {
  if (lib3d_get_option(d.context, "N") >= 3) return;
  IDirect3DDevice9* device = d.device;
  if (blend_class == BLEND_OPAQUE) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    return;
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND,
                         blend_class == BLEND_ALPHA ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
}

void draw_group_with_effect(const Draw& d, const DrawGroup& group) {
  d.device->SetIndices(d.buffer.index_buffer);
  UINT passes = 0;
  if (SUCCEEDED(d.buffer.effect->Begin(&passes, 0))) {
    draw_passes(d, passes, group_range(d.buffer, group));
  }
  d.buffer.effect->End();
  lib3d_rbuf_release_held_textures(d.buffer);
  d.device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void draw_group_textured(const Draw& d, const DrawGroup& group) {
  const int32_t slot = group_texture(group);
  if (slot_used(d.context, slot)) lib3d_bind_texture(d.context, slot);
  if (d.buffer.vertex_type == 5) set_material(d, slot_used(d.context, slot) ? slot : -1);
  if (d.stencil_option != 0) d.device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  draw_range(d.device, group_range(d.buffer, group));
}

void draw_grouped(const Draw& d, bool own_effect) {
  int32_t first_class = BLEND_OPAQUE, last_class = BLEND_ADDITIVE;
  switch (lib3d_get_option(d.context, "d")) {
    case 0: last_class = BLEND_OPAQUE; break;
    case 2: first_class = BLEND_ALPHA; break;
    default: break;
  }
  d.device->SetIndices(d.buffer.index_buffer);
  for (int32_t blend_class = first_class; blend_class <= last_class; ++blend_class) {
    for (const DrawGroupNode* node = d.buffer.groups.head; node; node = node->next) {
      if (group_blend_class(node->group) != blend_class) continue;
      set_group_blend(d, blend_class);
      if (own_effect) {
        draw_group_with_effect(d, node->group);
      } else {
        draw_group_textured(d, node->group);
      }
    }
  }
  if (own_effect && d.context.bound_slot[0] != LIB3D_NO_SLOT) {
    lib3d_bind_texture(d.context, d.context.bound_slot[0]);
  }
}

void draw_with_effect(const Draw& d) {
  IDirect3DDevice9* device = d.device;
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  device->SetIndices(d.buffer.index_buffer);
  UINT passes = 0;
  d.buffer.effect->Begin(&passes, 0);
  draw_passes(d, passes, whole_buffer(d.buffer));
  d.buffer.effect->End();
  lib3d_rbuf_release_held_textures(d.buffer);
  if (d.context.bound_slot[0] != LIB3D_NO_SLOT) {
    lib3d_bind_texture(d.context, d.context.bound_slot[0]);
  }
  device->SetVertexDeclaration(nullptr);
}

void draw_plain(const Draw& d) {
  d.device->SetIndices(d.buffer.index_buffer);
  draw_range(d.device, whole_buffer(d.buffer));
}

// Draws in the buffer's mode; false when the mode ended before drawing and the stages are to
// be left as they are.
bool draw_in_mode(const Draw& d) {
  // A compile that failed marks the buffer without giving it an effect: it is drawn as one
  // without.
  const bool own_effect = (d.buffer.flags & RB_FLAG_OWN_EFFECT) && d.buffer.effect;
  if (d.buffer.grouped) {
    draw_grouped(d, own_effect);
  } else if (own_effect) {
    draw_with_effect(d);
  } else if (d.buffer.flags & RB_FLAG_SHADOW_VOLUME) {
    return lib3d_draw_shadow_volume_fallback(d.context, d.buffer, d.stencil_option);
  } else {
    draw_plain(d);
  }
  return true;
}

}  // namespace

void lib3d_draw_render_buffer(EngineContext& c) {
  RenderBuffer* buffer = c.current_render_buffer;
  IDirect3DDevice9* device = c.device;
  // A buffer whose device buffers could not be made (or that has no vertices) has nothing to
  // draw from.
  if (!buffer || !device || !buffer->vertex_buffer || !buffer->index_buffer) return;
  const Draw d{c, device, *buffer, lib3d_get_option(c, "g")};
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  device->SetVertexDeclaration(nullptr);
  // Render textures receive nothing while render-to-texture is off.
  if (!c.render_to_texture && c.render_target != LIB3D_TARGET_BACK_BUFFER) return;
  set_stream(d);
  set_stage0(d);
  if (draw_in_mode(d)) reset_stages(d);
}

void lib3d_draw_buffer(EngineContext& c, RenderBuffer& buffer) {
  c.current_render_buffer = &buffer;
  lib3d_draw_render_buffer(c);
}
