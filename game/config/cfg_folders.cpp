// cfg_init_folders: the game folder of repertoire.ini, its sub-folders and the first-run files.
// Each folder of the path is made when missing; a folder that cannot be made is used if it
// exists, and the paths are formed all the same.
#include "game/config/cfg_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/config/cfg_settings.h"
#include "game/screens/hiscore_store.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/win32.h"

namespace {

constexpr const char* cfg_installation_file = ".\\repertoire.ini";
// A relative default, so that a missing repertoire.ini keeps the game's files beside it.
constexpr const char* cfg_default_game_path = "ZUZUDUZI\\";
constexpr const char* cfg_longest_sub_path = "saves/tables/";

bool cfg_is_separator(char c) { return c == '\\' || c == '/'; }

void cfg_make_folder(const std::string& folder) {
  mkdir(plat_resolve_path(folder.c_str()).c_str(), 0755);  // an existing folder is fine
}

// Makes every folder of the game folder text in turn, from its root.
void cfg_make_game_folders(const std::string& folder) {
  size_t start = folder.size() > 0 && folder[0] == '/' ? 1 : 0;
  while (start < folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    if (end > start) cfg_make_folder(folder.substr(0, end));
    start = end + 1;
  }
  cfg_make_folder(folder + "captures");
  cfg_make_folder(folder + "saves");
  cfg_make_folder(folder + "saves/tables");
}

void cfg_read_installation_value(const char* key, const char* fallback, char* value, int size) {
  GetPrivateProfileStringA("Upload", key, fallback, value, static_cast<DWORD>(size),
                           cfg_installation_file);
}

void cfg_read_installation_settings() {
  cfg_read_installation_value("Login", "zavtcp", cfg_login_name, sizeof cfg_login_name);
  cfg_read_installation_value("Password", "", cfg_login_password, sizeof cfg_login_password);
  char key[64];
  cfg_read_installation_value("Key", "0000000", key, sizeof key);
  if (std::strlen(key) == CFG_UPLOAD_KEY_LENGTH) {
    std::memcpy(cfg_upload_key, key, CFG_UPLOAD_KEY_LENGTH + 1);
  } else {
    plat_printf("repertoire.ini: the upload key must have %d characters; kept as it was",
                CFG_UPLOAD_KEY_LENGTH);
  }
}

// folder + sub; cfg_game_folder_from has left room for the longest sub-folder.
void cfg_set_path(char (&path)[CFG_PATH_SIZE], const char* folder, const char* sub) {
  std::string text = std::string(folder) + sub;
  size_t length = std::min(text.size(), sizeof path - 1);
  std::memcpy(path, text.data(), length);
  path[length] = '\0';
}

void cfg_high_scores_path(char* path, int size) {
  std::snprintf(path, size, "%shighscores.dat", cfg_save_path);
}

void cfg_load_or_create_high_scores() {
  char path[CFG_PATH_SIZE + 32];
  cfg_high_scores_path(path, sizeof path);
  HiscoreFileState state = hiscore_load_file(path);
  cfg_high_scores_left_alone = state == HISCORE_FILE_LEFT_ALONE;
  if (state == HISCORE_FILE_MISSING) hiscore_save_file(path);
}

void cfg_create_settings_when_missing() {
  char path[CFG_PATH_SIZE + 32];
  std::snprintf(path, sizeof path, "%ssettings3d.txt", cfg_save_path);
  FILE* file = plat_fopen(path, "rb");
  if (file) {
    std::fclose(file);
    return;
  }
  cfg_set_first_run_settings();
  cfg_write_settings();
}

}  // namespace

bool cfg_write_high_scores() {
  // Before the folders are set up there is no file to write; after an unreadable file, the
  // diagnostic of start-up has said why nothing is written.
  if (!cfg_save_path[0] || cfg_high_scores_left_alone) return false;
  char path[CFG_PATH_SIZE + 32];
  cfg_high_scores_path(path, sizeof path);
  return hiscore_save_file(path);
}

bool cfg_game_folder_from(const char* game_path, char* folder, int size) {
  std::string text;
  const char* rest = game_path;
  if (std::isalpha(static_cast<unsigned char>(game_path[0])) && game_path[1] == ':') {
    text = cfg_root_folder;
    rest = game_path + 2;
  } else if (cfg_is_separator(game_path[0])) {
    text = cfg_root_folder;
  }
  while (cfg_is_separator(*rest)) rest++;
  if (!text.empty() && text.back() != '/') text += '/';
  text += rest;
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  if (!text.empty() && text.back() != '/') text += '/';
  if (text.size() + std::strlen(cfg_longest_sub_path) >= static_cast<size_t>(size)) return false;
  std::memcpy(folder, text.c_str(), text.size() + 1);
  return true;
}

void cfg_init_folders() {
  if (!getcwd(cfg_start_folder, sizeof cfg_start_folder)) cfg_start_folder[0] = '\0';
  char game_path[1024];
  GetPrivateProfileStringA("Path", "GamePath", cfg_default_game_path, game_path, sizeof game_path,
                           cfg_installation_file);
  char folder[CFG_PATH_SIZE];
  if (!cfg_game_folder_from(game_path, folder, sizeof folder)) {
    plat_printf("repertoire.ini: GamePath is too long for the game's paths; %s is used",
                cfg_default_game_path);
    cfg_game_folder_from(cfg_default_game_path, folder, sizeof folder);
  }
  cfg_make_game_folders(folder);
  cfg_set_path(cfg_save_path, folder, "saves/");
  cfg_set_path(cfg_cache_path, folder, "saves/tables/");
  cfg_set_path(cfg_capture_path, folder, "captures/");
  cfg_read_installation_settings();
  cfg_load_or_create_high_scores();
  cfg_create_settings_when_missing();
}
