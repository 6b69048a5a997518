// Every #include of the project's own headers against the targets CMake builds: a file includes
// only headers of its own target or of a target it links directly, and of another library only
// the headers that make its face (tests and benchmarks may also use its test hooks, and a test
// folder may use the internals of the libraries it tests). A face includes only faces, a
// library's other headers lie in internal/ folders, and a header under a library's internal/
// folder is its own and its tests'. The README's dependency table is held to the same links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Target {
  std::string name;
  bool library = false;
  std::vector<std::string> sources;  // paths from the source root
  std::set<std::string> links;       // the project's own targets, direct links only
  std::set<std::string> public_headers;
  std::set<std::string> hooks;
};

const fs::path source_root = VELLORAN_SOURCE_DIR;

// Libraries whose faces still include their own internals: the face rule holds every other
// library. A library leaves this list when its face is written by hand.
const std::set<std::string> faces_not_yet_held = {
    "velloran_writers",
    "velloran_demo_data",
};

std::vector<Target> read_targets() {
  std::vector<Target> targets;
  std::ifstream in(VELLORAN_TARGET_LIST);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, value, type;
    words >> kind >> value >> type;
    if (kind == "target") {
      targets.push_back({});
      targets.back().name = value;
      targets.back().library = type == "STATIC_LIBRARY";
    } else if (targets.empty()) {
      continue;
    } else if (kind == "source") {
      targets.back().sources.push_back(value);
    } else if (kind == "link") {
      targets.back().links.insert(value);
    } else if (kind == "public") {
      targets.back().public_headers.insert(value);
    } else if (kind == "hook") {
      targets.back().hooks.insert(value);
    }
  }
  return targets;
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

std::string folder_of(const std::string& path) { return fs::path(path).parent_path().string(); }
std::string stem_of(const std::string& path) {
  return (fs::path(path).parent_path() / fs::path(path).stem()).string();
}

// Tests and benchmarks: they may reach test hooks, and a test folder tests/<folder> the internals
// of the libraries built from <folder>.
bool is_test(const Target& target) {
  return !target.sources.empty() &&
         (starts_with(target.sources[0], "tests/") || starts_with(target.sources[0], "bench/"));
}

bool is_shared_test_header(const std::string& header) {
  return starts_with(header, "tests/") || starts_with(header, "bench/");
}

bool is_internal_header(const std::string& header) {
  return header.find("/internal/") != std::string::npos;
}

struct Project {
  std::vector<Target> targets;
  std::map<std::string, const Target*> by_name;

  explicit Project(std::vector<Target> list) : targets(std::move(list)) {
    for (const Target& target : targets) by_name[target.name] = &target;
  }

  // The target a header belongs to: the one with a source of the same name beside it, else the one
  // with the most sources in the nearest folder above it that holds any (in that folder itself
  // before its subfolders).
  // A header of tests/ or bench/ that no source stands beside, in a folder of several targets or of
  // a test scaffolding library, is shared by the tests: null.
  const Target* owner_of(const std::string& header) const {
    for (const Target& target : targets) {
      for (const std::string& source : target.sources) {
        if (stem_of(source) == stem_of(header)) return &target;
      }
    }
    for (fs::path folder = fs::path(header).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
      const Target* best = nullptr;
      size_t best_count = 0;
      int holders = 0;
      for (const Target& target : targets) {
        size_t count = 0;
        for (const std::string& source : target.sources) {
          if (folder_of(source) == folder.string())
            count += 1000;  // beside it before below it
          else if (starts_with(source, folder.string() + "/"))
            ++count;
        }
        if (count > 0) ++holders;
        if (count > best_count) best = &target, best_count = count;
      }
      if (best)
        return (holders > 1 || best->library) && is_shared_test_header(header) ? nullptr : best;
    }
    return nullptr;
  }

  // The files of a target: its sources, its face (which may stand in a folder of no source of its
  // own) and the headers in the sources' folders and those folders' internal/ folders that belong
  // to it.
  std::vector<std::string> files_of(const Target& target) const {
    std::set<std::string> files(target.sources.begin(), target.sources.end());
    files.insert(target.public_headers.begin(), target.public_headers.end());
    std::set<std::string> folders;
    for (const std::string& source : target.sources) {
      folders.insert(folder_of(source));
      if (fs::is_directory(source_root / folder_of(source) / "internal"))
        folders.insert(folder_of(source) + "/internal");
    }
    for (const std::string& folder : folders) {
      for (const auto& entry : fs::directory_iterator(source_root / folder)) {
        if (entry.path().extension() != ".h") continue;
        std::string header = fs::relative(entry.path(), source_root).string();
        if (owner_of(header) == &target) files.insert(header);
      }
    }
    return {files.begin(), files.end()};
  }
};

// The quoted includes of a file, as written.
std::vector<std::string> quoted_includes(const std::string& file) {
  std::vector<std::string> includes;
  std::ifstream in(source_root / file);
  std::string line;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 8, "#include") != 0) continue;
    size_t open = line.find('"', start);
    size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) includes.push_back(line.substr(open + 1, close - open - 1));
  }
  return includes;
}

// Whether a test target tests the library: the library's sources lie in the folder that the test's
// folder under tests/ mirrors.
bool tests_library(const Target& test, const Target& library) {
  if (!starts_with(test.sources[0], "tests/")) return false;
  std::string folder = folder_of(test.sources[0]).substr(6) + "/";
  for (const std::string& source : library.sources) {
    if (starts_with(source, folder)) return true;
  }
  return false;
}

// What is wrong with one include of a file of the target, empty when nothing.
std::string include_fault(const Project& project, const Target& target, const std::string& file,
                          const std::string& include) {
  std::string header = include;
  if (include.find('/') == std::string::npos) header = folder_of(file) + "/" + include;
  if (!fs::exists(source_root / header)) return "names a file that does not exist";
  const Target* owner = project.owner_of(header);
  if (!owner && is_shared_test_header(header)) return is_test(target) ? "" : "names a test header";
  if (!owner) return "names a header of no target";
  bool held_face = target.public_headers.count(file) && !faces_not_yet_held.count(target.name);
  if (held_face && !owner->public_headers.count(header)) return "is a face but names no face";
  if (owner == &target) return "";
  if (is_internal_header(header))
    return is_test(target) && tests_library(target, *owner)
               ? ""
               : "names an internal header of " + owner->name;
  // A test folder's own scaffolding serves other tests and benchmarks too.
  if (is_test(target) && is_test(*owner) && !owner->library) return "";
  if (!target.links.count(owner->name)) return "names " + owner->name + ", which it does not link";
  if (owner->public_headers.empty() || owner->public_headers.count(header)) return "";
  if (is_test(target) && owner->hooks.count(header)) return "";
  if (is_test(target) && tests_library(target, *owner)) return "";
  return "names an internal header of " + owner->name;
}

TEST(IncludeCheckTest, EveryIncludeNamesAHeaderOfALinkedLibraryFace) {
  Project project(read_targets());
  ASSERT_GT(project.targets.size(), 10u) << "no target list at " << VELLORAN_TARGET_LIST;
  int checked = 0;
  for (const Target& target : project.targets) {
    for (const std::string& file : project.files_of(target)) {
      for (const std::string& include : quoted_includes(file)) {
        ++checked;
        std::string fault = include_fault(project, target, file, include);
        EXPECT_EQ(fault, "") << file << " (" << target.name << ") includes \"" << include << "\"";
      }
    }
  }
  EXPECT_GT(checked, 500);
}

TEST(IncludeCheckTest, EveryLibraryFaceExists) {
  Project project(read_targets());
  for (const Target& target : project.targets) {
    if (!target.library || is_test(target)) continue;
    bool in_layout = !starts_with(target.sources[0], "tools/");
    if (in_layout) {
      EXPECT_FALSE(target.public_headers.empty()) << target.name << " has no face";
    }
    for (const std::string& header : target.public_headers) {
      EXPECT_TRUE(fs::exists(source_root / header)) << target.name << ": " << header;
      EXPECT_EQ(project.owner_of(header), &target) << header << " is not " << target.name << "'s";
    }
  }
}

// The game's concept folders keep their headers beside their sources: game/game.h is the face the
// layers above call, and the game's own files and tests share the rest.
const std::set<std::string> headers_beside_sources = {"velloran_game"};

TEST(IncludeCheckTest, EveryLibraryHeaderButItsFaceLiesInAnInternalFolder) {
  Project project(read_targets());
  int checked = 0;
  for (const Target& target : project.targets) {
    if (!target.library || is_test(target) || starts_with(target.sources[0], "tools/")) continue;
    if (headers_beside_sources.count(target.name)) continue;
    for (const std::string& file : project.files_of(target)) {
      if (fs::path(file).extension() != ".h") continue;
      if (target.public_headers.count(file) || target.hooks.count(file)) continue;
      ++checked;
      EXPECT_TRUE(is_internal_header(file))
          << file << " (" << target.name << ") is neither a face nor internal";
    }
  }
  EXPECT_GT(checked, 50);
}

// The README's library table: rows "| `velloran_x` | folder | `velloran_y`, `velloran_z` | why |".
std::map<std::string, std::set<std::string>> readme_links() {
  std::map<std::string, std::set<std::string>> rows;
  std::ifstream in(source_root / "README.md");
  std::string line;
  while (std::getline(in, line)) {
    if (!starts_with(line, "| `velloran_")) continue;
    std::vector<std::string> cells;
    std::stringstream row(line.substr(1));
    std::string cell;
    while (std::getline(row, cell, '|')) cells.push_back(cell);
    if (cells.size() < 3) continue;
    auto names = [](const std::string& text) {
      std::set<std::string> found;
      for (size_t open = text.find('`'); open != std::string::npos;
           open = text.find('`', text.find('`', open + 1) + 1)) {
        size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        found.insert(text.substr(open + 1, close - open - 1));
      }
      return found;
    };
    std::set<std::string> library = names(cells[0]);
    if (library.size() == 1) rows[*library.begin()] = names(cells[2]);
  }
  return rows;
}

// Whether a preprocessor line of the file tests VELLORAN_ASAN.
bool asks_for_the_sanitizer(const std::string& file) {
  std::ifstream in(source_root / file);
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line[start] == '#' &&
        line.find("VELLORAN_ASAN") != std::string::npos)
      return true;
  }
  return false;
}

// VELLORAN_ASAN is defined by one header; a file that tests it without including that header
// always takes its unsanitized branch, silently, as two tests once did.
TEST(IncludeCheckTest, EveryFileAskingForTheSanitizerIncludesItsHeader) {
  const std::string header = "tests/support/address_sanitizer.h";
  Project project(read_targets());
  int asking = 0;
  for (const Target& target : project.targets) {
    for (const std::string& file : project.files_of(target)) {
      if (file == header) continue;
      if (!asks_for_the_sanitizer(file)) continue;
      ++asking;
      const std::vector<std::string> includes = quoted_includes(file);
      EXPECT_NE(std::find(includes.begin(), includes.end(), header), includes.end())
          << file << " tests VELLORAN_ASAN without including " << header;
    }
  }
  EXPECT_GT(asking, 3);
}

TEST(IncludeCheckTest, ReadmeDependencyTableIsTheBuildsOwn) {
  Project project(read_targets());
  std::map<std::string, std::set<std::string>> rows = readme_links();
  for (const Target& target : project.targets) {
    if (!target.library || is_test(target)) continue;
    auto row = rows.find(target.name);
    if (row == rows.end()) {
      ADD_FAILURE() << target.name << " has no row in the README's library table";
      continue;
    }
    EXPECT_EQ(row->second, target.links) << target.name;
    rows.erase(row);
  }
  for (const auto& [name, links] : rows) ADD_FAILURE() << name << " is in the README, not built";
}

}  // namespace
