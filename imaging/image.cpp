// Loading a picture by base name: the extension is cut and the three known ones are tried in order.
#include "imaging/internal/image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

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

const char* const img_extensions[] = {".png", ".jp2", ".j2k"};

// The first of the base name's candidates that opens, into candidate; its index in
// img_extensions, or -1 (none opens, or the name is too long to take an extension).
int img_find_candidate(const char* path, char (&candidate)[IMG_PATH_CAPACITY]) {
  char base[IMG_PATH_CAPACITY];
  const size_t length = std::strlen(path);
  if (length + 4 >= sizeof base) return -1;  // the name and a 4-character extension must fit
  std::memcpy(base, path, length + 1);
  img_cut_extension(base);
  for (int i = 0; i < static_cast<int>(std::size(img_extensions)); i++) {
    std::snprintf(candidate, sizeof candidate, "%s%s", base, img_extensions[i]);
    if (img_file_opens(candidate)) return i;
  }
  return -1;
}

}  // namespace

void img_load_image(ImageRecord* record, const char* path) {
  if (!record || !path) return;
  char candidate[IMG_PATH_CAPACITY];
  const int found = img_find_candidate(path, candidate);
  if (found == 0) img_read_png(candidate, record);
  if (found > 0) img_read_jpeg2000(candidate, record);
}

void img_explain_load_failure(const char* path, char* reason, size_t capacity) {
  char candidate[IMG_PATH_CAPACITY];
  const int found = img_find_candidate(path, candidate);
  if (found < 0) {
    std::snprintf(reason, capacity,
                  std::strlen(path) + 4 >= IMG_PATH_CAPACITY
                      ? "%.64s...: the name is too long for a picture"
                      : "%s: no picture of that name (.png, .jp2 or .j2k)",
                  path);
    return;
  }
  size_t size = 0;
  uint8_t* bytes = img_read_file(candidate, &size);
  char why[192];
  if (!bytes) {
    std::snprintf(why, sizeof why, "cannot be read");
  } else if (found == 0) {
    img_png_explain_refusal(bytes, size, why, sizeof why);
  } else {
    std::snprintf(why, sizeof why, "is not a JPEG 2000 picture that can be decoded");
  }
  std::free(bytes);
  std::snprintf(reason, capacity, "%s: %s", candidate, why);
}
