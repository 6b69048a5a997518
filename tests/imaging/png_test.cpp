// The PNG reader on files assembled with zlib and written by libpng, its refusals and hostile
// files, and the screenshot writer checked by libpng, zlib and our own reader.
#include "imaging/internal/png.h"

#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "platform/diagnostics_capture.h"
#include "tests/support/address_sanitizer.h"
#include "tools/writers/bench_inputs.h"

namespace {

using namespace fixtures;

PngFixture picture(uint32_t width, uint32_t height, int colour_type, uint32_t seed = 11) {
  PngFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.colour_type = colour_type;
  fixture.samples = random_bytes(size_t(width) * height * png_sample_bytes(colour_type), seed);
  if (colour_type == 3) fixture.palette = random_bytes(3 * 256, seed + 1);
  return fixture;
}

// Reads the bytes as a PNG file through img_read_png.
ImageRecord read_png_bytes(const Bytes& file, const std::string& name = "picture.png") {
  TempFolder folder("png");
  write_file(folder / name, file);
  ImageRecord record = untouched_record();
  img_read_png((folder / name).c_str(), &record);
  return record;
}

void expect_picture(const ImageRecord& record, const PngFixture& fixture) {
  ASSERT_FALSE(is_untouched(record));
  EXPECT_EQ(record.width, int32_t(fixture.width));
  EXPECT_EQ(record.height, int32_t(fixture.height));
  EXPECT_EQ(record.is_grey, fixture.colour_type == 0);
  EXPECT_EQ(record.has_alpha, fixture.colour_type == 6);
  EXPECT_EQ(pixels_of(record), expected_pixels(fixture));
}

TEST(PngRead, EveryColourTypeAndFilterTypeDecodesExactly) {
  struct Filters {
    const char* name;
    std::vector<int> types;
  };
  const Filters filter_sets[] = {{"none", {0}},
                                 {"sub", {1}},
                                 {"up", {2}},
                                 {"average", {3}},
                                 {"paeth", {4}},
                                 {"5 read as paeth", {5}},
                                 {"255 read as paeth", {255}},
                                 {"mixed rows", {0, 1, 2, 3, 4, 2, 1}}};
  for (int colour_type : {0, 2, 3, 6}) {
    for (const Filters& filters : filter_sets) {
      SCOPED_TRACE("colour type " + std::to_string(colour_type) + ", " + filters.name);
      PngFixture fixture = picture(13, 9, colour_type);
      fixture.filters = filters.types;
      ImageRecord record = read_png_bytes(make_png(fixture));
      expect_picture(record, fixture);
      std::free(record.pixels);
    }
  }
}

TEST(PngRead, GreyUpRowsAreSumsModulo256) {
  PngFixture fixture = picture(4, 2, 0);
  fixture.samples = {10, 200, 255, 0, 250, 100, 1, 7};
  fixture.filters = {2};
  ImageRecord record = read_png_bytes(make_png(fixture));
  EXPECT_EQ(pixels_of(record), fixture.samples);
  std::free(record.pixels);
}

TEST(PngRead, SplitIdatsAndAncillaryChunksReadTheSame) {
  struct Case {
    const char* name;
    int pieces;
    std::vector<std::pair<std::string, Bytes>> ancillary;
  };
  const Case cases[] = {
      {"three IDATs", 3, {}},
      {"one-byte IDATs", 100000, {}},
      {"bKGD, pHYs and tEXt first",
       2,
       {{"bKGD", {0, 1, 0, 2, 0, 3}},
        {"pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1}},
        {"tEXt", {'a', 0, 'b'}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngFixture fixture = picture(31, 17, 6);
    fixture.filters = {1, 4, 2};
    fixture.idat_pieces = c.pieces;
    fixture.ancillary = c.ancillary;
    ImageRecord record = read_png_bytes(make_png(fixture));
    expect_picture(record, fixture);
    std::free(record.pixels);
  }
}

TEST(PngRead, PaletteGivesOpaqueRgbaEvenWithTrns) {
  PngFixture fixture = picture(5, 4, 3);
  fixture.palette = random_bytes(3 * 16, 3);
  for (auto& s : fixture.samples) s %= 16;
  fixture.ancillary = {{"tRNS", Bytes(16, 0)}};  // every entry transparent: ignored
  ImageRecord record = read_png_bytes(make_png(fixture));
  expect_picture(record, fixture);
  std::free(record.pixels);

  // Indices past a short palette read as black, inside the reader's palette table.
  fixture.palette.resize(3 * 2);
  record = read_png_bytes(make_png(fixture));
  expect_picture(record, fixture);
  std::free(record.pixels);
}

TEST(PngRead, PicturesWrittenByLibpngDecodeExactly) {
  TempFolder folder("libpng");
  for (int colour_type : {0, 2, 3, 6}) {
    SCOPED_TRACE(colour_type);
    PngFixture fixture = picture(97, 61, colour_type, 77);
    // Gradients with noise, so that libpng's filter choice varies over the rows.
    for (size_t i = 0; i < fixture.samples.size(); ++i)
      fixture.samples[i] =
          static_cast<uint8_t>((i % 97) * 2 + (i / 970) + (fixture.samples[i] & 7));
    const std::string path = folder / ("libpng" + std::to_string(colour_type) + ".png");
    ASSERT_TRUE(libpng_write(path, fixture.width, fixture.height, colour_type, fixture.samples,
                             fixture.palette));
    ImageRecord record = untouched_record();
    img_read_png(path.c_str(), &record);
    expect_picture(record, fixture);
    std::free(record.pixels);
  }
}

TEST(PngRead, BadIdatChecksumLeavesThatChunkOut) {
  PngFixture fixture = picture(40, 30, 2);
  fixture.idat_pieces = 3;
  PngFixture without = fixture;
  without.left_out_idat = 1;
  fixture.broken_idat = 1;
  ImageRecord broken = read_png_bytes(make_png(fixture));
  ImageRecord left_out = read_png_bytes(make_png(without));
  ASSERT_FALSE(is_untouched(broken));
  EXPECT_EQ(pixels_of(broken), pixels_of(left_out));
  // The rows held entirely by the first chunk still come out right.
  const Bytes expected = expected_pixels(fixture);
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 40 * 4 * 2, broken.pixels));
  EXPECT_NE(pixels_of(broken), expected);
  std::free(broken.pixels);
  std::free(left_out.pixels);
}

// A stream that ends after the first rows of a taller picture: those rows come out exact and every
// row after them is zeros, in the layouts decoded in place (grey, RGBA) and the widened ones. The
// taller height is far past what so short a stream could fill whatever it held, where the widened
// layouts keep filtered rows only for what it could.
TEST(PngRead, RowsPastTheEndOfTheStreamAreZeros) {
  constexpr uint32_t WIDTH = 17, STREAM_ROWS = 6;
  for (const auto& [colour_type, height] : {std::pair{0, 40u},
                                            {2, 40u},
                                            {3, 40u},
                                            {6, 40u},
                                            {0, 16000u},
                                            {2, 16000u},
                                            {3, 16000u},
                                            {6, 16000u}}) {
    SCOPED_TRACE("colour type " + std::to_string(colour_type) + ", " + std::to_string(height) +
                 " rows");
    PngFixture fixture = picture(WIDTH, STREAM_ROWS, colour_type);
    fixture.filters = {4, 1, 3, 2};
    Bytes file = make_png(fixture);
    // The header claims the taller picture; its checksum is put right so the rows are read.
    for (int k = 0; k < 4; ++k) file[20 + k] = static_cast<uint8_t>(height >> (24 - 8 * k));
    const uint32_t crc = ~img_crc32(file.data() + 12, 17);
    for (int k = 0; k < 4; ++k) file[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    ImageRecord record = read_png_bytes(file);
    ASSERT_FALSE(is_untouched(record));
    ASSERT_EQ(record.height, int32_t(height));
    Bytes expected = expected_pixels(fixture);
    const size_t pixel_bytes = colour_type == 0 ? 1 : 4;
    // Rows past the stream are zero samples: an RGB row widens them to opaque black, a palette
    // row to palette entry 0, opaque.
    Bytes blank(size_t{WIDTH} * pixel_bytes, 0);
    for (size_t i = 0; colour_type == 2 || colour_type == 3; i += 4) {
      if (i >= blank.size()) break;
      if (colour_type == 3)
        std::copy(fixture.palette.begin(), fixture.palette.begin() + 3, &blank[i]);
      blank[i + 3] = 255;
    }
    for (uint32_t y = STREAM_ROWS; y < height; ++y)
      expected.insert(expected.end(), blank.begin(), blank.end());
    EXPECT_EQ(pixels_of(record), expected);
    std::free(record.pixels);
  }
}

// The file offset just past the IDAT chunk number `index` (0 is the first).
size_t end_of_idat(const Bytes& file, int index) {
  size_t at = 8;
  for (int seen = -1; at + 8 <= file.size();) {
    const uint32_t length =
        uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    seen += std::memcmp(&file[at + 4], "IDAT", 4) == 0;
    at += 12 + length;
    if (seen == index) return at;
  }
  return file.size();
}

// A file cut inside its picture data gives what it holds, the rest blank, and says so, naming
// the file; one cut after its last picture data is whole and says nothing, and one cut inside
// its header is refused (its explanation is the loader's).
TEST(PngRead, AFileCutInsideItsPictureDataSaysSoAndKeepsWhatItHolds) {
  PngFixture rgba = picture(23, 40, 6);
  rgba.idat_pieces = 4;
  const Bytes whole = make_png(rgba);
  PngFixture palette = picture(23, 40, 3);
  const Bytes whole_palette = make_png(palette);
  const std::string cut_line = "cut.png: ends inside its picture data; the rest is black";
  const struct {
    const char* name;
    Bytes file;
    std::string line;  // the line printed, empty for none
    bool picture;
  } cases[] = {
      {"inside the third IDAT", Bytes(whole.begin(), whole.begin() + end_of_idat(whole, 2) - 20),
       cut_line, true},
      {"before the first IDAT", Bytes(whole.begin(), whole.begin() + 40), cut_line, true},
      {"half of a palette picture",
       Bytes(whole_palette.begin(), whole_palette.begin() + whole_palette.size() / 2),
       "cut.png: ends inside its picture data; the rest is the palette's first colour", true},
      {"after the last IDAT", Bytes(whole.begin(), whole.end() - 12), "", true},
      {"whole", whole, "", true},
      {"inside the header", Bytes(whole.begin(), whole.begin() + 20), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat_diagnostics_capture_start();
    ImageRecord record = read_png_bytes(c.file, "cut.png");
    const std::string printed = plat_diagnostics_capture_take();
    // One line, naming the file by its path, or none.
    const std::string path_end = "/" + c.line + "\n";
    EXPECT_TRUE(c.line.empty() ? printed.empty()
                               : printed.size() > path_end.size() &&
                                     printed.compare(printed.size() - path_end.size(),
                                                     path_end.size(), path_end) == 0 &&
                                     printed.find('\n') == printed.size() - 1)
        << printed;
    ASSERT_EQ(!is_untouched(record), c.picture);
    if (!c.picture) continue;
    ASSERT_EQ(record.height, 40);
    const Bytes pixels = pixels_of(record);
    if (c.line.empty()) {
      EXPECT_EQ(pixels, expected_pixels(rgba));
    } else if (record.has_alpha) {  // the last row of a cut RGBA picture is blank, black and clear
      EXPECT_EQ(Bytes(pixels.end() - 23 * 4, pixels.end()), Bytes(23 * 4, 0));
    }
    std::free(record.pixels);
  }
  // The rows the first two chunks hold whole come out exact.
  ImageRecord cut = read_png_bytes(cases[0].file, "cut.png");
  const Bytes expected = expected_pixels(rgba);
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 23 * 4 * 4, cut.pixels));
  std::free(cut.pixels);
}

TEST(PngRead, BadHeaderChecksumGivesSizeAndFlagsButNoPicture) {
  PngFixture fixture = picture(6, 5, 6);
  fixture.break_ihdr_checksum = true;
  ImageRecord record = read_png_bytes(make_png(fixture));
  ASSERT_FALSE(is_untouched(record));
  EXPECT_EQ(record.width, 6);
  EXPECT_EQ(record.height, 5);
  EXPECT_EQ(record.has_alpha, 1);
  EXPECT_EQ(record.is_grey, 0);
  EXPECT_EQ(pixels_of(record), Bytes(6 * 5 * 4, 0));
  std::free(record.pixels);
}

TEST(PngRead, BytesInMemoryReadAsTheirFileDoes) {
  PngFixture fixture = picture(9, 7, 6);
  fixture.filters = {4, 2};
  fixture.idat_pieces = 2;
  const Bytes file = make_png(fixture);
  ImageRecord record = untouched_record();
  img_decode_png_bytes(file.data(), file.size(), &record);
  expect_picture(record, fixture);
  std::free(record.pixels);
  // Bytes that are no PNG, or none at all, leave the record as it was.
  record = untouched_record();
  img_decode_png_bytes(file.data(), 20, &record);
  img_decode_png_bytes(nullptr, file.size(), &record);
  EXPECT_TRUE(is_untouched(record));
}

// One kept buffer through pictures of falling and rising size, every layout, cut streams and a bad
// header: each must come out as it does in a picture of its own, whatever the one before left.
TEST(PngRead, KeptBufferDecodesEachPictureAsANewOneWould) {
  auto cut_to_taller = [](Bytes file, uint32_t height) {
    for (int k = 0; k < 4; ++k) file[20 + k] = static_cast<uint8_t>(height >> (24 - 8 * k));
    const uint32_t crc = ~img_crc32(file.data() + 12, 17);
    for (int k = 0; k < 4; ++k) file[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    return file;
  };
  PngFixture broken = picture(7, 3, 0);
  broken.break_ihdr_checksum = true;
  const std::vector<Bytes> files = {make_png(picture(40, 30, 6, 1)),
                                    make_png(picture(9, 5, 0, 2)),
                                    cut_to_taller(make_png(picture(12, 4, 0, 3)), 60),
                                    make_png(picture(31, 17, 2, 4)),
                                    cut_to_taller(make_png(picture(8, 3, 6, 5)), 50),
                                    make_png(broken),
                                    make_png(picture(5, 5, 3, 6)),
                                    make_png(picture(64, 40, 0, 7))};
  ImgKeptPixels kept = {};
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    ImageRecord alone = untouched_record();
    img_decode_png_bytes(files[i].data(), files[i].size(), &alone);
    ImageRecord record = untouched_record();
    img_decode_png_bytes_kept(files[i].data(), files[i].size(), &record, &kept);
    ASSERT_FALSE(is_untouched(record));
    EXPECT_EQ(record.pixels, kept.buffer);
    EXPECT_EQ(record.width, alone.width);
    EXPECT_EQ(record.height, alone.height);
    EXPECT_EQ(record.is_grey, alone.is_grey);
    EXPECT_EQ(record.has_alpha, alone.has_alpha);
    EXPECT_EQ(pixels_of(record), pixels_of(alone));
    std::free(alone.pixels);
  }
  // A refused file leaves the record as it was, kept buffer or not.
  ImageRecord record = untouched_record();
  img_decode_png_bytes_kept(files[0].data(), 20, &record, &kept);
  EXPECT_TRUE(is_untouched(record));
  img_free_kept_pixels(&kept);
  EXPECT_EQ(kept.buffer, nullptr);
  EXPECT_EQ(kept.capacity, 0u);
}

// A kept buffer grown by a larger picture: past a smaller picture decoded into it, the address
// sanitizer sees no room, as it would past a buffer of the picture's own size.
TEST(PngRead, KeptBufferPastThePictureIsOutOfBoundsForTheSanitizer) {
#ifndef VELLORAN_ASAN
  GTEST_SKIP() << "needs the address sanitizer";
#else
  const Bytes large = make_png(picture(40, 30, 6, 1)), small = make_png(picture(9, 5, 2, 2));
  ImgKeptPixels kept = {};
  ImageRecord record = untouched_record();
  img_decode_png_bytes_kept(large.data(), large.size(), &record, &kept);
  img_decode_png_bytes_kept(small.data(), small.size(), &record, &kept);
  const size_t picture_bytes = size_t{9} * 5 * 4;
  ASSERT_GT(kept.capacity, picture_bytes);
  EXPECT_EQ(__asan_region_is_poisoned(kept.buffer, picture_bytes), nullptr);
  EXPECT_TRUE(__asan_address_is_poisoned(kept.buffer + picture_bytes));
  EXPECT_TRUE(__asan_address_is_poisoned(kept.buffer + kept.capacity - 1));
  // The larger picture again has the whole of its room.
  img_decode_png_bytes_kept(large.data(), large.size(), &record, &kept);
  EXPECT_EQ(__asan_region_is_poisoned(kept.buffer, size_t{40} * 30 * 4), nullptr);
  // The filtered rows of RGB pictures are kept alike, out of bounds past a smaller picture's.
  const Bytes wide = make_png(picture(60, 20, 2, 3));
  img_decode_png_bytes_kept(wide.data(), wide.size(), &record, &kept);
  img_decode_png_bytes_kept(small.data(), small.size(), &record, &kept);
  const size_t small_rows_bytes = size_t{5} * (1 + 9 * 3);
  ASSERT_GT(kept.rows_capacity, small_rows_bytes);
  EXPECT_EQ(__asan_region_is_poisoned(kept.rows, small_rows_bytes), nullptr);
  EXPECT_TRUE(__asan_address_is_poisoned(kept.rows + small_rows_bytes));
  img_free_kept_pixels(&kept);
  EXPECT_EQ(kept.rows, nullptr);
#endif
}

TEST(PngRead, MissingFileLeavesTheRecordUntouched) {
  ImageRecord record = untouched_record();
  img_read_png("/nonexistent/velloran/none.png", &record);
  EXPECT_TRUE(is_untouched(record));
}

TEST(PngRead, RefusedHeadersLeaveTheRecordUntouched) {
  struct Case {
    const char* name;
    uint32_t width, height;
    int colour_type, bit_depth, interlace;
  };
  const Case cases[] = {
      {"interlaced", 8, 8, 2, 8, 1},
      {"16-bit", 8, 8, 2, 16, 0},
      {"1-bit grey", 8, 8, 0, 1, 0},
      {"grey with alpha", 8, 8, 4, 8, 0},
      {"unknown colour type", 8, 8, 7, 8, 0},
      {"zero width", 0, 8, 2, 8, 0},
      {"zero height", 8, 0, 2, 8, 0},
      {"width past 31 bits", 0x80000001u, 1, 2, 8, 0},
      {"product overflows 32 bits", 65536, 65536, 6, 8, 0},
      {"side over the limit", 20000, 10, 0, 8, 0},
      {"too many pixels", 16384, 16384, 6, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngFixture fixture;
    fixture.width = c.width;
    fixture.height = c.height;
    fixture.colour_type = c.colour_type;
    fixture.bit_depth = c.bit_depth;
    fixture.interlace = c.interlace;
    fixture.samples = random_bytes(size_t(8) * 8 * png_sample_bytes(c.colour_type) * 2, 1);
    if (c.width > 64 || c.height > 64)
      fixture.height = fixture.width = 0;  // no rows: the header is what counts
    Bytes file = make_png(fixture);
    if (c.width > 64 || c.height > 64) {  // patch the header's sizes and its checksum
      Bytes header;
      put_be32(header, c.width);
      put_be32(header, c.height);
      std::copy(header.begin(), header.end(), file.begin() + 16);
      const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + 12, 17));
      Bytes stored;
      put_be32(stored, crc);
      std::copy(stored.begin(), stored.end(), file.begin() + 29);
    }
    ImageRecord record = read_png_bytes(file);
    EXPECT_TRUE(is_untouched(record));
  }
}

TEST(PngRead, TruncatedAndHostileFilesEndCleanly) {
  PngFixture fixture = picture(23, 19, 6);
  fixture.filters = {4, 3};
  fixture.idat_pieces = 4;
  const Bytes whole = make_png(fixture);
  const Bytes expected = expected_pixels(fixture);
  TempFolder folder("hostile");
  const std::string path = folder / "cut.png";
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    write_file(path, Bytes(whole.begin(), whole.begin() + cut));
    ImageRecord record = untouched_record();
    img_read_png(path.c_str(), &record);
    if (!is_untouched(record)) {
      ASSERT_EQ(record.width, 23);
      ASSERT_EQ(record.height, 19);
      std::free(record.pixels);
    }
  }
  // Chunk lengths past the file's end, a huge palette, garbage chunk bodies and random bytes.
  uint32_t seed = 4;
  for (int round = 0; round < 300; ++round) {
    Bytes file = whole;
    for (int k = 0; k < 4; ++k)
      file[33 + next_random(seed) % (file.size() - 33)] = static_cast<uint8_t>(next_random(seed));
    if (round % 3 == 0) file = random_bytes(next_random(seed) % 300, seed);
    if (round % 5 == 0 && file.size() >= 33) {
      Bytes tail;
      put_chunk(tail, "PLTE", Bytes(3000, 9));
      put_be32(tail, 0xFFFFFFF0u);
      tail.insert(tail.end(), {'I', 'D', 'A', 'T', 1, 2, 3});
      file.insert(file.begin() + 33, tail.begin(), tail.end());
    }
    write_file(path, file);
    ImageRecord record = untouched_record();
    img_read_png(path.c_str(), &record);
    if (!is_untouched(record)) std::free(record.pixels);
  }
}

// ---- Recorded outputs ---------------------------------------------------------------------------

struct PictureDigest {
  uint64_t value = 14695981039346656037ull;  // FNV-1a
  void add(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
  void add_record(const ImageRecord& record) {
    const int32_t fields[] = {record.width, record.height, record.has_alpha, record.is_grey};
    add(reinterpret_cast<const uint8_t*>(fields), sizeof fields);
    if (!is_untouched(record)) {
      const Bytes pixels = pixels_of(record);
      add(pixels.data(), pixels.size());
    }
  }
};

std::string hex(uint64_t value) {
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Puts every chunk's checksum right, so that damage inside a chunk reaches the decoder.
void fix_checksums(Bytes& file) {
  for (size_t offset = 8; offset + 12 <= file.size();) {
    const uint32_t length = (file[offset] << 24) | (file[offset + 1] << 16) |
                            (file[offset + 2] << 8) | file[offset + 3];
    if (length > file.size() - offset - 12) break;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &file[offset + 4], length + 4));
    for (int k = 0; k < 4; ++k)
      file[offset + 8 + length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    offset += length + 12;
  }
}

// Copies of a PNG file with a few bytes past the header changed and the checksums put right.
std::vector<Bytes> damaged_pictures(const Bytes& file, int count, uint32_t seed) {
  std::vector<Bytes> copies;
  for (int k = 0; k < count; ++k) {
    Bytes copy = file;
    for (int flips = 1 + k % 3; flips > 0; --flips)
      copy[33 + next_random(seed) % (copy.size() - 45)] ^=
          static_cast<uint8_t>(1 + next_random(seed) % 255);
    fix_checksums(copy);
    copies.push_back(copy);
  }
  return copies;
}

ImageRecord decode(const Bytes& file) {
  ImageRecord record = untouched_record();
  img_decode_png_bytes(file.data(), file.size(), &record);
  return record;
}

// What the reader makes of the benchmark's picture (written by libpng at its default settings) and
// of damaged pictures of every layout, recorded before the reader was last reworked. libpng's file
// is recorded too, so that a different libpng or zlib shows as such rather than as a reader fault.
TEST(PngRead, PicturesStayAsRecorded) {
  TempFolder folder("pinned");
  const Bytes playfield = bench_inputs::playfield_picture();
  const std::string path = folder / "playfield.png";
  ASSERT_TRUE(libpng_write(path, bench_inputs::PLAYFIELD_WIDTH, bench_inputs::PLAYFIELD_HEIGHT, 6,
                           playfield));
  const Bytes file = read_file(path);
  PictureDigest libpng_file;
  libpng_file.add(file.data(), file.size());

  PictureDigest bench;
  ImageRecord record = untouched_record();
  img_read_png(path.c_str(), &record);
  ASSERT_FALSE(is_untouched(record));
  EXPECT_EQ(pixels_of(record), playfield);
  bench.add_record(record);
  std::free(record.pixels);

  PictureDigest bench_damaged;
  for (const Bytes& copy : damaged_pictures(file, 8, 59)) {
    record = decode(copy);
    bench_damaged.add_record(record);
    if (!is_untouched(record)) std::free(record.pixels);
  }

  PictureDigest layouts;
  uint32_t seed = 17;
  for (int colour_type : {0, 2, 3, 6}) {
    PngFixture fixture = picture(61, 37, colour_type, colour_type + 40);
    fixture.filters = {4, 1, 0, 3, 2, 4, 4, 7};
    fixture.idat_pieces = 3;
    std::vector<Bytes> files = damaged_pictures(make_png(fixture), 40, next_random(seed));
    for (uint32_t taller : {38u, 300u}) {  // the stream ends before the picture does
      Bytes cut = make_png(fixture);
      for (int k = 0; k < 4; ++k) cut[20 + k] = static_cast<uint8_t>(taller >> (24 - 8 * k));
      fix_checksums(cut);
      files.push_back(cut);
    }
    for (const Bytes& copy : files) {
      record = decode(copy);
      layouts.add_record(record);
      if (!is_untouched(record)) std::free(record.pixels);
    }
  }

  EXPECT_EQ(hex(libpng_file.value), "0x38e16e7685fe3cca")
      << "libpng's file is not the recorded one";
  EXPECT_EQ(hex(bench.value), "0x2110132651cd7315");
  EXPECT_EQ(hex(bench_damaged.value), "0x44c425547dbb71f8");
  EXPECT_EQ(hex(layouts.value), "0x148eba2255d2e510");
}

// ---- Writer -------------------------------------------------------------------------------------

struct Rgba {
  uint32_t width, height;
  Bytes pixels;
};

Rgba rgba_picture(uint32_t width, uint32_t height, uint32_t seed) {
  Rgba picture{width, height, random_bytes(size_t(width) * height * 4, seed)};
  for (size_t i = 0; i < picture.pixels.size(); i += 4) {  // gradients, so matches occur
    const size_t x = (i / 4) % width, y = (i / 4) / width;
    picture.pixels[i] = static_cast<uint8_t>(x * 3);
    picture.pixels[i + 1] = static_cast<uint8_t>(y * 5 + (picture.pixels[i + 1] & 3));
  }
  return picture;
}

std::string write_picture(const TempFolder& folder, const Rgba& picture,
                          const char* name = "shot.png") {
  ImageRecord record{const_cast<uint8_t*>(picture.pixels.data()), int32_t(picture.width),
                     int32_t(picture.height), 0, 0};
  img_write_png((folder / name).c_str(), &record);
  return folder / name;
}

Bytes rgb_of(const Rgba& picture) {
  Bytes rgb;
  for (size_t i = 0; i < picture.pixels.size(); i += 4)
    rgb.insert(rgb.end(), picture.pixels.begin() + i, picture.pixels.begin() + i + 3);
  return rgb;
}

TEST(PngWrite, OnePixelFileHasTheLayoutOfTheFormat) {
  TempFolder folder("write");
  const Bytes file = read_file(write_picture(folder, {1, 1, {0x12, 0x34, 0x56, 0x78}}));
  ASSERT_GE(file.size(), 8u + 25 + 12 + 12);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8),
            (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
  EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 33),
            (Bytes{0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,    0,    0,    1,   0,
                   0, 0, 1, 8,  2,   0,   0,   0,   0x90, 0x77, 0x53, 0xDE}));
  const uint32_t idat_length = (file[33] << 24) | (file[34] << 16) | (file[35] << 8) | file[36];
  EXPECT_EQ(Bytes(file.begin() + 37, file.begin() + 41), (Bytes{'I', 'D', 'A', 'T'}));
  ASSERT_EQ(file.size(), 33 + 12 + idat_length + 12u) << "exactly one IDAT, then IEND";
  const Bytes zlib_stream(file.begin() + 41, file.begin() + 41 + idat_length);
  EXPECT_EQ(zlib_stream[0], 0x78);
  EXPECT_EQ(zlib_stream[1], 0x9C);
  Bytes rows(16);
  uLongf rows_size = rows.size();
  ASSERT_EQ(uncompress(rows.data(), &rows_size, zlib_stream.data(), idat_length), Z_OK)
      << "Adler-32 checked";
  rows.resize(rows_size);
  EXPECT_EQ(rows, (Bytes{1, 0x12, 0x34, 0x56}));
  EXPECT_EQ(Bytes(file.end() - 12, file.end()),
            (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST(PngWrite, LibpngAndOurReaderReadBackTheSamePixels) {
  TempFolder folder("roundtrip");
  for (const Rgba& picture : {rgba_picture(1, 1, 1), rgba_picture(3, 2, 2),
                              rgba_picture(640, 64, 3), rgba_picture(257, 300, 4)}) {
    SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
    const std::string path = write_picture(folder, picture);
    uint32_t width = 0, height = 0;
    EXPECT_EQ(libpng_read_rgb(path, width, height), rgb_of(picture));
    EXPECT_EQ(width, picture.width);
    EXPECT_EQ(height, picture.height);

    ImageRecord record = untouched_record();
    img_read_png(path.c_str(), &record);
    ASSERT_FALSE(is_untouched(record));
    EXPECT_EQ(record.has_alpha, 0);
    EXPECT_EQ(record.is_grey, 0);
    Bytes opaque = picture.pixels;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    EXPECT_EQ(pixels_of(record), opaque);
    std::free(record.pixels);
  }
}

TEST(PngWrite, NothingIsWrittenWithoutAPictureOrAFolder) {
  TempFolder folder("nowrite");
  ImageRecord empty{nullptr, 4, 4, 0, 0};
  img_write_png((folder / "empty.png").c_str(), &empty);
  Bytes pixels(16, 1);
  ImageRecord no_width{pixels.data(), 0, 4, 0, 0};
  img_write_png((folder / "zero.png").c_str(), &no_width);
  EXPECT_FALSE(fs::exists(folder / "empty.png"));
  EXPECT_FALSE(fs::exists(folder / "zero.png"));
  ImageRecord one{pixels.data(), 2, 2, 0, 0};
  img_write_png((folder / "missing/folder/shot.png").c_str(), &one);
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(PngChecksums, MatchZlib) {
  const Bytes data = random_bytes(100000, 8);
  EXPECT_EQ(~img_crc32(data.data(), data.size()),
            crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(img_adler32(data.data(), data.size()),
            adler32(1, data.data(), static_cast<uInt>(data.size())));
  const uint8_t iend[] = {'I', 'E', 'N', 'D'};
  EXPECT_EQ(~img_crc32(iend, 4), 0xAE426082u);
  EXPECT_EQ(img_adler32(nullptr, 0), 1u);
}

}  // namespace
