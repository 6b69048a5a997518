// Rules files, plain or packed ("zzz", "zzw"): read (from memory, as the path form reads them),
// parsed and linked against the game's host tables, as table loading does it, with the parse log
// printed. A program that links then runs as the rules tick runs it: OPEN without a host record,
// then a few ticks of LOOP on a ball, under a loop limit small enough for fuzzing, so that the
// interpreter's faults (calls, loops, places) are reached too.
#include <cstdint>
#include <vector>

#include "script/script.h"
#include "sim/sim.h"

namespace {

constexpr int kTicks = 3;
constexpr int32_t kLoopLimit = 2000;

// The two maps the game allocates at start-up; SET_LOCK_LIGHT draws into the live one.
std::vector<uint8_t> base_map(SIM_MAP_CELLS), collision_map(SIM_MAP_CELLS);

// Every input starts from the simulation's start values, so that a finding replays alone.
void fresh_simulation() {
  sim_reset_state();
  base_map.assign(base_map.size(), 0);
  collision_map.assign(collision_map.size(), 0);
  sim_base_map = base_map.data();
  sim_collision_map = collision_map.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rules_install_host_tables();
  scr_imports.print = [](const char*) {};  // formatted, then dropped
  scr_loop_limit = kLoopLimit;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptProgram* program = &scr_programs[4];
  scr_free_program(program);
  scr_current_program = program;
  scr_load_source_memory(data, size, "code.txt");
  const bool linked = scr_link_program(program);
  scr_print_parse_log("fuzz");
  if (linked) {
    fresh_simulation();
    scr_run_function(program->open_function, nullptr);
    for (int tick = 0; tick < kTicks; ++tick)
      scr_run_function(program->loop_function, &sim_main_ball);
  }
  scr_free_program(program);
  return 0;
}
