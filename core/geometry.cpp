// Point and rectangle operations, their text forms and their self-tests.
#include "core/geometry.hpp"

#include "core/string_utils.hpp"
#include "core/unit_test.hpp"

#include <algorithm>
#include <climits>
#include <ostream>
#include <sstream>

// The array's capacity goes in through size and the count of numbers found comes back. Any count
// but two leaves the point at 0,0.
point::point(const std::string& str) : x(0), y(0)
{
	int buf[2];
	int size = 2;
	split_into_ints(str.c_str(), buf, &size);
	if (size == 2) {
		x = buf[0];
		y = buf[1];
	}
}

std::string point::to_string() const
{
	std::ostringstream s;
	s << x << "," << y;
	return s.str();
}

bool operator==(const point& a, const point& b) { return a.x == b.x && a.y == b.y; }
bool operator!=(const point& a, const point& b) { return !(a == b); }
// Orders by x and looks at y only on a tie, so (1,9) comes before (2,0). This agrees with ==, as a
// sorted container needs.
bool operator<(const point& a, const point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

namespace {

// Orders two edges into lo <= hi and keeps both, and their distance, inside
// the range of int, so hostile numbers in data files cannot overflow.
void set_edges(long long lo, long long hi, int& out_lo, int& out_hi)
{
	if (hi < lo) {
		std::swap(lo, hi);
	}
	// lo is clamped first because hi's upper bound depends on it. With lo at INT_MIN and hi at
	// 100, hi becomes INT_MIN + INT_MAX = -1, so that hi - lo still fits an int.
	lo = std::clamp<long long>(lo, INT_MIN, INT_MAX);
	hi = std::clamp<long long>(hi, lo, std::min<long long>(INT_MAX, lo + INT_MAX));
	out_lo = static_cast<int>(lo);
	out_hi = static_cast<int>(hi);
}

// The exclusive edges of inclusive corners c1 and c2. Corners one apart the
// wrong way round (c2 == c1 - 1) are an empty span at c1, which is how
// to_string writes an empty rect; only a larger gap means reversed corners.
void set_corner_edges(long long c1, long long c2, int& out_lo, int& out_hi)
{
	// Corners 5 and 4 give the edges 5,5, which is empty; corners 5 and 2 are reversed and give
	// 2,6, covering 2 to 5.
	if (c2 + 1 < c1) {
		set_edges(c2, c1 + 1, out_lo, out_hi);
	} else {
		set_edges(c1, c2 + 1, out_lo, out_hi);
	}
}

} // namespace

rect rect::from_coordinates(int x1, int y1, int x2, int y2)
{
	rect r;
	set_corner_edges(x1, x2, r.x_, r.x2_);
	set_corner_edges(y1, y2, r.y_, r.y2_);
	return r;
}

rect::rect(const std::string& str) : x_(0), y_(0), x2_(0), y2_(0)
{
	if (str.empty()) {
		return;
	}
	int items[4];
	int nitems = 4;
	split_into_ints(str.c_str(), items, &nitems);
	// The numbers are inclusive corners, not sizes: "10,10,19,19" is 10 wide. A missing number of
	// the second corner counts as 1, and fewer than two numbers leave the empty rect at 0,0.
	switch (nitems) {
	case 2:
		*this = from_coordinates(items[0], items[1], 1, 1);
		break;
	case 3:
		*this = from_coordinates(items[0], items[1], items[2], 1);
		break;
	case 4:
		*this = from_coordinates(items[0], items[1], items[2], items[3]);
		break;
	default:
		break;
	}
}

void rect::set_from_extents(int x, int y, int w, int h)
{
	// Widened before the addition, so x + w cannot overflow. A negative size extends to the left
	// or up: x 10 with w -3 gives the edges 7,10.
	set_edges(x, static_cast<long long>(x) + w, x_, x2_);
	set_edges(y, static_cast<long long>(y) + h, y_, y2_);
}

std::string rect::to_string() const
{
	std::ostringstream s;
	// Writes inclusive corners, the form the string constructor reads. An empty height at y 10 is
	// written as 10 and 9, and reads back as empty.
	s << x() << "," << y() << "," << (x2() - 1) << "," << (y2() - 1);
	return s.str();
}

SDL_Rect rect::sdl_rect() const
{
	SDL_Rect r;
	// The casts keep the values only while x and y fit 16 signed bits and w and h 16 unsigned
	// ones.
	r.x = static_cast<Sint16>(x());
	r.y = static_cast<Sint16>(y());
	r.w = static_cast<Uint16>(w());
	r.h = static_cast<Uint16>(h());
	return r;
}

bool operator==(const rect& a, const rect& b)
{
	return a.x() == b.x() && a.y() == b.y() && a.x2() == b.x2() && a.y2() == b.y2();
}

bool operator!=(const rect& a, const rect& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& s, const rect& r)
{
	// Prints the exclusive edges, unlike to_string: a 10 by 10 rect at 10,10 ends in 20, 20 here
	// and in 19,19 there.
	s << "rect(" << r.x() << ", " << r.y() << ", " << r.x2() << ", " << r.y2() << ")";
	return s;
}

bool point_in_rect(const point& p, const rect& r)
{
	return p.x >= r.x() && p.y >= r.y() && p.x < r.x2() && p.y < r.y2();
}

bool rects_intersect(const rect& a, const rect& b)
{
	// An empty rect lying inside the other would pass the edge comparisons below, so it is ruled
	// out first.
	if (a.w() == 0 || a.h() == 0 || b.w() == 0 || b.h() == 0) {
		return false;
	}
	return a.x2() > b.x() && b.x2() > a.x() && a.y2() > b.y() && b.y2() > a.y();
}

rect intersection_rect(const rect& a, const rect& b)
{
	const int left = std::max(a.x(), b.x());
	const int top = std::max(a.y(), b.y());
	// In 64 bits: with no overlap the nearer right edge may lie far left of the left one. With one, the
	// width is no more than either's and fits.
	const int width = static_cast<int>(std::max(0LL, static_cast<long long>(std::min(a.x2(), b.x2())) - left));
	const int height = static_cast<int>(std::max(0LL, static_cast<long long>(std::min(a.y2(), b.y2())) - top));
	return rect(left, top, width, height);
}

rect rect_union(const rect& a, const rect& b)
{
	// An empty rect must not stretch the union towards its position. When both are empty, the
	// result is b.
	if (a.w() == 0 || a.h() == 0) {
		return b;
	}
	if (b.w() == 0 || b.h() == 0) {
		return a;
	}
	const int left = std::min(a.x(), b.x());
	const int top = std::min(a.y(), b.y());
	const int right = std::max(a.x2(), b.x2());
	const int bottom = std::max(a.y2(), b.y2());
	return rect(left, top, right - left, bottom - top);
}

// Cuts a into the parts outside b and returns their number: -1 when the two do not meet, with
// output untouched, and 0 when b covers a. output needs room for four rects and must not overlap a
// or b, which are still read after the first write.
int rect_difference(const rect& a, const rect& b, rect* output)
{
	if (!rects_intersect(a, b)) {
		return -1;
	}
	// The left and right strips take a's full height, so the top and bottom ones are limited to
	// the shared columns and no two pieces overlap.
	const int left = std::max(a.x(), b.x());
	const int right = std::min(a.x2(), b.x2());
	rect* out = output;
	if (a.x() < b.x()) {
		*out++ = rect(a.x(), a.y(), b.x() - a.x(), a.h());
	}
	if (b.x2() < a.x2()) {
		*out++ = rect(b.x2(), a.y(), a.x2() - b.x2(), a.h());
	}
	if (a.y() < b.y()) {
		*out++ = rect(left, a.y(), right - left, b.y() - a.y());
	}
	if (b.y2() < a.y2()) {
		*out++ = rect(left, b.y2(), right - left, a.y2() - b.y2());
	}
	return static_cast<int>(out - output);
}

UNIT_TEST(rect)
{
	{
		const rect r(10, 10, 10, 10);
		const rect r2(r.to_string());
		CHECK_EQ(r, r2);
	}
	{
		const rect r(10, 10, 10, 0);
		CHECK_NE(point_in_rect(point(15, 9), r), true);
		CHECK_NE(point_in_rect(point(15, 10), r), true);
		CHECK_NE(point_in_rect(point(15, 11), r), true);
		CHECK_EQ(r.h(), 0);
	}
}

UNIT_TEST(rect_difference)
{
	const rect r(100, 100, 200, 400);
	rect buf[4];
	CHECK_EQ(rect_difference(r, rect(0, 0, 100, 100), buf), -1);
	CHECK_EQ(rect_difference(r, rect(0, 0, 200, 1000), buf), 1);
	CHECK_EQ(buf[0], rect(200, 100, 100, 400));
	CHECK_EQ(rect_difference(r, rect(0, 0, 1000, 1000), buf), 0);
	CHECK_EQ(rect_difference(r, rect(150, 150, 50, 50), buf), 4);
	CHECK_EQ(buf[0], rect(100, 100, 50, 400));
	CHECK_EQ(buf[1], rect(200, 100, 100, 400));
	CHECK_EQ(buf[2], rect(150, 100, 50, 50));
	// b reaches past a on the left, right and bottom, so only the strip above it remains: 1344 -
	// 891 = 453 high.
	CHECK_EQ(rect_difference(rect(0, 891, 800, 1491), rect(-32, 1344, 1120, 2432), buf), 1);
	CHECK_EQ(buf[0], rect(0, 891, 800, 453));
}

UNIT_TEST(rect_intersect)
{
	const rect r1(0, 0, 802, 610);
	const rect r2(0, -128, 800, 64);
	const rect r3 = intersection_rect(r1, r2);
	CHECK_EQ(r3.h(), 0);
	CHECK_EQ(r3, intersection_rect(r2, r1));
}

BENCHMARK(benchmark_rect_str)
{
	static const std::string str = "45,89,100, 120";
	for (int i = 0; i < benchmark_iterations; ++i) {
		const rect r(str);
		(void)r;
	}
}
