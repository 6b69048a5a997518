// Small fixtures of the table tests: file helpers, and the shared temporary folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

inline void make_parent_folders(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
}

inline void write_file(const std::string& path, const std::string& text) {
  make_parent_folders(path);
  std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<uint8_t> read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  make_parent_folders(path);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The folder where the build wrote the demo data.
inline std::string demo_build_folder() { return VELLORAN_BUILD_DIR; }
