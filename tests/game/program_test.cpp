// Tests of the program's start-up helpers that need no window: the locale's font file, the caption and the
// last report of an error nobody else caught.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "formula/formula.hpp"
#include "game/program.hpp"
#include "zml/zml_parser.hpp"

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
	GTEST_ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
	drain_events();
	SDL_Event e;
	e.type = SDL_USEREVENT;
	e.user.code = 3;
	GTEST_ASSERT_EQ(SDL_PushEvent(&e), 0);
	EXPECT_FALSE(drain_events());
	e.type = SDL_QUIT;
	GTEST_ASSERT_EQ(SDL_PushEvent(&e), 0);
	e.type = SDL_USEREVENT;
	GTEST_ASSERT_EQ(SDL_PushEvent(&e), 0);
	EXPECT_TRUE(drain_events());
	EXPECT_EQ(SDL_PollEvent(&e), 0) << "events left in the queue";
	SDL_Quit();
}

// A data file read long after start-up, by a caller with no handler of its
// own: its report still reaches the user, and the program fails.
TEST(program, an_error_nobody_caught_is_reported_and_fails)
{
	char pattern[] = "/tmp/quillby-broken-XXXXXX";
	const fs::path dir = mkdtemp(pattern);
	const std::string broken = (dir / "level.cfg").string();
	std::ofstream(broken) << "[level]\n[object]\n[/level]\n";
	std::string parse_report;
	try {
		zml::parse_zml_from_file(broken);
	} catch (const zml::parse_error& e) {
		parse_report = e.message;
	}
	GTEST_ASSERT_NE(parse_report.find("level.cfg"), std::string::npos) << parse_report;
	if (parse_report.back() != '\n') {
		parse_report += "\n";
	}

	const struct {
		const char* name;
		std::function<int()> body;
		int status;
		std::string report_end;
	} cases[] = {
	    {"no error", [] { return 7; }, 7, ""},
	    {"a broken data file",
	     [&broken] {
		     zml::parse_zml_from_file(broken);
		     return 0;
	     },
	     EXIT_FAILURE, parse_report},
	    {"a formula error",
	     [] {
		     game_logic::formula(zml::value("1 +"));
		     return 0;
	     },
	     EXIT_FAILURE, "quillby: stopped by the formula error above\n"},
	    {"another exception", []() -> int { throw std::runtime_error("disk full"); }, EXIT_FAILURE,
	     "quillby: stopped by an error: disk full\n"},
	    {"something that is no exception", []() -> int { throw 5; }, EXIT_FAILURE,
	     "quillby: stopped by an unknown error\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		const int status = run_reporting_escaped_errors(c.body);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(status, c.status);
		if (c.report_end.empty()) {
			EXPECT_EQ(err, "");
		} else {
			GTEST_ASSERT_GE(err.size(), c.report_end.size()) << err;
			EXPECT_EQ(err.substr(err.size() - c.report_end.size()), c.report_end) << err;
		}
	}
	// The formula's own report comes first, then the line saying what it ended.
	testing::internal::CaptureStderr();
	run_reporting_escaped_errors([] {
		game_logic::formula(zml::value("1 +"));
		return 0;
	});
	const std::string err = testing::internal::GetCapturedStderr();
	const size_t own = err.find("empty expression\n");
	const size_t last = err.find("quillby: stopped by the formula error above\n");
	EXPECT_NE(own, std::string::npos) << err;
	EXPECT_NE(last, std::string::npos) << err;
	EXPECT_LT(own, last) << err;
	fs::remove_all(dir);
}

} // namespace
