// Integer points and axis-aligned rectangles with their set operations and text forms.
#pragma once

#include <SDL.h>

#include <climits>
#include <iosfwd>
#include <string>

class rect_callable;

struct point {
	explicit point(const std::string& str);
	point() : x(0), y(0) {}
	explicit point(int x, int y = 0) : x(x), y(y) {}

	// "x,y" in plain decimal.
	std::string to_string() const;

	int x, y;
};

bool operator==(const point& a, const point& b);
bool operator!=(const point& a, const point& b);
bool operator<(const point& a, const point& b);

// Left and top edges are inclusive, right and bottom edges exclusive; the
// constructors always leave x <= x2 and y <= y2.
class rect {
public:
	// From inclusive corners given in any order.
	static rect from_coordinates(int x1, int y1, int x2, int y2);

	// Reads the text form to_string writes; text it cannot use gives the zero rect.
	explicit rect(const std::string& str);
	// A negative width or height extends the rect left or upwards from (x, y).
	rect() : x_(0), y_(0), x2_(0), y2_(0) {}
	explicit rect(int x, int y = 0, int w = 0, int h = 0)
	{
		// Inline for the common case, which every object's cycle makes several times.
		if (w >= 0 && h >= 0 && x <= INT_MAX - w && y <= INT_MAX - h) {
			x_ = x;
			y_ = y;
			x2_ = x + w;
			y2_ = y + h;
		} else {
			set_from_extents(x, y, w, h);
		}
	}

	int x() const { return x_; }
	int y() const { return y_; }
	int x2() const { return x2_; }
	int y2() const { return y2_; }
	int w() const { return x2_ - x_; }
	int h() const { return y2_ - y_; }

	// The inclusive corners: "x,y,x2-1,y2-1".
	std::string to_string() const;

	// Each field cut to SDL 1.2's 16-bit members.
	SDL_Rect sdl_rect() const;

	// A new formula view of a copy of this rect; its reference count starts at
	// 0 and the receiver takes the first reference.
	rect_callable* callable() const;

private:
	// Negative extents, or edges past the range of int.
	void set_from_extents(int x, int y, int w, int h);

	int x_, y_, x2_, y2_;
};

bool operator==(const rect& a, const rect& b);
bool operator!=(const rect& a, const rect& b);
// "rect(x, y, x2, y2)": the right and bottom edges, not the size.
std::ostream& operator<<(std::ostream& s, const rect& r);

bool point_in_rect(const point& p, const rect& r);
// Rects that only touch along an edge or at a corner do not intersect.
bool rects_intersect(const rect& a, const rect& b);
// Rects that do not overlap give an empty rect at the would-be overlap's corner.
rect intersection_rect(const rect& a, const rect& b);
// The bounding box; an empty operand counts as absent.
rect rect_union(const rect& a, const rect& b);

// The part of a not covered by b as up to four rects written to output (which
// must have room for 4), in the order left, right, top, bottom. Returns -1 when
// the rects do not intersect (output untouched), else the number written.
int rect_difference(const rect& a, const rect& b, rect* output);
