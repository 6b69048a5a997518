// Drawing the high-score screens: the list of ten entries, the table title of the high-score
// screen, the player's name and heading of the name entry. White text in the menu fonts, laid
// out on the screen's size and game_ui_scale.
#pragma once

// The ten entries of hiscore_list: names from the left quarter, scores ending at the right
// quarter, one row every 25 scaled pixels from a third of the height plus 60.
void hiscore_draw_list();
// The title of catalogue row n centred at a third of the height, then the list.
void hiscore_draw_table_screen(int n);
// The player's name, the name-entry heading (language text 33), then the list.
void hiscore_draw_entry_screen();
