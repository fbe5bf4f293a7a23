// Tests of the rotator and of the water and radial distortions.
#include "graphics/raster_distortion.hpp"
#include "graphics/rotate.hpp"

#include "core/unit_test.hpp"

#include <gtest/gtest.h>

#include <climits>

#include <boost/intrusive_ptr.hpp>

#include <cmath>

// Checks integer rotation and two point distortions against values worked out by hand or
// recomputed from the formula. The rotation tests begin with single points, then use rotate_point
// as the reference for the corners rotate_rect writes. The distortion tests build an object, pass
// coordinates by reference through distort_point and compare the result, mostly exactly. Nearly
// all expected numbers therefore depend on where a value is truncated and on which steps run in
// float or double.
TEST(rotate, points_truncate_toward_zero)
{
	// The float nearest to pi/2 is slightly too large, so its sine falls just short of 1. Turning
	// (10, 0) gives y a little under 10, which truncates to 9, not 10.
	const float half_pi = float(M_PI / 2);
	const float pi = float(M_PI);
	const struct {
		int x, y;
		float angle;
		int rx, ry;
	} cases[] = {
	    {10, 0, half_pi, 0, 9}, {1, 1, pi, 0, -1}, {3, 0, 0.5f, 2, 1}, {5, 7, 0.0f, 5, 7}, {-4, 0, pi, 3, 0},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(graphics::rotate_point(c.x, c.y, c.angle), point(c.rx, c.ry)) << c.x << "," << c.y << " by " << c.angle;
	}
	// The centre comes before the angle. The offset (10, 0) turns to (0, 9), and adding the centre
	// (10, 10) back gives (10, 19).
	EXPECT_EQ(graphics::rotate_point(20, 10, 10, 10, half_pi), point(10, 19));
}

TEST(rotate, degree_form_turns_in_place)
{
	const struct {
		GLshort angle;
		GLint x, y;
		GLint rx, ry;
	} cases[] = {{0, 10, 0, 10, 0}, {90, 10, 0, 0, 9}, {180, 10, 0, -9, 0}, {-90, 10, 0, 0, -9}};
	for (const auto& c : cases) {
		GLint v[8] = {c.x, c.y, c.x, c.y, 3, 4, 0, 0};
		// This form takes whole degrees and overwrites the eight coordinates it is given. The last
		// corner lies on the centre (0, 0), so it must stay there at every angle.
		graphics::rotate_rect(0, 0, c.angle, v);
		EXPECT_EQ(v[0], c.rx) << c.angle;
		EXPECT_EQ(v[1], c.ry) << c.angle;
		EXPECT_EQ(v[2], c.rx) << c.angle;
		EXPECT_EQ(v[6], 0) << c.angle;
	}
	GLint v[8] = {3, 4, 5, 6, 7, 8, 9, 10};
	const GLint before[8] = {3, 4, 5, 6, 7, 8, 9, 10};
	graphics::rotate_rect(100, -50, 0, v);
	EXPECT_TRUE(std::equal(v, v + 8, before));
}

TEST(rotate, rect_corners_about_its_centre)
{
	GLint out[8];
	graphics::rotate_rect(rect(10, 10, 20, 30), 0.0f, out);
	const GLint unturned[8] = {10, 10, 30, 10, 30, 40, 10, 40};
	EXPECT_TRUE(std::equal(out, out + 8, unturned));
	// Corners in the order top-left, top-right, bottom-right, bottom-left, each
	// turned about the centre (x + w/2, y + h/2) with integer halves.
	const rect r(3, 5, 7, 4);
	const float angle = 0.7f;
	// With integer halves the centre is (3 + 7/2, 5 + 4/2) = (6, 7), which the loop below passes
	// to rotate_point.
	graphics::rotate_rect(r, angle, out);
	const point corners[] = {point(3, 5), point(10, 5), point(10, 9), point(3, 9)};
	for (int i = 0; i < 4; ++i) {
		const point p = graphics::rotate_point(corners[i].x, corners[i].y, 6, 7, angle);
		EXPECT_EQ(out[i * 2], p.x) << i;
		EXPECT_EQ(out[i * 2 + 1], p.y) << i;
	}
	graphics::rotate_rect(rect(0, 0, 4, 2), float(M_PI / 2), out);
	// Centre (2, 1): the top-left corner (-2, -1) from the centre goes to about
	// (1, -2), and truncation toward zero makes it (1, -1).
	const point tl = graphics::rotate_point(-2, -1, float(M_PI / 2));
	EXPECT_EQ(tl, point(1, -1)) << tl.x << "," << tl.y;
	EXPECT_EQ(out[0], 2 + tl.x);
	EXPECT_EQ(out[1], 1 + tl.y);
}

TEST(radial_distortion, area_and_points)
{
	boost::intrusive_ptr<graphics::radial_distortion> d(new graphics::radial_distortion(100, 100, 50, 5));
	EXPECT_EQ(d->area(), rect(50, 50, 100, 100));
	EXPECT_EQ(d->granularity_x(), 10);
	EXPECT_EQ(d->granularity_y(), 10);

	GLfloat x = 100, y = 100;
	d->distort_point(x, y);
	EXPECT_EQ(x, 100.0f);
	EXPECT_EQ(y, 100.0f);
	// This point is 100 from the centre, outside the radius of 50, so it must come back unchanged.
	x = 200;
	d->distort_point(x, y);
	EXPECT_EQ(x, 200.0f);
	EXPECT_EQ(y, 100.0f);
	x = 110;
	d->distort_point(x, y);
	// At distance 10 the shift is 5 * sin(10), with the 10 in radians, scaled by (50 - 10) / 50 so
	// that it fades to nothing at the rim. That is about -2.18, which moves x to about 107.82.
	const float expected = float(110 + 5.0 * std::sin(10.0) * 40 / 50);
	EXPECT_FLOAT_EQ(x, expected);
	EXPECT_EQ(y, 100.0f);
	EXPECT_NE(x, 110.0f);
}

// A centre or radius at the ends of int gives the area that reaches as far as int does, its edges computed
// where none wraps (the doubled radius once overflowed).
TEST(radial_distortion, an_area_at_the_ends_of_int_is_held_to_int)
{
	// In the second case INT_MIN - INT_MAX lies below int and is held at INT_MIN, while INT_MAX -
	// INT_MAX gives a plain 0. In the last, twice the radius is 2^31, one more than INT_MAX.
	const struct {
		int x, y, radius;
		rect area;
	} cases[] = {
	    {0, 0, INT_MAX, rect(-INT_MAX, -INT_MAX, INT_MAX, INT_MAX)},
	    {INT_MIN, INT_MAX, INT_MAX, rect(INT_MIN, 0, INT_MAX, INT_MAX)},
	    {0, 0, INT_MIN, rect(INT_MAX, INT_MAX, INT_MIN, INT_MIN)},
	    {INT_MAX, INT_MAX, 1 << 30, rect(INT_MAX - (1 << 30), INT_MAX - (1 << 30), INT_MAX, INT_MAX)},
	};
	for (const auto& c : cases) {
		const boost::intrusive_ptr<graphics::radial_distortion> d(
		    new graphics::radial_distortion(c.x, c.y, c.radius, 5));
		EXPECT_EQ(d->area(), c.area) << c.x << "," << c.y << " radius " << c.radius;
	}
}

TEST(radial_distortion, radius_in_thousandths)
{
	boost::intrusive_ptr<graphics::radial_distortion> d(new graphics::radial_distortion(100, 100, 50, 5));
	EXPECT_EQ(d->get_value("radius"), variant(50000));
	EXPECT_TRUE(d->get_value("x").is_null());
	::testing::internal::CaptureStderr();
	// Setting the radius also writes a line to stderr, in whole units: 20000 / 1000 = 20. The area
	// must follow at once, from 100 - 20 = 80 and 2 * 20 = 40.
	d->set_value("radius", variant(20000));
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "set radius: 20\n");
	EXPECT_EQ(d->area(), rect(80, 80, 40, 40));
	EXPECT_EQ(d->get_value("radius"), variant(20000));
	::testing::internal::CaptureStderr();
	d->set_value("other", variant(5));
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(d->get_value("radius"), variant(20000));
}

TEST(water_distortion, moves_x_only)
{
	boost::intrusive_ptr<graphics::water_distortion> d(new graphics::water_distortion(0, rect(0, 0, 100, 100)));
	EXPECT_EQ(d->granularity_x(), 20);
	EXPECT_EQ(d->granularity_y(), 10000);
	EXPECT_TRUE(d->get_value("offset").is_null());
	const struct {
		int offset;
		float x, y;
	} cases[] = {{0, 0, 5}, {0, 10, 7}, {40, 33, -2}, {-7, -15, 0}};
	for (const auto& c : cases) {
		graphics::water_distortion w(c.offset, rect());
		// The object lives on the stack, so a reference is held to keep its count above zero while
		// it is used.
		w.add_ref();
		GLfloat x = c.x, y = c.y;
		w.distort_point(x, y);
		const float a1 = 0.05f * (c.x + float(c.offset));
		// The offset is divided as an integer before it becomes a float: -7 / 4 is -1, not -1.75.
		// With x = -15 the angle is 0.05 * (-45 - 1) = -2.3.
		const float a2 = 0.05f * (3.0f * c.x + float(c.offset / 4));
		EXPECT_EQ(x, float(double(c.x) + 8.0 * std::sin(double(a1)) - 5.0 * std::sin(double(a2)))) << c.x;
		EXPECT_EQ(y, c.y);
	}
	GLfloat x = 0, y = 3;
	d->distort_point(x, y);
	EXPECT_EQ(x, 0.0f);
}

TEST(rotate, benchmark_runs_by_name)
{
	const auto& benchmarks = test::benchmark_registry();
	// An assertion that stops the test, because at() below would throw for a name that is not
	// registered.
	ASSERT_TRUE(benchmarks.count("rect_rotation"));
	benchmarks.at("rect_rotation")(10);
}
