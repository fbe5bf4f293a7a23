// Tests of the pixel-art doubler on small pictures built from packed colour words.
#include "graphics/surface_scaling.hpp"

#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using graphics_test::make_surface;
using graphics_test::pixel_at;

namespace {

// Feeds small pictures to scale_surface and compares the output, twice as wide and high, with
// words worked out by hand. doubled gives the plain result in which each pixel fills a 2 by 2
// block, and the tests either expect exactly that or list the places that differ. neighbourhood
// sets up the pixels around one source pixel, scaled runs the scaler, and block picks that pixel's
// four output words.
typedef std::vector<std::uint32_t> words;

// What plain doubling of the picture gives.
words doubled(int w, int h, const words& src)
{
	words out(std::size_t(w) * h * 4);
	for (int y = 0; y < h * 2; ++y) {
		for (int x = 0; x < w * 2; ++x) {
			// Halving both coordinates finds the source: output (3, 1) comes from source (1, 0).
			out[std::size_t(y) * w * 2 + x] = src[std::size_t(y / 2) * w + x / 2];
		}
	}
	return out;
}

words scaled(int w, int h, const words& src)
{
	surface out = scale_surface(make_surface(w, h, src));
	// EXPECT is used because ASSERT macros need a function returning void. The loops follow the
	// real output size, so a wrong size still ends in a mismatch and not in a read out of bounds.
	EXPECT_EQ(out->w, w * 2);
	EXPECT_EQ(out->h, h * 2);
	words result;
	for (int y = 0; y < out->h; ++y) {
		for (int x = 0; x < out->w; ++x) {
			result.push_back(pixel_at(out, x, y));
		}
	}
	return result;
}

// The output block (top-left, top-right, bottom-left, bottom-right) of (x, y).
words block(const words& out, int w, int x, int y)
{
	// For (2, 2) in a picture 6 wide, a row of output has 12 words and the block is at 52, 53, 64
	// and 65.
	const int ow = w * 2;
	return {out[std::size_t(2 * y) * ow + 2 * x], out[std::size_t(2 * y) * ow + 2 * x + 1],
	        out[std::size_t(2 * y + 1) * ow + 2 * x], out[std::size_t(2 * y + 1) * ow + 2 * x + 1]};
}

const std::uint32_t red = 0xFF0000FF, green = 0x00FF00FF, blue = 0x0000FFFF, black = 0x000000FF,
                    white = 0xFFFFFFFF;

// A 6x6 picture of black with the neighbourhood of A = (2, 2) set from a table of
// (dx, dy, colour).
words neighbourhood(const std::vector<std::tuple<int, int, std::uint32_t>>& cells)
{
	words p(36, black);
	for (const auto& c : cells) {
		// A itself is word 14; the cell (1, -1) lands at row 1, column 3, which is word 9. With A
		// at (2, 2), offsets from -1 to 2 stay inside the picture.
		p[std::size_t(2 + std::get<1>(c)) * 6 + 2 + std::get<0>(c)] = std::get<2>(c);
	}
	return p;
}

} // namespace

TEST(surface_scaling, pictures_that_come_out_as_plain_doubling)
{
	words checker(36);
	for (int i = 0; i < 36; ++i) {
		checker[i] = ((i / 6 + i % 6) % 2) ? red : blue;
	}
	// The pixels beside the line do get the minimum, but red and black give black, which is the
	// background already.
	words line_on_black(36, black);
	for (int i = 0; i < 6; ++i) {
		line_on_black[std::size_t(i) * 6 + i] = red;
	}
	words narrow(3 * 5);
	for (std::size_t i = 0; i < narrow.size(); ++i) {
		// 7919 leaves 2 when divided by 3, so words 0, 3, 6 and so on are green. The same 15 words
		// serve as 3 by 5 and as 5 by 3.
		narrow[i] = (i * 7919u) % 3 ? red : green;
	}
	const struct {
		const char* name;
		int w, h;
		words src;
	} cases[] = {
	    {"one colour", 5, 5, words(25, green)},
	    {"checkerboard", 6, 6, checker},
	    {"line on the minimum's own colour", 6, 6, line_on_black},
	    {"three wide", 3, 5, narrow},
	    {"three high", 5, 3, narrow},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(scaled(c.w, c.h, c.src), doubled(c.w, c.h, c.src)) << c.name;
	}
}

TEST(surface_scaling, diagonal_line_gets_minimum_beside_it)
{
	const int n = 8;
	words src(std::size_t(n) * n, green);
	for (int i = 0; i < n; ++i) {
		src[std::size_t(i) * n + i] = red;
	}
	words expected = doubled(n, n, src);
	// Taken channel by channel, FF0000 and 00FF00 give 000000, a colour that appears nowhere in
	// the source.
	const std::uint32_t minimum = 0x000000FF;
	// Rules look from one pixel before to two pixels after, so only 1 to n - 3 can change. Pixels
	// nearer the edge are plainly doubled, which is also why pictures three wide or three high
	// come out unchanged.
	for (int y = 1; y < n - 2; ++y) {
		for (int x = 1; x < n - 2; ++x) {
			if (x == y + 1) {
				expected[std::size_t(2 * y + 1) * 2 * n + 2 * x] = minimum; // right of a line pixel
			}
			if (y == x + 1) {
				expected[std::size_t(2 * y) * 2 * n + 2 * x + 1] = minimum; // below a line pixel
			}
		}
	}
	EXPECT_EQ(scaled(n, n, src), expected);
}

TEST(surface_scaling, blocks_of_chosen_neighbourhoods)
{
	// The two "needs A = I" cases repeat earlier ones without the red cell at (-1, -1), and the
	// corner that was green turns black. In the alpha case both neighbours are the same blue with
	// alphas 80 and 40; they count as different, and the two darkened corners carry those alphas.
	const struct {
		const char* name;
		std::vector<std::tuple<int, int, std::uint32_t>> cells;
		words block;
	} cases[] = {
	    {"A = D, B != C", {{0, 0, red}, {1, 1, red}, {1, 0, green}, {0, 1, blue}}, {red, black, black, red}},
	    {"A = D = E", {{0, 0, red}, {1, 1, red}, {1, 0, green}, {0, 1, blue}, {0, -1, red}}, {red, red, black, red}},
	    {"A != D, B = C", {{0, 0, white}, {-1, 1, white}, {1, 0, green}, {0, 1, green}, {1, -1, green}},
	     {white, green, green, green}},
	    // The second clause of each rule: (dx, dy) of E (0,-1), F (1,-1), J (2,-1), G (-1,0),
	    // H (-1,1), I (-1,-1), M (-1,2).
	    {"A = D: top-right kept by A = C = F, B = J", {{0, 0, red}, {1, 1, red}, {0, 1, red}, {1, -1, red}, {1, 0, green}, {2, -1, green}},
	     {red, red, red, red}},
	    {"A = D: bottom-left kept by A = B = H, C = M", {{0, 0, red}, {1, 1, red}, {1, 0, red}, {-1, 1, red}, {0, 1, green}, {-1, 2, green}},
	     {red, red, red, red}},
	    {"B = C: top-right from B = E = D, A = I", {{0, 0, red}, {1, 0, green}, {0, 1, green}, {0, -1, green}, {1, 1, green}, {-1, -1, red}},
	     {red, green, black, green}},
	    {"B = C: bottom-left from C = G = D, A = I", {{0, 0, red}, {1, 0, green}, {0, 1, green}, {-1, 0, green}, {1, 1, green}, {-1, -1, red}},
	     {red, black, green, green}},
	    {"B = C: bottom-left needs A = I", {{0, 0, red}, {1, 0, green}, {0, 1, green}, {-1, 0, green}, {1, 1, green}},
	     {red, black, black, green}},
	    {"B = C: top-right needs A = I", {{0, 0, red}, {1, 0, green}, {0, 1, green}, {0, -1, green}, {1, 1, green}},
	     {red, black, black, green}},
	    {"alpha makes colours differ",
	     {{0, 0, 0xFF0000FF}, {1, 1, 0xFF0000FF}, {1, 0, 0x0000FF80}, {0, 1, 0x0000FF40}},
	     {0xFF0000FF, 0x00000080, 0x00000040, 0xFF0000FF}},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(block(scaled(6, 6, neighbourhood(c.cells)), 6, 2, 2), c.block) << c.name;
	}
}

TEST(surface_scaling, result_keeps_source_bytes_in_memory_order)
{
	// Bytes are read directly, because comparing whole words could hide a swapped channel order.
	surface out = scale_surface(make_surface(1, 1, {0x11223344u}));
	const Uint8* p = static_cast<const Uint8*>(out->pixels);
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ((std::vector<int>{p[i * 4], p[i * 4 + 1], p[i * 4 + 2], p[i * 4 + 3]}),
		          (std::vector<int>{0x11, 0x22, 0x33, 0x44}))
		    << i;
		if (i == 1) {
			// The index goes on to i = 2, already 8 bytes in, so adding pitch - 8 puts p[i * 4] at
			// the start of row 1 whatever the row padding.
			p += out->pitch - 8;
		}
	}
}
