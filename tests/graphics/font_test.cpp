// Tests of TrueType text that need no display: opening the face, stacking lines, failures.
#include "graphics/font.hpp"
#include "graphics/font_internal.hpp"

#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Runs the text renderer on in-memory surfaces, with one font manager shared by the whole suite.
// Rendered lines are converted to the engine's pixel layout and then compared pixel by pixel with
// the same lines rendered alone. The failure test stays outside the fixture, because it ends its
// process and needs a manager of its own there.
class font_fixture : public ::testing::Test
{
protected:
	static void SetUpTestSuite() { manager_ = new font::manager; }
	static void TearDownTestSuite()
	{
		delete manager_;
		manager_ = nullptr;
	}

	static font::manager* manager_;
};

font::manager* font_fixture::manager_ = nullptr;

const SDL_Color white = {255, 255, 255, 0};

// Whether the rows [y0, y1) of s equal the rows of line starting at row 0.
bool rows_equal(const surface& s, int y0, const surface& line)
{
	for (int y = 0; y < line->h; ++y) {
		for (int x = 0; x < s->w; ++x) {
			// Columns to the right of a shorter line are expected to be fully transparent.
			const std::uint32_t expected = x < line->w ? graphics_test::pixel_at(line, x, y) : 0u;
			const std::uint32_t got = graphics_test::pixel_at(s, x, y0 + y);
			// Only the alpha of the stacked image matters where the line has no
			// coverage; compare whole words where it has.
			if ((expected & 0xFF) != (got & 0xFF) || ((expected & 0xFF) && expected != got)) {
				return false;
			}
		}
	}
	return true;
}

surface as_engine(const surface& s)
{
	// pixel_at results can be compared with fixed RGBA words only once the surface is in this
	// layout.
	return graphics::convert_to_engine_format(s);
}

} // namespace

TEST_F(font_fixture, face_comes_from_the_game_or_the_system)
{
	// The first path is relative, so which one is chosen depends on the working directory.
	const std::string path = font::font_internal::font_path();
	EXPECT_TRUE(path == "FreeMono.ttf" || path == "/usr/share/fonts/truetype/freefont/FreeMono.ttf") << path;
	EXPECT_TRUE(std::ifstream(path).good()) << path;
}

TEST_F(font_fixture, each_size_is_opened_once)
{
	// Counts from the current number, since other tests may have opened fonts already. Sizes 23
	// and 24 must stay unused elsewhere in this suite, or the differences would come out too
	// small.
	const int before = font::font_internal::fonts_opened();
	TTF_Font* a = font::font_internal::get_font(23);
	TTF_Font* b = font::font_internal::get_font(23);
	EXPECT_EQ(a, b);
	EXPECT_EQ(font::font_internal::fonts_opened(), before + 1);
	font::font_internal::get_font(24);
	EXPECT_EQ(font::font_internal::fonts_opened(), before + 2);
}

TEST_F(font_fixture, lines_are_stacked_left_aligned)
{
	const surface wide = as_engine(font::font_internal::render_surface("wide line", white, 14));
	const surface narrow = as_engine(font::font_internal::render_surface("ab", white, 14));
	ASSERT_TRUE(wide && narrow);
	// The width check below takes the wide line as the stack's width, which needs it to be the
	// longer of the two.
	ASSERT_GT(wide->w, narrow->w);

	// Blank lines add no height, spaces around a line are stripped, and a final newline adds
	// nothing, so every row comes down to two lines.
	const struct {
		const char* text;
		std::vector<surface> lines;
	} cases[] = {
	    {"ab\nwide line", {narrow, wide}},
	    {"ab\n\nwide line", {narrow, wide}},
	    {"  ab  \nwide line\n", {narrow, wide}},
	    {"wide line\nab", {wide, narrow}},
	};
	for (const auto& c : cases) {
		const surface s = as_engine(font::font_internal::render_surface(c.text, white, 14));
		ASSERT_TRUE(s) << c.text;
		EXPECT_EQ(s->w, wide->w) << c.text;
		EXPECT_EQ(s->h, c.lines[0]->h + c.lines[1]->h) << c.text;
		EXPECT_TRUE(rows_equal(s, 0, c.lines[0])) << c.text;
		EXPECT_TRUE(rows_equal(s, c.lines[0]->h, c.lines[1])) << c.text;
	}
}

TEST_F(font_fixture, text_without_lines_gives_nothing)
{
	// Text with nothing left after stripping gives a null surface, not an empty one.
	EXPECT_FALSE(font::font_internal::render_surface("", white, 14));
	EXPECT_FALSE(font::font_internal::render_surface("\n", white, 14));
	EXPECT_FALSE(font::font_internal::render_surface("\n  \n", white, 14));
}

TEST_F(font_fixture, rendered_text_is_drawn_in_its_colour_with_coverage_as_alpha)
{
	const SDL_Color orange = {255, 128, 0, 0};
	const surface s = as_engine(font::font_internal::render_surface("M", orange, 40));
	ASSERT_TRUE(s);
	int covered = 0, clear = 0;
	for (int y = 0; y < s->h; ++y) {
		for (int x = 0; x < s->w; ++x) {
			const std::uint32_t p = graphics_test::pixel_at(s, x, y);
			// A pixel without coverage is counted but its colour is not checked, as it can't be
			// seen.
			if ((p & 0xFF) == 0) {
				++clear;
				continue;
			}
			// The upper three bytes are the pure text colour, 255, 128, 0; edges are softened
			// through alpha alone.
			EXPECT_EQ(p & 0xFFFFFF00u, 0xFF800000u) << x << "," << y;
			// Asks for strong coverage, so faint edges alone can't pass, while the clear count
			// rules out a filled block.
			if ((p & 0xFF) > 0xC0) {
				++covered;
			}
		}
	}
	EXPECT_GT(covered, 10);
	EXPECT_GT(clear, 10);
}

// The statement runs in a child process, so the changed font path and the exit never reach other
// tests. Its final exit(0) makes the test fail if get_font returns.
TEST(font_failure, missing_face_ends_the_program_with_failure)
{
	EXPECT_EXIT(
	    {
		    font::manager m;
		    font::font_internal::set_font_path_for_testing("/nonexistent/NoSuchFont.ttf");
		    font::font_internal::get_font(12);
		    std::exit(0);
	    },
	    ::testing::ExitedWithCode(EXIT_FAILURE), "Failed to open font: /nonexistent/NoSuchFont.ttf\n");
}
