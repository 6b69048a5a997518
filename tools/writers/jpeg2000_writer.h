// JPEG 2000 codestreams and .jp2 files written by OpenJPEG's encoder, losslessly: the pictures
// the JPEG 2000 reader's tests decode and the fuzz harness starts from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct J2kFixture {
  uint32_t width = 0, height = 0;
  int components = 3;
  int precision = 8;
  bool container = false;                    // .jp2 boxes around the codestream
  uint32_t chroma_subsampling = 1;           // components 1 and up sampled every n pixels
  uint32_t first_subsampling = 1;            // component 0 sampled every n pixels
  std::vector<std::vector<int32_t>> planes;  // one per component, at its own size
};

// The side of a component sampled every `subsampling` pixels.
uint32_t j2k_component_side(uint32_t side, uint32_t subsampling);

// A fixture with deterministic samples filling every component at its own size.
J2kFixture j2k_fixture(uint32_t width, uint32_t height, int components, int precision = 8,
                       uint32_t seed = 5);

// Encodes losslessly with OpenJPEG into `path`; false when the encoder refused.
bool make_j2k(const std::string& path, const J2kFixture& fixture);
