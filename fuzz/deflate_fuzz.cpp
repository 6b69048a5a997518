// Raw DEFLATE and packed blocks: the inflater against an output of a size the input chooses
// (checked against the measuring pass), then the same stream as a packed block of each filter.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "pack/deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = {data, size};
  uint32_t limit = fuzz_take_u16(&input) % 20000u;
  int32_t mode = fuzz_take_u8(&input) % 6;  // 5 is no filter: the block is refused

  uint8_t* output = static_cast<uint8_t*>(std::malloc(limit ? limit : 1));
  pack_inflate_size = limit;
  pack_node_count = 0;
  uint32_t written = pack_inflate(input.data, input.size, output);
  if (written > limit || written != pack_measure_inflate(input.data, input.size, limit))
    std::abort();
  std::free(output);

  PackedBlock block = {mode, static_cast<int32_t>(input.size), static_cast<int32_t>(limit),
                       input.data};
  uint32_t inflated = 0;
  std::free(pack_unpack_block(block, &inflated));
  if (inflated > limit) std::abort();
  return 0;
}
