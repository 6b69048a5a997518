// What every harness shares: one private temporary folder, where the readers that take a path
// find the input (and which becomes the working folder of the readers that open fixed names);
// and the taking of a few control bytes from the front of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The folder (made on first use, removed at exit).
const std::string& fuzz_folder();
// Makes the folder the working folder. Only for readers of fixed relative names: libFuzzer reads
// corpus folders given as relative paths after this, so those are then looked for in it.
void fuzz_enter_folder();

// Writes the bytes to `name` inside the folder, making its subfolders; returns the path.
std::string fuzz_write_file(const char* name, const uint8_t* data, size_t size);

// The input left after the control bytes taken from its front.
struct FuzzInput {
  const uint8_t* data;
  size_t size;
};

uint8_t fuzz_take_u8(FuzzInput* input);  // 0 once the input is used up
uint16_t fuzz_take_u16(FuzzInput* input);

// Fills `size` bytes with the bytes given, repeated (zeros when none are given).
void fuzz_fill_repeating(uint8_t* out, size_t size, const uint8_t* data, size_t data_size);

// Puts every chunk checksum of a PNG file right, as far as the chunk lengths fit the file.
void fuzz_fix_png_checksums(std::vector<uint8_t>* file);

// Expands zero runs: a 0 byte and the 16-bit little-endian n after it stand for n + 1 zeros,
// any other byte for itself (a 0 cut short by the end of the input, for one zero). A harness of a
// fixed-size file that is mostly zeros takes it this way in a few hundred bytes, so that the
// mutations land on what the file holds. The output, in `out` (a vector the harness keeps, so
// that a run costs no fresh 100 KB block), stops at `limit` bytes.
void fuzz_expand_zero_runs(const uint8_t* data, size_t size, size_t limit,
                           std::vector<uint8_t>* out);
