// The JPEG 2000 loader on codestreams and .jp2 files written by OpenJPEG's encoder: component
// layouts, low 8 bits of deeper samples, and the files it must refuse.
#include "imaging/internal/jpeg2000.h"

#include <gtest/gtest.h>

#include "imaging/internal/png.h"

#include <chrono>

#include "picture_fixtures.h"

namespace {

using namespace fixtures;

// The bytes the loader must produce: the low 8 bits of each sample, RGBA for 3 and 4 components.
Bytes expected_pixels(const J2kFixture& fixture) {
  Bytes out;
  const size_t count = size_t(fixture.width) * fixture.height;
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < fixture.components; ++c)
      out.push_back(static_cast<uint8_t>(fixture.planes[c][i]));
    if (fixture.components == 3) out.push_back(255);
  }
  return out;
}

ImageRecord load(const std::string& path) {
  ImageRecord record = untouched_record();
  img_read_jpeg2000(path.c_str(), &record);
  return record;
}

TEST(Jpeg2000Read, ComponentLayoutsDecodeExactly) {
  struct Case {
    const char* name;
    int components;
    int precision;
    bool container;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"grey codestream", 1, 8, false, 17, 11},  {"RGB codestream", 3, 8, false, 40, 33},
      {"RGBA codestream", 4, 8, false, 16, 16},  {"RGB in a .jp2 file", 3, 8, true, 21, 9},
      {"RGBA in a .jp2 file", 4, 8, true, 8, 8}, {"grey in a .jp2 file", 1, 8, true, 5, 7},
      {"10-bit RGB", 3, 10, false, 12, 10},      {"10-bit grey in a .jp2 file", 1, 10, true, 9, 9},
  };
  TempFolder folder("j2k");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    J2kFixture fixture = j2k_fixture(c.width, c.height, c.components, c.precision);
    fixture.container = c.container;
    const std::string path = folder / (c.container ? "picture.jp2" : "picture.j2k");
    ASSERT_TRUE(make_j2k(path, fixture));
    ImageRecord record = load(path);
    ASSERT_FALSE(is_untouched(record));
    EXPECT_EQ(record.width, int32_t(c.width));
    EXPECT_EQ(record.height, int32_t(c.height));
    EXPECT_EQ(record.is_grey, c.components == 1);
    EXPECT_EQ(record.has_alpha, c.components == 4);
    EXPECT_EQ(pixels_of(record), expected_pixels(fixture));
    std::free(record.pixels);
  }
}

TEST(Jpeg2000Read, TenBitSampleKeepsItsLowEightBits) {
  TempFolder folder("j2k10");
  J2kFixture fixture = j2k_fixture(4, 4, 1, 10);
  fixture.planes[0][0] = 0x2FF;
  fixture.planes[0][1] = 0x100;
  ASSERT_TRUE(make_j2k(folder / "deep.j2k", fixture));
  ImageRecord record = load(folder / "deep.j2k");
  ASSERT_FALSE(is_untouched(record));
  EXPECT_EQ(record.pixels[0], 0xFF);
  EXPECT_EQ(record.pixels[1], 0x00);
  std::free(record.pixels);
}

TEST(Jpeg2000Read, UnusableFilesLeaveTheRecordUntouched) {
  TempFolder folder("j2kbad");
  J2kFixture subsampled = j2k_fixture(16, 16, 3);
  subsampled.chroma_subsampling = 2;
  ASSERT_TRUE(make_j2k(folder / "subsampled.j2k", subsampled));
  ASSERT_TRUE(make_j2k(folder / "two.j2k", j2k_fixture(8, 8, 2)));
  ASSERT_TRUE(make_j2k(folder / "five.jp2", j2k_fixture(8, 8, 5)));
  write_file(folder / "garbage.jp2", random_bytes(500, 2));
  write_file(folder / "empty.j2k", {});
  write_file(folder / "marker only.j2k", {0xFF, 0x4F, 0xFF, 0x51});
  for (const char* name : {"subsampled.j2k", "two.j2k", "five.jp2", "garbage.jp2", "empty.j2k",
                           "marker only.j2k", "missing.j2k"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(is_untouched(load(folder / name)));
  }
}

// A header declaring a picture beyond the largest the reader accepts (here 12 x 524300 pixels in
// 12 x 12 tiles, from a file of a few hundred bytes) is refused before any tile is decoded; the
// decoder took seconds over the tiles before the size was looked at.
TEST(Jpeg2000Read, APictureTooLargeIsRefusedFromItsHeader) {
  TempFolder folder("j2ktall");
  ASSERT_TRUE(make_j2k(folder / "small.j2k", j2k_fixture(12, 12, 1)));
  Bytes file = read_file(folder / "small.j2k");
  ASSERT_GE(file.size(), 16u);
  ASSERT_EQ(file[2], 0xFF);
  ASSERT_EQ(file[3], 0x51);  // the size segment follows the start of the codestream
  constexpr uint32_t TALL = 524300;
  for (int i = 0; i < 4; ++i) file[12 + i] = static_cast<uint8_t>(TALL >> (24 - 8 * i));
  write_file(folder / "tall.j2k", file);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(is_untouched(load(folder / "tall.j2k")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// Components all sampled alike are no subsampling: the picture is read at their size. The header
// refuses subsampled pictures before decoding; this is what it must not refuse.
TEST(Jpeg2000Read, ComponentsAllSampledAlikeGiveThePictureAtTheirSize) {
  TempFolder folder("j2khalf");
  J2kFixture fixture = j2k_fixture(15, 9, 3);
  fixture.first_subsampling = fixture.chroma_subsampling = 2;
  ASSERT_TRUE(make_j2k(folder / "half.j2k", fixture));
  ImageRecord record = load(folder / "half.j2k");
  ASSERT_FALSE(is_untouched(record));
  EXPECT_EQ(record.width, 8);
  EXPECT_EQ(record.height, 5);
  Bytes expected;
  for (size_t i = 0; i < 8 * 5; ++i) {
    for (int c = 0; c < 3; ++c) expected.push_back(static_cast<uint8_t>(fixture.planes[c][i]));
    expected.push_back(255);
  }
  EXPECT_EQ(pixels_of(record), expected);
  std::free(record.pixels);
}

// The memory entries give what the path form gives, accepted or refused; a kept buffer serves a
// smaller picture after a larger one (and a refused file leaves the record untouched).
TEST(Jpeg2000Read, MemoryEntriesGiveWhatThePathGives) {
  TempFolder folder("j2kmem");
  struct Case {
    const char* name;
    J2kFixture fixture;
    bool container;
  };
  J2kFixture subsampled = j2k_fixture(16, 16, 3);
  subsampled.chroma_subsampling = 2;
  const Case cases[] = {
      {"large RGBA.j2k", j2k_fixture(40, 33, 4), false},
      {"grey.jp2", j2k_fixture(5, 7, 1), true},
      {"subsampled.j2k", subsampled, false},
      {"RGB.jp2", j2k_fixture(21, 9, 3), true},
      {"five.j2k", j2k_fixture(8, 8, 5), false},
  };
  ImgKeptPixels kept = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    J2kFixture fixture = c.fixture;
    fixture.container = c.container;
    ASSERT_TRUE(make_j2k(folder / c.name, fixture));
    const Bytes file = read_file(folder / c.name);
    ImageRecord from_path = load(folder / c.name);
    ImageRecord from_bytes = untouched_record();
    img_decode_jpeg2000_bytes(file.data(), file.size(), &from_bytes);
    ImageRecord from_kept = untouched_record();
    img_decode_jpeg2000_bytes_kept(file.data(), file.size(), &from_kept, &kept);
    for (const ImageRecord* record : {&from_bytes, &from_kept}) {
      EXPECT_EQ(is_untouched(*record), is_untouched(from_path));
      if (is_untouched(from_path)) continue;
      EXPECT_EQ(record->width, from_path.width);
      EXPECT_EQ(record->height, from_path.height);
      EXPECT_EQ(record->has_alpha, from_path.has_alpha);
      EXPECT_EQ(record->is_grey, from_path.is_grey);
      EXPECT_EQ(pixels_of(*record), pixels_of(from_path));
    }
    if (!is_untouched(from_kept)) {
      EXPECT_EQ(from_kept.pixels, kept.buffer);
    }
    if (!is_untouched(from_path)) std::free(from_path.pixels);
    if (!is_untouched(from_bytes)) std::free(from_bytes.pixels);
  }
  EXPECT_EQ(kept.capacity, size_t{40} * 33 * 4);  // grown once, for the first and largest
  img_free_kept_pixels(&kept);
}

TEST(Jpeg2000Read, TruncatedAndCorruptedCodestreamsEndCleanly) {
  TempFolder folder("j2kcut");
  ASSERT_TRUE(make_j2k(folder / "whole.jp2", [] {
    J2kFixture fixture = j2k_fixture(24, 20, 4);
    fixture.container = true;
    return fixture;
  }()));
  const Bytes whole = read_file(folder / "whole.jp2");
  uint32_t seed = 3;
  for (size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 40) {
    Bytes file(whole.begin(), whole.begin() + cut);
    if (cut % 2 && cut > 100) file[100 + next_random(seed) % (cut - 100)] ^= 0x5A;
    write_file(folder / "cut.jp2", file);
    ImageRecord record = load(folder / "cut.jp2");
    if (!is_untouched(record)) {  // a decoder that copes with the damage gives a whole picture
      EXPECT_EQ(record.width, 24);
      EXPECT_EQ(record.height, 20);
      std::free(record.pixels);
    }
  }
}

}  // namespace
