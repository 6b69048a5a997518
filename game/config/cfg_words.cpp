// Word reading shared by the readers of params.txt, present.txt and settings3d.txt.
#include "game/config/cfg_words.h"

#include <cctype>

#include "platform/diagnostics.h"

CfgWordReader cfg_word_reader(FILE* file, const char* name) { return {file, name, 1, 1}; }

namespace {

// The next character, counting lines.
int cfg_next_char(CfgWordReader& reader) {
  int c = std::getc(reader.file);
  if (c == '\n') reader.line++;
  return c;
}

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
