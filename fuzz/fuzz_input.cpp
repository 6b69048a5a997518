// The harnesses' shared input handling: the private temporary folder (made once, entered, removed
// at exit), writing an input there under a name, taking control bytes from its front, and the
// repairs that let mutated bytes past a format's checksums and into its deeper readers.
#include "fuzz/fuzz_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // In memory where the system has a RAM file system: on a disk's file system, writing over
    // the same file each run makes the kernel flush it to the disk at every close, which left
    // the path-only readers' harnesses waiting on the disk most of the time.
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/velloran-fuzz-XXXXXX";
      if (mkdtemp(pattern.data())) {
        fuzz_folder_path = pattern;
        break;
      }
    }
    if (fuzz_folder_path.empty()) {
      std::perror("fuzz: cannot make a temporary folder");
      std::abort();
    }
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
  // Written over in place and then cut to its size: ext4 flushes a file cut to nothing at its
  // close, and a RAM file system gives back and takes again the pages of a file made anew.
  int file = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  bool written = file >= 0;
  for (size_t done = 0; written && done < size;) {
    ssize_t wrote = write(file, data + done, size - done);
    written = wrote > 0;
    done += written ? static_cast<size_t>(wrote) : 0;
  }
  written = written && ftruncate(file, static_cast<off_t>(size)) == 0;
  if (file >= 0) close(file);
  if (!written) {
    std::perror("fuzz: cannot write the input file");
    std::abort();
  }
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

void fuzz_fill_repeating(uint8_t* out, size_t size, const uint8_t* data, size_t data_size) {
  if (size == 0) return;
  if (data_size == 0) {
    std::memset(out, 0, size);
    return;
  }
  // Doubling what is already there: a byte at a time, a large fill was most of a run's time.
  size_t filled = std::min(data_size, size);
  std::memcpy(out, data, filled);
  while (filled < size) {
    size_t copied = std::min(filled, size - filled);
    std::memcpy(out + filled, out, copied);
    filled += copied;
  }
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

void fuzz_expand_zero_runs(const uint8_t* data, size_t size, size_t limit,
                           std::vector<uint8_t>* out) {
  out->clear();
  for (size_t at = 0; at < size && out->size() < limit;) {
    const void* zero = std::memchr(data + at, 0, size - at);
    const size_t literal_end = zero ? static_cast<const uint8_t*>(zero) - data : size;
    const size_t taken = std::min(literal_end - at, limit - out->size());
    out->insert(out->end(), data + at, data + at + taken);
    at = literal_end;
    if (at == size || out->size() == limit) break;
    size_t run = 1;
    if (at + 2 < size) run += data[at + 1] | size_t{data[at + 2]} << 8;
    at += 3;
    out->resize(out->size() + std::min(run, limit - out->size()), 0);
  }
}
