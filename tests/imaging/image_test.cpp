// Loading a picture by base name: which file wins, how the extension is cut, and what is left
// alone when nothing is found.
#include "imaging/internal/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "imaging/internal/png.h"
#include "picture_fixtures.h"

namespace {

using namespace fixtures;

// Each kind of file is told apart by its width: PNG 1, .jp2 2, .j2k 3.
void make_picture(const std::string& path) {
  // The name must have at least four characters, or the subtraction wraps round and substr throws.
  // Names that end in neither .png nor .jp2 fall through to a bare codestream of width 3, so
  // pic.bmp holds a JPEG 2000 picture too.
  const std::string extension = path.substr(path.size() - 4);
  if (extension == ".png") {
    Bytes pixels = {1, 2, 3, 4};
    ImageRecord record{pixels.data(), 1, 1, 0, 0};
    img_write_png(path.c_str(), &record);
    return;
  }
  J2kFixture fixture = j2k_fixture(extension == ".jp2" ? 2 : 3, 2, 3);
  fixture.container = extension == ".jp2";
  // A failed ASSERT returns from this helper only; the calling test runs on and then fails on the
  // width it expects.
  ASSERT_TRUE(make_j2k(path, fixture));
}

// Gives 0 when the load left the record as it was, which no fixture's width can be mistaken for.
// The pixels of a loaded record belong to the caller and are released with free.
int loaded_width(const std::string& path) {
  ImageRecord record = untouched_record();
  img_load_image(&record, path.c_str());
  if (is_untouched(record)) return 0;
  std::free(record.pixels);
  return record.width;
}

TEST(ImageLoad, ExtensionPriority) {
  struct Case {
    std::vector<const char*> files;
    int width;  // 0: nothing loaded
  };
  const Case cases[] = {
      {{"pic.jp2"}, 2},
      {{"pic.png", "pic.jp2"}, 1},
      {{"pic.png", "pic.jp2", "pic.j2k"}, 1},
      {{"pic.j2k"}, 3},
      {{"pic.jp2", "pic.j2k"}, 2},
      {{"pic.png", "pic.j2k"}, 1},
      {{"pic.bmp"}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    // Made inside the loop so that each case starts without the earlier files; a leftover pic.png
    // would win every later case.
    TempFolder folder("load");
    std::string listed;
    for (const char* file : c.files) {
      make_picture(folder / file);
      listed += std::string(file) + " ";
    }
    SCOPED_TRACE(listed);
    EXPECT_EQ(loaded_width(folder / "pic"), c.width);
    EXPECT_EQ(loaded_width(folder / "pic.bmp"), c.width) << "any extension is replaced";
    // The extension asked for earns no preference: with pic.jp2 and pic.j2k present, asking for
    // pic.png still gives width 2.
    EXPECT_EQ(loaded_width(folder / "pic.png"), c.width);
  }
}

TEST(ImageLoad, ExtensionIsCutAtTheLastDot) {
  TempFolder folder("cut");
  make_picture(folder / "a.b.png");
  make_picture(folder / "dir.jp2");
  fs::create_directories(folder.path() / "dir.v1");
  make_picture(folder / "dir.v1/name.j2k");
  // The cut leaves "a.b", which finds a.b.png; cutting at the name's first dot would leave "a" and
  // find nothing.
  EXPECT_EQ(loaded_width(folder / "a.b.c"), 1);
  EXPECT_EQ(loaded_width(folder / "dir.v1/name.j2k"), 3);
  // A '.' in a folder name is cut when the file name has none: "dir.v1/name" becomes "dir".
  EXPECT_EQ(loaded_width(folder / "dir.v1/name"), 2);
}

TEST(ImageLoad, LeadingDotIsKept) {
  TempFolder folder("dot");
  make_picture(folder / ".hidden.png");
  // The dot has to be the first character of the whole path, hence the bare name and the change of
  // current folder. That folder belongs to the whole process, so it is put back below, and EXPECT
  // lets the test reach that line even on a failure.
  const fs::path previous = fs::current_path();
  fs::current_path(folder.path());
  EXPECT_EQ(loaded_width(".hidden"), 1);
  fs::current_path(previous);
}

TEST(ImageLoad, WindowsStylePathsGoThroughTheResolver) {
  TempFolder folder("resolve");
  fs::create_directories(folder.path() / "gfx");
  make_picture(folder / "gfx/bumper.png");
  // The file on disk is gfx/bumper.png, so both the backslashes and the capitals must be resolved
  // before a case-sensitive file system can find it.
  EXPECT_EQ(loaded_width(folder.path().string() + "\\GFX\\Bumper"), 1);
}

TEST(ImageLoad, MissingOrOverlongNamesLeaveTheRecordUntouched) {
  TempFolder folder("long");
  // One record passes through all three calls without being renewed, so a write by an early call
  // also fails the later checks.
  ImageRecord record = untouched_record();
  img_load_image(&record, (folder / "nothing").c_str());
  EXPECT_TRUE(is_untouched(record));
  const std::string long_name = folder / std::string(600, 'x');
  img_load_image(&record, long_name.c_str());
  EXPECT_TRUE(is_untouched(record));
  img_load_image(&record, nullptr);
  EXPECT_TRUE(is_untouched(record));
}

// A picture that gives nothing is explained: which file was tried and what was wrong with it.
TEST(ImageLoad, AFailedLoadSaysWhatWasWrong) {
  TempFolder folder("why");
  PngFixture fixture;
  fixture.width = fixture.height = 2;
  fixture.samples = Bytes(2 * 2 * 3, 7);
  const Bytes good = make_png(fixture);
  // The PNG with one header byte (offset from the file's start) changed.
  const auto patched = [&good](std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    // Each case patches a fresh copy, so changes don't add up. The header's checksum is not
    // renewed, so the expected reasons need the header fields to be judged before any checksum
    // complaint.
    Bytes file = good;
    for (const auto& [at, value] : bytes) file[at] = value;
    return file;
  };
  // PNG header numbers are big-endian: bytes 7F FF 00 00 at offset 16 make the width 0x7FFF0000 =
  // 2147418112. The cut at 20 bytes keeps the signature, the chunk's length and type and the
  // width, but loses the height.
  const struct {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"huge.png",
       patched(
           {{16, 0x7F}, {17, 0xFF}, {18, 0}, {19, 0}, {20, 0x7F}, {21, 0xFF}, {22, 0}, {23, 0}}),
       "declares 2147418112 x 2147418112 pixels, beyond the 16384 a side and 67108864 in all "
       "that a picture may have"},
      {"deep.png", patched({{24, 16}}), "has 16-bit samples; only 8-bit pictures are read"},
      {"grey_alpha.png", patched({{25, 4}}), "has PNG colour type 4, which is not read"},
      {"interlaced.png", patched({{28, 1}}),
       "is interlaced; only non-interlaced pictures are read"},
      {"text.png", Bytes{'h', 'e', 'l', 'l', 'o'}, "is not a PNG picture (no PNG signature)"},
      {"cut.png", Bytes(good.begin(), good.begin() + 20), "ends inside its PNG header"},
      {"empty.jp2", Bytes{}, "is not a JPEG 2000 picture that can be decoded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    write_file(path, c.bytes);
    ImageRecord record = untouched_record();
    img_load_image(&record, path.c_str());
    EXPECT_TRUE(is_untouched(record));
    // Must hold the path and the longest reason together, since a shortened message would fail the
    // exact comparison.
    char reason[512];
    img_explain_load_failure(path.c_str(), reason, sizeof reason);
    EXPECT_EQ(std::string(reason), path + ": " + c.reason);
    std::remove(path.c_str());
  }
  char reason[512];
  const std::string missing = folder / "nothing";
  img_explain_load_failure(missing.c_str(), reason, sizeof reason);
  // With no file to blame, the message opens with the name as it was passed, without an extension.
  EXPECT_EQ(std::string(reason), missing + ": no picture of that name (.png, .jp2 or .j2k)");
}

}  // namespace
