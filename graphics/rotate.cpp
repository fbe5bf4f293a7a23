// The integer rotator and its benchmark.
#include "graphics/rotate.hpp"

#include "core/unit_test.hpp"

#include <cmath>

namespace graphics {

// Rotates integer points by sine and cosine, the rectangle forms passing each corner through the
// rotation about a centre. That one shifts the centre to the origin, rotates and shifts back.
point rotate_point(int x, int y, float angle)
{
	const double c = std::cos(double(angle));
	const double s = std::sin(double(angle));
	return point(int(x * c - y * s), int(y * c + x * s));
}

point rotate_point(int x, int y, int cx, int cy, float angle)
{
	// Truncation acts on the offset from the centre, so an offset of -2.7 becomes -2, nearer the
	// centre.
	const point p = rotate_point(x - cx, y - cy, angle);
	return point(p.x + cx, p.y + cy);
}

void rotate_rect(const rect& r, float angle, GLint* output)
{
	// Halves are integer: a width of 5 puts the centre 2 from the left edge.
	const int cx = r.x() + r.w() / 2;
	const int cy = r.y() + r.h() / 2;
	const point corners[] = {point(r.x(), r.y()), point(r.x2(), r.y()), point(r.x2(), r.y2()), point(r.x(), r.y2())};
	for (int i = 0; i < 4; ++i) {
		const point p = rotate_point(corners[i].x, corners[i].y, cx, cy, angle);
		output[i * 2] = p.x;
		output[i * 2 + 1] = p.y;
	}
}

void rotate_rect(GLint cx, GLint cy, GLshort angle, GLint* v)
{
	const float radians = float(angle * 0.017453292519943295);
	for (int i = 0; i < 4; ++i) {
		// Both new coordinates are computed before either is stored, which makes turning in place
		// work. Every call truncates again, so many small turns lose length that one large turn
		// keeps.
		const point p = rotate_point(v[i * 2], v[i * 2 + 1], cx, cy, radians);
		v[i * 2] = p.x;
		v[i * 2 + 1] = p.y;
	}
}

} // namespace graphics

namespace {
// Where the benchmark leaves its results, so that the compiler cannot drop the work.
volatile GLint rotation_sink;
} // namespace

BENCHMARK(rect_rotation)
{
	const rect r(10, 10, 20, 30);
	GLint output[8];
	for (int i = 0; i < benchmark_iterations; ++i) {
		graphics::rotate_rect(r, 75, output);
		// The mask keeps the index within 0..7, so the sink takes each of the eight outputs in
		// turn.
		rotation_sink = output[i & 7];
	}
}
