#include "platform/d3dx9/d3dx9_internal.h"
bool fx_translate_ps14(const FxAssembly& assembly, std::string*, FxShaderNeeds*, FxError* error) {
  fx_fail(error, assembly.version_line, assembly.version_column, FX_ERROR_ASM_VERSION, "todo");
  return false;
}
