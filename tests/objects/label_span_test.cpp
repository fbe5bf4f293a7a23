// The part of a long editor label that is rendered: the characters the view shows, none wholly left or
// right of it, wherever the label starts and however long it is.
#include <gtest/gtest.h>

#include "objects/label_span.hpp"

#include <string>

namespace
{

// The UTF-8 characters of text[begin, end).
std::size_t characters(const std::string& text, std::size_t begin, std::size_t end)
{
	std::size_t n = 0;
	for (std::size_t i = begin; i < end; ++i) {
		n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
	}
	return n;
}

TEST(label_span, only_the_characters_under_the_view_are_rendered)
{
	const std::string ascii(100000, 'a');
	const std::string arrows = [] {
		std::string text;
		for (int i = 0; i < 20000; ++i) {
			text += "\xe2\x86\x92";
		}
		return text;
	}();
	const rect views[] = {rect(0, 0, 800, 600), rect(-350, 40, 333, 100), rect(1000, 0, 1, 10)};
	const int starts[] = {-2000000, -1601, -1600, -17, 0, 5, 799, 800, 801, 1000, 1001, 2000000};
	for (const std::string* text : {&ascii, &arrows}) {
		const std::size_t count = characters(*text, 0, text->size());
		for (const rect& view : views) {
			for (const int advance : {16, 7, 1}) {
				for (const int x : starts) {
					SCOPED_TRACE("view " + std::to_string(view.x()) + "+" + std::to_string(view.w()) +
					             ", advance " + std::to_string(advance) + ", from x " + std::to_string(x));
					const label_span s = visible_label_span(*text, 0, text->size(), x, advance, view);
					ASSERT_LE(s.begin, s.end);
					ASSERT_LE(s.end, text->size());
					const long long on_left = characters(*text, 0, s.begin),
					                shown = characters(*text, s.begin, s.end);
					const long long line_end = x + (long long)count * advance;
					if (shown == 0) {
						// Nothing shown only when the whole line lies beside the view.
						EXPECT_TRUE(x >= view.x2() || line_end <= view.x()) << line_end;
						continue;
					}
					EXPECT_EQ(s.x, x + on_left * advance) << "drawn where its characters stand";
					// The first one rendered reaches into the view, and none before it does.
					EXPECT_GT(s.x + advance, view.x());
					EXPECT_TRUE(on_left == 0 || s.x <= view.x());
					// The last one rendered starts inside the view: nothing past its right edge is rendered,
					// and what the view shows up to its edge is.
					EXPECT_LT(s.x + (shown - 1) * advance, view.x2());
					EXPECT_TRUE(s.end == text->size() || s.x + shown * advance >= view.x2());
					EXPECT_LE(shown, view.w() / advance + 2);
				}
			}
		}
	}
}

// A line inside a longer text, and one whose shown part starts with blanks the font would strip: the
// blanks are passed over where they stand, so that what follows is drawn in its place.
TEST(label_span, a_line_of_a_text_and_blanks_at_the_cut)
{
	const std::string text = "first\n" + std::string(500, 'x') + "    yz" + std::string(500, 'w') + "\nlast";
	const std::size_t from = 6, to = text.rfind('\n');
	const rect view(0, 0, 800, 600);
	// Drawn from x -8000 at 16 a character: the view starts at character 500, the first blank.
	const label_span s = visible_label_span(text, from, to, -8000, 16, view);
	EXPECT_EQ(s.begin, from + 504);
	EXPECT_EQ(s.x, -8000 + 504 * 16);
	EXPECT_EQ(text.substr(s.begin, 2), "yz");
	EXPECT_EQ(s.end, from + 550);
	// Never past the line's own end.
	const label_span near_end = visible_label_span(text, from, to, -16 * 1000, 16, view);
	EXPECT_EQ(near_end.end, to);
}

} // namespace
