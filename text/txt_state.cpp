// Every mutable global of the text routines, with its start value, and txt_reset_state, which
// puts each back to it. The library links nothing, so its section is named here rather than
// through platform/library_state.h; the state is plain data, cleared in place.
#include <algorithm>
#include <iterator>

#include "text/text.h"

#define TXT_STATE __attribute__((section("velloran_state_txt")))

// ---- The line count (text.h) and the routines' scratch (text.cpp's own) -------------------------
TXT_STATE int32_t txt_line_count = 0;
TXT_STATE char txt_piece[TXT_PIECE_SIZE];
TXT_STATE char txt_token[TXT_PIECE_SIZE];
TXT_STATE char txt_argument[TXT_PIECE_SIZE];
TXT_STATE char txt_enclosed[TXT_ENCLOSED_SIZE];
TXT_STATE float txt_vec4[4];
TXT_STATE float txt_float_list[TXT_FLOAT_LIST_SIZE];

void txt_reset_state() {
  txt_line_count = 0;
  std::fill(std::begin(txt_piece), std::end(txt_piece), '\0');
  std::fill(std::begin(txt_token), std::end(txt_token), '\0');
  std::fill(std::begin(txt_argument), std::end(txt_argument), '\0');
  std::fill(std::begin(txt_enclosed), std::end(txt_enclosed), '\0');
  std::fill(std::begin(txt_vec4), std::end(txt_vec4), 0.0f);
  std::fill(std::begin(txt_float_list), std::end(txt_float_list), 0.0f);
}
