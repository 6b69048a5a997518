// Effect descriptions through the compiler, for the device capabilities the first byte chooses;
// no effect runtime is installed, so a translated description ends at the creation step.
#include <cstdlib>
#include <string>

#include "effects/effects.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = {data, size};
  uint8_t caps = fuzz_take_u8(&input);
  std::string description(reinterpret_cast<const char*>(input.data), input.size);
  uint32_t flags = 0;
  ID3DXEffect* effect = nullptr;
  EffectCompileContext* context = nullptr;
  FxcEffectTarget target = {nullptr,         &flags,          &effect,         &context,
                            (caps & 1) != 0, (caps & 2) != 0, (caps & 4) != 0, (caps & 8) != 0};
  std::free(fxc_compile_effect(&target, description.c_str()));
  if (context) fxc_free_context(context);
  std::free(context);
  return 0;
}
