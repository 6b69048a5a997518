// The effect compiler's entry: an effect description is translated for the device's
// capabilities, its effect created on a render buffer and its technique selected; a failure
// comes back as a message naming the description line at fault.
#pragma once

#include <cstdint>

#include "effects/compile_context.h"
#include "platform/d3dx9_effect.h"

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

// The effect framework's creation call; tests put a recording factory in its place. Null until
// an effect runtime is installed, in which case every compile reports that no effect was made.
extern D3DXCreateEffectFunction fxc_effect_factory;

// Null on success, else a new text (released with free) describing the failure.
char* fxc_compile_effect(FxcEffectTarget* target, const char* description);

// Error-line routines.
char* fxc_read_line(const char* text, int* position);
char* fxc_number_lines(const char* text, bool numbering);
void fxc_normalize_increment(const char* statement, char* output, int capacity);
int fxc_count_lines(const char* text);
int fxc_find_block_end(const char* text, int line);
int fxc_find_script_line(const char* statement, const char* description);
int fxc_find_script_line_after(const char* text, const char* description, int first_line);
int fxc_find_line_in_pass(const char* text, const char* description, int pass);
int fxc_parse_error_line(const char* message);
int fxc_map_effect_line(const char* description, int effect_line, const char* effect_text,
                        EffectCompileContext* context);
