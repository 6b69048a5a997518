#include "fuzz/fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "imaging/imaging.h"

namespace {

std::string fuzz_folder_path;

void fuzz_remove_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(fuzz_folder_path, ignored);
}

}  // namespace

const std::string& fuzz_folder() {
  if (fuzz_folder_path.empty()) {
    char pattern[] = "/tmp/velloran-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) {
      std::perror("fuzz: cannot make a temporary folder");
      std::abort();
    }
    fuzz_folder_path = pattern;
    std::atexit(fuzz_remove_folder);
  }
  return fuzz_folder_path;
}

void fuzz_enter_folder() {
  if (chdir(fuzz_folder().c_str()) != 0) std::abort();
}

std::string fuzz_write_file(const char* name, const uint8_t* data, size_t size) {
  std::filesystem::path path = std::filesystem::path(fuzz_folder()) / name;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || (size && std::fwrite(data, 1, size, file) != size)) {
    std::perror("fuzz: cannot write the input file");
    std::abort();
  }
  std::fclose(file);
  return path.string();
}

uint8_t fuzz_take_u8(FuzzInput* input) {
  if (input->size == 0) return 0;
  input->size--;
  return *input->data++;
}

uint16_t fuzz_take_u16(FuzzInput* input) {
  uint16_t low = fuzz_take_u8(input);
  return static_cast<uint16_t>(low | fuzz_take_u8(input) << 8);
}

void fuzz_fix_png_checksums(std::vector<uint8_t>* file) {
  std::vector<uint8_t>& bytes = *file;
  img_make_crc_table();
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    size_t length = size_t{bytes[at]} << 24 | size_t{bytes[at + 1]} << 16 |
                    size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length > bytes.size() - at - 12) break;
    uint32_t crc = ~img_crc32(&bytes[at + 4], length + 4);
    for (int k = 0; k < 4; ++k)
      bytes[at + 8 + length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    at += length + 12;
  }
}
