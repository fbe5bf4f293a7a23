// Tests of powerup definitions: their keys and defaults, the cache by id, and elements that cannot be read.
#include "objects/powerup.hpp"

#include <gtest/gtest.h>

#include "objects/frame.hpp"
#include "support/objects_test_support.hpp"
#include "zml/zml_parser.hpp"

namespace
{

// Feeds small powerup elements to the cache and checks what can be fetched by id afterwards. One
// helper wraps elements in their parent and reads them, the other writes an element whose icon id
// comes from its own id. The cache stays filled between calls, so the tests keep to separate ids.
void init(const std::string& powerups)
{
	objects_test::ensure_texture_manager();
	powerup::init(zml::parse_zml("[powerups]\n" + powerups + "[/powerups]\n"));
}

std::string element(const std::string& id, const std::string& attrs)
{
	return "[powerup]\nid=\"" + id + "\"\n" + attrs + "\n[icon]\nid=\"" + id + "_icon\"\n[/icon]\n[/powerup]\n";
}

// A missing or empty duration means -1, while text with no leading number gives 0, so "" and "x12"
// differ. The words for permanent must match in case.
TEST(powerup, duration_and_permanent_read_like_atoi_and_yes_or_true)
{
	const struct {
		const char* attrs;
		int duration;
		bool permanent;
	} cases[] = {
	    {"", -1, false},
	    {"duration=\"\"", -1, false},
	    {"duration=\"12\"", 12, false},
	    {"duration=\"x12\"", 0, false},
	    {"duration=\" 7 days\"", 7, false},
	    {"permanent=\"yes\"", -1, true},
	    {"permanent=\"true\"", -1, true},
	    {"permanent=\"Yes\"", -1, false},
	    {"permanent=\"1\"", -1, false},
	};
	int n = 0;
	for (const auto& c : cases) {
		// A new id for each case, so that a definition left by an earlier case cannot answer.
		const std::string id = "t_case_" + std::to_string(n++);
		init(element(id, c.attrs));
		const const_powerup_ptr p = powerup::get(id);
		GTEST_ASSERT_TRUE(p) << c.attrs;
		EXPECT_EQ(p->id(), id);
		EXPECT_EQ(p->duration(), c.duration) << c.attrs;
		EXPECT_EQ(p->permanent(), c.permanent) << c.attrs;
		EXPECT_EQ(p->icon().id(), id + "_icon");
	}
}

TEST(powerup, later_definitions_replace_earlier_ones_and_init_adds_to_the_cache)
{
	EXPECT_FALSE(powerup::get("t_never_defined"));
	init(element("t_star", "duration=\"1\"") + element("t_star", "duration=\"2\""));
	init(element("t_moon", "duration=\"3\""));
	GTEST_ASSERT_TRUE(powerup::get("t_star"));
	EXPECT_EQ(powerup::get("t_star")->duration(), 2);
	GTEST_ASSERT_TRUE(powerup::get("t_moon"));
	EXPECT_EQ(powerup::get("t_moon")->duration(), 3);
	EXPECT_FALSE(powerup::get("t_Star"));
}

TEST(powerup, one_without_icon_is_skipped_with_a_line_and_the_rest_are_read)
{
	init(element("t_sun", "duration=\"4\""));
	::testing::internal::CaptureStderr();
	// The element without an icon is dropped before it replaces anything, so t_sun keeps its
	// duration of 4.
	init("[powerup]\nid=\"t_sun\"\nduration=\"9\"\n[/powerup]\n" + element("t_after", ""));
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "POWERUP 't_sun' HAS NO ICON: SKIPPED\n");
	EXPECT_EQ(powerup::get("t_sun")->duration(), 4);
	EXPECT_TRUE(powerup::get("t_after"));
}

// Elements enter the cache one by one in document order, and a definition is replaced only once
// its icon has been read. So t_first is there, t_bad keeps 1, and t_never is not reached.
TEST(powerup, an_icon_that_cannot_be_read_stops_init_keeping_what_came_before)
{
	init(element("t_bad", "duration=\"1\""));
	EXPECT_THROW(init(element("t_first", "") +
	                  "[powerup]\nid=\"t_bad\"\nduration=\"5\"\n[icon]\nframes=\"0\"\n[/icon]\n[/powerup]\n" +
	                  element("t_never", "")),
	             frame::error);
	EXPECT_TRUE(powerup::get("t_first"));
	EXPECT_EQ(powerup::get("t_bad")->duration(), 1);
	EXPECT_FALSE(powerup::get("t_never"));
}

} // namespace
