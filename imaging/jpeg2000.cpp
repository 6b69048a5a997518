// JPEG 2000 through OpenJPEG's codestream decoder, fed from memory. The decoder's messages are
// silenced: a picture it rejects simply leaves the record untouched.
#include "imaging/internal/jpeg2000.h"

#include <openjpeg.h>

#include "imaging/internal/png.h"

#include <cstdlib>
#include <cstring>

namespace {

// Start of codestream followed by the SIZ marker.
constexpr uint8_t J2K_CODESTREAM_START[4] = {0xFF, 0x4F, 0xFF, 0x51};

struct MemoryStream {
  const uint8_t* bytes;
  size_t size;
  size_t position;
};

OPJ_SIZE_T img_j2k_read(void* buffer, OPJ_SIZE_T count, void* user) {
  MemoryStream& stream = *static_cast<MemoryStream*>(user);
  const size_t left = stream.size - stream.position;
  if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
  const size_t taken = count < left ? count : left;
  std::memcpy(buffer, stream.bytes + stream.position, taken);
  stream.position += taken;
  return taken;
}

OPJ_OFF_T img_j2k_skip(OPJ_OFF_T count, void* user) {
  MemoryStream& stream = *static_cast<MemoryStream*>(user);
  if (count < 0) {
    const size_t back = static_cast<size_t>(-count) < stream.position ? static_cast<size_t>(-count)
                                                                      : stream.position;
    stream.position -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  const size_t left = stream.size - stream.position;
  const size_t ahead = static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
  stream.position += ahead;
  return static_cast<OPJ_OFF_T>(ahead);
}

OPJ_BOOL img_j2k_seek(OPJ_OFF_T position, void* user) {
  MemoryStream& stream = *static_cast<MemoryStream*>(user);
  if (position < 0 || static_cast<uint64_t>(position) > stream.size) return OPJ_FALSE;
  stream.position = static_cast<size_t>(position);
  return OPJ_TRUE;
}

void img_j2k_quiet(const char*, void*) {}

const uint8_t* img_find_codestream(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i + sizeof J2K_CODESTREAM_START <= size; ++i)
    if (std::memcmp(bytes + i, J2K_CODESTREAM_START, sizeof J2K_CODESTREAM_START) == 0)
      return bytes + i;
  return nullptr;
}

int64_t img_sampled_span(uint32_t low, uint32_t high, uint32_t factor) {
  const int64_t span = int64_t{high} - int64_t{low};
  return factor == 0 ? span : (span + factor - 1) / factor;
}

// A component's samples along one side as the decoder lays them out: from the first sample
// position at or past `low` to the last before `high`, on the component's grid of `factor`.
int64_t img_component_span(uint32_t low, uint32_t high, uint32_t factor) {
  return (int64_t{high} + factor - 1) / factor - (int64_t{low} + factor - 1) / factor;
}

// True when the decoder's tile grid, from `origin` in tiles of `tile`, starts at or before `low`
// and its columns (or rows) are counted without overflow, so that it ends the picture at `high`
// exactly and the components span what img_component_span gives. Other grids are the decoder's.
bool img_j2k_grid_is_plain(uint32_t low, uint32_t high, uint32_t origin, uint32_t tile) {
  constexpr uint32_t INT32_LIMIT = 0x7FFFFFFF;
  return tile > 0 && tile <= INT32_LIMIT && origin <= low && high - origin <= INT32_LIMIT;
}

// What the codestream's size segment (right after the start of the codestream) declares that
// decides the record's refusal anyway once the picture is decoded: a picture size, sampled like
// the first component, beyond what the reader accepts; another component count than 1, 3 or 4;
// a component whose samples do not cover that size (subsampled). The decoder reads these very
// bytes and cannot decode a picture that disagrees with them, so refusing here gives every file
// the result decoding would; what a segment cut short does not hold is left to the decoder.
bool img_j2k_header_is_refused(const uint8_t* codestream, size_t size) {
  constexpr size_t COMPONENT_COUNT = 40;  // past the markers, the length and the size fields
  constexpr size_t FIRST_COMPONENT = COMPONENT_COUNT + 2;  // precision, horizontal, vertical factor
  if (size < FIRST_COMPONENT + 3) return false;
  const uint8_t* siz = codestream + 8;  // past the two markers, the length and the capabilities
  const uint32_t x1 = img_be32(siz), y1 = img_be32(siz + 4);
  const uint32_t x0 = img_be32(siz + 8), y0 = img_be32(siz + 12);
  const int64_t width = img_sampled_span(x0, x1, codestream[FIRST_COMPONENT + 1]);
  const int64_t height = img_sampled_span(y0, y1, codestream[FIRST_COMPONENT + 2]);
  if (!img_size_is_acceptable(width, height)) return true;
  const size_t components =
      (size_t{codestream[COMPONENT_COUNT]} << 8) | codestream[COMPONENT_COUNT + 1];
  if (components != 1 && components != 3 && components != 4) return true;
  if (size < FIRST_COMPONENT + 3 * components) return false;
  const bool plain = img_j2k_grid_is_plain(x0, x1, img_be32(siz + 24), img_be32(siz + 16)) &&
                     img_j2k_grid_is_plain(y0, y1, img_be32(siz + 28), img_be32(siz + 20));
  for (size_t c = 0; c < components; ++c) {
    const uint8_t* sampling = codestream + FIRST_COMPONENT + 3 * c + 1;
    if (sampling[0] == 0 || sampling[1] == 0) return true;  // the decoder refuses a zero factor
    if (plain && (img_component_span(x0, x1, sampling[0]) != width ||
                  img_component_span(y0, y1, sampling[1]) != height))
      return true;
  }
  return false;
}

// A picture the record would refuse is refused from its size segment: reading the header of the
// tiles a few hundred bytes can declare takes the decoder seconds.
opj_image_t* img_decode_codestream(const uint8_t* bytes, size_t size) {
  if (img_j2k_header_is_refused(bytes, size)) return nullptr;
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  if (!codec) return nullptr;
  opj_set_info_handler(codec, img_j2k_quiet, nullptr);
  opj_set_warning_handler(codec, img_j2k_quiet, nullptr);
  opj_set_error_handler(codec, img_j2k_quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  MemoryStream source = {bytes, size, 0};
  // The stream's buffer need not be larger than the codestream: a full-size chunk (1 MB) is a
  // fresh mapping on every picture under the address sanitizer, for files of a few kilobytes.
  const size_t chunk = size < OPJ_J2K_STREAM_CHUNK_SIZE ? size : OPJ_J2K_STREAM_CHUNK_SIZE;
  opj_stream_t* stream = opj_stream_create(chunk, OPJ_TRUE);
  opj_image_t* image = nullptr;
  bool decoded = false;
  if (stream && opj_setup_decoder(codec, &parameters)) {
    opj_stream_set_user_data(stream, &source, nullptr);
    opj_stream_set_user_data_length(stream, size);
    opj_stream_set_read_function(stream, img_j2k_read);
    opj_stream_set_skip_function(stream, img_j2k_skip);
    opj_stream_set_seek_function(stream, img_j2k_seek);
    decoded = opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) &&
              opj_end_decompress(codec, stream);
  }
  if (stream) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  if (!decoded && image) {
    opj_image_destroy(image);
    image = nullptr;
  }
  return image;
}

// The low 8 bits of every sample, interleaved into the record's layout. Whole-picture loops with
// no branch of their own, one pass each.
void img_j2k_copy_grey(const OPJ_INT32* grey, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(grey[i]);
}

void img_j2k_interleave_rgb(const OPJ_INT32* red, const OPJ_INT32* green, const OPJ_INT32* blue,
                            uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i, out += 4) {
    out[0] = static_cast<uint8_t>(red[i]);
    out[1] = static_cast<uint8_t>(green[i]);
    out[2] = static_cast<uint8_t>(blue[i]);
    out[3] = 255;
  }
}

void img_j2k_interleave_rgba(const OPJ_INT32* red, const OPJ_INT32* green, const OPJ_INT32* blue,
                             const OPJ_INT32* alpha, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i, out += 4) {
    out[0] = static_cast<uint8_t>(red[i]);
    out[1] = static_cast<uint8_t>(green[i]);
    out[2] = static_cast<uint8_t>(blue[i]);
    out[3] = static_cast<uint8_t>(alpha[i]);
  }
}

void img_j2k_copy_planes(const opj_image_t* image, uint8_t* out, size_t count) {
  const opj_image_comp_t* planes = image->comps;
  if (image->numcomps == 1)
    img_j2k_copy_grey(planes[0].data, out, count);
  else if (image->numcomps == 3)
    img_j2k_interleave_rgb(planes[0].data, planes[1].data, planes[2].data, out, count);
  else
    img_j2k_interleave_rgba(planes[0].data, planes[1].data, planes[2].data, planes[3].data, out,
                            count);
}

// Fills the record from a decoded image of 1, 3 or 4 components that all have the picture's size.
void img_j2k_fill_record(const opj_image_t* image, ImageRecord* record, ImgKeptPixels* kept) {
  const int components = static_cast<int>(image->numcomps);
  if (components != 1 && components != 3 && components != 4) return;
  const opj_image_comp_t& first = image->comps[0];
  const int64_t width = img_sampled_span(image->x0, image->x1, first.dx);
  const int64_t height = img_sampled_span(image->y0, image->y1, first.dy);
  if (!img_size_is_acceptable(width, height)) return;
  for (int c = 0; c < components; ++c) {
    const opj_image_comp_t& component = image->comps[c];
    if (!component.data || component.w != width || component.h != height) return;  // subsampled
  }
  const size_t count = static_cast<size_t>(width * height);
  const int stride = components == 1 ? 1 : 4;
  uint8_t* pixels = img_pixel_room(kept, count * stride, false);
  if (!pixels) return;
  img_j2k_copy_planes(image, pixels, count);
  record->pixels = pixels;
  record->width = static_cast<int32_t>(width);
  record->height = static_cast<int32_t>(height);
  record->has_alpha = components == 4;
  record->is_grey = components == 1;
}

void img_decode_jpeg2000(const uint8_t* file, size_t size, ImageRecord* record,
                         ImgKeptPixels* kept) {
  const uint8_t* codestream = img_find_codestream(file, size);
  if (!codestream) return;
  if (opj_image_t* image = img_decode_codestream(codestream, size - (codestream - file))) {
    img_j2k_fill_record(image, record, kept);
    opj_image_destroy(image);
  }
}

}  // namespace

void img_read_jpeg2000(const char* path, ImageRecord* record) {
  if (!record) return;
  size_t size = 0;
  uint8_t* file = img_read_file(path, &size);
  if (!file) return;
  img_decode_jpeg2000(file, size, record, nullptr);
  std::free(file);
}

void img_decode_jpeg2000_bytes(const uint8_t* bytes, size_t size, ImageRecord* record) {
  if (record && bytes) img_decode_jpeg2000(bytes, size, record, nullptr);
}

void img_decode_jpeg2000_bytes_kept(const uint8_t* bytes, size_t size, ImageRecord* record,
                                    ImgKeptPixels* kept) {
  if (record && bytes && kept) img_decode_jpeg2000(bytes, size, record, kept);
}
