// JPEG 2000 fixtures: pictures of a given shape filled from a seeded generator, encoded losslessly
// by OpenJPEG as codestreams or .jp2 files, with the encoder's messages silenced. The same
// description always gives the same pixels.
#include "tools/writers/jpeg2000_writer.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace {

// The state wraps modulo 2^32; the low byte is dropped because the low bits of such a generator
// repeat after short periods.
uint32_t j2k_next_random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

void j2k_quiet(const char*, void*) {}

}  // namespace

// Rounds up, so a side of 5 sampled every 2 pixels gives 3; subsampling must not be zero.
uint32_t j2k_component_side(uint32_t side, uint32_t subsampling) {
  return (side + subsampling - 1) / subsampling;
}

// One running seed fills the planes in turn, so they differ. Each gets width * height samples, the
// size at the default subsampling of 1; with coarser subsampling set later, make_j2k takes only
// the leading samples. Precision must stay below 32 for the shift.
J2kFixture j2k_fixture(uint32_t width, uint32_t height, int components, int precision,
                       uint32_t seed) {
  J2kFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.components = components;
  fixture.precision = precision;
  fixture.planes.resize(components);
  for (int c = 0; c < components; ++c)
    for (uint32_t i = 0; i < width * height; ++i)
      fixture.planes[c].push_back(static_cast<int32_t>(j2k_next_random(seed) % (1u << precision)));
  return fixture;
}

bool make_j2k(const std::string& path, const J2kFixture& fixture) {
  std::vector<opj_image_cmptparm_t> parameters(fixture.components);
  for (int c = 0; c < fixture.components; ++c) {
    opj_image_cmptparm_t& p = parameters[c];
    std::memset(&p, 0, sizeof p);
    const uint32_t sub = c == 0 ? fixture.first_subsampling : fixture.chroma_subsampling;
    p.dx = p.dy = sub;
    p.w = j2k_component_side(fixture.width, sub);
    p.h = j2k_component_side(fixture.height, sub);
    p.prec = fixture.precision;
    p.sgnd = 0;
  }
  const OPJ_COLOR_SPACE space = fixture.components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
  opj_image_t* image = opj_image_create(fixture.components, parameters.data(), space);
  if (!image) return false;
  // The image area is in full-size pixels, whatever the subsampling; the component sides above are
  // this extent divided by dx and dy, rounded up.
  image->x0 = image->y0 = 0;
  image->x1 = fixture.width;
  image->y1 = fixture.height;
  for (int c = 0; c < fixture.components; ++c) {
    const size_t count = size_t(image->comps[c].w) * image->comps[c].h;
    // A plane shorter than its component is padded with zeros, and a longer one is cut.
    for (size_t i = 0; i < count; ++i)
      image->comps[c].data[i] = i < fixture.planes[c].size() ? fixture.planes[c][i] : 0;
  }
  if (fixture.components == 4) image->comps[3].alpha = 1;
  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  settings.tcp_numlayers = 1;
  settings.tcp_rates[0] = 0;  // lossless
  settings.cp_disto_alloc = 1;
  // Small pictures get fewer resolutions, four at most: a shorter side of 16 gives 3, as 2 and 4
  // are within 16 / 4 but 8 is not; below 8 it stays at 1.
  settings.numresolution = 1;
  while (settings.numresolution < 4 &&
         (1u << settings.numresolution) <= std::min(fixture.width, fixture.height) / 4)
    ++settings.numresolution;
  // The colour transform mixes the first three components sample by sample, so it is left off for
  // subsampled chroma.
  settings.tcp_mct = fixture.components >= 3 && fixture.chroma_subsampling == 1 ? 1 : 0;
  opj_codec_t* codec = opj_create_compress(fixture.container ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_set_info_handler(codec, j2k_quiet, nullptr);
  opj_set_warning_handler(codec, j2k_quiet, nullptr);
  opj_set_error_handler(codec, j2k_quiet, nullptr);
  bool ok = opj_setup_encoder(codec, &settings, image);
  opj_stream_t* stream =
      ok ? opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE) : nullptr;
  // The first failure skips the remaining steps, yet the cleanup below runs either way.
  ok = stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
       opj_end_compress(codec, stream);
  if (stream) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok;
}
