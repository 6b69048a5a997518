// Register aliases (the script names of inputs and outputs) and the fixed heads of the vertex
// and pixel programs for assembly model 1, model 2 and HLSL.
#pragma once

#include "effects/internal/compile_context.h"

// Vertex-format bits of the [VERTEXFORMAT] section.
constexpr int32_t FXC_FORMAT_XYZ = 0x4;
constexpr int32_t FXC_FORMAT_NORMAL = 0x8;
constexpr int32_t FXC_FORMAT_DIFFUSE = 0x10;
constexpr int32_t FXC_FORMAT_SPECULAR = 0x20;
constexpr int32_t FXC_FORMAT_TEX0 = 0x40;
constexpr int32_t FXC_FORMAT_TEX1 = 0x80;
constexpr int32_t FXC_FORMAT_TEX2 = 0x100;
constexpr int32_t FXC_FORMAT_TEX3 = 0x200;
constexpr int32_t FXC_FORMAT_BLEND = 0x8000;
constexpr int32_t FXC_FORMAT_MORPH = 0x20000;

// Pass-output bits: the output sections a pass has.
constexpr int32_t FXC_OUTPUT_POSITION = 0x4;
constexpr int32_t FXC_OUTPUT_DIFFUSE = 0x10;
constexpr int32_t FXC_OUTPUT_SPECULAR = 0x20;
extern const int32_t fxc_mapping_output_bits[8];

void fxc_write_register_aliases(EffectCompileContext* context, int target);
void fxc_write_vertex_header(EffectCompileContext* context, int pass, int32_t format,
                             int32_t outputs);
void fxc_write_pixel_header(EffectCompileContext* context, int pass, int32_t outputs);
