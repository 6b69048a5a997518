// The playlist of songs: songs told apart by their format and appended in order, and refused or
// cut songs freed cleanly.
#include <filesystem>

#include "music_fixtures.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

class MusicPlaylist : public ::testing::Test {
 protected:
  void SetUp() override { mus_reset_playlist(); }
  void TearDown() override { mus_free_playlist(); }
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = folder / name;
    EXPECT_TRUE(modw_save(path, bytes));
    return path;
  }
  TempFolder folder{"music"};
};

TEST_F(MusicPlaylist, SongsAreToldApartAndAppendedInOrder) {
  std::string mod = write("menu.zik", modw_write_mod(small_mod()));
  std::string xm = write("table.zik", modw_write_xm(small_xm()));
  std::vector<uint8_t> bad = modw_write_xm(small_xm());
  bad.resize(100);
  std::string broken = write("broken.zik", bad);

  EXPECT_EQ(mus_is_xm_file(mod.c_str()), 0);
  EXPECT_EQ(mus_is_xm_file(xm.c_str()), 1);
  EXPECT_EQ(mus_is_xm_file((folder / "missing.zik").c_str()), 0);

  EXPECT_EQ(mus_load_song(mod.c_str()), 0);
  mus_song_ended = 1;
  EXPECT_EQ(mus_load_song(xm.c_str()), 1);
  EXPECT_EQ(mus_load_song(broken.c_str()), -1);
  EXPECT_EQ(mus_load_song((folder / "missing.zik").c_str()), -1);
  EXPECT_EQ(mus_song_count, 2);
  EXPECT_EQ(mus_song_loaded, 1);
  EXPECT_EQ(mus_song_ended, 0);
  EXPECT_EQ(mus_current_song, mus_songs[0]);
  EXPECT_EQ(mus_songs[0]->type, MUS_TYPE_MOD);
  EXPECT_EQ(mus_songs[1]->type, MUS_TYPE_XM);

  mus_free_playlist();
  EXPECT_EQ(mus_song_count, 0);
  EXPECT_EQ(mus_song_loaded, 0);
  EXPECT_EQ(mus_current_song, nullptr);
}

TEST_F(MusicPlaylist, FreeingARefusedOrCutSongIsClean) {
  // Refusals part-way through leave partly filled songs, and a cut inside sample data keeps a
  // partly read one; freeing them must not leak or double free.
  ModwXmSample sample;
  sample.data.assign(64, 1);
  ModwXmInstrument instrument;
  instrument.samples = {sample, sample};
  ModwXm module = small_xm();
  module.instruments = {instrument, instrument};
  std::vector<uint8_t> bytes = modw_write_xm(module);
  // Each instrument: a 263-byte header, two 40-byte sample headers, then 2 x 64 bytes of data.
  const size_t data_bytes = 128, instrument_bytes = 263 + 80 + data_bytes;
  const size_t second_data = bytes.size() - data_bytes;
  const size_t first_data = bytes.size() - instrument_bytes - data_bytes;
  for (size_t size = 0; size < bytes.size(); size += 7) {
    const bool in_data =
        (size >= first_data && size < first_data + data_bytes) || size >= second_data;
    SongPtr song(mus_alloc_song());
    EXPECT_EQ(mus_parse_xm(song.get(), bytes.data(), size, "cut.xm"), in_data ? 1 : 0) << size;
  }
  ModwModule mod = small_mod();
  mod.samples[3].data.assign(40, 2);
  std::vector<uint8_t> mod_bytes = modw_write_mod(mod);
  for (size_t size = 1000; size < mod_bytes.size(); size += 13) {
    const bool in_data = size >= mod_bytes.size() - 40;
    SongPtr song(mus_alloc_song());
    EXPECT_EQ(mus_parse_mod(song.get(), mod_bytes.data(), size, "cut.mod"), in_data ? 1 : 0)
        << size;
  }
}
