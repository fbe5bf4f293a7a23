// Tests of bitmap fonts: glyph layout from markup, UTF-8 decoding and measuring.
#include <gtest/gtest.h>

#include <climits>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/texture.hpp"
#include "gui/graphical_font.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace {

// The GUI art holds textures, which may only be made while the texture
// manager lives; no window is needed until they are drawn.
class texture_manager_environment : public ::testing::Environment
{
public:
	void SetUp() override { manager_.reset(new graphics::texture::manager); }
	void TearDown() override { manager_.reset(); }

private:
	std::unique_ptr<graphics::texture::manager> manager_;
};

[[maybe_unused]] ::testing::Environment* const texture_environment =
    ::testing::AddGlobalTestEnvironment(new texture_manager_environment);

const_graphical_font_ptr make(const std::string& id, const std::string& font_attrs, const std::string& runs)
{
	graphical_font::init(zml::parse_zml("[fonts]\n[font]\nid=\"" + id + "\"\ntexture=\"gui/font.png\"\n" +
	                                    font_attrs + runs + "[/font]\n[/fonts]\n"));
	return graphical_font::get(id);
}

std::string run(const std::string& chars, const std::string& extra)
{
	return "[chars]\nchars=\"" + chars + "\"\n" + extra + "[/chars]\n";
}

TEST(graphical_font, runs_lay_out_cells)
{
	const const_graphical_font_ptr f =
	    make("t_runs", "", run("ABC", "rect=\"0,0,7,11\"\n") + run("ij", "width=\"5\"\n") + run("k", "pad=\"0\"\nwidth=\"3\"\n") +
	                           run("l", "width=\"3\"\n"));
	ASSERT_TRUE(f);
	struct cell_case {
		std::uint32_t ch;
		rect cell;
	};
	const cell_case cases[] = {
	    {'A', rect(0, 0, 8, 12)},  {'B', rect(10, 0, 8, 12)}, {'C', rect(20, 0, 8, 12)}, {'i', rect(30, 0, 5, 12)},
	    {'j', rect(37, 0, 5, 12)}, {'k', rect(44, 0, 3, 12)}, {'l', rect(47, 0, 3, 12)},
	};
	for (const cell_case& c : cases) {
		const rect* g = f->glyph(c.ch);
		ASSERT_NE(g, nullptr) << char(c.ch);
		EXPECT_EQ(*g, c.cell) << char(c.ch);
	}
	EXPECT_EQ(f->glyph('D'), nullptr);
	EXPECT_EQ(f->kerning(), 2);
}

TEST(graphical_font, utf8_decoding)
{
	struct decode_case {
		std::string text;
		std::vector<std::uint32_t> code_points;
	};
	const decode_case cases[] = {
	    {"Ab", {'A', 'b'}},
	    {"\xc3\xa9\xe2\x86\x91\xf0\x9f\x98\x80", {0xE9, 0x2191, 0x1F600}},
	    // A lead byte followed by a letter: U+FFFD, and the letter is consumed.
	    {"\xc3" "Ab", {0xFFFD, 'b'}},
	    // A stray continuation byte, 0xF8 to 0xFF, a cut-off sequence and NUL end the text.
	    {"A\x80" "B", {'A'}},
	    {"A\xf8" "B", {'A'}},
	    {"A\xe2\x86", {'A'}},
	    {std::string("A\0B", 3), {'A'}},
	};
	for (const decode_case& c : cases) {
		std::vector<std::uint32_t> got;
		size_t pos = 0;
		std::uint32_t cp = 0;
		while (graphical_font::next_code_point(c.text, pos, cp)) {
			got.push_back(cp);
		}
		EXPECT_EQ(got, c.code_points) << c.text;
	}
}

TEST(graphical_font, dimensions)
{
	const const_graphical_font_ptr f = make("t_dims", "kerning=\"2\"\n", run("AB", "rect=\"0,0,7,11\"\n"));
	struct size_case {
		std::string text;
		int size;
		rect expected;
	};
	const size_case cases[] = {
	    {"", 2, rect(0, 0, 0, 0)},
	    {"\n", 2, rect(0, 0, 0, 0)},
	    {"AB", 2, rect(0, 0, 36, 24)},
	    {"AB", 1, rect(0, 0, 18, 12)},
	    // Unknown characters neither advance nor widen.
	    {"AxB", 2, rect(0, 0, 36, 24)},
	    {"x", 2, rect(0, 0, 0, 0)},
	    // Lines are 12 + 10 apart whatever the size.
	    {"A\nB", 2, rect(0, 0, 16, 46)},
	    {"A\x80" "B", 2, rect(0, 0, 16, 24)},
	};
	for (const size_case& c : cases) {
		EXPECT_EQ(f->dimensions(c.text, c.size), c.expected) << c.text;
	}
}

// A long text at the largest size measures past the range of int: it is held there, not wrapped round.
TEST(graphical_font, a_long_text_at_the_largest_size_measures_to_the_end_of_int)
{
	const const_graphical_font_ptr f = make("t_long", "kerning=\"2\"\n", run("AB", "rect=\"0,0,7,11\"\n"));
	const std::string text(300000, 'A');
	const rect r = f->dimensions(text, 1024);
	EXPECT_EQ(r.w(), INT_MAX);
	EXPECT_EQ(r.h(), 12 * 1024);
	const rect lines = f->dimensions(text + "\n" + text, 1024);
	EXPECT_EQ(lines.w(), INT_MAX);
	EXPECT_EQ(lines.h(), 12 + 10 + 12 * 1024);
}

// A font's numbers at the ends of int are held to the pixels of an image, -16,384 to 16,384, and so is a
// run that walks its cells past them: the next cell once summed them past int.
TEST(graphical_font, numbers_at_the_ends_of_int_are_held_to_an_image)
{
	const struct {
		const char* font_attrs;
		std::string runs;
		std::vector<rect> cells; // of A, B and C
		int kerning;
	} cases[] = {
	    {"kerning=\"2147483647\"\npad=\"2147483647\"\n",
	     run("ABC", "rect=\"0,0,7,11\"\n"),
	     {rect(0, 0, 8, 12), rect(16384, 0, 8, 12), rect(16384, 0, 8, 12)},
	     16384},
	    {"kerning=\"-2147483648\"\n",
	     run("ABC", "pad=\"-2147483648\"\nrect=\"0,0,7,11\"\n"),
	     {rect(0, 0, 8, 12), rect(-16376, 0, 8, 12), rect(-16384, 0, 8, 12)},
	     -16384},
	    {"",
	     run("A", "rect=\"-2147483648,-2147483648,2147483647,2147483647\"\n") +
	         run("BC", "width=\"2147483647\"\n"),
	     {rect::from_coordinates(-16384, -16384, 16384, 16384), rect(16384, -16384, 16384, 32769),
	      rect(16384, -16384, 16384, 32769)},
	     2},
	    // Within the bounds a run goes on as written, up to where an image ends.
	    {"pad=\"16384\"\n",
	     run("ABC", "rect=\"-16384,0,-16377,11\"\n"),
	     {rect(-16384, 0, 8, 12), rect(8, 0, 8, 12), rect(16384, 0, 8, 12)},
	     2},
	};
	for (const auto& c : cases) {
		const const_graphical_font_ptr f = make("t_ends", c.font_attrs, c.runs);
		ASSERT_TRUE(f);
		for (std::size_t i = 0; i != 3; ++i) {
			const rect* g = f->glyph('A' + i);
			ASSERT_NE(g, nullptr) << c.font_attrs << c.runs;
			EXPECT_EQ(*g, c.cells[i]) << char('A' + i) << " of " << c.font_attrs << c.runs;
		}
		EXPECT_EQ(f->kerning(), c.kerning) << c.font_attrs;
	}
	// The pen's advance then stays within what 64 bits hold, and the size measured within int.
	const const_graphical_font_ptr f =
	    make("t_ends", "kerning=\"2147483647\"\n", run("AB", "rect=\"0,0,7,11\"\n"));
	EXPECT_EQ(f->dimensions("AB", 1), rect(0, 0, 8 + 16384 + 8, 12));
}

TEST(graphical_font, registry)
{
	make("t_same", "kerning=\"1\"\n", run("A", "rect=\"0,0,3,3\"\n"));
	make("t_same", "kerning=\"5\"\n", run("A", "rect=\"0,0,3,3\"\n"));
	EXPECT_EQ(graphical_font::get("t_same")->kerning(), 5);
	EXPECT_FALSE(graphical_font::get("t_none"));
	// A character listed twice takes its last cell.
	const const_graphical_font_ptr f = make("t_twice", "", run("AA", "rect=\"0,0,3,3\"\n"));
	EXPECT_EQ(*f->glyph('A'), rect(6, 0, 4, 4));
}

TEST(graphical_font, sample_fonts_cover_the_loading_messages)
{
	graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
	for (const char* id : {"default", "door_label", "white_outline"}) {
		const const_graphical_font_ptr f = graphical_font::get(id);
		ASSERT_TRUE(f) << id;
		for (const char* text : {"Initializing custom object functions", "Loading level", "0123456789"}) {
			const rect all = f->dimensions(text, 1);
			// Every character has a glyph: the width is the sum of the advances.
			int advance = 0;
			for (const char* p = text; *p; ++p) {
				const rect* g = f->glyph(static_cast<unsigned char>(*p));
				ASSERT_NE(g, nullptr) << id << " lacks '" << *p << "'";
				advance += g->w() + f->kerning();
			}
			EXPECT_EQ(all.w(), advance - f->kerning()) << id << ": " << text;
		}
	}
}

// A title or a name may hold quotes, backslashes and brackets: the sample's fonts draw them.
TEST(graphical_font, sample_fonts_draw_the_marks_a_title_holds)
{
	graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
	for (const char* id : {"default", "door_label", "white_outline"}) {
		const const_graphical_font_ptr f = graphical_font::get(id);
		ASSERT_TRUE(f) << id;
		std::vector<rect> cells;
		for (const char mark : {'"', '\\', '[', ']'}) {
			const rect* g = f->glyph(static_cast<unsigned char>(mark));
			ASSERT_NE(g, nullptr) << id << " lacks '" << mark << "'";
			EXPECT_GT(g->w(), 0) << id << ": " << mark;
			for (const rect& other : cells) {
				EXPECT_NE(*g, other) << id << ": '" << mark << "' shares a cell";
			}
			cells.push_back(*g);
		}
		const std::string title = "Q\"uo\\te [x]";
		EXPECT_GT(f->dimensions(title, 1).w(), f->dimensions("Quote x", 1).w()) << id;
	}
}

} // namespace
