// Writing the generator's files: little-endian binary records and plain texts, each file with
// the folders above it. The bytes depend only on the values given, never on the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ByteWriter {
  std::vector<uint8_t> bytes;
};

void demo_put_u8(ByteWriter* out, uint8_t value);
void demo_put_i32(ByteWriter* out, int32_t value);
void demo_put_f32(ByteWriter* out, float value);
void demo_put_zeros(ByteWriter* out, size_t count);

// Both return false (with a message) when the file cannot be written.
bool demo_write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool demo_write_text(const std::string& path, const std::string& text);
