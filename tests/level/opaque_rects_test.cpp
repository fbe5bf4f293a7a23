// The opaque rectangles of a compiled level: the same rectangles as the plain search of every corner,
// covering only opaque cells, never one twice, and every large area there is.
#include "level/opaque_rects.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

// The plain search: every corner, every width, each cell looked up, again for every rectangle taken.
std::vector<rect> plain_search(const std::vector<point>& points)
{
	std::set<point> cells(points.begin(), points.end());
	std::vector<rect> result;
	while (!cells.empty()) {
		rect best(0, 0, 0, 0);
		for (const point& p : cells) {
			std::vector<point> row(1, p);
			for (;;) {
				const point q(row.back().x + 32, row.back().y);
				if (!cells.count(q)) {
					break;
				}
				row.push_back(q);
				int h = 1;
				for (;;) {
					bool all = true;
					for (const point& c : row) {
						all = all && cells.count(point(c.x, c.y + 32 * h));
					}
					if (!all) {
						break;
					}
					++h;
				}
				const rect candidate(p.x, p.y, 32 * int(row.size()), 32 * h);
				if (candidate.w() * candidate.h() > best.w() * best.h()) {
					best = candidate;
				}
			}
		}
		if (best.w() * best.h() <= 32767) {
			break;
		}
		result.push_back(best);
		for (auto it = cells.begin(); it != cells.end();) {
			it = point_in_rect(*it, best) ? cells.erase(it) : std::next(it);
		}
	}
	return result;
}

std::string text(const std::vector<rect>& rects)
{
	std::string s;
	for (const rect& r : rects) {
		s += r.to_string() + ":";
	}
	return s;
}

// The cells of a picture, '#' for an opaque cell, with its top-left corner at (x, y).
std::vector<point> picture(const std::vector<std::string>& rows, int x = 0, int y = 0)
{
	std::vector<point> cells;
	for (std::size_t r = 0; r < rows.size(); ++r) {
		for (std::size_t c = 0; c < rows[r].size(); ++c) {
			if (rows[r][c] == '#') {
				cells.push_back(point(x + 32 * int(c), y + 32 * int(r)));
			}
		}
	}
	return cells;
}

std::vector<point> random_field(std::mt19937& random, int w, int h, int percent_full, int x, int y)
{
	std::vector<point> cells;
	for (int r = 0; r < h; ++r) {
		for (int c = 0; c < w; ++c) {
			if (int(random() % 100) < percent_full) {
				cells.push_back(point(x + 32 * c, y + 32 * r));
			}
		}
	}
	return cells;
}

TEST(opaque_rects, areas_of_the_fewest_cells_taken)
{
	struct example {
		std::vector<std::string> rows;
		std::string expected;
	};
	const example examples[] = {
	    {{"####", "####", "####", "####", "####", "####", "####", "####"}, "0,0,127,255:"},
	    {{"###############################"}, ""},
	    {std::vector<std::string>(40, "#"), ""},
	    {{"################", "################"}, "0,0,511,63:"},
	    // Two as large: the one whose corner comes first by x, then the other.
	    {{"......################", "......################", "", "################", "################"},
	     "0,96,511,159:192,0,703,63:"},
	};
	for (const example& e : examples) {
		EXPECT_EQ(text(find_opaque_rects(picture(e.rows))), e.expected) << e.rows[0];
	}
}

TEST(opaque_rects, the_same_as_the_plain_search)
{
	std::mt19937 random(71);
	for (int round = 0; round < 300; ++round) {
		const int w = 2 + int(random() % 24), h = 2 + int(random() % 24);
		std::vector<point> cells = random_field(random, w, h, 55 + int(random() % 45),
		                                        -32 * int(random() % 5), 32 * int(random() % 3));
		if (round % 3 == 0) {
			// Another grid, offset from the first, on top of it: a rectangle taken takes its cells too.
			const std::vector<point> other = random_field(random, w, h, 80, 16 + int(random() % 8), 5);
			cells.insert(cells.end(), other.begin(), other.end());
		}
		if (round % 5 == 0 && !cells.empty()) {
			cells.push_back(cells[random() % cells.size()]);
		}
		std::shuffle(cells.begin(), cells.end(), random);
		ASSERT_EQ(text(find_opaque_rects(cells)), text(plain_search(cells))) << "round " << round;
	}
}

TEST(opaque_rects, cover_opaque_cells_once_and_leave_no_large_area)
{
	std::mt19937 random(7);
	for (int round = 0; round < 40; ++round) {
		const std::vector<point> cells = random_field(random, 60, 50, 90 + int(random() % 11), 0, 0);
		const std::set<point> opaque(cells.begin(), cells.end());
		const std::vector<rect> rects = find_opaque_rects(cells);
		std::set<point> covered;
		for (const rect& r : rects) {
			EXPECT_GT(r.w() * r.h(), 32767);
			EXPECT_GE(r.w(), 64);
			for (int y = r.y(); y < r.y2(); y += 32) {
				for (int x = r.x(); x < r.x2(); x += 32) {
					EXPECT_TRUE(opaque.count(point(x, y))) << r << " takes a cell that is not opaque";
					EXPECT_TRUE(covered.insert(point(x, y)).second) << r << " takes a cell already taken";
				}
			}
		}
		std::vector<point> left;
		for (const point& p : opaque) {
			if (!covered.count(p)) {
				left.push_back(p);
			}
		}
		EXPECT_TRUE(find_opaque_rects(left).empty()) << "round " << round;
	}
}

} // namespace
