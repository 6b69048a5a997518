// The collision mask picture (mask.png, checksums put right so that the picture is decoded) built
// into the collision map with a geometry mask. The picture is decoded from memory into a buffer
// kept between runs: a fresh 600 KB picture a run costs more under the address sanitizer than the
// decoding and the translation together.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "imaging/imaging.h"
#include "sim/sim.h"

namespace {
std::vector<uint8_t> map(SIM_MAP_CELLS), geometry(SIM_MAP_CELLS);
ImgKeptPixels kept_picture = {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = {data, size};
  // Bit 0: the geometry's few walls are 255 (else 0); bit 1: the map is built with no geometry.
  uint8_t control = fuzz_take_u8(&input);
  for (int i = 0; i < SIM_MAP_CELLS; i += 997) geometry[i] = control & 1 ? 255 : 0;
  std::vector<uint8_t> file(input.data, input.data + input.size);
  fuzz_fix_png_checksums(&file);
  ImageRecord picture = {};
  img_decode_png_bytes_kept(file.data(), file.size(), &picture, &kept_picture);
  sim_collision_map = map.data();
  sim_build_collision_map_from_image(picture, control & 2 ? nullptr : geometry.data(), "mask");
  sim_collision_map = nullptr;
  return 0;
}
