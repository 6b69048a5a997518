// File output of the generator.
#include "tools/demo_data/data_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

void demo_put_u8(ByteWriter* out, uint8_t value) { out->bytes.push_back(value); }

void demo_put_i32(ByteWriter* out, int32_t value) {
  // Shifting the unsigned form sends the low byte first whatever the machine's order: -2 is
  // written FE FF FF FF.
  uint32_t bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) demo_put_u8(out, (bits >> shift) & 0xFF);
}

void demo_put_f32(ByteWriter* out, float value) {
  int32_t bits;
  // Copies the bit pattern, not the number: 1.0f becomes 0x3F800000, written 00 00 80 3F.
  std::memcpy(&bits, &value, 4);
  demo_put_i32(out, bits);
}

void demo_put_zeros(ByteWriter* out, size_t count) { out->bytes.resize(out->bytes.size() + count); }

bool demo_write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code failure;
  // A failure here is not checked, as fopen then fails and reports it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), failure);
  FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only on closing, so a failed close also counts as a failed
  // write.
  if (file && std::fclose(file) != 0) written = false;
  if (!written) std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
  return written;
}

bool demo_write_text(const std::string& path, const std::string& text) {
  return demo_write_bytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}
