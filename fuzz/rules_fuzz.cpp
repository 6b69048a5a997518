// Rules files, plain or packed ("zzz", "zzw"): read (from memory, as the path form reads them),
// parsed and linked against the game's host tables, as table loading does it.
#include "script/script.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rules_install_host_tables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptProgram* program = &scr_programs[4];
  scr_free_program(program);
  scr_current_program = program;
  scr_load_source_memory(data, size, "code.txt");
  scr_link_program(program);
  scr_free_program(program);
  return 0;
}
