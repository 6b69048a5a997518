// The game-over screen frame by frame: the players' scores, the name entry of a listed score, the
// upload as AUTOCOMMITSCORE says against servers on 127.0.0.1, the failure message and the
// play-again question.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "game/config/cfg_language.h"
#include "game/config/cfg_params.h"
#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game/net/net_upload.h"
#include "game/screens/gameover_screen.h"
#include "game/screens/hiscore_screens.h"
#include "game/screens/hiscore_store.h"
#include "game/shell/win_keyboard.h"
#include "game_fixture.h"
#include "sim/sim.h"

namespace {

// A port of 127.0.0.1 that listens (backlog only: a small record is taken without an accept), or
// that refuses every connection.
struct LocalPort {
  int fd = -1;
  u_short port = 0;
  // Port 0 in the bind lets the system pick a free port, and getsockname reads back which one. The
  // refusing kind closes the socket again but keeps the number, so a connection there finds no
  // listener.
  explicit LocalPort(bool listening) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    if (listening) {
      listen(fd, 8);
    } else {
      ::close(fd);
      // Keeps the destructor from closing a descriptor number that may belong to another socket by
      // then.
      fd = -1;
    }
  }
  ~LocalPort() {
    if (fd >= 0) ::close(fd);
  }
};

// Stands at the end of a one-player game on table 2. A test sets the scores and the upload
// setting, then steps the screens with frame() or lets end_game_with() play them out.
class GameOverTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    // With tables 1, 2 and 3 the catalogue row equals the table number, so the 2 given to the
    // screens is also the index into hiscore_store.
    set_catalogue({1, 2, 3});
    std::snprintf(cfg_server_primary, sizeof cfg_server_primary, "127.0.0.1");
    // Keeps an upload that gets no reply from stalling the test for long; the setting outlives a
    // test, so TearDown puts 5000 back.
    plat_socket_set_timeout_ms(300);
    cfg_sound_card = 0;
    // Starts at 1 so that the 0 expected after the first frame must come from the screen itself.
    menu_yes_no_choice = 1;
    game_screen_state = SCREEN_GAME_OVER;
    rules_player_count = 1;
    rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
    // The players' own names, as the language file gives them (the fixture frees them).
    for (int p = 0; p < RULES_PLAYER_COUNT; ++p) {
      // The player's record below shares this pointer instead of owning a second copy, so the
      // string is freed once, through cfg_player_names.
      cfg_player_names[p] = strdup(names[p]);
      rules_players[p] = {4, 0, 3, cfg_player_names[p], 0, 0};
    }
  }
  void TearDown() override {
    plat_socket_set_timeout_ms(5000);
    GameFolderTest::TearDown();
  }
  // Runs one frame of whichever screen is current when it begins; a change of screen shows in the
  // next call. Keys are set here but not released: the screens clear the ones they take.
  void frame(std::initializer_list<int> pressed = {}) {
    for (int code : pressed) game_key_state[code] = 1;
    if (game_screen_state == SCREEN_NAME_ENTRY)
      hiscore_enter_name(2);
    else
      menu_game_over(2);
    // The count is back at 0 by the time the question is asked, so the peak is what tells whether
    // a message was ever up.
    if (menu_message_frames > most_message_frames) most_message_frames = menu_message_frames;
  }
  // Plays the game out with the score until the play-again question is asked.
  void end_game_with(int32_t score, u_short port) {
    net_server_port = port;
    rules_players[0].score = score;
    // A failed upload holds its message for 300 frames, so 400 leaves room for the entry and the
    // questions, while a screen that never gets there ends in failed expectations instead of an
    // endless loop.
    for (int i = 0; i < 400 && !(menu_game_over_phase == 1 && net_upload_count == -1); ++i) {
      if (game_screen_state == SCREEN_NAME_ENTRY) {
        // One frame opens the entry, the next takes the typed A, and the third confirms it with
        // Enter.
        frame();
        win_last_key = 'A', win_last_key_printable = 1;
        frame();
        frame({DIK_RETURN});
      } else if (menu_upload_pending == 1 && cfg_autocommit_score == 2) {
        frame({answer});
        frame({DIK_RETURN});
      } else {
        frame();
      }
    }
  }
  const char* names[4] = {"ONE", "TWO", "THREE", "FOUR"};
  int answer = DIK_LEFT;
  int most_message_frames = 0;
};

TEST_F(GameOverTest, AnUnlistedScoreGoesStraightToThePlayAgainQuestion) {
  LocalPort refusing(false);
  cfg_autocommit_score = 2;
  rules_players[0].score = 100;
  frame();
  EXPECT_EQ(game_screen_state, SCREEN_GAME_OVER);
  EXPECT_EQ(menu_yes_no_choice, 0);
  EXPECT_EQ(rules_player_count, 0);
  EXPECT_STREQ(rules_players[0].name, "ONE") << "the walk is over: the player's own name again";
  frame();
  // The question needs a second frame: the first one only walked the players, taking the count
  // from 1 to 0, and this one brings the count back to 1.
  EXPECT_EQ(menu_game_over_phase, 1);
  EXPECT_EQ(menu_upload_pending, 0);
  EXPECT_EQ(net_upload_count, -1);
  EXPECT_EQ(rules_player_count, 1);
  frame({DIK_RIGHT});
  EXPECT_EQ(game_screen_state, SCREEN_GAME_OVER);
  frame({DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU) << "no: back to the main menu";
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_SERVE);
  // Enter must be used up here, or the main menu, which reads the same key state, would act on it
  // in its first frame.
  EXPECT_EQ(game_key_state[DIK_RETURN], 0);
}

TEST_F(GameOverTest, TheWalkMovesEachPlayerUpAndGivesTheNamesBackAfterTheLast) {
  cfg_autocommit_score = 0;
  rules_player_count = 3;
  // Of the three scores just the 4500000 is high enough for the list, so the walk is interrupted
  // by a name entry in its middle.
  rules_players[0].score = 100, rules_players[1].score = 4500000, rules_players[2].score = 300;
  frame();  // ONE: not listed
  EXPECT_EQ(game_screen_state, SCREEN_GAME_OVER);
  EXPECT_STREQ(rules_players[0].name, "TWO") << "the next player moves up";
  EXPECT_EQ(rules_players[0].score, 4500000);
  // Each record takes the one after it, and the fourth has none to take: the names now read TWO,
  // THREE, FOUR, FOUR.
  EXPECT_STREQ(rules_players[3].name, "FOUR") << "the last record keeps its own";
  frame();  // TWO: listed
  ASSERT_EQ(game_screen_state, SCREEN_NAME_ENTRY);
  EXPECT_STREQ(hiscore_player_name, "TWO");
  frame();
  frame({DIK_RETURN});
  ASSERT_EQ(game_screen_state, SCREEN_GAME_OVER);
  EXPECT_STREQ(rules_players[0].name, "THREE");
  frame();  // THREE, the last: not listed
  EXPECT_EQ(rules_player_count, 0);
  EXPECT_EQ(hiscore_current_score, 300);
  for (int p = 0; p < RULES_PLAYER_COUNT; ++p) EXPECT_STREQ(rules_players[p].name, names[p]);
}

TEST_F(GameOverTest, AListedScoreIsEnteredAndSentAsTheUploadSettingSays) {
  struct Case {
    int32_t autocommit;
    int answer;
    bool server_listens;
    bool message;
  };
  const Case cases[] = {
      {2, DIK_RIGHT, false, false},  // asked, answered no: nothing sent, no message
      {2, DIK_LEFT, false, true},    // asked, answered yes, the server refuses
      {1, 0, false, true},           // sent without asking, refused
      {1, 0, true, false},           // sent and taken
      {0, 0, false, false},          // never sent
  };
  for (const Case& c : cases) {
    // Rebuilds the fixture for each case, paired with the TearDown at the end of the loop. The
    // SetUp after the loop serves the message part and leaves something for the framework's own
    // TearDown to undo.
    SetUp();
    // A member of the test object that SetUp does not touch, so the previous case's peak would
    // carry over.
    most_message_frames = 0;
    LocalPort server(c.server_listens);
    cfg_autocommit_score = c.autocommit;
    answer = c.answer;
    end_game_with(4500000, server.port);
    SCOPED_TRACE(c.autocommit * 10 + c.server_listens);
    // Index 1 is the second place of table 2's list. The typed A goes into the store, while
    // hiscore_player_name still holds the player's own name.
    EXPECT_EQ(hiscore_store[2][1].score, 4500000);
    EXPECT_STREQ(hiscore_store[2][1].name, "A");
    EXPECT_STREQ(hiscore_player_name, "ONE");
    EXPECT_EQ(menu_upload_pending, 0);
    EXPECT_EQ(most_message_frames > 0, c.message);
    EXPECT_EQ(menu_message_frames, 0) << "the message is over before the question";
    EXPECT_EQ(game_screen_state, SCREEN_GAME_OVER);
    TearDown();
  }
  // The message itself, counted down frame by frame.
  SetUp();
  LocalPort refusing(false);
  cfg_autocommit_score = 1;
  net_server_port = refusing.port;
  rules_players[0].score = 4500000;
  frame();
  ASSERT_EQ(game_screen_state, SCREEN_NAME_ENTRY);
  // The count is the index of the last queued score: -1 is an empty queue, 0 is one score waiting.
  EXPECT_EQ(net_upload_count, 0);
  EXPECT_EQ(menu_upload_pending, 1);
  cfg_texts[CFG_TEXT_UPLOAD_FAILED] = strdup("NO SERVER");
  frame({DIK_RETURN});
  frame();  // the upload, which fails
  EXPECT_EQ(menu_message_frames, 300);
  EXPECT_STREQ(menu_message_text, "NO SERVER");
  // Each frame takes one off, 300 down to 0, with Enter pressed in all of them. The queue is still
  // not closed at 0; that takes the next frame.
  for (int i = 0; i < 300; ++i) frame({DIK_RETURN});
  EXPECT_EQ(menu_message_frames, 0);
  EXPECT_EQ(net_upload_count, 0) << "Enter does not cut the message short";
  frame();
  EXPECT_EQ(net_upload_count, -1) << "then the play-again question";
}

// Lookups of the server name that fail or succeed in the order given, one per upload.
std::vector<bool> lookup_answers;
size_t lookups_made = 0;
// Returns 0 for found and -1 for failed, and fails once the script runs out. Failed lookups are
// counted too, so lookups_made is the number of uploads tried.
int scripted_resolver(const char*, in_addr* address) {
  const bool found = lookups_made < lookup_answers.size() && lookup_answers[lookups_made];
  ++lookups_made;
  address->s_addr = htonl(INADDR_LOOPBACK);
  return found ? 0 : -1;
}

TEST_F(GameOverTest, OnlyTheLastQueuedUploadDecidesTheMessage) {
  // A host name in place of SetUp's numeric address, since this test decides each upload by its
  // name lookup.
  std::snprintf(cfg_server_primary, sizeof cfg_server_primary, "scores.example.org");
  std::snprintf(net_upload_names[0], NET_UPLOAD_NAME_SIZE, "AAA");
  std::snprintf(net_upload_names[1], NET_UPLOAD_NAME_SIZE, "BBB");
  plat_set_name_resolver(scripted_resolver);
  struct Case {
    std::vector<bool> answers;
    bool sent;
  };
  // A failure followed by a success gives true, and a success followed by a failure gives false,
  // so neither "any sent" nor "all sent" would pass.
  const Case cases[] = {{{false, true}, true}, {{true, false}, false}, {{true, true}, true}};
  for (const Case& c : cases) {
    LocalPort listening(true);
    net_server_port = listening.port;
    lookup_answers = c.answers;
    lookups_made = 0;
    // Index 1 is the last entry, so two scores are queued and two lookups are expected.
    net_upload_count = 1;
    EXPECT_EQ(menu_send_queued_scores(2), c.sent) << c.answers[0] << c.answers[1];
    EXPECT_EQ(lookups_made, 2u) << "every queued score is sent";
  }
  LocalPort listening(true);
  net_server_port = listening.port;
  // The fifth lookup fails, as do those past the script, so running on beyond the queue's end
  // would turn the result false as well as raise the lookup count.
  lookup_answers = {true, true, true, true, false};
  lookups_made = 0;
  net_upload_count = NET_UPLOAD_CAPACITY + 3;  // never read past the queue
  EXPECT_TRUE(menu_send_queued_scores(9));
  EXPECT_EQ(lookups_made, size_t(NET_UPLOAD_CAPACITY));
  // The resolver is global and would otherwise stay scripted for the tests that follow.
  plat_set_name_resolver(nullptr);
}

}  // namespace
