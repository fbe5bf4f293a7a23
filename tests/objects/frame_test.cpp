// Tests of animation frames read from markup: keys and defaults, events, areas, pivots, timing and bad
// tables.
#include "objects/frame.hpp"

#include <climits>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include "graphics/surface_palette.hpp"
#include "objects/object_events.hpp"
#include "support/objects_test_support.hpp"
#include "zml/zml_parser.hpp"

using objects_test::make_frame;

namespace
{

// The image file named here cannot be loaded, and the frame must still come out usable, with its
// id and its defaults in place. The other tests lean on these defaults, such as scale 2 and
// duration -1.
TEST(frame, defaults_of_a_bare_node)
{
	boost::shared_ptr<frame> f = make_frame({{"id", "walk"}, {"image", "no/such/image.png"}});
	EXPECT_EQ(f->id(), "walk");
	EXPECT_EQ(f->variant_id().as_string(), "walk");
	EXPECT_EQ(f->area(), rect(0, 0, 0, 0));
	GTEST_ASSERT_EQ(f->frames().size(), 1u);
	EXPECT_EQ(f->frames()[0].area.w(), 0);
	EXPECT_EQ(f->scale(), 2);
	EXPECT_EQ(f->frame_duration(), -1);
	EXPECT_EQ(f->num_frames(), 1);
	EXPECT_EQ(f->num_frames_per_row(), -1);
	// INT_MIN marks a key that was not written. It has to differ from 0, because
	// scalar_keys_read_like_atoi expects "accel_x" of "0" to read as a real 0.
	EXPECT_EQ(f->accel_x(), INT_MIN);
	EXPECT_EQ(f->accel_y(), INT_MIN);
	EXPECT_EQ(f->velocity_x(), INT_MIN);
	EXPECT_EQ(f->velocity_y(), INT_MIN);
	EXPECT_TRUE(f->event_frames().empty());
	EXPECT_TRUE(f->collision_areas().empty());
	EXPECT_TRUE(f->pivots().empty());
	EXPECT_TRUE(f->sounds().empty());
	EXPECT_FALSE(f->solid());
	EXPECT_EQ(f->current_palette(), -1);
	// Without an image every pixel is transparent.
	EXPECT_TRUE(f->alpha().empty());
	EXPECT_TRUE(f->is_alpha(0, 0, 0, true));

	// Its image as solid shape: nothing solid, and no alpha map is read.
	f->set_image_as_solid();
	// The ASSERT form leaves the test here when there is no solid shape, so the lines below do not
	// dereference a null pointer.
	ASSERT_TRUE(f->solid());
	EXPECT_EQ(f->solid()->area().w(), 0);
	EXPECT_FALSE(f->solid()->solid_at(0, 0));

	// The event names are built from the frame's id. Enter, end and leave carry the suffix
	// "_anim", while the process event is plain "process_walk", so data that handles these events
	// depends on the exact spelling.
	EXPECT_EQ(f->enter_event_id(), get_object_event_id("enter_walk_anim"));
	EXPECT_EQ(f->end_event_id(), get_object_event_id("end_walk_anim"));
	EXPECT_EQ(f->leave_event_id(), get_object_event_id("leave_walk_anim"));
	EXPECT_EQ(f->process_event_id(), get_object_event_id("process_walk"));
	EXPECT_GT(f->enter_event_id(), 31);
}

TEST(frame, a_missing_picture_is_named_once_where_it_was_read)
{
	objects_test::ensure_texture_manager();
	const struct {
		zml::const_node_ptr node;
		// The complete stderr output, newline included; an empty string means that nothing may be
		// printed.
		const char* line;
	} cases[] = {
	    {zml::parse_zml_of_file("data/objects/ant.cfg",
	                            "[animation]\nid=\"walk\"\nimage=\"gone.png\"\n[/animation]\n"),
	     "data/objects/ant.cfg line 3: could not load image images/gone.png\n"},
	    // Made in code: the animation is named instead of a file.
	    {objects_test::make_node("animation", {{"id", "walk"}, {"image", "no/such/image.png"}}),
	     "animation walk: could not load image images/no/such/image.png\n"},
	    // No picture asked for: nothing to say.
	    {objects_test::make_node("animation", {{"id", "bare"}}), ""},
	};
	for (const auto& c : cases) {
		// The capture has to start before the frame is built, since the constructor does the
		// reporting. Comparing the whole output, rather than searching in it, is what makes a
		// second report of the same image fail the test.
		testing::internal::CaptureStderr();
		const frame f(c.node);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
		EXPECT_EQ(f.id(), c.node->attr("id").str());
	}
}

// Number keys are read leniently: leading space is skipped, reading stops at the first character
// that does not fit, and text without a number gives 0. So " 7" is 7 and "12abc" is 12. An empty
// "scale" gives the default 2, whereas "abc" reads as 0 and is then raised to 1.
TEST(frame, scalar_keys_read_like_atoi)
{
	const struct {
		const char* key;
		const char* text;
		// A pointer to a const member function that takes nothing and returns int, so one table
		// can cover many getters. A getter of another shape needs a check of its own, as the flags
		// below have.
		int (frame::*get)() const;
		int expected;
	} cases[] = {
	    // Held to 1 at least: the picture's pixels are divided by it.
	    {"scale", "abc", &frame::scale, 1},
	    {"scale", "", &frame::scale, 2},
	    {"scale", "3x", &frame::scale, 3},
	    {"accel_x", "0", &frame::accel_x, 0},
	    {"accel_y", "-15", &frame::accel_y, -15},
	    {"velocity_x", "12abc", &frame::velocity_x, 12},
	    {"feet_x", " 7", &frame::feet_x, 7},
	    {"duration", "5", &frame::frame_duration, 5},
	    {"duration", "0", &frame::frame_duration, 0},
	    {"pad", "3", &frame::pad, 3},
	    {"rotate", "-90", &frame::rotate, -90},
	    {"blur", "4", &frame::blur, 4},
	    {"damage", "20", &frame::damage, 20},
	    {"frames_per_row", "0", &frame::num_frames_per_row, 0},
	};
	for (const auto& c : cases) {
		boost::shared_ptr<frame> f = make_frame({{"id", "a"}, {c.key, c.text}});
		// The inner parentheses are required, because a call binds more tightly than the .*
		// operator.
		EXPECT_EQ(((*f).*(c.get))(), c.expected) << c.key << "=" << c.text;
	}

	// Flags are stricter than numbers: the comparison is case-sensitive, and "1" does not count as
	// true.
	const struct {
		const char* text;
		bool expected;
	} bools[] = {{"yes", true}, {"true", true}, {"Yes", false}, {"1", false}, {"", false}};
	for (const auto& b : bools) {
		boost::shared_ptr<frame> f = make_frame({{"reverse", b.text}, {"rotate_on_slope", b.text}});
		EXPECT_EQ(f->reverse(), b.expected) << b.text;
		EXPECT_EQ(f->rotate_on_slope(), b.expected) << b.text;
	}
}

// A rectangle can be given as one text key or as separate _x, _y, _w and _h keys. The text form
// names two corners, both inclusive, while the component form gives width and height directly.
TEST(frame, rectangles_from_text_or_components)
{
	boost::shared_ptr<frame> f = make_frame({{"collide", "1,2,10,20"},
	                                         {"hit_x", "3"},
	                                         {"hit_y", "4"},
	                                         {"hit_w", "5"},
	                                         {"hit_h", "6"},
	                                         {"rect", "0,0,15,7"},
	                                         {"x", "99"},
	                                         {"platform_x", "4"},
	                                         {"platform_y", "10"},
	                                         {"platform_w", "20"}});
	// From the corners 1,2 and 10,20 the width is 10 - 1 + 1 = 10 and the height 20 - 2 + 1 = 19.
	EXPECT_EQ(f->collide_rect(), rect(1, 2, 10, 19));
	EXPECT_EQ(f->hit_rect(), rect(3, 4, 5, 6));
	// The text key wins over the components.
	EXPECT_EQ(f->area(), rect(0, 0, 16, 8));
	// No "platform_h" is given, and the height is expected to be 1.
	EXPECT_EQ(f->platform_rect(), rect(4, 10, 20, 1));

	// Without a "rect" key the bare x, y, w and h do set the area; the "x" of 99 above was ignored
	// only because "rect" was present.
	boost::shared_ptr<frame> g = make_frame({{"x", "2"}, {"y", "3"}, {"w", "4"}, {"h", "5"}});
	EXPECT_EQ(g->area(), rect(2, 3, 4, 5));
}

// In an entry the last field is the event name and the fields before it are times, so
// "10:40:swing" fires swing at 10 and at 40. Spaces are trimmed, blank entries are dropped, and an
// entry without a name, such as "7", gives no event. The times and names are parallel lists: index
// i of one belongs to index i of the other.
TEST(frame, events_sorted_by_time_later_entries_win)
{
	const struct {
		const char* text;
		std::vector<int> times;
		std::vector<std::string> names;
	} cases[] = {
	    {"10:40:swing,20:step", {10, 20, 40}, {"swing", "step", "swing"}},
	    {"5:a,5:b", {5}, {"b"}},
	    {"7", {}, {}},
	    {" 3 : x , ,1:y", {1, 3}, {"y", "x"}},
	    {"", {}, {}},
	};
	for (const auto& c : cases) {
		boost::shared_ptr<frame> f = make_frame({{"events", c.text}});
		EXPECT_EQ(f->event_frames(), c.times) << c.text;
		EXPECT_EQ(f->event_names(), c.names) << c.text;
	}

	boost::shared_ptr<frame> f = make_frame({{"events", "10:40:swing,20:step"}});
	// A lookup returns null for a time without an event, so this check must come before the
	// dereference that follows. Times have to match exactly: 21 finds nothing although 20 has an
	// event.
	GTEST_ASSERT_NE(f->get_event(40), nullptr);
	EXPECT_EQ(*f->get_event(40), "swing");
	EXPECT_EQ(*f->get_event(20), "step");
	EXPECT_EQ(f->get_event(21), nullptr);
	EXPECT_EQ(f->get_event(0), nullptr);
}

TEST(frame, sounds_and_hit_frames_are_lists)
{
	boost::shared_ptr<frame> f = make_frame(
	    {{"sound", "a.wav, b.wav,,c.wav"}, {"hit_frames", "1, 3"}, {"frames", "4"}, {"duration", "5"}});
	EXPECT_EQ(f->sounds(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
	EXPECT_EQ(f->hit_frames(), (std::vector<int>{1, 3}));
	// With 5 cycles per picture, times 5 to 9 show picture 1 and times 15 to 19 show picture 3.
	// Time 100 lies beyond the 20 cycles of the animation, where the last picture stays up, and
	// that is picture 3, a hit frame.
	const struct {
		int time;
		bool hit;
	} cases[] = {{0, false}, {4, false}, {5, true}, {9, true}, {10, false}, {15, true}, {100, true}};
	for (const auto& c : cases) {
		EXPECT_EQ(f->is_hit_frame(c.time), c.hit) << c.time;
	}
	EXPECT_FALSE(make_frame({{"frames", "4"}, {"duration", "5"}})->is_hit_frame(0));

	// This list is strict where the scalar keys are lenient: "x" or "2.5" is not cut down to a
	// number but throws, and the exception is boost's, not frame::error.
	EXPECT_THROW(make_frame({{"hit_frames", "1,x"}}), boost::bad_lexical_cast);
	EXPECT_THROW(make_frame({{"hit_frames", "2.5"}}), boost::bad_lexical_cast);
}

// A key ending in "_area" makes a collision area named by the part before the suffix, with its
// rectangle multiplied by the scale. Five of the nine candidates must drop out: "none" switches an
// area off, "solid" and "platform" belong to solidity, "_area" leaves an empty name, and "areas"
// lacks the suffix.
TEST(frame, collision_areas_in_name_order)
{
	boost::shared_ptr<frame> f = make_frame({{"rect", "0,0,9,19"},
	                                         {"scale", "2"},
	                                         {"zeta_area", "all"},
	                                         {"attack_area", "solid:4,2,20,30"},
	                                         {"body_area", "0,0,3,3"},
	                                         {"gone_area", "none"},
	                                         {"solid_area", "0,0,1,1"},
	                                         {"platform_area", "0,0,1,1"},
	                                         {"prefix_area", "solid:"},
	                                         {"_area", "0,0,1,1"},
	                                         {"areas", "0,0,1,1"}});
	const std::vector<frame::collision_area>& areas = f->collision_areas();
	GTEST_ASSERT_EQ(areas.size(), 4u);
	EXPECT_EQ(areas[0].name, "attack");
	// The corners 4,2 and 20,30 give a rectangle 17 wide and 29 high; at scale 2 that becomes 8,
	// 4, 34, 58.
	EXPECT_EQ(areas[0].area, rect(8, 4, 34, 58));
	EXPECT_TRUE(areas[0].no_alpha_check);
	EXPECT_EQ(areas[1].name, "body");
	EXPECT_EQ(areas[1].area, rect(0, 0, 8, 8));
	EXPECT_FALSE(areas[1].no_alpha_check);
	// Exactly the prefix is read as a rectangle text (which holds none).
	EXPECT_EQ(areas[2].name, "prefix");
	EXPECT_FALSE(areas[2].no_alpha_check);
	EXPECT_EQ(areas[2].area.w(), 0);
	EXPECT_EQ(areas[3].name, "zeta");
	// "all" takes the size of the picture, here 10 by 20, starting at 0,0 and scaled to 20 by 40.
	EXPECT_EQ(areas[3].area, rect(0, 0, 20, 40));
	EXPECT_TRUE(f->has_collision_areas());

	// The solidity keys still make the frame's solid shape.
	ASSERT_TRUE(f->solid());
	// The corners 0,0 and 1,1 span 2 by 2 pixels, which scale 2 turns into 4 by 4.
	EXPECT_EQ(f->solid()->area(), rect(0, 0, 4, 4));
}

// A pivot track holds one point per cycle. Its length is frames times duration, shared evenly
// among the given points, with the remainder dropped: 20 cycles over three points give 6 entries
// each, 18 in all. "reverse" appends the mirrored track and doubles the length. With a zero or
// missing duration there is one entry per point.
TEST(frame, pivot_tracks_cover_one_pass)
{
	const struct {
		const char* name;
		objects_test::attributes attrs;
		std::size_t entries;
	} cases[] = {
	    {"one point", {{"frames", "4"}, {"duration", "5"}, {"pivot_hand", "3,4"}}, 20},
	    {"one point reversed",
	     {{"frames", "4"}, {"duration", "5"}, {"reverse", "yes"}, {"pivot_hand", "3,4"}},
	     40},
	    {"two points", {{"frames", "4"}, {"duration", "5"}, {"pivot_hand", "3,4,5,6"}}, 20},
	    {"three points", {{"frames", "4"}, {"duration", "5"}, {"pivot_hand", "1,1,2,2,3,3"}}, 18},
	    {"no duration", {{"pivot_hand", "1,1,2,2"}}, 2},
	    {"zero duration", {{"frames", "4"}, {"duration", "0"}, {"pivot_hand", "1,1,2,2"}}, 2},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		boost::shared_ptr<frame> f = make_frame(c.attrs);
		GTEST_ASSERT_EQ(f->pivots().size(), 1u);
		EXPECT_EQ(f->pivots()[0].name, "hand");
		EXPECT_EQ(f->pivots()[0].points.size(), c.entries);
	}

	boost::shared_ptr<frame> f = make_frame({{"frames", "2"},
	                                         {"duration", "2"},
	                                         {"reverse", "yes"},
	                                         {"pivot_hand", "1,2,3,4"},
	                                         {"feet_x", "5"},
	                                         {"feet_y", "6"}});
	// Two points, two entries each, then the whole track backwards.
	const std::vector<point> expected = {point(1, 2), point(1, 2), point(3, 4), point(3, 4),
	                                     point(3, 4), point(3, 4), point(1, 2), point(1, 2)};
	EXPECT_EQ(f->pivots()[0].points, expected);
	// Each of the two points fills two entries, so index 2 is the first one that holds the second
	// point.
	EXPECT_EQ(f->pivot("hand", 2), point(3, 4));
	EXPECT_EQ(f->pivot("hand", 7), point(1, 2));
	// A time past the end keeps the last entry of the track, which is the first point again
	// because the track was mirrored.
	EXPECT_EQ(f->pivot("hand", 1000), point(1, 2));
	// A negative time or an unknown pivot name falls back to the feet position, here 5,6 times the
	// default scale of 2.
	EXPECT_EQ(f->pivot("hand", -1), point(10, 12));
	EXPECT_EQ(f->pivot("foot", 0), point(10, 12));

	// A key with nothing after "pivot_" and a key with an empty value are both skipped without an
	// error.
	EXPECT_TRUE(make_frame({{"pivot_", "1,2"}, {"pivot_x", ""}})->pivots().empty());
}

// Read from a file, a bad count or table is told with the file and the line of the key at fault, the
// animation's id quoted by its start.
TEST(frame, bad_counts_and_tables_name_the_file_and_line)
{
	objects_test::ensure_texture_manager();
	// About ten million letters. The message may quote only the first 40 of them followed by
	// "...", so a huge id cannot flood the output.
	const std::string huge_id(10 << 20, 'w');
	const struct {
		std::string id, keys, said;
	} cases[] = {
	    {"walk", "frames=\"0\"\n",
	     "data/objects/ant.cfg line 4: ERROR IN ANIMATION 'walk': \"frames\" MUST BE AT LEAST 1, NOT 0"},
	    {"walk", "duration=\"2\"\nframes=\"5000\"\n",
	     "data/objects/ant.cfg line 5: ERROR IN ANIMATION 'walk': \"frames\" MUST BE AT MOST 4096, NOT 5000"},
	    {"walk", "frame_info=\"0,0,0\"\n",
	     "data/objects/ant.cfg line 4: ERROR IN ANIMATION 'walk': \"frame_info\" MUST HOLD EIGHT INTEGERS "
	     "PER "
	     "PICTURE, NOT 3"},
	    {"walk", "pivot_hand=\"1,2,3\"\n",
	     "data/objects/ant.cfg line 4: ERROR IN ANIMATION 'walk': PIVOT POINTS IN INCORRECT FORMAT, ODD "
	     "NUMBER "
	     "OF INTEGERS"},
	    {huge_id, "frames=\"-1\"\n",
	     "data/objects/ant.cfg line 4: ERROR IN ANIMATION '" + std::string(40, 'w') +
	         "...': \"frames\" MUST BE AT LEAST 1, NOT -1"},
	};
	for (const auto& c : cases) {
		const zml::const_node_ptr node = zml::parse_zml_of_file(
		    "data/objects/ant.cfg", "\n[animation]\nid=\"" + c.id + "\"\n" + c.keys + "[/animation]\n");
		testing::internal::CaptureStderr();
		// Written out instead of using EXPECT_THROW because the text carried by the exception is
		// compared too. The same text must also reach stderr, exactly once and with a newline
		// added.
		try {
			frame f(node);
			ADD_FAILURE() << c.said;
		} catch (const frame::error& e) {
			EXPECT_EQ(e.message, c.said);
		}
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said + "\n");
	}
}

// A rejected table must both throw frame::error and print something. The loop does not compare the
// wording; exact messages are checked after it and in
// bad_counts_and_tables_name_the_file_and_line.
TEST(frame, bad_tables_are_rejected)
{
	// 1026 is an even count, so the pivot list made from it is meant to fail for its length and
	// not for an odd number of integers.
	std::string too_many;
	for (int i = 0; i < 1026; ++i) {
		too_many += "0,";
	}
	// The bound for pivot tracks is 1 << 20 = 1048576 entries. 4096 pictures of 1000 cycles need
	// 4096000, and 524289 cycles doubled by "reverse" need 1048578, two too many. In the last case
	// the product has to be formed in more than 32 bits, or it could wrap round to a length that
	// looks acceptable.
	const struct {
		const char* name;
		objects_test::attributes attrs;
	} cases[] = {
	    {"odd pivot list", {{"pivot_hand", "1,2,3"}}},
	    {"pivot list too long", {{"pivot_hand", too_many}}},
	    {"picture table not in eights", {{"frame_info", "0,0,0,0,0,0,0"}}},
	    {"picture table with the wrong count", {{"frames", "2"}, {"frame_info", "0,0,0,0,0,0,0,0"}}},
	    {"picture table too long", {{"frame_info", too_many}}},
	    {"picture outside a missing image", {{"rect", "0,0,1,1"}, {"frame_info", "0,0,0,0,0,0,2,2"}}},
	    {"margins that do not add up", {{"rect", "0,0,1,1"}, {"frame_info", "1,0,0,0,0,0,0,0"}}},
	    {"negative margins", {{"rect", "0,0,1,1"}, {"frame_info", "-2,-2,0,0,0,0,4,4"}}},
	    {"no pictures", {{"frames", "0"}}},
	    {"negative picture count", {{"frames", "-3"}}},
	    {"more pictures than any sheet holds", {{"frames", "4097"}}},
	    {"a pivot track longer than a million cycles",
	     {{"frames", "4096"}, {"duration", "1000"}, {"pivot_hand", "1,1"}}},
	    {"a reversed pivot track just over the bound",
	     {{"duration", "524289"}, {"reverse", "yes"}, {"pivot_hand", "1,1"}}},
	    {"a pivot track whose length overflows 32 bits",
	     {{"frames", "4096"}, {"duration", "2147483647"}, {"pivot_hand", "1,1,2,2"}}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		EXPECT_THROW(make_frame(c.attrs), frame::error);
		EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
	}

	// Data errors name the animation.
	testing::internal::CaptureStderr();
	EXPECT_THROW(make_frame({{"id", "jump"}, {"frames", "-1"}}), frame::error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("'jump'"), std::string::npos);

	testing::internal::CaptureStderr();
	EXPECT_THROW(make_frame({{"pivot_hand", "1,2,3"}}), frame::error);
	// A node made in code has no file or line to put in front of the message, and an animation
	// without an id is quoted as ''.
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "ERROR IN ANIMATION '': PIVOT POINTS IN INCORRECT FORMAT, ODD NUMBER OF INTEGERS\n");

	// An empty picture of an empty image is consistent.
	boost::shared_ptr<frame> f = make_frame({{"frame_info", "0,0,0,0,0,0,0,0"}});
	// The margins and the picture are all 0, which adds up to the 0 by 0 size a frame has without
	// a "rect".
	GTEST_ASSERT_EQ(f->frames().size(), 1u);

	// Right at the bounds, frames still load.
	EXPECT_EQ(make_frame({{"frames", "4096"}})->frames().size(), 4096u);
	// One picture of 524288 cycles, doubled by "reverse", comes to exactly 1048576 entries.
	// Together with the rejected 524289 above, this pins the bound from both sides.
	boost::shared_ptr<frame> longest =
	    make_frame({{"duration", "524288"}, {"reverse", "yes"}, {"pivot_hand", "1,1"}});
	GTEST_ASSERT_EQ(longest->pivots().size(), 1u);
	EXPECT_EQ(longest->pivots()[0].points.size(), 1u << 20);
}

// Total durations that do not fit in an int are held at INT_MAX instead of wrapping to a negative
// number. Three pictures of 1000000000 cycles would need 3000000000 and so give INT_MAX, while 2
// times 1073741823 is 2147483646, one below the limit, and stays exact.
TEST(frame, long_animations_do_not_overflow)
{
	const struct {
		const char* name;
		objects_test::attributes attrs;
		int duration;
		int last_picture;
	} cases[] = {
	    {"ping-pong of long pictures",
	     {{"frames", "4096"}, {"duration", "2147483647"}, {"reverse", "yes"}},
	     INT_MAX,
	     4095},
	    {"long pictures backwards",
	     {{"frames", "3"}, {"duration", "1000000000"}, {"play_backwards", "yes"}},
	     INT_MAX,
	     0},
	    {"just within 32 bits", {{"frames", "2"}, {"duration", "1073741823"}}, 2147483646, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		boost::shared_ptr<frame> f = make_frame(c.attrs);
		EXPECT_EQ(f->duration(), c.duration);
		// The picture shown late in the animation is a real one.
		const int late = f->frame_number(INT_MAX - 1);
		EXPECT_GE(late, 0);
		EXPECT_LT(late, f->num_frames());
		// INT_MAX is at or past the end of these animations, so the closing picture is expected:
		// the highest one when played forwards, even with "reverse", and picture 0 when played
		// backwards.
		EXPECT_EQ(f->frame_number(INT_MAX), c.last_picture);
	}
}

// A stretch of time over which one picture is shown; both "from" and "to" belong to it.
struct timing_case {
	int from, to, picture;
};

// Time divided by duration gives the step, and "reverse" folds the second half back. With 4
// pictures of 5 cycles, time 25 is step 5 and shows picture 8 - 1 - 5 = 2, so picture 3 is up from
// 15 to 24. "play_backwards" then counts from the other end. From the end of a forward ping-pong
// on, the picture jumps from 0 to 3 and stays there.
TEST(frame, picture_index_over_time)
{
	const struct {
		const char* name;
		objects_test::attributes attrs;
		int duration;
		std::vector<timing_case> times;
	} cases[] = {
	    {"forwards",
	     {{"frames", "4"}, {"duration", "5"}},
	     20,
	     {{0, 4, 0}, {5, 9, 1}, {15, 19, 3}, {20, 60, 3}}},
	    {"ping-pong",
	     {{"frames", "4"}, {"duration", "5"}, {"reverse", "yes"}},
	     40,
	     {{0, 4, 0}, {20, 24, 3}, {25, 29, 2}, {35, 39, 0}, {40, 80, 3}}},
	    {"backwards",
	     {{"frames", "4"}, {"duration", "5"}, {"play_backwards", "yes"}},
	     20,
	     {{0, 4, 3}, {5, 9, 2}, {15, 19, 0}, {20, 60, 0}}},
	    {"backwards ping-pong",
	     {{"frames", "4"}, {"duration", "5"}, {"play_backwards", "yes"}, {"reverse", "yes"}},
	     40,
	     {{0, 4, 3}, {20, 24, 0}, {25, 29, 1}, {35, 39, 3}, {40, 80, 3}}},
	    {"no duration", {{"frames", "4"}}, -4, {{0, 50, 0}}},
	    // A clock run back past the start shows the first moment.
	    {"negative times forwards", {{"frames", "4"}, {"duration", "5"}}, 20, {{-12, -1, 0}, {0, 4, 0}}},
	    {"negative times backwards",
	     {{"frames", "4"}, {"duration", "5"}, {"play_backwards", "yes"}, {"reverse", "yes"}},
	     40,
	     {{-12, -1, 3}}},
	    {"negative duration backwards", {{"frames", "4"}, {"play_backwards", "yes"}}, -4, {{0, 50, 3}}},
	    // Pictures shown for no cycle: stored animations hold them, and an
	    // unreadable number reads as 0 too.
	    {"zero duration", {{"frames", "4"}, {"duration", "0"}}, 0, {{-3, 50, 0}}},
	    {"unreadable duration", {{"frames", "4"}, {"duration", "abc"}}, 0, {{0, 50, 0}}},
	    {"zero duration backwards",
	     {{"frames", "4"}, {"duration", "0"}, {"play_backwards", "yes"}, {"reverse", "yes"}},
	     0,
	     {{-3, 50, 3}}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		boost::shared_ptr<frame> f = make_frame(c.attrs);
		// The total is pictures times duration, doubled by "reverse". A missing duration counts as
		// -1, hence -4 for four pictures; the picture then never advances over the times tested.
		EXPECT_EQ(f->duration(), c.duration);
		for (const timing_case& t : c.times) {
			// Stepping through single cycles covers both edges of a stretch, where an error of one
			// in the division would show.
			for (int time = t.from; time <= t.to; ++time) {
				EXPECT_EQ(f->frame_number(time), t.picture) << "time " << time;
			}
		}
	}
}

} // namespace

namespace
{

// set_color_palette takes a 32-bit mask with one bit per palette id, so ids from 32 up cannot be
// expressed in it. Such a frame must keep its own picture whatever the mask says.
TEST(frame, palette_ids_without_a_mask_bit_are_never_chosen)
{
	// Palette ids count up from 0 by first request: make one of 32 or more.
	testing::internal::CaptureStderr();
	int id = -1;
	// New names are requested until an id reaches 32. When the first of them gets id 0, the number
	// in a name equals its id, and the frame below relies on that to rebuild the name from the id.
	for (int i = 0; id < 32; ++i) {
		id = get_palette_id("frame_test_palette_" + std::to_string(i));
	}
	// Asking again for a known name returns the id it already has, so this uses up no new one.
	const int small = get_palette_id("frame_test_palette_0");
	testing::internal::GetCapturedStderr();
	GTEST_ASSERT_GE(id, 32);
	GTEST_ASSERT_LT(small, 32);

	boost::shared_ptr<frame> high = make_frame({{"palettes", "frame_test_palette_" + std::to_string(id)}});
	EXPECT_EQ(high->palettes(), std::vector<int>{id});
	testing::internal::CaptureStderr();
	// All 32 bits are on, and the frame must still report -1. Shifting a 32-bit 1 by 32 or more is
	// undefined in C++, so the id has to be checked before any shift.
	frame::set_color_palette(0xFFFFFFFFu);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(high->current_palette(), -1);

	testing::internal::CaptureStderr();
	// Built while the full mask is still in force, so this frame must start with its palette
	// without another call to set_color_palette.
	boost::shared_ptr<frame> low = make_frame({{"palettes", "frame_test_palette_0"}});
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(low->current_palette(), small);
	// The mask is static state shared by all frames. Clearing it puts this frame back to its own
	// picture and keeps the palettes from leaking into later tests.
	frame::set_color_palette(0);
	EXPECT_EQ(low->current_palette(), -1);
}

} // namespace
