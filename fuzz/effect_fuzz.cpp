// Effect descriptions through the compiler, for the device capabilities the first byte chooses;
// no effect runtime is installed, so a translated description ends at the creation step. One
// translation context serves every run: each compile sets it back to the state of a new one, and
// what it owns is released after the run, so a run allocates no record of its own and leaves
// nothing behind.
#include <cstdlib>
#include <string>

#include "effects/effects.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EffectCompileContext* context = nullptr;
  FuzzInput input = {data, size};
  uint8_t caps = fuzz_take_u8(&input);
  std::string description(reinterpret_cast<const char*>(input.data), input.size);
  uint32_t flags = 0;
  ID3DXEffect* effect = nullptr;
  FxcEffectTarget target = {nullptr,         &flags,          &effect,         &context,
                            (caps & 1) != 0, (caps & 2) != 0, (caps & 4) != 0, (caps & 8) != 0};
  std::free(fxc_recompile_effect(&target, description.c_str()));
  if (context) fxc_free_context(context);
  return 0;
}
