// The two effect descriptions the table's geometry carries, and their compiling onto a render
// buffer with the device's capabilities. Both map the transformed normal to texture coordinates
// (a reflection look); the translucent one blends additively at three quarters.
#include "table/scene/internal/table_effects.h"

#include <cstdlib>

#include "effects/effects.h"
#include "engine/lib3d.h"

const char* const table_chrome_effect = LIB3D_EFFECT_TABLE_CHROME;

const char* const table_translucent_effect = LIB3D_EFFECT_TABLE_TRANSLUCENT;

bool table_compile_effect(RenderBuffer& buffer, const char* description) {
  if (buffer.index_count <= 0) return false;
  FxcEffectTarget target = {buffer.device,
                            &buffer.flags,
                            &buffer.effect,
                            &buffer.effect_context,
                            lib3d_cap_multitexture != 0,
                            lib3d_cap_dot3 != 0,
                            lib3d_cap_ps14 != 0,
                            lib3d_cap_ps20 != 0};
  // A buffer whose effect does not compile is drawn through the engine's own path.
  char* failure = fxc_compile_effect(&target, description);
  const bool compiled = failure == nullptr;
  std::free(failure);
  return compiled;
}
