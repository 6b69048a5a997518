// The text stream through which the script language reads text, the rules-file opener (plain,
// "zzz" and "zzw" packed files) and the top-level word scan for the program block keyword.
// Every stream buffer holds at least one byte behind `end` and a zero byte behind that, and every
// reader stops at `end`, so no scan runs off the text.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextStream {
  int32_t mode;  // 2: the text is in memory
  char* data;
  int32_t position;
  int32_t end;
  int32_t mark;
  int32_t line;  // CR characters passed
  int32_t mark_line;
};

constexpr int32_t SCR_STREAM_MEMORY = 2;
constexpr uint32_t SCR_MAX_RULES_SIZE = 64u << 20;  // larger declared or real sizes are refused
constexpr int SCR_WORD_SIZE = 256;

// False (with a diagnostic on stderr and an empty stream) when the file cannot be read or its
// packed header does not fit the file.
bool scr_open_text_file(TextStream* stream, const char* path);
// The same for a file's bytes already in memory (copied; `name` is for the diagnostics).
bool scr_open_text_memory(TextStream* stream, const char* name, const void* bytes, size_t size);
void scr_open_string_stream(const char* text, TextStream* stream);
void scr_close_stream(TextStream* stream);

// Readers. Destinations are bounded by their size; the rest of an over-long piece is consumed.
void scr_read_word(TextStream* stream, char* destination, int size);
void scr_stream_read_line(TextStream* stream, char* destination, int limit);
void scr_stream_skip_to(char character, TextStream* stream);
char scr_stream_get_char(TextStream* stream);
bool scr_stream_read_until(char* destination, int size, TextStream* stream, char first,
                           char second);
bool scr_stream_read_delimited(char closing, char opening, TextStream* stream, char* destination,
                               int size);
inline bool scr_stream_has_text(const TextStream* stream) { return stream->position < stream->end; }
inline void scr_stream_set_mark(TextStream* stream) {
  stream->mark = stream->position;
  stream->mark_line = stream->line;
}
inline void scr_stream_to_mark(TextStream* stream) {
  stream->position = stream->mark;
  stream->line = stream->mark_line;
}
