// A fresh folder for each test, made the working folder while the test runs, with small file
// helpers; the game's globals start as a fresh program has them, with the built-in settings and
// high scores, and are reset after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/config/cfg_folders.h"
#include "game/config/game_files.h"
#include "game/game.h"
#include "game/screens/hiscore_store.h"
#include "table/scene/table.h"
#include "tests/support/temp_folder.h"

class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset_state();
    cfg_set_builtin_settings();
    hiscore_set_defaults();
    std::snprintf(cfg_save_path, sizeof cfg_save_path, "%s/", folder.c_str());
    std::snprintf(cfg_root_folder, sizeof cfg_root_folder, "%s/root/", folder.c_str());
  }
  void TearDown() override {
    game_reset_state();
    table_data_reset_state();
  }

  static void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool exists(const std::string& path) { return std::filesystem::exists(path); }

  // A catalogue of the given table numbers, rows in order.
  static void set_catalogue(std::initializer_list<int> numbers) {
    table_count = 0;
    for (int number : numbers) table_numbers[table_count++] = number;
  }

  TempFolder temp{"game", TempFolder::WORKING};
  const std::string folder = temp.path().string();
};

// Lines of a captured diagnostic text.
inline int count_lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}
