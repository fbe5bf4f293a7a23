// Tests of the current generators: the rectangular and radial arithmetic, the diagnostic line and the node
// form.
#include "level/current_generator.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"

using objects_test::make_node;

TEST(rect_current, velocity_changes_table)
{
	struct row {
		const char* what;
		rect area;
		int xv, yv, strength;
		int tx, ty, mass, vx, vy;
		int want_vx, want_vy;
	};
	// The upward rows have neither falloff nor clamp: -300 * 1000 / 1000 is added whole, so -10
	// becomes -310, and strength 2000 turns 40 into 40 - 600 = -560. With a height of 50, y 10 is
	// in the upper half and y 30 in the lower. A body moving against a sideways stream counts as
	// standing still, so -100 gains 400, not 500.
	const row rows[] = {
	    {"worked example", rect(0, 0, 100, 50), 400, 0, 500, 25, 10, 2, 100, 0, 142, 0},
	    {"entering edge gets the whole change", rect(0, 0, 100, 50), 400, 0, 500, 0, 10, 2, 100, 0, 175, 0},
	    {"last column gets almost nothing", rect(0, 0, 100, 50), 400, 0, 500, 99, 10, 2, 100, 0, 100, 0},
	    {"at stream speed untouched", rect(0, 0, 100, 50), 400, 0, 500, 10, 10, 2, 400, 0, 400, 0},
	    {"beyond stream speed untouched", rect(0, 0, 100, 50), 400, 0, 500, 10, 10, 2, 900, 0, 900, 0},
	    {"against the stream starts from 0", rect(0, 0, 100, 50), 400, 0, 1000, 0, 10, 1, -100, 0, 300, 0},
	    {"clamped to the stream", rect(0, 0, 100, 50), 400, 0, 5000, 0, 10, 1, 0, 0, 400, 0},
	    {"leftward stream", rect(0, 0, 100, 50), -400, 0, 500, 100 - 1, 10, 2, 0, 0, -98, 0},
	    {"outside the area", rect(0, 0, 100, 50), 400, 0, 500, 100, 10, 2, 100, 0, 100, 0},
	    {"downward stream", rect(0, 0, 100, 50), 0, 300, 1000, 50, 0, 1, 0, 0, 0, 300},
	    {"upward, falling in the upper half: spared", rect(0, 0, 100, 50), 0, -300, 1000, 50, 10, 1, 0, 40, 0,
	     40},
	    {"upward, rising in the upper half", rect(0, 0, 100, 50), 0, -300, 1000, 50, 10, 1, 0, -10, 0, -310},
	    {"upward, lower half: full change, no clamp", rect(0, 0, 100, 50), 0, -300, 2000, 50, 30, 1, 0, 40, 0,
	     -560},
	    {"upward, already beyond: untouched", rect(0, 0, 100, 50), 0, -300, 2000, 50, 30, 1, 0, -300, 0,
	     -300},
	    {"zero-width stream holds no point", rect(0, 0, 0, 50), 400, 0, 500, 0, 10, 2, 100, 0, 100, 0},
	    // A big stream: the squared distance times the change passes 32 bits.
	    {"wide arithmetic", rect(0, 0, 30000, 50), 100000, 0, 1000, 15000, 10, 1, 0, 0, 25000, 0},
	};
	for (const row& r : rows) {
		rect_current_generator g(r.area, r.xv, r.yv, r.strength);
		int vx = r.vx, vy = r.vy;
		// The first two arguments must not affect a rectangular current. The point -77,-77 lies
		// outside the areas in the table, so a result that depended on it would show.
		g.generate(-77, -77, r.tx, r.ty, r.mass, &vx, &vy);
		EXPECT_EQ(vx, r.want_vx) << r.what;
		EXPECT_EQ(vy, r.want_vy) << r.what;
	}
}

// The push is intensity * (radius - distance) / radius, split by dx and dy over |dx| + |dy|, not
// over the distance. In the first row the distance is 50, so the push is 200 * 50 / 100 = 100, and
// the shares 30/70 and 40/70 truncate to 42 and 57. A negative intensity pulls: -180 times a
// direction of -1 is +180, towards the centre.
TEST(radial_current, pushes_pulls_and_reports)
{
	struct row {
		int cx, cy, radius, intensity, tx, ty;
		int want_vx, want_vy;
		const char* line; // empty: no push, no line
	};
	// The silent rows are the limits: points exactly on the radius, the centre itself, which has
	// no direction, a zero radius, and 36,36, whose distance is about 50.9.
	const row rows[] = {
	    {0, 0, 100, 200, 30, 40, 42, 57, "DO_CURRENT: 0,0 ~ 30,40: 100 x 0.428571,0.571429\n"},
	    {100, 100, 50, -300, 80, 100, 180, 0, "DO_CURRENT: 100,100 ~ 80,100: -180 x -1,0\n"},
	    {0, 0, 50, 100, 0, 50, 0, 0, ""},
	    {0, 0, 50, 100, 0, -50, 0, 0, ""},
	    {0, 0, 50, 100, 50, 0, 0, 0, ""},
	    {0, 0, 50, 100, 0, 0, 0, 0, ""},
	    {0, 0, 0, 100, 1, 0, 0, 0, ""},
	    {0, 0, 50, 100, 36, 36, 0, 0, ""},
	};
	for (const row& r : rows) {
		radial_current_generator g(r.intensity, r.radius);
		int vx = 0, vy = 0;
		testing::internal::CaptureStderr();
		// Mass does not weaken this push: 3 here and 1 further down both give 42 and 57.
		g.generate(r.cx, r.cy, r.tx, r.ty, 3, &vx, &vy);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line) << r.tx << "," << r.ty;
		EXPECT_EQ(vx, r.want_vx) << r.tx << "," << r.ty;
		EXPECT_EQ(vy, r.want_vy) << r.tx << "," << r.ty;
	}
	// Two generators in turn: the second sees the velocity the first left.
	radial_current_generator a(200, 100), b(200, 100);
	int vx = 5, vy = 0;
	testing::internal::CaptureStderr();
	a.generate(0, 0, 30, 40, 1, &vx, &vy);
	b.generate(0, 0, 30, 40, 1, &vx, &vy);
	// The text is dropped, but the call is still needed to end the capture, since googletest
	// allows one stderr capture at a time.
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(vx, 5 + 42 + 42);
	EXPECT_EQ(vy, 57 + 57);
}

TEST(current_generator, node_round_trip_and_factory)
{
	rect_current_generator r(rect(10, 20, 30, 40), 400, -200, 700);
	const zml::node_ptr rn = r.write();
	EXPECT_EQ(rn->name(), "current_generator");
	EXPECT_EQ(rn->attr("type").str(), "rect");
	// The node stores inclusive corners while the constructor takes width and height: 10 + 30 - 1
	// = 39 and 20 + 40 - 1 = 59.
	EXPECT_EQ(rn->attr("rect").str(), "10,20,39,59");
	EXPECT_EQ(rn->attr("xvelocity").str(), "400");
	EXPECT_EQ(rn->attr("yvelocity").str(), "-200");
	EXPECT_EQ(rn->attr("strength").str(), "700");
	EXPECT_FALSE(rn->has_attr("radius"));
	const current_generator_ptr back = current_generator::create(rn);
	ASSERT_TRUE(dynamic_cast<rect_current_generator*>(back.get()));
	EXPECT_EQ(back->write()->attr("rect").str(), "10,20,39,59");
	// Same arithmetic after the round trip.
	int v1x = 0, v1y = 0, v2x = 0, v2y = 0;
	r.generate(0, 0, 15, 50, 1, &v1x, &v1y);
	back->generate(0, 0, 15, 50, 1, &v2x, &v2y);
	EXPECT_EQ(v1x, v2x);
	EXPECT_EQ(v1y, v2y);
	// Without this check, two generators that both did nothing would pass as equal.
	EXPECT_NE(v1x, 0);

	radial_current_generator g(250, 60);
	const zml::node_ptr gn = g.write();
	EXPECT_EQ(gn->attr("type").str(), "radial");
	EXPECT_EQ(gn->attr("intensity").str(), "250");
	EXPECT_EQ(gn->attr("radius").str(), "60");
	EXPECT_FALSE(gn->has_attr("rect"));
	ASSERT_TRUE(dynamic_cast<radial_current_generator*>(current_generator::create(gn).get()));
	EXPECT_EQ(current_generator::create(gn)->write()->attr("intensity").str(), "250");

	// Type names are matched exactly, case included, and a name that does not match gives an empty
	// pointer rather than a default kind.
	for (const char* type : {"", "Rect", "circle"}) {
		EXPECT_FALSE(current_generator::create(make_node("current_generator", {{"type", type}}))) << type;
	}
	// Unreadable numbers read as 0 and a bad rectangle holds no point.
	const current_generator_ptr junk = current_generator::create(make_node(
	    "current_generator", {{"type", "rect"}, {"rect", "x"}, {"xvelocity", "fast"}, {"strength", "9z"}}));
	EXPECT_EQ(junk->write()->attr("xvelocity").str(), "0");
	// Leading digits are kept, so "9z" reads as 9, while "fast" has none and reads as 0.
	EXPECT_EQ(junk->write()->attr("strength").str(), "9");
	int vx = 3, vy = 4;
	junk->generate(0, 0, 0, 0, 1, &vx, &vy);
	EXPECT_EQ(vx, 3);
	EXPECT_EQ(vy, 4);
	// The velocity is written to the node, yet asking the generator for it by name gives null.
	EXPECT_TRUE(junk->get_value("xvelocity").is_null());
}
