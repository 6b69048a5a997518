// The playfield elements and ramp paths, config.dat, for a catalogue row the input chooses.
#include "fuzz/fuzz_input.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = {data, size};
  int row = fuzz_take_u8(&input) % 8;
  std::string path = fuzz_write_file("config.dat", input.data, input.size);
  sim_table_config_problem(path.c_str());
  sim_load_table_config(path.c_str(), row);
  sim_config_reset();
  return 0;
}
