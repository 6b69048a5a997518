// The file layer's path resolution (Windows paths found case-insensitively, a missing file's name
// kept as given) and float-to-int conversion defined for every input.
#include "platform/files.h"
#include "platform/numeric.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

// The fixture writes one small file in nested lower-case folders, and the tests reach it by a
// Windows path in another case, both as a resolved string and through plat_fopen.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "data" / "tables" / "demo" / "script");
    std::ofstream(root / "data" / "tables" / "demo" / "script" / "code.txt") << "PROG";
  }
  // Declared before root, which is initialised from it.
  TempFolder temp{"files"};
  const fs::path root = temp.path();
};

TEST_F(FilesTest, ResolvesWindowsPathsCaseInsensitively) {
  std::string windows = root.string() + "\\DATA\\TABLES\\Demo\\SCRIPT\\CODE.TXT";
  EXPECT_EQ(plat_resolve_path(windows.c_str()),
            (root / "data" / "tables" / "demo" / "script" / "code.txt").string());
  FILE* file = plat_fopen(windows.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // One byte more than is read, so the text stays terminated for the comparison.
  char text[5] = {};
  EXPECT_EQ(fread(text, 1, 4, file), 4u);
  EXPECT_STREQ(text, "PROG");
  fclose(file);
}

TEST_F(FilesTest, KeepsTheGivenNameOfAFileThatDoesNotExist) {
  // The folder exists and is corrected to "data"; the file does not, so its own name keeps its
  // capitals.
  std::string wanted = root.string() + "/DATA/new.TXT";
  EXPECT_EQ(plat_resolve_path(wanted.c_str()), (root / "data" / "new.TXT").string());
  EXPECT_EQ(plat_fopen((root.string() + "/nothing/here").c_str(), "rb"), nullptr);
}

// Fractions are cut toward zero, NaN gives 0, and values out of range stop at the nearest limit.
TEST(NumericTest, FloatToIntIsDefinedForEveryInput) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{1.9, 1},
               {-1.9, -1},
               {std::nan(""), 0},
               {1e30, INT32_MAX},
               {-1e30, INT32_MIN},
               {std::numeric_limits<double>::infinity(), INT32_MAX},
               {2147483647.5, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(plat_float_to_int(c.in), c.out) << c.in;
  EXPECT_EQ(plat_wrap_add(INT32_MAX, 1), INT32_MIN);
  // The product is 2 to the power 32, whose low 32 bits are zero.
  EXPECT_EQ(plat_wrap_mul(65536, 65536), 0);
}
