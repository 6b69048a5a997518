// Every source file of the tree opens with a comment on what it does, and every section banner
// has the one form "// ---- Name ----" filled with dashes to the column limit. Build folders
// (those holding a CMakeCache.txt) and hidden folders are not the project's sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path source_root = VELLORAN_SOURCE_DIR;
constexpr size_t COLUMN_LIMIT = 100;

// The loop holds the iterator itself rather than using a range-for, because skipping a folder is a
// call on the iterator. Paths come out relative to the root, the form that lines_of takes.
std::vector<std::string> source_files() {
  std::vector<std::string> files;
  for (auto entry = fs::recursive_directory_iterator(source_root);
       entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path& path = entry->path();
    if (entry->is_directory()) {
      // Cancelling the pending descent skips the folder's whole subtree, and the next ++ moves on
      // to its sibling. The root is not an entry of its own walk, so a checkout inside a hidden
      // folder is still read.
      if (path.filename().string().front() == '.' || fs::exists(path / "CMakeCache.txt"))
        entry.disable_recursion_pending();
      continue;
    }
    if (path.extension() == ".cpp" || path.extension() == ".h")
      files.push_back(fs::relative(path, source_root).string());
  }
  return files;
}

// A file that cannot be opened gives no lines: the opening-comment test then fails on it, while
// the banner test finds nothing to look at.
std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(source_root / file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// What is wrong with a banner line, empty when it has the form.
std::string banner_fault(const std::string& line) {
  // The line must hold something other than blanks, or substr would throw; is_banner_like has
  // already refused blank lines.
  const std::string text = line.substr(line.find_first_not_of(' '));
  if (text.find_first_not_of("/-= ") == std::string::npos) return "is a rule, not a banner";
  if (!starts_with(text, "// ---- ")) return "does not start with \"// ---- \"";
  if (line.size() != COLUMN_LIMIT) return "does not reach the column limit";
  // Index where the closing run of dashes begins. In "// ---- Name ----" the last other character
  // is the blank at 12, so this is 13 and text[12] must be that blank.
  const size_t dashes = text.find_last_not_of('-') + 1;
  if (dashes == text.size() || text[dashes - 1] != ' ') return "does not end in dashes";
  const size_t name = 8;
  if (dashes - 1 <= name || text[name] == ' ' || text[dashes - 2] == ' ') return "names no section";
  return "";
}

bool is_banner_like(const std::string& line) {
  const size_t indent = line.find_first_not_of(' ');
  if (indent == std::string::npos) return false;
  const std::string text = line.substr(indent);
  // Looser than the required form, so that a banner with three dashes or with equals signs is
  // still picked up and reported.
  return starts_with(text, "// ---") || starts_with(text, "// ===");
}

TEST(SourceCommentTest, EverySourceFileOpensWithAComment) {
  const std::vector<std::string> files = source_files();
  // Stops here on a wrong root, where the loop below would pass without having read a file.
  ASSERT_GT(files.size(), 500u) << "no sources under " << source_root;
  for (const std::string& file : files) {
    const std::vector<std::string> lines = lines_of(file);
    EXPECT_TRUE(!lines.empty() && starts_with(lines[0], "// ") && !is_banner_like(lines[0]))
        << file << " does not open with a comment on what it does";
  }
}

TEST(SourceCommentTest, EverySectionBannerHasTheOneForm) {
  for (const std::string& file : source_files()) {
    const std::vector<std::string> lines = lines_of(file);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!is_banner_like(lines[i])) continue;
      const std::string fault = banner_fault(lines[i]);
      EXPECT_EQ(fault, "") << file << ":" << i + 1 << ": " << lines[i];
    }
  }
}

}  // namespace
