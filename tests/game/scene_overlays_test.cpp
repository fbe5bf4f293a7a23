// Tests of the scene overlays that need no display: title alphas, flashes, debug messages and rectangles,
// the banner's timing and the statistics lines.
#include <gtest/gtest.h>

#include <climits>

#include <memory>
#include <string>
#include <vector>

#include "game/achievements.hpp"
#include "game/controls.hpp"
#include "game/controls_internal.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "graphics/font.hpp"
#include "graphics/texture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

// Plays the part of the renderer against the overlay state and checks what each frame would be
// given to draw. Tests put in titles, flashes, messages, rectangles and achievements through free
// functions such as set_scene_title, then call the take_ and step_ functions, where one call
// stands for one drawn frame. Others check the text cutting, line breaking and statistics
// formatting directly. The overlay state is shared by the whole process, so the fixture resets it
// around each test; without that, a countdown or message left by one test would show up in the
// next.
class scene_overlays_test : public ::testing::Test
{
  protected:
	void SetUp() override { scene_overlays::reset(); }
	void TearDown() override
	{
		// Preferences are restored as well, because a test here switches debug mode on through
		// parse_arg and it would otherwise stay on for the tests that follow.
		scene_overlays::reset();
		preferences::reset_to_defaults();
	}
};

TEST_F(scene_overlays_test, title_alphas_by_frames_left)
{
	struct alpha_case {
		int frames_left;
		int shadow, text; // in 255ths
	};
	// From 10 frames left upwards the strength is constant; below that both alphas shrink in
	// tenths and are rounded down to a whole 255th. With 7 left, the shadow is 128 * 7 / 10 =
	// 89.6, so 89, and the text is 255 * 7 / 10 = 178.5, so 178.
	const alpha_case cases[] = {{149, 128, 255}, {11, 128, 255}, {10, 128, 255}, {9, 115, 229},
	                            {7, 89, 178},    {4, 51, 102},   {1, 12, 25},    {0, 0, 0}};
	for (const alpha_case& c : cases) {
		const scene_overlays::title_alpha a = scene_overlays::title_alphas(c.frames_left);
		EXPECT_FLOAT_EQ(a.shadow, c.shadow / 255.0f) << c.frames_left;
		EXPECT_FLOAT_EQ(a.text, c.text / 255.0f) << c.frames_left;
	}
}

TEST_F(scene_overlays_test, a_title_counts_down_the_frames_drawn)
{
	set_scene_title("Forest", 5);
	EXPECT_EQ(scene_overlays::title_text(), "Forest");
	std::vector<int> seen;
	int n = -1;
	// The count is lowered before it is written to n: a title of 5 frames reports 4 first and 0
	// last, and the sixth call returns false.
	while (scene_overlays::take_title_frame(&n)) {
		seen.push_back(n);
		// Ends the test if the countdown fails to stop, which would otherwise loop forever.
		ASSERT_LT(seen.size(), 10u);
	}
	EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1, 0}));
	EXPECT_EQ(scene_overlays::title_frames_left(), 0);

	// An empty title replaces the old text but still gets its own countdown.
	set_scene_title("", 3);
	EXPECT_EQ(scene_overlays::title_text(), "");
	EXPECT_EQ(scene_overlays::title_frames_left(), 3);
	// 150 frames: full strength for all but the last 10.
	set_scene_title("Again");
	int full = 0;
	while (scene_overlays::take_title_frame(&n)) {
		full += scene_overlays::title_alphas(n).text == 1.0f;
	}
	// n runs from 149 to 0 and the text is at full alpha from n = 10 up: 149 - 10 + 1 = 140
	// frames.
	EXPECT_EQ(full, 140);
}

TEST_F(scene_overlays_test, a_flash_fades_over_its_frames_and_leaves)
{
	// The first colour is what the first frame shows; the second is added after each frame. Alpha
	// therefore starts at 250 and the tenth frame shows 250 - 9 * 25 = 25.
	add_screen_flash(graphics::color_transform(255, 255, 255, 250), graphics::color_transform(0, 0, 0, -25),
	                 10);
	std::vector<int> alphas;
	// Two frames more than the flash lasts, so a flash drawn too long would add extra alphas to
	// the list.
	for (int frame = 0; frame != 12; ++frame) {
		for (const graphics::color& c : scene_overlays::step_screen_flashes()) {
			alphas.push_back(c.a());
		}
	}
	EXPECT_EQ(alphas, (std::vector<int>{250, 225, 200, 175, 150, 125, 100, 75, 50, 25}));
	EXPECT_TRUE(scene_overlays::screen_flashes().empty());
}

// A flash of 0 frames or fewer, the least int too, is drawn once as a flash of 1 is, and leaves.
TEST_F(scene_overlays_test, a_flash_of_no_frames_is_drawn_once)
{
	for (const int frames : {1, 0, -1, INT_MIN}) {
		add_screen_flash(graphics::color_transform(10, 20, 30, 40), graphics::color_transform(0, 0, 0, 0),
		                 frames);
		// The step that draws a flash for the last time also removes it, so the list is already
		// empty when the call returns.
		EXPECT_EQ(scene_overlays::step_screen_flashes().size(), 1u) << frames;
		EXPECT_TRUE(scene_overlays::screen_flashes().empty()) << frames;
		EXPECT_TRUE(scene_overlays::step_screen_flashes().empty()) << frames;
	}
}

TEST_F(scene_overlays_test, flashes_of_alpha_0_count_down_unseen_and_later_ones_keep_their_turn)
{
	// Alpha starts at 0 and gains 100 a frame, so this flash is left out of frame 0 yet uses up
	// one of its three frames there, then shows 100 and 200. Its red of 300 is drawn as 255.
	add_screen_flash(graphics::color_transform(300, 0, 0, 0), graphics::color_transform(0, 0, 0, 100), 3);
	// Leaves after frame 0 from the middle of the list. The flash behind it must still be drawn in
	// frame 1, neither skipped nor moved ahead of the first one.
	add_screen_flash(graphics::color_transform(0, 9, 0, 255), graphics::color_transform(0, 0, 0, 0), 1);
	add_screen_flash(graphics::color_transform(0, 0, 7, 40), graphics::color_transform(0, 0, 0, 0), 2);
	struct drawn {
		int r, g, b, a;
	};
	const std::vector<std::vector<drawn>> frames = {
	    {{0, 9, 0, 255}, {0, 0, 7, 40}},
	    {{255, 0, 0, 100}, {0, 0, 7, 40}},
	    {{255, 0, 0, 200}},
	    {},
	};
	for (std::size_t f = 0; f != frames.size(); ++f) {
		const std::vector<graphics::color> got = scene_overlays::step_screen_flashes();
		// A fatal check, because the loop below indexes the expected frame by the size of what was
		// returned.
		GTEST_ASSERT_EQ(got.size(), frames[f].size()) << "frame " << f;
		for (std::size_t i = 0; i != got.size(); ++i) {
			EXPECT_EQ(got[i].r(), frames[f][i].r) << f;
			EXPECT_EQ(got[i].g(), frames[f][i].g) << f;
			EXPECT_EQ(got[i].b(), frames[f][i].b) << f;
			EXPECT_EQ(got[i].a(), frames[f][i].a) << f;
		}
	}
}

TEST_F(scene_overlays_test, long_debug_messages_are_cut)
{
	const std::string hundred(100, 'a');
	EXPECT_EQ(scene_overlays::debug_message_text(hundred), hundred);
	// 101 characters, one more than the longest text left whole. The cut goes back to 90
	// characters plus the dots, not to 100.
	const std::string long_text = std::string(90, 'b') + std::string(11, 'c');
	EXPECT_EQ(scene_overlays::debug_message_text(long_text), std::string(90, 'b') + "...");
	EXPECT_EQ(scene_overlays::debug_message_text(""), "");
}

// A text to be read whole goes on over as many messages as it needs, none of which is cut.
TEST_F(scene_overlays_test, a_long_text_is_shown_as_lines_broken_at_blanks)
{
	const std::string word90(90, 'w');
	// A line holds up to 90 bytes and breaks at the last blank that fits; that blank is dropped.
	// In the last case the first line is 87 bytes up to "of", and " zml" would make it 91. Only a
	// word longer than a line is split, as with "x" and the 90 w's, where the line takes 89 of
	// them.
	const struct {
		std::string text;
		std::vector<std::string> lines;
	} cases[] = {
	    {"", {}},
	    {"  ", {}},
	    {"short", {"short"}},
	    {word90, {word90}},
	    {word90 + " tail", {word90, "tail"}},
	    {std::string(85, 'a') + " bbbbbbbbbb c", {std::string(85, 'a'), "bbbbbbbbbb c"}},
	    {"x" + word90 + "yz", {"x" + std::string(89, 'w'), "wyz"}},
	    {"ERROR PARSING LEVEL ZML: data/level/stairway-to-the-sky.cfg line 212: unexpected end of zml "
	     "document",
	     {"ERROR PARSING LEVEL ZML: data/level/stairway-to-the-sky.cfg line 212: unexpected end of",
	      "zml document"}},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(scene_overlays::shown_message_lines(c.text), c.lines) << c.text;
		for (const std::string& line : scene_overlays::shown_message_lines(c.text)) {
			EXPECT_EQ(scene_overlays::debug_message_text(line), line);
		}
	}
}

// A data error may quote a name of megabytes: what is shown of it is its
// start, a few lines that end in "...", and a word cut into lines is cut at
// characters' starts.
TEST_F(scene_overlays_test, a_text_of_megabytes_is_cut_before_it_is_broken_into_lines)
{
	const std::size_t max = scene_overlays::max_shown_message_text;
	const std::string name(10 << 20, 'n');
	const std::vector<std::string> lines =
	    scene_overlays::shown_message_lines("Could not find file for object '" + name + "'");
	// With the heading that names the level, no more than the eight messages
	// the screen keeps.
	GTEST_ASSERT_LE(lines.size(), 7u);
	// The quoted name is longer than a line and begins a new one, so the words before it stand
	// alone.
	EXPECT_EQ(lines[0], "Could not find file for object");
	EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "...");
	std::size_t shown = 0;
	for (const std::string& line : lines) {
		EXPECT_LE(line.size(), 90u);
		shown += line.size();
	}
	// The bound applies to the text before its dots, hence the 3 extra bytes. Blanks dropped at
	// line breaks can only make the sum smaller.
	EXPECT_LE(shown, max + 3);
	// A text of the bound is shown whole.
	const std::string whole(max, 'w');
	// Ends in the text's own last letter, so no dots were added at exactly the bound.
	EXPECT_EQ(scene_overlays::shown_message_lines(whole).back().back(), 'w');

	// The bound counts bytes and leaves out the dots. The three-byte character in the last two
	// cases starts at the second byte, so bounds of 2 and 3 both fall inside it and keep just the
	// "a".
	const struct {
		std::string text;
		std::size_t max;
		std::string cut;
	} cases[] = {
	    {"abc", 3, "abc"},
	    {"abcd", 3, "abc..."},
	    {"", 0, ""},
	    // "\u00e9" is two bytes: a cut within it keeps the character out.
	    {"ab\u00e9d", 3, "ab..."},
	    {"ab\u00e9d", 4, "ab\u00e9..."},
	    {"a\u20acb", 2, "a..."},
	    {"a\u20acb", 3, "a..."},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(scene_overlays::cut_text(c.text, c.max), c.cut) << c.text << " " << c.max;
	}
}

// A title keeps more than any screen shows and no more, whatever its length:
// each frame lays out only that.
TEST_F(scene_overlays_test, a_title_is_kept_as_far_as_a_screen_can_show_it)
{
	const std::size_t lines = scene_overlays::max_title_lines, bytes = scene_overlays::max_title_line_bytes;
	const std::string long_line(bytes * 1000, 'x');
	// Each line is cut on its own, so the "b" after an overlong line survives. Unlike a debug
	// message, a cut title gets no dots.
	const struct {
		std::string title;
		std::string kept;
	} cases[] = {
	    {"The Pond", "The Pond"},
	    {"two\nlines\n", "two\nlines\n"},
	    {long_line, long_line.substr(0, bytes)},
	    {"a\n" + long_line + "\nb", "a\n" + long_line.substr(0, bytes) + "\nb"},
	    // Cut at the start of a character of two bytes that would straddle the bound.
	    {std::string(bytes - 1, 'x') + "\u00e9", std::string(bytes - 1, 'x')},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(scene_overlays::shown_title(c.title), c.kept) << c.title.substr(0, 40);
	}
	std::string many;
	for (std::size_t n = 0; n != lines * 100; ++n) {
		many += "line\n";
	}
	std::string first;
	for (std::size_t n = 0; n != lines; ++n) {
		// The expected text has no newline after its last kept line, although a title within the
		// limits keeps its closing newline.
		first += n == 0 ? "line" : "\nline";
	}
	EXPECT_EQ(scene_overlays::shown_title(many), first);
	// What the title shows is what set_scene_title keeps.
	set_scene_title(std::string(16 << 20, 'T'), 150);
	EXPECT_EQ(scene_overlays::title_text(), std::string(bytes, 'T'));
}

TEST_F(scene_overlays_test, debug_messages_only_in_debug_mode_and_at_most_eight)
{
	graphics::texture::manager textures;
	font::manager fonts;
	// Outside debug mode a message is dropped, not held back: the first one added after the switch
	// below makes the count 1.
	add_debug_message("not shown");
	EXPECT_EQ(scene_overlays::num_debug_messages(), 0);
	ASSERT_TRUE(preferences::parse_arg("--debug"));
	for (int i = 0; i != 9; ++i) {
		add_debug_message("message " + std::to_string(i));
		// The count is 8 for both i = 7 and i = 8, as the ninth message pushes out "message 0".
		EXPECT_EQ(scene_overlays::num_debug_messages(), std::min(i + 1, 8));
	}
	// The oldest left; the texts as shown.
	const std::vector<std::string>& texts = scene_overlays::debug_message_texts();
	ASSERT_EQ(texts.size(), 8u);
	EXPECT_EQ(texts.front(), "message 1");
	EXPECT_EQ(texts.back(), "message 8");
	add_debug_message(std::string(120, 'c'));
	EXPECT_EQ(scene_overlays::debug_message_texts().back(), std::string(90, 'c') + "...");
	scene_overlays::reset();
	EXPECT_TRUE(scene_overlays::debug_message_texts().empty());
}

TEST_F(scene_overlays_test, debug_rects_wait_for_the_next_drawn_frame)
{
	add_debug_rect(rect(1, 2, 3, 4));
	add_debug_rect(rect(5, 6, 7, 8));
	add_debug_rect(rect(9, 9, 1, 1));
	// Taking returns the rectangles in the order they were added and empties the list, so each one
	// is handed out for a single frame.
	EXPECT_EQ(scene_overlays::take_debug_rects(),
	          (std::vector<rect>{rect(1, 2, 3, 4), rect(5, 6, 7, 8), rect(9, 9, 1, 1)}));
	EXPECT_TRUE(scene_overlays::take_debug_rects().empty());
}

TEST_F(scene_overlays_test, a_second_achievement_replaces_the_first_and_restarts)
{
	const boost::shared_ptr<achievement> first(
	    new achievement(zml::parse_zml("[achievement]\nid=\"a\"\nname=\"A\"\n[/achievement]\n")));
	const boost::shared_ptr<achievement> second(
	    new achievement(zml::parse_zml("[achievement]\nid=\"b\"\nname=\"B\"\n[/achievement]\n")));
	EXPECT_FALSE(achievement_displayed());
	set_displayed_achievement(first);
	int n = 0;
	for (int i = 0; i != 100; ++i) {
		EXPECT_EQ(scene_overlays::take_achievement_frame(&n), first);
	}
	// An achievement starts with 250 frames, and 100 of them have been taken.
	EXPECT_EQ(n, 150);
	set_displayed_achievement(second);
	EXPECT_EQ(scene_overlays::take_achievement_frame(&n), second);
	// The count starts over from 250 for the new achievement; carrying on from the first would
	// give 149.
	EXPECT_EQ(n, 249);
	// A null pointer ends the loop once no frames are left.
	while (scene_overlays::take_achievement_frame(&n)) {
	}
	EXPECT_EQ(n, 0);
	EXPECT_FALSE(achievement_displayed());
}

TEST_F(scene_overlays_test, statistics_lines)
{
	// The four times add up to 1000 ms, so a percentage is a tenth of its time, rounded down: 99
	// ms gives 9% and 709 ms gives 70%. The printed shares therefore need not add up to 100.
	performance_data p;
	p.frames = 48;
	p.cycles = 50;
	p.idle_ms = 709;
	p.draw_ms = 151;
	p.process_ms = 99;
	p.flip_ms = 41;
	p.events = 12;
	EXPECT_EQ(scene_overlays::statistics_line(p, 7),
	          "48/50fps; 15% draw; 4% flip; 9% process; 70% idle; 7 objects; 12 events");

	// The controls keep process-wide state that the fixture does not reset, so this test clears it
	// before use and again at the end.
	controls::internal::reset_state();
	controls::new_level(0, 2, 0);
	controls::read_local_controls();
	controls::internal::get_state().packets_received = 5;
	controls::internal::get_state().packets_accepted = 3;
	controls::internal::get_state().peer_confirmed[1] = 4;
	// The errors are the packets received but not accepted, 5 - 3 = 2, and the 4 remote cycles are
	// what peer 1 has confirmed.
	EXPECT_EQ(scene_overlays::packet_statistics_line(),
	          "5 packets received; 2 errors; 1 behind; 4 remote cycles 0 packet");
	controls::internal::reset_state();
}

} // namespace
