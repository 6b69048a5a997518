// Text streams, the rules-file opener and the top-level word scan (see stream.h).
#include "script/internal/stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include "pack/deflate.h"
#include "platform/files.h"
#include "script/internal/parser.h"
#include "script/internal/program.h"
#include "script/internal/scr_imports.h"

// ---- opening ------------------------------------------------------------------------------------

// A buffer of length + 2 bytes: the text, an LF at `end` and a zero byte behind it.
static void scr_stream_take_buffer(TextStream* stream, char* data, int32_t length) {
  data[length] = '\n';
  data[length + 1] = 0;
  stream->mode = SCR_STREAM_MEMORY;
  stream->data = data;
  stream->end = length;
  stream->position = stream->mark = 0;
  stream->line = stream->mark_line = 0;
}

// Rules files come with CR LF, LF or CR line ends, as the editor that saved them wrote them. Every
// reader here ends a line at the CR and steps over the LF behind it, so a lone LF or a lone CR
// becomes CR LF: a text reads the same whatever its line ends. A text that has only CR LF pairs
// is kept as it is. Takes `data` (`*length` bytes and two spare ones) and returns the buffer that
// holds the text, with two spare bytes behind it.
static char* scr_line_ends_to_crlf(char* data, int32_t* length) {
  int32_t n = *length, lone = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (data[i] == '\r' && (i + 1 == n || data[i + 1] != '\n')) lone++;
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) lone++;
  }
  if (lone == 0) return data;
  char* text = static_cast<char*>(malloc(static_cast<size_t>(n) + lone + 2));
  int32_t out = 0;
  for (int32_t i = 0; i < n; ++i) {
    const bool pair = data[i] == '\r' && i + 1 < n && data[i + 1] == '\n';
    if (data[i] == '\r' || data[i] == '\n') {
      text[out++] = '\r';
      text[out++] = '\n';
      i += pair;
    } else {
      text[out++] = data[i];
    }
  }
  free(data);
  *length = out;
  return text;
}

static void scr_stream_make_empty(TextStream* stream) {
  scr_stream_take_buffer(stream, static_cast<char*>(calloc(1, 2)), 0);
}

static bool scr_refuse_file(TextStream* stream, const char* path, const char* why) {
  scr_print("script: rules file %s: %s", path, why);
  scr_stream_make_empty(stream);
  return false;
}

// Reads a whole file into a new buffer with two spare bytes; null when it cannot be read.
static char* scr_read_file(const char* path, long* size, const char** why) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) {
    *why = "cannot be opened";
    return nullptr;
  }
  char* data = nullptr;
  *why = "cannot be read";
  if (fseek(file, 0, SEEK_END) == 0 && (*size = ftell(file)) >= 0 &&
      fseek(file, 0, SEEK_SET) == 0) {
    if (static_cast<unsigned long>(*size) > SCR_MAX_RULES_SIZE) {
      *why = "is too large";
    } else {
      data = static_cast<char*>(malloc(static_cast<size_t>(*size) + 2));
      if (fread(data, 1, static_cast<size_t>(*size), file) != static_cast<size_t>(*size)) {
        free(data);
        data = nullptr;
      }
    }
  }
  fclose(file);
  return data;
}

static uint32_t scr_read_le32(const char* bytes) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Packed files: inflated into a text of the declared size. A "zzz" text gets an LF behind it; a
// "zzw" text (mode-1 filtered) gets nothing but the hidden terminator every stream has. The stream
// is measured before anything is allocated: a header cannot claim more than its data gives, and a
// stream that falls short gives a text of the bytes it holds.
static bool scr_open_packed(TextStream* stream, const char* path, char* file, long size,
                            bool filtered) {
  uint32_t unpacked = scr_read_le32(file + 4), packed = scr_read_le32(file + 8);
  const uint8_t* deflated = reinterpret_cast<const uint8_t*>(file + 12);
  const char* refusal = nullptr;
  if (packed > static_cast<uint64_t>(size) - 12)
    refusal = "packed size exceeds the file";
  else if (unpacked > SCR_MAX_RULES_SIZE)
    refusal = "unpacked size is too large";
  if (refusal) {
    free(file);
    return scr_refuse_file(stream, path, refusal);
  }
  uint32_t available = pack_measure_inflate(deflated, packed, unpacked);
  if (available < unpacked) {
    scr_print("script: rules file %s: packed data gives %u of %u bytes", path,
              static_cast<unsigned>(available), static_cast<unsigned>(unpacked));
    unpacked = available;
  }
  char* text = static_cast<char*>(calloc(unpacked + 2, 1));
  if (filtered) {
    PackedBlock block = {PACK_FILTER_TWO_PLANES, static_cast<int32_t>(packed),
                         static_cast<int32_t>(unpacked), deflated};
    uint8_t* unpacked_bytes = pack_unpack_block(block);
    if (unpacked_bytes) memcpy(text, unpacked_bytes, unpacked);
    free(unpacked_bytes);
  } else {
    pack_inflate_size = unpacked;
    pack_node_count = 0;
    pack_inflate(deflated, packed, reinterpret_cast<uint8_t*>(text));
    pack_node_count = 0;
  }
  free(file);
  int32_t length = static_cast<int32_t>(unpacked);
  text = scr_line_ends_to_crlf(text, &length);
  scr_stream_take_buffer(stream, text, length);
  if (filtered) text[length] = 0;
  return true;
}

// Takes over `data` (the file's `size` bytes and two spare ones) as the stream's text, unpacking it
// first when it is packed.
static bool scr_open_file_bytes(TextStream* stream, const char* path, char* data, long size) {
  // A packed header is the magic with its zero byte and two sizes; anything else is plain text.
  bool zzz = size >= 12 && memcmp(data, "zzz", 4) == 0;
  bool zzw = size >= 12 && memcmp(data, "zzw", 4) == 0;
  if (zzz || zzw) return scr_open_packed(stream, path, data, size, zzw);
  int32_t length = static_cast<int32_t>(size);
  data = scr_line_ends_to_crlf(data, &length);
  scr_stream_take_buffer(stream, data, length);
  return true;
}

bool scr_open_text_file(TextStream* stream, const char* path) {
  long size = 0;
  const char* why = "";
  char* data = scr_read_file(path, &size, &why);
  if (!data) return scr_refuse_file(stream, path, why);
  return scr_open_file_bytes(stream, path, data, size);
}

bool scr_open_text_memory(TextStream* stream, const char* name, const void* bytes, size_t size) {
  if (size > SCR_MAX_RULES_SIZE) return scr_refuse_file(stream, name, "is too large");
  char* data = static_cast<char*>(malloc(size + 2));
  if (size) memcpy(data, bytes, size);
  return scr_open_file_bytes(stream, name, data, static_cast<long>(size));
}

void scr_open_string_stream(const char* text, TextStream* stream) {
  size_t newlines = 0, length = strlen(text);
  for (const char* p = text; *p; ++p) newlines += *p == '\n';
  char* data = static_cast<char*>(malloc(length + newlines + 3));
  size_t out = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') data[out++] = '\r';
    data[out++] = *p;
  }
  data[out] = 0;  // the zero byte is the last character of the stream
  scr_stream_take_buffer(stream, data, static_cast<int32_t>(out + 1));
  data[out + 2] = 0;
}

void scr_close_stream(TextStream* stream) {
  free(stream->data);
  stream->data = nullptr;
  stream->end = stream->position = 0;
}

// ---- readers ------------------------------------------------------------------------------------

static void scr_stream_step(TextStream* stream) {
  if (stream->data[stream->position] == '\r') stream->line++;
  stream->position++;
}

static bool scr_is_word_break(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void scr_read_word(TextStream* stream, char* destination, int size) {
  while (scr_stream_has_text(stream) && scr_is_word_break(stream->data[stream->position]))
    scr_stream_step(stream);
  int kept = 0;
  while (scr_stream_has_text(stream) && !scr_is_word_break(stream->data[stream->position])) {
    if (kept < size - 1) destination[kept++] = stream->data[stream->position];
    stream->position++;
  }
  destination[kept] = 0;
  if (scr_stream_has_text(stream)) scr_stream_step(stream);
}

void scr_stream_read_line(TextStream* stream, char* destination, int limit) {
  stream->line++;
  if (!scr_stream_has_text(stream)) return;
  int kept = 0;
  while (scr_stream_has_text(stream) && stream->data[stream->position] != '\r') {
    if (kept < limit - 1) destination[kept++] = stream->data[stream->position];
    stream->position++;
  }
  destination[kept] = 0;
  if (scr_stream_has_text(stream)) stream->position++;  // the CR, counted above
  while (scr_stream_has_text(stream) && stream->data[stream->position] == '\n') stream->position++;
}

void scr_stream_skip_to(char character, TextStream* stream) {
  while (scr_stream_has_text(stream) && stream->data[stream->position] != character)
    scr_stream_step(stream);
}

char scr_stream_get_char(TextStream* stream) {
  if (!scr_stream_has_text(stream)) return 0;
  char c = stream->data[stream->position];
  scr_stream_step(stream);
  return c;
}

bool scr_stream_read_until(char* destination, int size, TextStream* stream, char first,
                           char second) {
  int kept = 0;
  char c = 0;
  while (scr_stream_has_text(stream)) {
    c = stream->data[stream->position];
    scr_stream_step(stream);
    if (c == first || c == second) break;
    if (kept < size - 1) destination[kept++] = c;
    c = 0;
  }
  destination[kept] = 0;
  return c == first && c != 0;
}

bool scr_stream_read_delimited(char closing, char opening, TextStream* stream, char* destination,
                               int size) {
  while (scr_stream_has_text(stream) && stream->data[stream->position] != opening &&
         stream->data[stream->position] != closing)
    scr_stream_step(stream);
  if (!scr_stream_has_text(stream)) return true;
  if (stream->data[stream->position] == closing) return false;
  scr_stream_step(stream);
  scr_stream_read_until(destination, size, stream, closing, closing);
  return true;
}

// ---- the source reader --------------------------------------------------------------------------

struct ScriptKeyword {
  int type;
  const char* word;
};
// Type 13 selects the program parser.
static const ScriptKeyword scr_keywords[] = {{13, "PROG"}, {0, nullptr}};

// Scans an opened rules text for its program blocks, then closes it.
static void scr_read_source(TextStream* stream) {
  scr_clear_parse_log();  // a file without a program block leaves no older program's problems
  char word[SCR_WORD_SIZE];
  char rest[512];
  for (;;) {
    scr_read_word(stream, word, sizeof word);
    if (stream->position >= stream->end) break;
    if (strchr(word, '#')) {
      scr_stream_read_line(stream, rest, sizeof rest);
      continue;
    }
    if (!word[0]) continue;
    for (const ScriptKeyword* keyword = scr_keywords; keyword->type; ++keyword) {
      if ((keyword->type == 1 || keyword->type == 13) && strstr(word, keyword->word)) {
        scr_parse_program(stream);
        break;
      }
    }
  }
  scr_close_stream(stream);
}

// The table of a rules file ".../<table>/SCRIPT/code.txt" (any case), else the whole path.
static void scr_name_program(ScriptProgram* program, const char* path) {
  const char* end = path + strlen(path);
  const char* folder_end = nullptr;
  for (const char* p = path; p < end; ++p)
    if (*p == '/' && strncasecmp(p, "/SCRIPT/", 8) == 0) folder_end = p;
  const char* start = path;
  if (folder_end) {
    start = folder_end;
    while (start > path && start[-1] != '/') start--;
    end = folder_end;
  }
  snprintf(program->name, sizeof program->name, "%.*s", static_cast<int>(end - start), start);
}

void scr_load_source(const char* path) {
  if (!scr_current_program) return;
  scr_construct_programs();
  scr_name_program(scr_current_program, path);
  TextStream stream;
  scr_open_text_file(&stream, path);
  scr_read_source(&stream);
}

void scr_load_source_memory(const void* bytes, size_t size, const char* name) {
  if (!scr_current_program) return;
  scr_construct_programs();
  snprintf(scr_current_program->name, sizeof scr_current_program->name, "%s", name ? name : "");
  TextStream stream;
  scr_open_text_memory(&stream, name, bytes, size);
  scr_read_source(&stream);
}
