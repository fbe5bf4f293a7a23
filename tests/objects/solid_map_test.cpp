// Tests of solidity masks: shaped bodies and legs, image masks, platforms, side lists and point queries.
#include "objects/solid_map.hpp"

#include "objects/frame.hpp"

#include <climits>

#include <gtest/gtest.h>

#include "support/objects_test_support.hpp"

using objects_test::make_node;

namespace
{

// The column count comes from the mask's own area, so it is in doubled pixels. solid_at takes
// coordinates from the mask's corner, not the object's: x and row both start at 0 even for legs
// that lie 29 rows down.
int solid_in_row(const solid_map& m, int row)
{
	int n = 0;
	for (int x = 0; x < m.area().w(); ++x) {
		n += m.solid_at(x, row) ? 1 : 0;
	}
	return n;
}

// One count per mask row, top to bottom, so the length of the result also checks the mask's
// height. A mask of no height gives an empty vector.
std::vector<int> row_counts(const solid_map& m)
{
	std::vector<int> res;
	for (int y = 0; y < m.area().h(); ++y) {
		res.push_back(solid_in_row(m, y));
	}
	return res;
}

// Which of the five side lists hold points, in the order left, right, up, down, all.
std::vector<bool> filled_lists(const solid_map& m)
{
	std::vector<bool> res;
	// MOVE_NONE asks for the list of all edge points, which is why it stands last here, and the
	// expected flags must follow the same order.
	for (MOVE_DIRECTION d : {MOVE_LEFT, MOVE_RIGHT, MOVE_UP, MOVE_DOWN, MOVE_NONE}) {
		res.push_back(!m.dimension_points(d).empty());
	}
	return res;
}

// What one mask must look like. The area is in doubled object pixels, rows holds the solid pixels
// of each mask row as row_counts gives them, and lists holds the flags in the order of
// filled_lists.
struct expected_mask {
	std::string id;
	rect area;
	std::vector<int> rows;
	std::vector<bool> lists;
};

// Row counts of legs that lose one pixel on each side per row. wedge(20, 10, 1) gives 20, 18, and
// so on down to 2, then one 0: eleven entries, which must match the height of the legs' area.
std::vector<int> wedge(int width, int filled_rows, int empty_rows)
{
	std::vector<int> res;
	for (int i = 0; i < filled_rows; ++i) {
		res.push_back(width - 2 * i);
	}
	res.insert(res.end(), empty_rows, 0);
	return res;
}

TEST(solid_map, shapes_from_solid_area)
{
	// Where a body stands on legs, the seam between them is no edge: the body has no points below
	// and the legs have none above. A body without legs fills all five lists.
	const std::vector<bool> body_lists = {true, true, true, false, true};
	const std::vector<bool> legs_lists = {true, true, false, true, true};
	const std::vector<bool> every_list = {true, true, true, true, true};
	const struct {
		const char* name;
		objects_test::attributes attrs;
		// The corners of solid_area are inclusive and the mask is doubled: "0,0,9,19" is 10 by 20
		// pixels and gives 20 by 40. Body and legs share that height, 29 + 11 in the first case
		// and 32 + 8 with the wider feet. "3,2,6,21" starts at (6, 4) and is 8 wide, so its 35
		// body rows put the legs at row 39.
		std::vector<expected_mask> masks;
	} cases[] = {
	    {"body and legs",
	     {{"solid_area", "0,0,9,19"}},
	     {{"body", rect(0, 0, 20, 29), std::vector<int>(29, 20), body_lists},
	      {"legs", rect(0, 29, 20, 11), wedge(20, 10, 1), legs_lists}}},
	    {"feet width",
	     {{"solid_area", "0,0,9,19"}, {"feet_width", "3"}},
	     {{"body", rect(0, 0, 20, 32), std::vector<int>(32, 20), body_lists},
	      {"legs", rect(0, 32, 20, 8), wedge(20, 7, 1), legs_lists}}},
	    {"rect shape",
	     {{"solid_area", "0,0,9,19"}, {"solid_shape", "rect"}},
	     {{"body", rect(0, 0, 20, 40), std::vector<int>(40, 20), every_list}}},
	    {"no feet",
	     {{"solid_area", "0,0,9,19"}, {"has_feet", "no"}},
	     {{"body", rect(0, 0, 20, 40), std::vector<int>(40, 20), every_list}}},
	    {"flat",
	     {{"solid_area", "0,0,9,19"}, {"solid_shape", "flat"}},
	     {{"body", rect(0, 39, 20, 1), std::vector<int>(1, 20), every_list}}},
	    {"offset area, explicit feet",
	     {{"solid_area", "3,2,6,21"}, {"has_feet", "true"}},
	     {{"body", rect(6, 4, 8, 35), std::vector<int>(35, 8), body_lists},
	      {"legs", rect(6, 39, 8, 5), wedge(8, 4, 1), legs_lists}}},
	    // Legs taller than the rectangle take all of it: no body.
	    {"short and wide",
	     {{"solid_area", "0,0,9,1"}},
	     {{"legs", rect(0, 0, 20, 4), wedge(20, 3, 1), legs_lists}}},
	    // Feet wider than half the body leave no legs at all.
	    {"feet wider than the body",
	     {{"solid_area", "0,0,1,9"}, {"feet_width", "9"}},
	     {{"body", rect(0, 0, 4, 20), std::vector<int>(20, 4), every_list}}},
	};

	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<const_solid_map_ptr> masks;
		solid_map::create_object_solid_maps(make_node("animation", c.attrs), masks);
		// This must stop the test on a mismatch, because the loop below indexes c.masks by the
		// number of masks made.
		GTEST_ASSERT_EQ(masks.size(), c.masks.size());
		for (std::size_t i = 0; i < masks.size(); ++i) {
			EXPECT_EQ(masks[i]->id(), c.masks[i].id);
			EXPECT_EQ(masks[i]->area(), c.masks[i].area);
			EXPECT_EQ(row_counts(*masks[i]), c.masks[i].rows);
			EXPECT_EQ(filled_lists(*masks[i]), c.masks[i].lists);
		}
	}
}

TEST(solid_map, legs_narrow_symmetrically)
{
	std::vector<const_solid_map_ptr> masks;
	solid_map::create_object_solid_maps(make_node("a", {{"solid_area", "0,0,9,19"}}), masks);
	GTEST_ASSERT_EQ(masks.size(), 2u);
	const solid_map& legs = *masks[1];
	// Row r is solid from r to 19 - r, so row 9 still holds columns 9 and 10. At row 0 the outer
	// probes are columns -1 and 20, which lie off the mask and must read as not solid. The
	// eleventh row is empty and is left out.
	for (int row = 0; row < 10; ++row) {
		EXPECT_FALSE(legs.solid_at(row - 1, row));
		EXPECT_TRUE(legs.solid_at(row, row));
		EXPECT_TRUE(legs.solid_at(19 - row, row));
		EXPECT_FALSE(legs.solid_at(20 - row, row));
	}
	// The side lists are in object pixels: the legs start 29 rows down.
	const std::vector<point>& bottom = legs.dimension_points(MOVE_DOWN);
	ASSERT_FALSE(bottom.empty());
	EXPECT_EQ(bottom.front(), point(0, 29));
	// The last solid row is row 9 of the legs, columns 9 and 10. Its right pixel comes last in
	// row-major order, at 29 + 9 = 38.
	EXPECT_EQ(bottom.back(), point(10, 38));
}

TEST(solid_map, side_lists_hold_edge_pixels_in_row_major_order)
{
	std::vector<const_solid_map_ptr> masks;
	// Two pixels by one, doubled to 4 by 2 at (2, 2). With two rows each pixel lies on an edge,
	// and the rect shape keeps legs from being cut out of it.
	solid_map::create_object_solid_maps(make_node("a", {{"solid_area", "1,1,2,1"}, {"solid_shape", "rect"}}),
	                                    masks);
	GTEST_ASSERT_EQ(masks.size(), 1u);
	const solid_map& m = *masks[0];
	GTEST_ASSERT_EQ(m.area(), rect(2, 2, 4, 2));
	EXPECT_EQ(m.dimension_points(MOVE_UP),
	          (std::vector<point>{point(2, 2), point(3, 2), point(4, 2), point(5, 2)}));
	EXPECT_EQ(m.dimension_points(MOVE_DOWN),
	          (std::vector<point>{point(2, 3), point(3, 3), point(4, 3), point(5, 3)}));
	EXPECT_EQ(m.dimension_points(MOVE_LEFT), (std::vector<point>{point(2, 2), point(2, 3)}));
	EXPECT_EQ(m.dimension_points(MOVE_RIGHT), (std::vector<point>{point(5, 2), point(5, 3)}));
	EXPECT_EQ(m.dimension_points(MOVE_NONE).size(), 8u);
	// The first row fills indexes 0 to 3, so index 4 must be the start of the second row.
	EXPECT_EQ(m.dimension_points(MOVE_NONE)[4], point(2, 3));
}

TEST(solid_map, nodes_without_a_shape_give_no_solidity)
{
	for (objects_test::attributes attrs :
	     {objects_test::attributes{}, objects_test::attributes{{"solid_area", "none"}},
	      objects_test::attributes{{"solid_area", ""}}}) {
		// The result is a null pointer, not an info without masks, so callers can test the pointer
		// alone.
		EXPECT_FALSE(solid_info::create(make_node("animation", attrs)));
	}
}

TEST(solid_map, huge_solid_areas_are_data_errors)
{
	// Shapes that would need gigabytes of mask, or whose doubled corner
	// leaves 32 bits, are refused with the animation named.
	for (const char* area :
	     {"0,0,8192,10", "0,0,10,9000", "1073741000,0,1073741010,10", "0,-1073741000,5,5"}) {
		// Capturing starts and ends within each pass, as googletest allows one stderr capture at a
		// time. The read below must therefore run for each area.
		testing::internal::CaptureStderr();
		EXPECT_THROW(solid_info::create(make_node("animation", {{"id", "giant"}, {"solid_area", area}})),
		             frame::error)
		    << area;
		EXPECT_NE(testing::internal::GetCapturedStderr().find("'giant'"), std::string::npos) << area;
	}
	// The largest side allowed still makes its mask.
	const_solid_info_ptr largest = solid_info::create(make_node("animation", {{"solid_area", "0,0,8191,0"}}));
	// The inclusive corners 0 and 8191 make 8192 pixels, doubled to 16384. The refused
	// "0,0,8192,10" is just one pixel wider.
	GTEST_ASSERT_TRUE(largest);
	EXPECT_EQ(largest->area(), rect(0, 0, 16384, 2));
}

TEST(solid_map, image_children_come_first_in_document_order)
{
	// Set up before any node with an image child is turned into masks.
	objects_test::ensure_texture_manager();
	zml::node_ptr node = make_node("animation", {{"solid_area", "none"}});
	node->add_child(make_node("solid", {{"id", "first"}, {"image", ""}, {"area", "0,0,3,3"}}));
	node->add_child(make_node("other", {}));
	node->add_child(make_node("solid", {{"id", "second"}, {"image", ""}, {"area", "0,0,3,3"}}));
	const_solid_info_ptr info = solid_info::create(node);
	ASSERT_TRUE(info);
	GTEST_ASSERT_EQ(info->solid().size(), 2u);
	EXPECT_EQ(info->solid()[0]->id(), "first");
	EXPECT_EQ(info->solid()[1]->id(), "second");
	// Images that did not load have no solid pixels.
	EXPECT_EQ(info->solid()[0]->area().w(), 0);
	EXPECT_TRUE(info->solid()[0]->dimension_points(MOVE_NONE).empty());

	node->set_attr("solid_area", zml::value("0,0,1,1"));
	// The rect shape adds a single mask, so the count goes from two to three and the body's place
	// after both image masks can be checked.
	node->set_attr("solid_shape", zml::value("rect"));
	info = solid_info::create(node);
	GTEST_ASSERT_EQ(info->solid().size(), 3u);
	EXPECT_EQ(info->solid()[2]->id(), "body");
}

// A picture given as rows of text: '#' opaque, '.' transparent.
struct text_image {
	// Needs at least one row, and rows of equal length, since the width is read from the first.
	std::vector<std::string> rows;
	int width() const { return static_cast<int>(rows.front().size()); }
	int height() const { return static_cast<int>(rows.size()); }
	solid_map::transparency_test test() const
	{
		// The function keeps a pointer to this picture, so the picture must outlive it. It answers
		// true for transparent, and its indexes are unchecked: it may be asked only about pixels
		// inside the picture.
		return [this](int x, int y) { return rows[y][x] != '#'; };
	}
};

// Draws a mask back as text, one character per doubled pixel, so a failed comparison shows the
// shape. An empty mask gives no rows.
std::vector<std::string> mask_rows(const solid_map& m)
{
	std::vector<std::string> res;
	for (int y = 0; y < m.area().h(); ++y) {
		std::string row;
		for (int x = 0; x < m.area().w(); ++x) {
			row += m.solid_at(x, y) ? '#' : '.';
		}
		res.push_back(row);
	}
	return res;
}

TEST(solid_map, image_masks_double_pixels_and_fill_staircase_corners)
{
	const struct {
		const char* name;
		std::vector<std::string> image;
		rect area;
		rect expected_area;
		// In the first case the doubled picture would be "##..", "##..", "####", "####". The
		// corner pixel at column 2 of the second row is filled, which gives "###." and softens the
		// step. In "rect beyond the image" only column 1 of the picture exists, hence a 2 by 2
		// mask at x = 2.
		std::vector<std::string> expected;
	} cases[] = {
	    {"one corner", {"#.", "##"}, rect(0, 0, 2, 2), rect(0, 0, 4, 4), {"##..", "###.", "####", "####"}},
	    {"mirrored corner",
	     {".#", "##"},
	     rect(0, 0, 2, 2),
	     rect(0, 0, 4, 4),
	     {"..##", ".###", "####", "####"}},
	    // No opaque pixel below: nothing is filled.
	    {"no floor", {"#.", "#."}, rect(0, 0, 2, 2), rect(0, 0, 2, 4), {"##", "##", "##", "##"}},
	    {"transparent borders trimmed",
	     {"....", ".#..", "....", "...."},
	     rect(0, 0, 4, 4),
	     rect(2, 2, 2, 2),
	     {"##", "##"}},
	    {"all transparent", {"..", ".."}, rect(0, 0, 2, 2), rect(0, 0, 0, 0), {}},
	    {"part of the image", {"####", "#..#", "####"}, rect(1, 1, 2, 1), rect(0, 0, 0, 0), {}},
	    {"rect beyond the image", {"##"}, rect(1, 0, 3, 1), rect(2, 0, 2, 2), {"##", "##"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// A named local, because the transparency test made from it points back into it during the
		// call below.
		text_image img{c.image};
		solid_map_ptr m = solid_map::create_from_image(img.width(), img.height(), img.test(), c.area);
		if (c.expected_area.w() == 0) {
			// Where a wholly transparent part ends up does not matter.
			EXPECT_EQ(m->area().w(), 0);
			EXPECT_EQ(m->area().h(), 0);
		} else {
			EXPECT_EQ(m->area(), c.expected_area);
		}
		EXPECT_EQ(mask_rows(*m), c.expected);
		EXPECT_EQ(m->id(), "");
		// Image masks give no points to the level tests.
		EXPECT_TRUE(m->dimension_points(MOVE_NONE).empty());
	}
}

TEST(solid_map, platforms_are_one_pixel_high)
{
	const struct {
		rect r;
		// Position and width are doubled, while the height is 1 whatever was asked. The text form
		// has inclusive corners: "5,10,14,50" is 10 wide and becomes 20. An empty rectangle still
		// makes a platform, of width 0 and without points.
		rect expected;
	} cases[] = {
	    {rect("5,10,14,50"), rect(10, 20, 20, 1)},
	    {rect(0, 0, 3, 1), rect(0, 0, 6, 1)},
	    {rect(-2, -1, 1, 9), rect(-4, -2, 2, 1)},
	    {rect(), rect(0, 0, 0, 1)},
	};
	for (const auto& c : cases) {
		const_solid_info_ptr info = solid_info::create_platform(c.r);
		ASSERT_TRUE(info);
		GTEST_ASSERT_EQ(info->solid().size(), 1u);
		const solid_map& m = *info->solid()[0];
		EXPECT_EQ(m.id(), "platform");
		EXPECT_EQ(m.area(), c.expected);
		EXPECT_EQ(info->area(), c.expected);
		EXPECT_EQ(m.dimension_points(MOVE_NONE).size(), static_cast<std::size_t>(c.expected.w()));
		// With a single row, the same pixels are the upper and the lower edge, and each end adds
		// one point to its side.
		EXPECT_EQ(m.dimension_points(MOVE_UP), m.dimension_points(MOVE_DOWN));
		EXPECT_EQ(m.dimension_points(MOVE_LEFT).size(), c.expected.w() > 0 ? 1u : 0u);
	}

	EXPECT_FALSE(solid_info::create_platform(make_node("a", {})));
	EXPECT_FALSE(solid_info::create_platform(make_node("a", {{"platform_area", ""}})));
	const_solid_info_ptr from_node =
	    solid_info::create_platform(make_node("a", {{"platform_area", "1,2,4,2"}}));
	ASSERT_TRUE(from_node);
	EXPECT_EQ(from_node->area(), rect(2, 4, 8, 1));
}

// A platform's corners are held as far from its picture's corner as a type's may lie, whoever gives
// them (a type, a placed object, a formula), and its row keeps one list of edge points for above, below
// and all: its mask stays a few megabytes however wide a number asks for.
TEST(solid_map, platforms_are_held_to_the_picture_bounds)
{
	// The bound is in undoubled pixels, so the expected masks reach from -2 * m to 2 * m.
	const int m = solid_info::max_feet_width;
	const struct {
		rect r;
		// Both ends are clamped, not the width. From m - 3, ten pixels are cut to the three before
		// m, doubled to 6; starting at m leaves none. In the last case the left end moves up to -m
		// and the right end stays at -1, so m - 1 pixels remain.
		rect expected;
	} cases[] = {
	    {rect(-4000000, 5, 8000000, 1), rect(-2 * m, 10, 4 * m, 1)},
	    {rect(m, 0, 10, 1), rect(2 * m, 0, 0, 1)},
	    {rect(m - 3, -70000, 10, 1), rect(2 * m - 6, -2 * m, 6, 1)},
	    // Ends at -1, exclusive.
	    {rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), rect(-2 * m, -2 * m, 2 * m - 2, 1)},
	};
	for (const auto& c : cases) {
		const const_solid_info_ptr info = solid_info::create_platform(c.r);
		ASSERT_TRUE(info);
		const solid_map& map = *info->solid()[0];
		EXPECT_EQ(map.area(), c.expected) << c.r.to_string();
		EXPECT_EQ(map.dimension_points(MOVE_UP).size(), std::size_t(c.expected.w())) << c.r.to_string();
		// Addresses are compared, not contents: equal copies would pass a plain comparison but
		// take the memory several times over.
		EXPECT_EQ(&map.dimension_points(MOVE_DOWN), &map.dimension_points(MOVE_UP));
		EXPECT_EQ(&map.dimension_points(MOVE_NONE), &map.dimension_points(MOVE_UP));
		EXPECT_TRUE(map.solid_at(c.expected.w() - 1, 0) || c.expected.w() == 0);
	}
	const const_solid_info_ptr from_node =
	    solid_info::create_platform(make_node("a", {{"platform_area", "-1000000,0,1000000,0"}}));
	EXPECT_EQ(from_node->area(), rect(-2 * m, 0, 4 * m, 1));
}

TEST(solid_map, info_covers_all_masks_and_reports_the_first_hit)
{
	std::vector<const_solid_map_ptr> masks;
	solid_map::create_object_platform(rect(0, 0, 10, 1), masks); // (0, 0, 20, 1)
	solid_map::create_object_platform(rect(5, 3, 10, 1), masks); // (10, 6, 20, 1)
	solid_map::create_object_platform(rect(5, 0, 2, 1), masks);  // (10, 0, 4, 1), inside the first
	const_solid_info_ptr info = solid_info::create_from_solid_maps(masks);
	ASSERT_TRUE(info);
	// The bounding box of all masks: the second platform sets the right end, 10 + 20, and the
	// bottom, 6 + 1.
	EXPECT_EQ(info->area(), rect(0, 0, 30, 7));

	const solid_map* found = nullptr;
	// Column 11 of row 0 lies in the first and the third platform, and the earlier one in the list
	// is reported.
	EXPECT_TRUE(info->solid_at(11, 0, &found));
	EXPECT_EQ(found, masks[0].get());
	EXPECT_TRUE(info->solid_at(25, 6, &found));
	EXPECT_EQ(found, masks[1].get());
	// Cleared so that the miss below can show that it leaves the pointer alone. (25, 5) is inside
	// the bounding box, yet no mask covers it.
	found = nullptr;
	EXPECT_FALSE(info->solid_at(25, 5, &found));
	EXPECT_EQ(found, nullptr);
	EXPECT_FALSE(info->solid_at(-1, 0));
	// The right edge is exclusive: 19 is the first platform's last column, and the one reaching
	// further lies at row 6.
	EXPECT_FALSE(info->solid_at(20, 0));
	EXPECT_TRUE(info->solid_at(19, 0));

	// An empty list of masks gives a null pointer, as a node without a shape does.
	EXPECT_FALSE(solid_info::create_from_solid_maps({}));
}

TEST(solid_map_death, unknown_side_is_fatal)
{
	const_solid_info_ptr info = solid_info::create_platform(rect(0, 0, 2, 1));
	// The cast makes a value outside the five directions used above. The pattern leaves the line
	// number open, so code in solid_map.cpp can move, but it fixes the file name and the asserted
	// text.
	EXPECT_DEATH(info->solid()[0]->dimension_points(static_cast<MOVE_DIRECTION>(5)),
	             "solid_map\\.cpp:[0-9]+ ASSERTION FAILED: false\n");
}

} // namespace
