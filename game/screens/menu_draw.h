// What every menu screen shares: the screen's size and scale, items centred on their x with the
// selected one between asterisks, the cursor keys, the accepted key with its click, and the two
// panels behind the key help and the text page.
#pragma once

struct BitmapFont;

float menu_width();
float menu_height();

// The text centred on x in the font, white.
void menu_draw_centred(const BitmapFont* font, const char* text, float x, float y);
// A menu item: "*text*" in font_font1 when selected, else the text in font_font0.
void menu_draw_item(const char* text, float x, float y, bool selected);

// True when the key is pressed; it is then consumed and the click plays.
bool menu_take_key(int code);
// Up and Down move menu_cursor within first to last, wrapping at the ends.
void menu_move_cursor(int first, int last);

// A question centred at half height with yes and no below it, spacing x scale either side of the
// centre, menu_yes_no_choice drawn selected; Left and Right choose. True when Enter answered.
bool menu_ask_yes_no(const char* question, float spacing);

// The key help panel (also drawn over play by the key panel pass).
void menu_draw_key_panel();
// The text page's lines on their panel.
void menu_draw_text_lines();
