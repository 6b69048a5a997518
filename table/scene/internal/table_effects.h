// The effects the table's tile geometry is drawn with: chrome (opaque reflection of a texture,
// the tubes and pegs) and translucent (the same reflection added at 0.75 alpha, the glassy
// ramps). The drawing code sets their "alpha", "color" and "tex".
#pragma once

struct RenderBuffer;

extern const char* const table_chrome_effect;
extern const char* const table_translucent_effect;

// Compiles a description onto a buffer that holds faces; false (and the buffer left without an
// effect of its own) for an empty buffer or a description the device cannot run.
bool table_compile_effect(RenderBuffer& buffer, const char* description);
