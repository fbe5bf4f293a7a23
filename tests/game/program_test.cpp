// Tests of the program's start-up helpers that need no window: the locale's font file and the caption.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/program.hpp"

namespace {

namespace fs = std::filesystem;

TEST(program, locale_font_file_is_used_only_when_present)
{
	char pattern[] = "/tmp/quillby-fonts-XXXXXX";
	const fs::path dir = mkdtemp(pattern);
	const fs::path old = fs::current_path();
	fs::create_directories(dir / "data");
	fs::current_path(dir);
	EXPECT_EQ(font_file_for_locale("de"), "data/fonts.cfg");
	std::ofstream("data/fonts.de.cfg") << "[fonts]\n[/fonts]\n";
	EXPECT_EQ(font_file_for_locale("de"), "data/fonts.de.cfg");
	EXPECT_EQ(font_file_for_locale("fr"), "data/fonts.cfg");
	fs::current_path(old);
	fs::remove_all(dir);
}

TEST(program, caption_keeps_its_version_text)
{
	EXPECT_EQ(std::string(window_caption()).compare(0, 34, "Quillby Special version OS4 1.2.21"), 0);
	EXPECT_EQ(std::string(window_icon_title()), "Quillby OS4");
}

TEST(program, draining_finds_a_queued_quit)
{
	// SDL 1.2 keeps its event queue in the video layer; the dummy driver needs no display.
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
	drain_events();
	SDL_Event e;
	e.type = SDL_USEREVENT;
	e.user.code = 3;
	ASSERT_EQ(SDL_PushEvent(&e), 0);
	EXPECT_FALSE(drain_events());
	e.type = SDL_QUIT;
	ASSERT_EQ(SDL_PushEvent(&e), 0);
	e.type = SDL_USEREVENT;
	ASSERT_EQ(SDL_PushEvent(&e), 0);
	EXPECT_TRUE(drain_events());
	EXPECT_EQ(SDL_PollEvent(&e), 0) << "events left in the queue";
	SDL_Quit();
}

} // namespace
