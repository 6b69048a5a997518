// Word reading shared by the readers of params.txt, present.txt and settings3d.txt.
#include "game/config/cfg_words.h"

#include <cctype>
#include <cstdio>

#include "platform/diagnostics.h"

// Splits an open text file into words through one reader that the caller passes to each call,
// since the line count and the last character carry over in it. Reading a word also consumes the
// blank that ends it, so line may already have moved on while word_line still names the word's own
// line.
CfgWordReader cfg_word_reader(FILE* file, const char* name) { return {file, name, 1, 1, EOF}; }

namespace {

// The next character, counting lines: a CR, or an LF that no CR came before, ends one.
int cfg_next_char(CfgWordReader& reader) {
  int c = std::getc(reader.file);
  if (c == '\r' || (c == '\n' && reader.previous != '\r')) reader.line++;
  reader.previous = c;
  return c;
}

// Callers test for EOF first, because the cast would turn it into an ordinary character value.
bool cfg_is_blank(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool cfg_read_word(CfgWordReader& reader, char* word, int size) {
  int c = cfg_next_char(reader);
  while (c != EOF && cfg_is_blank(c)) c = cfg_next_char(reader);
  if (c == EOF) return false;
  reader.word_line = reader.line;
  int length = 0;
  bool cut = false;
  for (; c != EOF && !cfg_is_blank(c); c = cfg_next_char(reader)) {
    if (length < size - 1)
      word[length++] = static_cast<char>(c);
    else
      cut = true;
  }
  word[length] = '\0';
  if (cut) {
    plat_printf("%s: line %d: a word longer than %d characters is cut there", reader.name,
                reader.word_line, size - 1);
  }
  return true;
}

const char* cfg_printable(const char* word, char* out, int size) {
  constexpr int escaped_length = 4;  // \xHH
  int length = 0;
  for (const char* p = word; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool printable = c >= 0x20 && c < 0x7F;
    // With size 48 a printable character is accepted up to length 43 (43 + 1 + 4 = 48), so 44
    // plain characters show whole and a 45th becomes "...", ending at 47 plus the zero.
    if (length + (printable ? 1 : escaped_length) + 4 > size) {  // room for "..." and the zero
      std::snprintf(out + length, static_cast<size_t>(size - length), "...");
      return out;
    }
    if (printable) {
      out[length++] = static_cast<char>(c);
    } else {
      length += std::snprintf(out + length, static_cast<size_t>(size - length), "\\x%02X", c);
    }
  }
  out[length] = '\0';
  return out;
}
