// Tests of the saved game's writer: the level's own music or the track playing now, and a failed write.
#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "core/filesystem.hpp"
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "game/saved_game.hpp"
#include "game/scene_overlays.hpp"
#include "game/sound.hpp"
#include "graphics/texture.hpp"
#include "level/level.hpp"
#include "tests/game/support/sound_fixture.hpp"
#include "tests/level/support/plain_gui_script.hpp"
#include "tests/core/support/file_size_limit.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

class saved_game_test : public services_test::SoundFixture
{
  protected:
	// A level is built on the thread that owns the textures.
	static void SetUpTestSuite()
	{
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		SDL_Init(SDL_INIT_VIDEO);
		textures_ = new graphics::texture::manager;
	}
	static void TearDownTestSuite()
	{
		delete textures_;
		SDL_Quit();
	}
	void SetUp() override
	{
		SoundFixture::SetUp();
		clear_level_zml_cache();
		load_level_internal::reset_level_directory();
		dir_->make_dir("saves");
		level_test::write_plain_gui_script(*dir_);
		preferences::set_config_path("saves");
		dir_->write("data/level/tune.cfg", "[level]\nid=\"tune.cfg\"\nmusic=\"own.wav\"\n[/level]\n");
		lvl_.reset(new level("tune.cfg"));
		lvl_->finish_loading();
	}
	void TearDown() override
	{
		lvl_.reset();
		preferences::set_config_path("userdata");
		clear_level_zml_cache();
		load_level_internal::reset_level_directory();
		SoundFixture::TearDown();
	}
	static std::string saved_music()
	{
		return zml::parse_zml(read_file(preferences::save_file_path()))->attr("music").str();
	}

	static graphics::texture::manager* textures_;
	level_ptr lvl_;
};

graphics::texture::manager* saved_game_test::textures_ = nullptr;

TEST_F(saved_game_test, the_save_names_the_track_playing_now_or_else_the_levels_own)
{
	open();
	ASSERT_TRUE(write_saved_game(*lvl_));
	EXPECT_EQ(saved_music(), "own.wav");
	sound::play_music("a.wav");
	ASSERT_EQ(sound::current_music(), "a.wav");
	ASSERT_TRUE(write_saved_game(*lvl_));
	EXPECT_EQ(saved_music(), "a.wav");
	// Only the file changed: the level keeps its own music.
	EXPECT_EQ(lvl_->music(), "own.wav");
}

TEST_F(saved_game_test, a_write_that_fails_is_reported_and_the_old_save_stays)
{
	ASSERT_TRUE(write_file(preferences::save_file_path(), "old save"));
	std::ostringstream err;
	std::streambuf* const old_err = std::cerr.rdbuf(err.rdbuf());
	bool written = true;
	// No file may grow past a few bytes: the new save cannot be written.
	test_support::with_file_size_limit(16, [&] { written = write_saved_game(*lvl_); });
	std::cerr.rdbuf(old_err);
	EXPECT_FALSE(written);
	EXPECT_NE(err.str().find("COULD NOT SAVE GAME TO " + std::string(preferences::save_file_path()) + "\n"),
	          std::string::npos)
	    << err.str();
	EXPECT_EQ(read_file(preferences::save_file_path()), "old save");
}

// A save is written as its reader reads it: a value of every depth a formula can make is written and read
// back whole, and one whose text would pass the bound (a list holding one list twice over, forty times: a
// few kilobytes held, a terabyte written out) refuses the save, in the time its parts take, and the save
// before stays.
TEST_F(saved_game_test, a_value_is_saved_as_it_reads_back_or_the_save_is_refused)
{
	alarm(60);
	std::vector<variant> inner{variant("x"), variant(3)};
	variant deep(&inner);
	while (deep.depth() < max_value_depth) {
		std::vector<variant> wrap{deep};
		deep = variant(&wrap);
	}
	lvl_->set_var("deep", deep);
	ASSERT_TRUE(write_saved_game(*lvl_));
	const zml::node_ptr saved = zml::parse_zml(read_file(preferences::save_file_path()));
	ASSERT_TRUE(saved->get_child("vars"));
	variant back;
	back.serialize_from_string(saved->get_child("vars")->attr("deep").str());
	EXPECT_EQ(back.depth(), max_value_depth);
	EXPECT_TRUE(back == deep);

	ASSERT_TRUE(write_file(preferences::save_file_path(), "old save"));
	variant shared(1);
	for (int i = 0; i != 40; ++i) {
		std::vector<variant> twice{shared, shared};
		shared = variant(&twice);
	}
	lvl_->set_var("shared", shared);
	std::ostringstream err;
	std::streambuf* const old_err = std::cerr.rdbuf(err.rdbuf());
	std::string why;
	const bool written = write_saved_game(*lvl_, &why);
	std::cerr.rdbuf(old_err);
	EXPECT_FALSE(written);
	EXPECT_EQ(why, "It would not be read back: the value of 'shared' writes more than 16777216 characters");
	EXPECT_EQ(
	    err.str(),
	    std::string(
	        "ERROR: the value of 'shared' writes more than 16777216 characters: null() is written for it\n"
	        "COULD NOT SAVE GAME TO ") +
	        preferences::save_file_path() +
	        ": it would not be read back: the value of 'shared' writes more than 16777216 characters\n");
	EXPECT_EQ(read_file(preferences::save_file_path()), "old save");
	// Once the value is small again the game saves.
	lvl_->set_var("shared", variant(2));
	EXPECT_TRUE(write_saved_game(*lvl_));
	alarm(0);
}

TEST_F(saved_game_test, a_save_without_a_player_is_nothing_to_go_on_with)
{
	const std::string path = preferences::save_file_path();
	const struct {
		const char* text;
		std::string problem;
	} cases[] = {
	    {"[level]\nid=\"cellar.cfg\"\ntitle=\"Cellar\"\n[/level]\n",
	     path + " line 2: the saved level has no player to go on with"},
	    // A player of its sub-object, or a character not the player's, is none either.
	    {"[level]\nid=\"cellar.cfg\"\n[character]\ntype=\"x\"\nis_human=\"no\"\n[type]\nid=\"x\"\n[/type]\n"
	     "[/character]\n[/level]\n",
	     path + " line 2: the saved level has no player to go on with"},
	    {"[level]\n[/level]\n", path + ": the saved level has no player to go on with"},
	    // Two players would wait for each other in a waiting room the game does not have.
	    {"[level]\nid=\"two.cfg\"\n[character]\ntype=\"x\"\nis_human=\"yes\"\n[type]\nid=\"x\"\n[/type]\n"
	     "[/character]\n[character]\ntype=\"x\"\nis_human=\"true\"\n[type]\nid=\"x\"\n[/type]\n[/character]\n"
	     "[/level]\n",
	     path + " line 12: the saved level holds a second player"},
	    {"[level]\nid=\"cellar.cfg\"\n[character]\ntype=\"x\"\nis_human=\"yes\"\n[type]\nid=\"x\"\n[/type]\n"
	     "[/character]\n[/level]\n",
	     ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text);
		clear_level_zml_cache();
		ASSERT_TRUE(write_file(path, c.text));
		EXPECT_EQ(saved_game_problem("save.cfg"), c.problem);
	}
}

TEST_F(saved_game_test, an_empty_save_is_told_in_a_line_shown_whole)
{
	const std::string path = preferences::save_file_path();
	for (const char* text : {"", " \n\t\r\n"}) {
		clear_level_zml_cache();
		ASSERT_TRUE(write_file(path, text));
		const std::string problem = saved_game_problem("save.cfg");
		EXPECT_EQ(problem, path + ": the file is empty");
		const std::string shown = saved_game_problem_for_player("save.cfg", problem);
		EXPECT_EQ(shown, "The saved game cannot be read: " + path + " is empty.");
		EXPECT_EQ(scene_overlays::debug_message_text(shown), shown) << "not cut short";
	}
}

// The title tells a player what is wrong with the save and where, without the markup's words, in lines
// each shown whole.
TEST_F(saved_game_test, an_unreadable_save_is_told_in_a_players_words_with_the_file_and_line)
{
	const std::string path = preferences::save_file_path();
	const struct {
		const char* text;
		std::string told;
	} cases[] = {
	    {"[level]\nid=\"to-the-cottage.cfg\"\n[tile_map\nx=\"0\"\n",
	     "The saved game cannot be read: line 3 of " + path + " is damaged."},
	    {"[level]\nid=\"x.cfg\"\n[character]\ntype=\"no_such_type\"\nx=\"10\"\n[/character]\n[/level]\n",
	     "The saved game cannot be read: line 4 of " + path + " names a thing this game does not have."},
	    {"[level]\nid=\"cellar.cfg\"\n[/level]\n",
	     "The saved game cannot be read: " + path + " holds no player to go on with."},
	    {"[level]\nid=\"two.cfg\"\n[character]\ntype=\"x\"\nis_human=\"yes\"\n[type]\nid=\"x\"\n[/type]\n"
	     "[/character]\n[character]\ntype=\"x\"\nis_human=\"yes\"\n[type]\nid=\"x\"\n[/type]\n[/character]\n"
	     "[/level]\n",
	     "The saved game cannot be read: line 12 of " + path +
	         " holds a second player, and this game is played by one."},
	    {"", "The saved game cannot be read: " + path + " is empty."},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text);
		clear_level_zml_cache();
		ASSERT_TRUE(write_file(path, c.text));
		const std::string problem = saved_game_problem("save.cfg");
		ASSERT_FALSE(problem.empty());
		EXPECT_EQ(saved_game_problem_for_player("save.cfg", problem), c.told);
		std::string shown;
		for (const std::string& line : scene_overlays::shown_message_lines(c.told)) {
			EXPECT_EQ(line.find("..."), std::string::npos) << line;
			shown += (shown.empty() ? "" : " ") + line;
		}
		EXPECT_EQ(shown, c.told);
	}
	// Bad data met while the save's objects are built, at a line of the save.
	EXPECT_EQ(saved_game_problem_for_player("save.cfg", "DATA ERROR: " + path + " line 11: UNKNOWN FRAME x IN y"),
	          "The saved game cannot be read: line 11 of " + path + " is damaged.");
	// A problem met while the save's objects are built names no line of the save: the file is named.
	EXPECT_EQ(saved_game_problem_for_player("save.cfg", "DATA ERROR: data/objects/x.cfg line 3: bad"),
	          "The saved game cannot be read: " + path + " is damaged.");
}

TEST_F(saved_game_test, a_save_removes_the_temporary_file_a_save_killed_while_writing_left)
{
	// The id of a writer that has ended.
	const pid_t gone = fork();
	ASSERT_GE(gone, 0);
	if (gone == 0) {
		_exit(0);
	}
	int status = 0;
	ASSERT_EQ(waitpid(gone, &status, 0), gone);
	const std::string save = preferences::save_file_path();
	const std::string stale = save + ".tmp-" + std::to_string(gone) + "-0";
	const std::string live = save + ".tmp-" + std::to_string(getpid()) + "-99";
	ASSERT_TRUE(write_file(save, "old save"));
	// Written after the good write above: only the game's save can remove them.
	for (const std::string& path : {stale, live}) {
		FILE* f = std::fopen(path.c_str(), "w");
		ASSERT_TRUE(f);
		std::fputs("[level]\nid=\"cut", f);
		std::fclose(f);
	}
	ASSERT_TRUE(write_saved_game(*lvl_));
	EXPECT_FALSE(file_exists(stale)) << "left by a writer that is gone";
	EXPECT_TRUE(file_exists(live)) << "a live writer's";
	EXPECT_EQ(zml::parse_zml(read_file(save))->attr("id").str(), "tune.cfg");
	std::remove(live.c_str());
}

} // namespace
