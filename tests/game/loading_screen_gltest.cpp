// The loading screen and the start-up data files in a real window: preloading, the progress picture, the splash wait.
#include "../graphics/support/gl_window.hpp"

#include <SDL_mixer.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/loading_screen.hpp"
#include "game/program.hpp"
#include "game/sound.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_section.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "zml/zml_parser.hpp"

namespace {

namespace fs = std::filesystem;

// A pixel of the frame drawn last into the back buffer.
std::uint32_t read_shown_pixel(int x, int y) { return graphics_test::read_pixel(x, y); }

// A copy of the sample game's data and images in a scratch directory, made
// the working directory while it lives.
class scratch_game
{
public:
	scratch_game()
	{
		char pattern[] = "/tmp/quillby-startup-XXXXXX";
		dir_ = mkdtemp(pattern);
		old_ = fs::current_path();
		fs::copy(old_ / "data", dir_ / "data", fs::copy_options::recursive);
		fs::copy(old_ / "images", dir_ / "images", fs::copy_options::recursive);
		fs::copy(old_ / "music", dir_ / "music", fs::copy_options::recursive);
		fs::current_path(dir_);
	}
	~scratch_game()
	{
		fs::current_path(old_);
		fs::remove_all(dir_);
	}
	void write(const std::string& name, const std::string& content) const
	{
		std::ofstream(dir_ / name) << content;
	}

private:
	fs::path dir_;
	fs::path old_;
};

class loading_screen_gltest : public graphics_test::gl_test
{
};

TEST_F(loading_screen_gltest, start_up_data_reaches_its_owners)
{
	loading_screen screen(0);
	ASSERT_FALSE(screen.has_splash()) << "the sample game has no splash picture";
	const zml::node_ptr preload = load_startup_data(screen);
	ASSERT_TRUE(preload);
	// Four preload entries plus seven; each entry and five steps advanced.
	EXPECT_EQ(screen.items(), 11);
	EXPECT_EQ(screen.status(), 4 + 5);
	EXPECT_TRUE(graphical_font::get("door_label"));
	EXPECT_TRUE(graphical_font::get("white_outline"));
	EXPECT_TRUE(gui_section::has("speech_portrait_pane"));
	EXPECT_TRUE(framed_gui_element::has("empty_window"));
	EXPECT_FALSE(tile_map::tile_index().empty());
	const auto& functions = custom_object_function_names();
	EXPECT_NE(std::find(functions.begin(), functions.end(), "clamp"), functions.end());

	// The last picture again: the bar 9/11 full, the background behind it, the message below.
	screen.draw_frame("Loading level");
	const int cx = graphics_test::window_w / 2, cy = graphics_test::window_h / 2;
	EXPECT_EQ(read_shown_pixel(cx - 45, cy), 0xFFFFFFu);
	// 9 of 11 is 81 pixels of the 100.
	EXPECT_EQ(read_shown_pixel(cx - 50 + 80, cy), 0xFFFFFFu);
	EXPECT_EQ(read_shown_pixel(cx - 50 + 81, cy), 0x606060u);
	EXPECT_EQ(read_shown_pixel(cx + 49, cy + 4), 0x606060u);
	EXPECT_NE(read_shown_pixel(5, 5), 0u) << "no background picture";
	int lit = 0;
	for (int y = cy + 10; y < cy + 24; ++y) {
		for (int x = cx - 60; x < cx + 60; ++x) {
			lit += read_shown_pixel(x, y) == 0xFFFFFFu;
		}
	}
	EXPECT_GT(lit, 40) << "no message under the bar";

	// Without a splash picture there is no minimum time.
	const Uint32 start = SDL_GetTicks();
	screen.finish_loading();
	EXPECT_LT(SDL_GetTicks() - start, 100u);
}

TEST_F(loading_screen_gltest, every_preload_entry_shows_its_step_and_loads_what_it_names)
{
	const zml::node_ptr doc = zml::parse_zml("[preload_list]\n"
	                                         "[preload]\nmessage=\"A hedgehog\"\ntype=\"object\"\nname=\"quillby_playable\"\n[/preload]\n"
	                                         "[other]\nmessage=\"not a step\"\ntype=\"object\"\nname=\"dummy_gui_object\"\n[/other]\n"
	                                         "[preload]\nmessage=\"A noise\"\ntype=\"sound\"\nname=\"x.wav\"\n[/preload]\n"
	                                         "[preload]\nmessage=\"No type\"\n[/preload]\n"
	                                         "[preload]\nmessage=\"The bar\"\ntype=\"texture\"\nname=\"statusbar.png\"\n[/preload]\n"
	                                         "[preload]\nmessage=\"A stand-in\"\ntype=\"object\"\nname=\"dummy_gui_object\"\n[/preload]\n"
	                                         "[/preload_list]\n");
	loading_screen screen(0);
	screen.set_number_of_items(12);
	const int requests = custom_object_type::num_requests();
	screen.load(doc);
	// Five "preload" steps, whatever their type; only the two objects are asked for.
	EXPECT_EQ(screen.status(), 5);
	EXPECT_EQ(screen.items(), 12);
	EXPECT_EQ(custom_object_type::num_requests() - requests, 2);
	// They were really loaded: the cache answers them built from their files.
	const const_custom_object_type_ptr hedgehog = custom_object_type::get("quillby_playable");
	GTEST_ASSERT_TRUE(hedgehog);
	EXPECT_TRUE(hedgehog->is_human());
	// The bar after them: 5 of 12 is 41 pixels.
	screen.draw_frame("");
	const int cx = graphics_test::window_w / 2, cy = graphics_test::window_h / 2;
	EXPECT_EQ(read_shown_pixel(cx - 50 + 40, cy), 0xFFFFFFu);
	EXPECT_EQ(read_shown_pixel(cx - 50 + 41, cy), 0x606060u);
}

TEST_F(loading_screen_gltest, markup_errors_stop_start_up)
{
	struct broken_case {
		const char* file;
		const char* content;
	};
	const broken_case cases[] = {
	    {"data/gui.cfg", "[gui]\n[section]\nid=\"x\"\n[/gui]\n"},
	    {"data/tiles.cfg", "[tiles]\n[stray]\n[/stray]\n[/tiles]\n"},
	    {"data/preload.cfg", "[preload_list]\n[preload\n"},
	    {"data/functions.cfg", ""},
	};
	for (const broken_case& c : cases) {
		scratch_game game;
		game.write(c.file, c.content);
		loading_screen screen(0);
		try {
			load_startup_data(screen);
			ADD_FAILURE() << c.file << " was accepted";
		} catch (const zml::parse_error& e) {
			EXPECT_NE(e.message.find(fs::path(c.file).filename().string()), std::string::npos) << e.message;
		}
	}
}

TEST_F(loading_screen_gltest, a_splash_stays_up_for_the_minimum_time)
{
	scratch_game game;
	// Any picture SDL_image reads will do, whatever its name says.
	fs::copy_file("images/backgrounds/loading_screen.png", "images/splash.jpg");
	loading_screen screen(5);
	ASSERT_TRUE(screen.has_splash());
	screen.draw_frame("Loading level");
	// The splash fills the window; no bar is drawn over it.
	const int cx = graphics_test::window_w / 2, cy = graphics_test::window_h / 2;
	EXPECT_NE(read_shown_pixel(cx - 45, cy), 0xFFFFFFu);
	EXPECT_NE(read_shown_pixel(2, 2), 0u);
	screen.finish_loading();
	const Uint32 elapsed = SDL_GetTicks() - screen.started_at();
	EXPECT_GE(elapsed, static_cast<Uint32>(loading_screen::MINIMUM_SPLASH_MILLIS));
	EXPECT_LT(elapsed, 4000u);
	// Redrawn every 20 ms or so, one notch each time.
	EXPECT_GT(screen.status(), 50);
}

TEST_F(loading_screen_gltest, the_splash_wait_runs_the_frames_sound_work)
{
	scratch_game game;
	fs::copy_file("images/backgrounds/loading_screen.png", "images/splash.jpg");
	fs::copy_file("music/theme.wav", "music/other.wav");
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	sound::manager audio;
	sound::play_music("theme.wav");
	ASSERT_EQ(sound::current_music(), "theme.wav");
	const Uint32 fade_in_deadline = SDL_GetTicks() + 3000;
	while (SDL_GetTicks() < fade_in_deadline && !(Mix_PlayingMusic() && Mix_FadingMusic() == MIX_NO_FADING)) {
		SDL_Delay(10);
	}
	ASSERT_TRUE(Mix_PlayingMusic()) << "the dummy audio device plays nothing";
	// Queued behind a 500 ms fade-out: only a frame's sound work starts it.
	sound::play_music("other.wav");
	ASSERT_EQ(sound::next_music(), "other.wav");

	loading_screen screen(5);
	ASSERT_TRUE(screen.has_splash());
	screen.finish_loading();
	EXPECT_EQ(sound::current_music(), "other.wav");
	EXPECT_EQ(sound::next_music(), "");
	EXPECT_TRUE(Mix_PlayingMusic());
}

} // namespace
