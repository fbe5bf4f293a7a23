// Points and rectangles: construction, set operations, difference pieces and text forms.
#include <gtest/gtest.h>

#include "core/geometry.hpp"

#include <climits>
#include <sstream>
#include <string>

namespace {

// Edges are half-open: x2 and y2 lie one past the last column and row, so a rect at x 100 with
// width 50 has x2 150.
struct edges {
	int x, y, x2, y2;
};

// Width and height are checked against differences of the expected edges, so a rect whose size
// disagrees with its own edges fails too.
void expect_edges(const rect& r, const edges& e, const std::string& what)
{
	EXPECT_EQ(r.x(), e.x) << what;
	EXPECT_EQ(r.y(), e.y) << what;
	EXPECT_EQ(r.x2(), e.x2) << what;
	EXPECT_EQ(r.y2(), e.y2) << what;
	EXPECT_EQ(r.w(), e.x2 - e.x) << what;
	EXPECT_EQ(r.h(), e.y2 - e.y) << what;
}

std::string text(const rect& r)
{
	std::ostringstream s;
	s << r;
	return s.str();
}

} // namespace

// Corner coordinates name the last pixel inside, so 1 to 3 gives the edges 1 and 4. A second
// corner exactly one below the first means empty (10 to 9 gives 10 and 10); further back, the two
// are swapped, so 10 to 8 gives 8 and 11.
TEST(geometry, constructors_normalise_edges)
{
	struct row {
		const char* what;
		rect r;
		edges e;
	};
	// In text, a missing third or fourth number counts as 1. "5,7,9" is thus corners (5,7) and
	// (9,1), whose rows swap to the edges 1 and 8, while "1,2,3" has rows 2 to 1, one apart
	// backwards, and so is empty. Fewer than two numbers, or more than four, give the zero rect.
	const row rows[] = {
	    {"plain size", rect(100, 100, 50, 400), {100, 100, 150, 500}},
	    {"negative width extends left", rect(10, 10, -5, 3), {5, 10, 10, 13}},
	    {"negative height extends up", rect(10, 10, 3, -4), {10, 6, 13, 10}},
	    {"default is all zero", rect(), {0, 0, 0, 0}},
	    {"corners in order", rect::from_coordinates(1, 2, 3, 4), {1, 2, 4, 5}},
	    {"corners one apart backwards: empty at x1", rect::from_coordinates(10, 0, 9, 0), {10, 0, 10, 1}},
	    {"corners reversed", rect::from_coordinates(10, 0, 8, 0), {8, 0, 11, 1}},
	    {"one pixel", rect::from_coordinates(10, 0, 10, 0), {10, 0, 11, 1}},
	    {"reversed rows", rect::from_coordinates(0, 10, 0, 5), {0, 5, 1, 11}},
	    {"text of four numbers", rect("45,89,100, 120"), {45, 89, 101, 121}},
	    {"text of three numbers", rect("5,7,9"), {5, 1, 10, 8}},
	    {"text of three numbers, empty result", rect("1,2,3"), {1, 2, 4, 2}},
	    {"text of two numbers", rect("5,7"), {1, 1, 6, 8}},
	    {"text of one number", rect("5"), {0, 0, 0, 0}},
	    {"text of five numbers", rect("1,2,3,4,5"), {0, 0, 0, 0}},
	    {"empty text", rect(""), {0, 0, 0, 0}},
	    {"not numbers", rect("a,b"), {0, 0, 0, 0}},
	    // Hostile numbers in a data file must not overflow the edges.
	    {"right corner at INT_MAX", rect::from_coordinates(0, 0, INT_MAX, 0), {0, 0, INT_MAX, 1}},
	    {"width beyond int", rect(INT_MAX, 0, 10, 1), {INT_MAX, 0, INT_MAX, 1}},
	};
	for (const row& r : rows) {
		expect_edges(r.r, r.e, r.what);
		// The order of the edges must hold for each row, including those where an edge stops at
		// INT_MAX: there the width shrinks to 0 instead of turning negative.
		EXPECT_LE(r.r.x(), r.r.x2()) << r.what;
		EXPECT_LE(r.r.y(), r.r.y2()) << r.what;
	}
}

TEST(geometry, text_forms)
{
	// The two text forms differ in the far corner: to_string gives the last pixel inside
	// (149,499), the stream form the edges one past it (150, 500).
	EXPECT_EQ(rect(100, 100, 50, 400).to_string(), "100,100,149,499");
	EXPECT_EQ(text(rect(100, 100, 50, 400)), "rect(100, 100, 150, 500)");
	EXPECT_EQ(text(rect(-3, 4, 0, 0)), "rect(-3, 4, -3, 4)");
	EXPECT_EQ(point(-3, 4).to_string(), "-3,4");
}

TEST(geometry, to_string_reads_back_as_an_equal_rect)
{
	const rect rects[] = {rect(10, 10, 10, 10), rect(10, 5, 0, 3),  rect(10, 5, 3, 0), rect(0, 0, 0, 0),
	                      rect(-20, -30, 7, 1), rect(5, 5, 1, 1),   rect(-1, -1, 2, 2)};
	for (const rect& r : rects) {
		EXPECT_EQ(rect(r.to_string()), r) << r.to_string();
	}
	// A width of 0 is written as a second corner one below the first, 10 + 0 - 1 = 9. Reading it
	// back as empty depends on that pair not being swapped.
	EXPECT_EQ(rect(10, 0, 0, 5).to_string(), "10,0,9,4");
}

TEST(geometry, point_text_needs_exactly_two_numbers)
{
	struct row {
		const char* text;
		int x, y;
	};
	// Unlike a rect, a point gets no default for a missing number: one number or three give 0,0.
	// Text after the second number is ignored.
	static const row rows[] = {
	    {"3,4", 3, 4}, {"3, 4", 3, 4}, {"-3,4 tail", -3, 4}, {"3", 0, 0}, {"3,4,5", 0, 0}, {"", 0, 0}, {"x,y", 0, 0},
	};
	for (const row& r : rows) {
		EXPECT_EQ(point(r.text), point(r.x, r.y)) << r.text;
	}
}

TEST(geometry, point_order_is_x_then_y)
{
	EXPECT_TRUE(point(1, 9) < point(2, 0));
	EXPECT_TRUE(point(1, 1) < point(1, 2));
	// Equal points must not be less than each other, or the order could not serve as a key order
	// in sorted containers.
	EXPECT_FALSE(point(1, 2) < point(1, 2));
	EXPECT_FALSE(point(2, 0) < point(1, 9));
	EXPECT_TRUE(point(1, 2) != point(2, 1));
}

TEST(geometry, point_in_rect_includes_left_top_only)
{
	const rect r(10, 20, 5, 5);
	struct row {
		int x, y;
		bool inside;
	};
	static const row rows[] = {
	    {10, 20, true}, {14, 24, true}, {15, 20, false}, {10, 25, false}, {9, 20, false}, {10, 19, false},
	};
	for (const row& p : rows) {
		EXPECT_EQ(point_in_rect(point(p.x, p.y), r), p.inside) << p.x << "," << p.y;
	}
	// A rect without height contains nothing.
	for (int y = 9; y <= 11; ++y) {
		// x 15 lies well within the columns 10 to 19, so only the zero height can exclude the
		// point, at the rect's own row and on either side of it.
		EXPECT_FALSE(point_in_rect(point(15, y), rect(10, 10, 10, 0)));
	}
}

TEST(geometry, intersection_and_union)
{
	struct row {
		const char* what;
		rect a, b;
		bool intersect;
		rect intersection;
		rect bounds;
	};
	// An intersection with nothing in common is still placed: it starts at the larger left and
	// top, and a negative size becomes 0. Touching rects thus give (10, 0, 0, 10), keeping the
	// shared height.
	const row rows[] = {
	    {"overlapping", rect(0, 0, 10, 10), rect(9, 9, 10, 10), true, rect(9, 9, 1, 1), rect(0, 0, 19, 19)},
	    {"touching edge", rect(0, 0, 10, 10), rect(10, 0, 10, 10), false, rect(10, 0, 0, 10), rect(0, 0, 20, 10)},
	    {"apart", rect(0, 0, 10, 10), rect(20, 20, 5, 5), false, rect(20, 20, 0, 0), rect(0, 0, 25, 25)},
	    {"inside", rect(0, 0, 10, 10), rect(2, 3, 4, 5), true, rect(2, 3, 4, 5), rect(0, 0, 10, 10)},
	    {"empty first", rect(5, 5, 0, 7), rect(0, 0, 10, 10), false, rect(5, 5, 0, 5), rect(0, 0, 10, 10)},
	    {"empty second", rect(0, 0, 10, 10), rect(5, 5, 7, 0), false, rect(5, 5, 5, 0), rect(0, 0, 10, 10)},
	    {"no overlap in y", rect(0, 0, 802, 610), rect(0, -128, 800, 64), false, rect(0, 0, 800, 0),
	     rect(0, -128, 802, 738)},
	};
	for (const row& r : rows) {
		EXPECT_EQ(rects_intersect(r.a, r.b), r.intersect) << r.what;
		EXPECT_EQ(rects_intersect(r.b, r.a), r.intersect) << r.what;
		EXPECT_EQ(intersection_rect(r.a, r.b), r.intersection) << r.what;
		EXPECT_EQ(intersection_rect(r.b, r.a), r.intersection) << r.what;
		// The empty rows show that an empty operand is skipped, not merged: (5, 5, 0, 7) reaches
		// down to 12, yet the union with the ten by ten rect keeps height 10.
		EXPECT_EQ(rect_union(r.a, r.b), r.bounds) << r.what;
	}
	// Far apart at the ends of int: nothing in common, and no edge subtracted from another wraps.
	const rect far = rect::from_coordinates(INT_MIN, INT_MIN + 1, INT_MIN + 2, INT_MIN + 3);
	// The right edge of far is INT_MIN + 3; taking 272 from it would wrap to a large positive
	// width, so the edges have to be compared before any subtraction.
	EXPECT_EQ(intersection_rect(far, rect(272, 272, 10, 10)), rect(272, 272, 0, 0));
	EXPECT_EQ(intersection_rect(rect(272, 272, 10, 10), far), rect(272, 272, 0, 0));
	// An empty operand is absent from a union even when the other is empty too.
	EXPECT_EQ(rect_union(rect(5, 5, 0, 7), rect(1, 1, 3, 0)), rect(1, 1, 3, 0));
}

// Left and right pieces take the full height of a; top and bottom fill only the columns between
// them, so no pieces overlap. The hole at 150 to 200 leaves a top piece 50 wide, not 200. A count
// of -1 means the rects share nothing, 0 that a is wholly covered.
TEST(geometry, difference_pieces_come_left_right_top_bottom)
{
	struct row {
		const char* what;
		rect a, b;
		int count;
		rect pieces[4];
	};
	const row rows[] = {
	    {"no overlap", rect(100, 100, 200, 400), rect(0, 0, 100, 100), -1, {}},
	    {"left covered", rect(100, 100, 200, 400), rect(0, 0, 200, 1000), 1, {rect(200, 100, 100, 400)}},
	    {"all covered", rect(100, 100, 200, 400), rect(0, 0, 1000, 1000), 0, {}},
	    {"hole in the middle",
	     rect(100, 100, 200, 400),
	     rect(150, 150, 50, 50),
	     4,
	     {rect(100, 100, 50, 400), rect(200, 100, 100, 400), rect(150, 100, 50, 50), rect(150, 200, 50, 300)}},
	    {"bottom covered", rect(0, 891, 800, 1491), rect(-32, 1344, 1120, 2432), 1, {rect(0, 891, 800, 453)}},
	    {"right and top", rect(0, 0, 10, 10), rect(-5, 4, 10, 10), 2, {rect(5, 0, 5, 10), rect(0, 0, 5, 4)}},
	    {"empty minuend", rect(5, 5, 0, 7), rect(0, 0, 10, 10), -1, {}},
	    {"empty subtrahend", rect(0, 0, 10, 10), rect(5, 5, 0, 7), -1, {}},
	};
	for (const row& r : rows) {
		// No expected piece equals this value, so a slot that still holds it was not written. With
		// a count of -1 or 0 that must be true of all four.
		const rect sentinel(-7, -7, 1, 1);
		rect out[4] = {sentinel, sentinel, sentinel, sentinel};
		// A wrong count ends the test here, before pieces are compared against a count that does
		// not fit them.
		GTEST_ASSERT_EQ(rect_difference(r.a, r.b, out), r.count) << r.what;
		for (int i = 0; i < 4; ++i) {
			// Nothing beyond the pieces is written.
			EXPECT_EQ(out[i], i < r.count ? r.pieces[i] : sentinel) << r.what << " piece " << i;
		}
	}
}

TEST(geometry, sdl_rect_cuts_to_sixteen_bits)
{
	// Values keep their low sixteen bits: 70000 - 65536 = 4464 and 65537 - 65536 = 1. The position
	// is signed, so -3 survives.
	const SDL_Rect s = rect(70000, -3, 10, 65537).sdl_rect();
	EXPECT_EQ(s.x, 4464);
	EXPECT_EQ(s.y, -3);
	EXPECT_EQ(s.w, 10);
	EXPECT_EQ(s.h, 1);
}
