// INI files read a value at a time. The input's first two lines name the section and the key, its
// first byte the size of the value buffer; the rest is the file.
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/win32_ini.h"

namespace {

std::string take_line(FuzzInput* input) {
  const void* end = std::memchr(input->data, '\n', input->size);
  size_t length = end ? static_cast<const uint8_t*>(end) - input->data : input->size;
  std::string line(reinterpret_cast<const char*>(input->data), length);
  size_t used = end ? length + 1 : length;
  input->data += used;
  input->size -= used;
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input = {data, size};
  DWORD buffer_size = fuzz_take_u8(&input) % 80;
  std::string section = take_line(&input);
  std::string key = take_line(&input);
  std::string path = fuzz_write_file("html.ini", input.data, input.size);
  char buffer[80];
  std::memset(buffer, 0x5A, sizeof buffer);
  DWORD copied = GetPrivateProfileStringA(section.c_str(), key.c_str(), "default", buffer,
                                          buffer_size, path.c_str());
  if (buffer_size > 0 && (copied >= buffer_size || buffer[copied] != 0)) __builtin_trap();
  for (size_t i = buffer_size; i < sizeof buffer; ++i)
    if (buffer[i] != 0x5A) __builtin_trap();
  return 0;
}
