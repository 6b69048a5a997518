// More path resolver cases: which components are matched, and what is kept as given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

// A small tree is created on disk, then paths that differ from it in case or separators are
// resolved and compared as strings. Components are corrected from left to right until one is not
// found.
TEST(FilesResolverTest, MatchesEachMissingComponentAndKeepsTheRest) {
  const TempFolder temp("resolve");
  const fs::path root = temp.path();
  fs::create_directories(root / "data" / "tables" / "space" / "sound");
  std::ofstream(root / "data" / "tables" / "space" / "sound" / "music.zik") << "M";
  fs::create_directories(root / "Mixed");
  std::string r = root.string();
  // The dot components stay in the result, so "TABLES/../tables" is corrected on both sides of
  // ".." and not shortened. A trailing slash also stays.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {r + "/data/tables/space/sound/MUSIC.ZIK", r + "/data/tables/space/sound/music.zik"},
      {r + "\\DATA\\tables\\SPACE\\Sound\\music.zik", r + "/data/tables/space/sound/music.zik"},
      {r + "/data/./TABLES/../tables/Space", r + "/data/./tables/../tables/space"},
      {r + "/mixed", r + "/Mixed"},
      {r + "/Mixed", r + "/Mixed"},                                // exact: unchanged
      {r + "/DATA/missing/SOUND/x", r + "/data/missing/SOUND/x"},  // after a gap, as given
      {r + "/data/tables/", r + "/data/tables/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(plat_resolve_path(c.in.c_str()), c.out) << c.in;
  // A null path gives an empty string, like an empty one.
  EXPECT_EQ(plat_resolve_path(nullptr), "");
}
