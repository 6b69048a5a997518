// The effect compiler's public face: an effect description is translated for the device's
// capabilities, its effect created on a render buffer and its technique selected; a failure comes
// back as a message naming the description line at fault. The translation state a render buffer
// keeps between compiles is opaque here: only the compiler reads it, and fxc_free_context frees it.
#pragma once

#include <cstdint>

#include "platform/d3dx9_effect.h"

struct EffectCompileContext;

// The render buffer flag of a buffer that draws through its own effect.
constexpr uint32_t FXC_OWN_EFFECT_FLAG = 0x4000;

// What the compiler reads and writes of a render buffer: its device, its flags word, its effect
// and translation context, and the capabilities of the device.
struct FxcEffectTarget {
  IDirect3DDevice9* device;
  uint32_t* flags;
  ID3DXEffect** effect;
  EffectCompileContext** effect_context;
  bool cap_multitexture;
  bool cap_dot3;
  bool cap_ps14;
  bool cap_ps20;
};

// What the effect compiler is handed by the library that uses it (the engine, when its context
// starts): the effect framework's creation call. Tests put a recording factory in its place.
struct FxcImports {
  // Null until an effect runtime is installed: every compile then reports that no effect was made.
  D3DXCreateEffectFunction create_effect;
};

// Defaults: no effect runtime.
extern FxcImports fxc_imports;
void fxc_reset_imports();

// Puts every global of the effect compiler back to its start value, as after start-up: the
// imports, the working render states, the reserved registers and the scratch texts, and frees the
// fixed constants' texts, which the next translation formats again.
void fxc_reset_state();

// Null on success, else a new text (released with free) describing the failure.
char* fxc_compile_effect(FxcEffectTarget* target, const char* description);

// As fxc_compile_effect, but a buffer that has a translation context already is translated again
// in it: what the context owns is released and the record set back to the state of a new one, so
// the result is that of a first compile, without allocating another record. The buffer's previous
// effect, if any, is its owner's to release beforehand.
char* fxc_recompile_effect(FxcEffectTarget* target, const char* description);

// Releases what a render buffer's translation context owns; the record itself (allocated with
// malloc by the compiler) stays for its owner to free.
void fxc_free_context(EffectCompileContext* context);
