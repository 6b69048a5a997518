// Loading a picture by base name: the extension is cut and the three known ones are tried in order.
#include "imaging/internal/image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/internal/jpeg2000.h"
#include "imaging/internal/png.h"
#include "platform/files.h"

bool img_size_is_acceptable(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= IMG_MAX_SIDE && height <= IMG_MAX_SIDE &&
         width * height <= IMG_MAX_PIXELS;
}

uint8_t* img_read_file(const char* path, size_t* size) {
  *size = 0;
  FILE* file = plat_fopen(path, "rb");
  if (!file) return nullptr;
  uint8_t* bytes = nullptr;
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
    bytes = static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
    if (bytes &&
        std::fread(bytes, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
      std::free(bytes);
      bytes = nullptr;
    }
  }
  std::fclose(file);
  if (bytes) *size = static_cast<size_t>(length);
  return bytes;
}

namespace {

bool img_file_opens(const char* path) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// Cuts the extension: the last '.' at position 1 or later ends the name, even one that lies in a
// folder name when the file name has none.
void img_cut_extension(char* name) {
  for (size_t i = std::strlen(name); i-- > 1;) {
    if (name[i] == '.') {
      name[i] = '\0';
      return;
    }
  }
}

}  // namespace

void img_load_image(ImageRecord* record, const char* path) {
  if (!record || !path) return;
  char base[IMG_PATH_CAPACITY];
  char candidate[IMG_PATH_CAPACITY];
  const size_t length = std::strlen(path);
  if (length + 4 >= sizeof base) return;  // the name and a 4-character extension must fit
  std::memcpy(base, path, length + 1);
  img_cut_extension(base);
  static const char* const extensions[] = {".png", ".jp2", ".j2k"};
  for (const char* extension : extensions) {
    std::snprintf(candidate, sizeof candidate, "%s%s", base, extension);
    if (!img_file_opens(candidate)) continue;
    if (extension == extensions[0])
      img_read_png(candidate, record);
    else
      img_read_jpeg2000(candidate, record);
    return;
  }
}
