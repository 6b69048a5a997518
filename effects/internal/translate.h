// The translation driver: reads a description's sections, records declarations, section texts
// and render states per technique and pass, chooses the first technique the device can run and
// generates it pass by pass into the context's line lists.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "effects/internal/compile_context.h"

// Technique requirement bits.
constexpr uint32_t FXC_REQ_DOT3 = 0x1;
constexpr uint32_t FXC_REQ_MULTITEXTURE = 0x2;
constexpr uint32_t FXC_REQ_SHADERS = 0x4;
constexpr uint32_t FXC_REQ_MODEL2X = 0x8;
constexpr uint32_t FXC_REQ_MODEL3 = 0x10;

// The value texts of the fixed constants (the trigonometry constants every translation declares),
// one list for OpenGL ([0]) and one for Direct3D ([1]), each formatted by the first translation
// that needs it; null until then.
constexpr int FXC_FIXED_CONSTANT_COUNT = 5;
using FxcFixedConstantTexts = std::array<std::string, FXC_FIXED_CONSTANT_COUNT>;
extern FxcFixedConstantTexts* fxc_fixed_constant_texts[2];

// True when the description translated; the context has been built with fxc_init_context and
// fxc_reset_context. The option word chooses the target: Direct3D 9 (shader assembly or HLSL),
// Direct3D 10, OpenGL (its programs in the gl_ lists) or the CPU (records in cpu_programs).
bool fxc_translate_description(const char* description, EffectCompileContext* context,
                               uint32_t options);
