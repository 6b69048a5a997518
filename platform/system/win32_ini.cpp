// The INI reader behind GetPrivateProfileStringA.
#include "platform/win32_ini.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

// Looks up one value in an INI file by scanning it from the top on each call, with nothing kept in
// between. GetPrivateProfileStringA opens the file, plat_ini_find walks its lines and stops at the
// first matching key, and plat_copy_out cuts the result to the caller's buffer. Section and key
// names match regardless of case, and the caller's default stands in when the file or the key is
// missing.
std::string plat_trim(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

std::string plat_unquote(const std::string& value) {
  // The size check keeps a lone quote character, which is both front and back, from passing as a
  // pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Reads one line of any length, ended by CR LF, LF or CR alone; false at the end of the file.
bool plat_read_line(FILE* file, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') return true;
    if (c == '\r') {
      int next = std::fgetc(file);
      // After a CR alone this character already belongs to the next line, so it goes back.
      if (next != '\n' && next != EOF) std::ungetc(next, file);
      return true;
    }
    line->push_back(static_cast<char>(c));
  }
  // A last line without a line ending still counts; only an empty rest means the end.
  return !line->empty();
}

// The value of key in section, when the file has it.
bool plat_ini_find(FILE* file, const char* section, const char* key, std::string* value) {
  std::string line;
  bool in_section = false;
  bool first_line = true;
  while (plat_read_line(file, &line)) {
    // A UTF-8 byte order mark would hide a leading '[' and the first section would be missed.
    if (first_line && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first_line = false;
    std::string text = plat_trim(line);
    if (text.empty() || text[0] == ';') continue;
    if (text[0] == '[') {
      size_t close = text.find(']');
      // In "[Video]" the ']' is at 6, so the name is the 5 characters from 1; without a ']' it
      // runs to the end of the line.
      std::string name =
          plat_trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      in_section = strcasecmp(name.c_str(), section) == 0;
      continue;
    }
    if (!in_section) continue;
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    if (strcasecmp(plat_trim(text.substr(0, equals)).c_str(), key) != 0) continue;
    *value = plat_unquote(plat_trim(text.substr(equals + 1)));
    return true;
  }
  return false;
}

DWORD plat_copy_out(const std::string& value, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // One byte is kept for the terminator: 10 characters into a size of 8 copy 7 and return 7.
  DWORD count = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
  std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
  return count;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file_name) {
  if (!section || !key) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return plat_copy_out("", buffer, size);
  }
  // Windows drops trailing blanks of the default.
  std::string fallback = default_value ? default_value : "";
  // For an all-blank default the search gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  fallback.erase(fallback.find_last_not_of(' ') + 1);
  FILE* file = file_name ? plat_fopen(file_name, "rb") : nullptr;
  if (!file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return plat_copy_out(fallback, buffer, size);
  }
  std::string value;
  bool found = plat_ini_find(file, section, key, &value);
  std::fclose(file);
  SetLastError(found ? ERROR_SUCCESS : 2);
  return plat_copy_out(found ? value : fallback, buffer, size);
}
