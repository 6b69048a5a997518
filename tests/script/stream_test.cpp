// The rules file's text stream: plain and packed files, every line end opened as CR LF, missing
// files, refusals printed through the imports, and the line, word and delimited readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "packed_fixture.h"
#include "platform/diagnostics_capture.h"
#include "script/internal/scr_imports.h"
#include "script_fixture.h"

// An empty file opens successfully, unlike a missing one. The end index counts the file's bytes
// alone, so the line feed sits at data[end], outside the count: for "a" the end is 1 and data[1]
// holds it.
TEST(StreamTests, PlainFileEndsWithAnLineFeedBehindItsText) {
  for (size_t size : {0u, 1u, 7u, 8u}) {
    std::string text(size, 'a');
    TextStream stream;
    ASSERT_TRUE(scr_open_text_file(&stream, write_fixture("plain.txt", text).c_str()));
    EXPECT_EQ(stream.end, static_cast<int32_t>(size));
    EXPECT_EQ(stream.data[stream.end], '\n');
    EXPECT_EQ(stream.mode, SCR_STREAM_MEMORY);
    EXPECT_EQ(stream.position, 0);
    EXPECT_EQ(stream.line, 0);
    scr_close_stream(&stream);
  }
}

// Three near misses of a packed header: three letters without the zero that completes the magic,
// the full magic in 8 bytes where the header takes 12, and a long enough text whose fourth byte is
// not zero. Each must keep its bytes unchanged.
TEST(StreamTests, ShortOrUnterminatedMagicIsPlainText) {
  for (std::string bytes :
       {std::string("zzz", 3), std::string("zzz\0abcd", 8), std::string("zzzzabcdefghijkl")}) {
    TextStream stream;
    ASSERT_TRUE(scr_open_text_file(&stream, write_fixture("magic.txt", bytes).c_str()));
    EXPECT_EQ(stream.end, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(memcmp(stream.data, bytes.data(), bytes.size()), 0);
    scr_close_stream(&stream);
  }
}

// A failed open still leaves a stream that can be closed, with end 0. Loading an absent file gives
// no status here, so the test looks for the missing LOOP function instead.
TEST(StreamTests, MissingFileGivesAnEmptyStream) {
  TextStream stream;
  EXPECT_FALSE(scr_open_text_file(&stream, (fixture_folder() + "/absent.txt").c_str()));
  EXPECT_EQ(stream.end, 0);
  scr_close_stream(&stream);
  ScriptProgram* program = fresh_program();
  scr_load_source((fixture_folder() + "/absent.txt").c_str());
  EXPECT_EQ(program->loop_function, nullptr);
}

// The refusal's line goes to the platform's sink, to a print the host installs instead, or
// nowhere without one; the reset puts the sink back.
TEST(StreamTests, RefusalIsPrintedThroughTheScriptImports) {
  const std::string path = fixture_folder() + "/absent.txt";
  const std::string line = "script: rules file " + path + ": ";
  auto refuse = [&] {
    TextStream stream;
    EXPECT_FALSE(scr_open_text_file(&stream, path.c_str()));
    scr_close_stream(&stream);
  };
  // The capture starts before the refusal so that it holds this text alone. rfind with position 0
  // is a prefix test, which leaves the reason after the colon open.
  plat_diagnostics_capture_start();
  refuse();
  EXPECT_EQ(plat_diagnostics_capture_take().rfind(line, 0), 0u);

  // Static, because a lambda converts to a plain function pointer only when it captures nothing.
  // It outlives the test body, so it is cleared in case the test runs again in one process.
  static std::vector<std::string> lines;
  lines.clear();
  scr_imports.print = [](const char* text) { lines.push_back(text); };
  plat_diagnostics_capture_start();
  refuse();
  // With no print installed the second refusal is silent. One capture spans both refusals: it must
  // stay empty while the host's list holds exactly one line.
  scr_imports.print = nullptr;
  refuse();
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(line, 0), 0u);

  scr_reset_imports();
  plat_diagnostics_capture_start();
  refuse();
  EXPECT_NE(plat_diagnostics_capture_take(), "");
}

// Here the end index includes the string's closing zero: a, CR, LF, b and the zero make 5, and the
// extra line feed follows at data[5]. A stream opened from a file counts no such zero.
TEST(StreamTests, StringStreamTurnsLineFeedsIntoCrLf) {
  TextStream stream;
  scr_open_string_stream("a\nb", &stream);
  EXPECT_EQ(stream.end, 5);
  EXPECT_EQ(std::string(stream.data, 6), std::string("a\r\nb\0\n", 6));
  scr_close_stream(&stream);
}

// A 256-byte buffer holds 255 characters and the zero, so the first line just fits. Of the 300
// y's, 255 are copied and the other 45 are skipped, since the next read must give "z" and not the
// remainder.
TEST(StreamTests, LineReaderCutsLongLinesAndCountsLines) {
  std::string exact(255, 'x'), longer(300, 'y');
  TextStream stream;
  scr_open_string_stream((exact + "\n" + longer + "\nz").c_str(), &stream);
  char line[256];
  scr_stream_read_line(&stream, line, 256);
  EXPECT_EQ(std::string(line), exact);
  scr_stream_read_line(&stream, line, 256);
  EXPECT_EQ(std::string(line), std::string(255, 'y'));
  scr_stream_read_line(&stream, line, 256);
  EXPECT_STREQ(line, "z");
  EXPECT_EQ(stream.line, 3);
  // A marker text tells an untouched buffer from one that was set to an empty string.
  strcpy(line, "kept");
  scr_stream_read_line(&stream, line, 256);  // at the end: nothing copied, the line still counts
  EXPECT_STREQ(line, "kept");
  EXPECT_EQ(stream.line, 4);
  scr_close_stream(&stream);
}

// A rules file saved with LF or CR line ends opens, plain or packed, into the text its CR LF form
// gives, so every reader (lines, words, statements) and the line count see the same text.
TEST(StreamTests, EveryKindOfLineEndOpensAsCrLf) {
  const std::string crlf_text = "a\r\n\r\nb c\r\nd\r\n";
  const struct {
    const char* kind;
    std::string text;
  } line_ends[] = {
      {"CR LF", crlf_text},
      {"LF", "a\n\nb c\nd\n"},
      {"CR", "a\r\rb c\rd\r"},
      {"mixed", "a\n\r\nb c\rd\n"},
  };
  const struct {
    const char* form;
    std::string (*bytes)(const std::string& text);
  } forms[] = {
      {"plain", [](const std::string& text) { return text; }},
      {"zzz", [](const std::string& text) { return packed_rules(text, false); }},
      {"zzw", [](const std::string& text) { return packed_rules(text, true); }},
  };
  for (const auto& form : forms) {
    for (const auto& line_end : line_ends) {
      SCOPED_TRACE(std::string(form.form) + ", " + line_end.kind);
      TextStream stream;
      ASSERT_TRUE(scr_open_text_file(&stream,
                                     write_fixture("ends.txt", form.bytes(line_end.text)).c_str()));
      // The length is given explicitly because the text need not be followed by a zero. The
      // assertion stops here on a mismatch, before the reads below depend on the content.
      ASSERT_EQ(std::string(stream.data, stream.end), crlf_text);
      char line[256];
      scr_stream_read_line(&stream, line, sizeof line);
      EXPECT_STREQ(line, "a");
      scr_stream_read_line(&stream, line, sizeof line);
      EXPECT_STREQ(line, "");
      char word[16];
      // The words are b, c and d. The two line reads brought the count to 2, the line end behind c
      // makes it 3 and the one behind d makes it 4.
      scr_read_word(&stream, word, sizeof word);
      scr_read_word(&stream, word, sizeof word);
      scr_read_word(&stream, word, sizeof word);
      EXPECT_STREQ(word, "d");
      EXPECT_EQ(stream.line, 4);  // "d" ends at the fourth CR
      scr_close_stream(&stream);
    }
  }
}

TEST(StreamTests, WordAndDelimitedReadersStopAtTheEnd) {
  TextStream stream;
  scr_open_string_stream("  alpha\tbeta\ngamma", &stream);
  // Six bytes take five letters and the zero, exactly what "alpha" and "gamma" need.
  char word[6];
  scr_read_word(&stream, word, sizeof word);
  EXPECT_STREQ(word, "alpha");
  scr_read_word(&stream, word, sizeof word);
  EXPECT_STREQ(word, "beta");
  EXPECT_EQ(stream.line, 1);
  scr_read_word(&stream, word, sizeof word);
  EXPECT_STREQ(word, "gamma") << "cut to the destination";
  scr_close_stream(&stream);

  char out[32];
  scr_open_string_stream("ab;cd,ef", &stream);
  // The result tells which mark ended the read: true for the first one passed, false for the
  // second. The mark is not copied, and the next read starts behind it.
  EXPECT_TRUE(scr_stream_read_until(out, sizeof out, &stream, ';', ','));
  EXPECT_STREQ(out, "ab");
  EXPECT_FALSE(scr_stream_read_until(out, sizeof out, &stream, ';', ','));
  EXPECT_STREQ(out, "cd");
  scr_close_stream(&stream);

  scr_open_string_stream("x) (inner) rest", &stream);
  // A closing mark met before any opening one gives false.
  EXPECT_FALSE(scr_stream_read_delimited(')', '(', &stream, out, sizeof out));
  scr_stream_get_char(&stream);
  EXPECT_TRUE(scr_stream_read_delimited(')', '(', &stream, out, sizeof out));
  EXPECT_STREQ(out, "inner");
  strcpy(out, "kept");
  // No opening mark is left in " rest", yet the result is true and nothing is copied. True alone
  // therefore does not prove that a text was read.
  EXPECT_TRUE(scr_stream_read_delimited(')', '(', &stream, out, sizeof out));
  EXPECT_STREQ(out, "kept");
  scr_close_stream(&stream);
}

// The keyword may sit inside a longer word, as in xPROGx, but a '#' earlier on its line hides it,
// even in the middle of another word. Without the keyword the LOOP function is never built, which
// is what the cases observe.
TEST(StreamTests, ProgramKeywordIsFoundByContainment) {
  struct Case {
    const char* source;
    bool has_loop;
  } cases[] = {
      {"PROG\n{\nvoid LOOP()\n{\n}\n}\n", true},
      {"junk xPROGx more\n{\nvoid LOOP()\n{\n}\n}\n", true},
      {"#PROG\n{\nvoid LOOP()\n{\n}\n}\n", false},
      {"a#b PROG\n{\nvoid LOOP()\n{\n}\n}\n", false},
      {"nothing here\n{\nvoid LOOP()\n{\n}\n}\n", false},
  };
  for (const Case& c : cases) {
    // Each load empties the slot first, so a LOOP function from an earlier case cannot satisfy a
    // later one.
    ScriptProgram* program = load_rules(c.source);
    EXPECT_EQ(program->loop_function != nullptr, c.has_loop) << c.source;
  }
}

TEST(StreamTests, PackedFilesGiveExactlyTheirDeclaredText) {
  for (bool zzw : {false, true}) {
    for (size_t size : {1u, 2u, 999u, 1000u, 5001u}) {
      std::string text;
      // Lone CRs and LFs are widened to CR LF (see below), so the text holds none.
      for (size_t i = 0; i < size; ++i) {
        // The 13-character pattern is shifted by 0 to 2, so the text repeats only after 39
        // characters. At i = 12 the shift is 0 and the line feed becomes a point; at i = 24 the
        // same happens to the CR.
        char c = static_cast<char>("PROG {x=1;}\r\n"[i % 13] + i % 3);
        text += c == '\r' || c == '\n' ? '.' : c;
      }
      TextStream stream;
      ASSERT_TRUE(scr_open_text_file(&stream,
                                     write_fixture("packed.txt", packed_rules(text, zzw)).c_str()));
      ASSERT_EQ(stream.end, static_cast<int32_t>(size)) << zzw << " " << size;
      EXPECT_EQ(std::string(stream.data, size), text) << zzw << " " << size;
      // The byte behind the text depends on the packed form, so the end index, not a terminator,
      // marks where the text stops.
      EXPECT_EQ(stream.data[stream.end], zzw ? '\0' : '\n');
      scr_close_stream(&stream);
    }
  }
}

TEST(StreamTests, PackedHeadersThatDoNotFitAreRefused) {
  // The header is 12 bytes: the magic, the text size at offset 4 and the packed length at offset
  // 8. The text itself is also 12 bytes long.
  std::string good = packed_rules("PROG\r\n{\r\n}\r\n", false);
  std::string too_long =
      good.substr(0, 8) + le32(static_cast<uint32_t>(good.size())) + good.substr(12);
  std::string huge = good.substr(0, 4) + le32(0xFFFFFFFFu) + good.substr(8);
  // Dropping three bytes alone would make the packed length disagree with the file; the length is
  // rewritten below so that only the packed data falls short.
  std::string cut = good.substr(0, good.size() - 3);
  for (const std::string& bytes : {too_long, huge}) {
    TextStream stream;
    EXPECT_FALSE(scr_open_text_file(&stream, write_fixture("bad.txt", bytes).c_str()));
    EXPECT_EQ(stream.end, 0);
    scr_close_stream(&stream);
  }
  // A stream shorter than declared gives the bytes it holds, and is reported; a header that
  // claims the largest size over no data at all gets an empty text, not a 64 MB buffer.
  std::string short_stream =
      cut.substr(0, 8) + le32(static_cast<uint32_t>(cut.size() - 12)) + cut.substr(12);
  std::string claims_all = std::string("zzz", 4) + le32(SCR_MAX_RULES_SIZE) + le32(0);
  std::string zzw_claims_all = std::string("zzw", 4) + le32(SCR_MAX_RULES_SIZE) + le32(0);
  for (const std::string& bytes : {short_stream, claims_all, zzw_claims_all}) {
    TextStream stream;
    EXPECT_TRUE(scr_open_text_file(&stream, write_fixture("short.txt", bytes).c_str()));
    // Fewer than the 12 bytes of the full text, so the end reflects what was unpacked and not the
    // size the header declares.
    EXPECT_LT(stream.end, 12);
    EXPECT_EQ(stream.data[stream.end + 1], 0);
    scr_close_stream(&stream);
  }
}

// The inputs cover an empty text, a header cut short, plain text, both packed forms and a refused
// header, so the two ways in must agree on failure as well as on success.
TEST(StreamTests, MemoryFormOpensAndLoadsAsThePathFormDoes) {
  std::string good = packed_rules("PROG\r\n{\r\n}\r\n", false);
  std::string too_long =
      good.substr(0, 8) + le32(static_cast<uint32_t>(good.size())) + good.substr(12);
  std::string plain = crlf("PROG\n{\nvoid LOOP()\n{\nint a;\na=1;\n}\n}\n");
  for (const std::string& bytes :
       {std::string(), std::string("zzz\0abcd", 8), plain, packed_rules(plain, false),
        packed_rules(plain, true), too_long}) {
    TextStream from_path, from_memory;
    bool opened_path = scr_open_text_file(&from_path, write_fixture("same.txt", bytes).c_str());
    bool opened_memory = scr_open_text_memory(&from_memory, "same.txt", bytes.data(), bytes.size());
    EXPECT_EQ(opened_memory, opened_path);
    // The ends must match before the next comparison, which uses both as lengths. It takes two
    // bytes more, the terminator and the one behind it, so even a refused stream needs two
    // readable bytes.
    ASSERT_EQ(from_memory.end, from_path.end);
    EXPECT_EQ(std::string(from_memory.data, from_memory.end + 2),
              std::string(from_path.data, from_path.end + 2));
    scr_close_stream(&from_path);
    scr_close_stream(&from_memory);
  }
  ScriptProgram* program = fresh_program();
  // The name comes last here, but second in scr_open_text_memory.
  scr_load_source_memory(plain.data(), plain.size(), "code.txt");
  ASSERT_NE(program->loop_function, nullptr);
  // The declaration "int a;" counts as a local and not as a statement, which leaves "a=1;" as the
  // only one.
  EXPECT_EQ(program->loop_function->statement_count, 1);
  EXPECT_EQ(program->loop_function->local_count, 1);
}
