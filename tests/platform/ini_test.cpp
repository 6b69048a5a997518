// GetPrivateProfileStringA against small INI files written by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32_ini.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// SetUp writes two INI files to a temporary folder, and the tests look values up through read,
// which calls GetPrivateProfileStringA and checks the returned count against the text. The larger
// file gathers the awkward forms: a byte order mark, blanks around names, a repeated key, quotes,
// a comment and a last line without an end.
class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder / "data" / "txt");
    // GamePath also stands in [Other], ahead of [ path ], so a search that ignored sections would
    // return "wrong".
    std::ofstream(folder / "repertoire.ini", std::ios::binary)
        << "\xEF\xBB\xBF; settings of the installation\r\n"
           "[Other]\r\nGamePath=wrong\r\n"
           "[ path ]\r\n"
           "  gamepath =   C:\\Games\\Pin\\   \r\n"
           "GamePath=second\r\n"
           "Quoted=\"  spaced  \"\r\n"
           ";Hidden=1\r\n"
           "Empty=\r\n"
           "Long=" +
               std::string(3000, 'x') +
               "\r\n"
               "[Html]\r\nFileName=index.html";
    std::ofstream(folder / "data" / "txt" / "html.ini") << "[Html]\nFileName=.\\html\\end.html\n";
  }

  std::string read(const char* section, const char* key, const char* fallback, DWORD size = 1024,
                   const char* file = nullptr, DWORD* count = nullptr) {
    std::string name = file ? file : (folder / "repertoire.ini").string();
    // One byte more than the function is told of, filled with '#', so the text ends at the count
    // only if the function put a terminator there.
    std::string buffer(size + 1, '#');
    DWORD copied =
        GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, name.c_str());
    if (count) *count = copied;
    EXPECT_EQ(buffer.c_str(), buffer.substr(0, copied)) << "the count is the copied length";
    return buffer.substr(0, copied);
  }

  TempFolder temp{"ini"};
  const fs::path folder = temp.path();
};

TEST_F(IniTest, FindsValuesBySectionAndKeyIgnoringCase) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Path", "GamePath", "C:\\Games\\Pin\\"},  // first of two, blanks trimmed
      {"PATH", "GAMEPATH", "C:\\Games\\Pin\\"},
      {"Other", "GamePath", "wrong"},
      {"Path", "Quoted", "  spaced  "},  // one pair of quotes removed
      {"Path", "Empty", ""},
      {"Html", "FileName", "index.html"},  // last line without a line end
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.section, c.key, "DEFAULT"), c.value) << c.key;
}

TEST_F(IniTest, MissingFileSectionOrKeyGivesTheDefault) {
  EXPECT_EQ(read("Path", "Hidden", "C:\\ZUZUDUZI\\"), "C:\\ZUZUDUZI\\");  // commented out
  // The key exists in [Html] but not in [Path], so it counts as missing.
  EXPECT_EQ(read("Path", "FileName", "dflt  "), "dflt");  // trailing blanks of a default go
  EXPECT_EQ(read("Nowhere", "GamePath", "d"), "d");
  // A null default gives an empty string.
  EXPECT_EQ(read("Path", "GamePath", nullptr, 1024, "/nonexistent/x.ini"), "");
  EXPECT_EQ(read("Path", "GamePath", "d", 1024, "/nonexistent/x.ini"), "d");
}

TEST_F(IniTest, LongValuesAreCutToTheBuffer) {
  DWORD count = 0;
  // The terminator takes one place, so 1024 bytes hold 1023 characters, and the 4 bytes below hold
  // three.
  EXPECT_EQ(read("Path", "Long", "", 1024, nullptr, &count), std::string(1023, 'x'));
  EXPECT_EQ(count, 1023u);
  EXPECT_EQ(read("Path", "GamePath", "", 4, nullptr, &count), "C:\\");
  EXPECT_EQ(read("Path", "GamePath", "", 1, nullptr, &count), "");
  // With no buffer at all nothing is copied and the count is 0.
  EXPECT_EQ(GetPrivateProfileStringA("Path", "GamePath", "", nullptr, 0, "x.ini"), 0u);
}

TEST_F(IniTest, WindowsFileNamesGoThroughTheResolver) {
  fs::path start = fs::current_path();
  // The file name is relative, so the test moves into the folder and goes back afterwards, as the
  // current folder is shared by the whole process. The value itself comes back with its
  // backslashes unchanged.
  fs::current_path(folder);
  EXPECT_EQ(read("html", "filename", "", 1024, ".\\DATA\\Txt\\HTML.INI"), ".\\html\\end.html");
  fs::current_path(start);
}

}  // namespace
