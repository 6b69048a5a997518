// A render buffer's own effect and what the game hands it before a draw: the compile of an
// effect description onto the buffer, the current view-projection matrix, and textures by slot.
// A texture given to the effect is also bound to stage 0 and held by the buffer (one reference
// each, at most LIB3D_RBUF_HELD_TEXTURES) until the buffer's next draw lets go of them. Every
// call does nothing for a buffer without an effect, as after a failed compile.
#pragma once

#include <cstdint>

struct RenderBuffer;

// Translates the description for the device's capabilities and creates the buffer's effect with
// technique "T0"; null on success, else a text (released with free) saying what failed. A buffer
// that already went through a compile, whether it succeeded or not, is only marked as carrying
// its own effect; its effect stays what that compile left.
char* lib3d_rbuf_compile_effect(RenderBuffer& buffer, const char* description);

// Sets the effect's "VIEWPROJ" to the device's view x projection.
void lib3d_rbuf_set_effect_viewproj(RenderBuffer& buffer);
// Binds a texture to stage 0 and sets it as the named effect texture: slots 0 to 2047 of the main
// texture manager with their own addressing and mip filter (an empty slot keeps what stage 0
// holds), -1 - i render texture i, clamped and linearly filtered without mip filter. The slot
// remembered as bound (bound_slot) is left alone: the draw binds it again afterwards. Whatever
// stage 0 then holds is what the effect receives.
void lib3d_rbuf_set_effect_texture(RenderBuffer& buffer, int32_t slot, const char* parameter);
// Lets go of the held textures; the count becomes 0.
void lib3d_rbuf_release_held_textures(RenderBuffer& buffer);

// Hands the effect compiler the effect runtime's creation call (done when the context is made).
void lib3d_fill_effect_imports();
