// Every test of the codec ends with pack_reset_state, which must bring the whole state section
// back to its bytes at start-up: the fixed codes' tables, built on first use, become unbuilt.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "pack/deflate.h"
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(pack);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes inflated(const Bytes& stream, size_t size) {
  Bytes out(size);
  pack_inflate_size = static_cast<uint32_t>(size);
  pack_node_count = 0;
  out.resize(pack_inflate(stream.data(), stream.size(), out.data()));
  return out;
}

// A fixed-code stream (the deflater's) and a dynamic one (zlib's) decode the same after a reset
// as before it: the fixed tables are built again, and a dynamic block's tables start afresh.
TEST(PackStateTests, StreamsDecodeTheSameAfterTheReset) {
  Bytes input;
  for (int i = 0; i < 5000; ++i)
    input.push_back(static_cast<uint8_t>("rampe bumper cible "[i % 19] + i / 700));
  uint8_t* packed = pack_deflate(input.data(), input.size());
  ASSERT_NE(packed, nullptr);
  const Bytes fixed(packed, packed + pack_deflate_size);
  std::free(packed);

  z_stream z = {};
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes dynamic(deflateBound(&z, input.size()));
  z.next_in = const_cast<uint8_t*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = dynamic.data();
  z.avail_out = static_cast<uInt>(dynamic.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  dynamic.resize(z.total_out);
  deflateEnd(&z);

  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(inflated(fixed, input.size()), input) << round;
    EXPECT_EQ(inflated(dynamic, input.size()), input) << round;
    pack_reset_state();
  }
}

}  // namespace
