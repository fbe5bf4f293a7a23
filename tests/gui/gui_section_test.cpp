// Tests of GUI sections: the registry, sizes, margins and the scaled target rectangle.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui_section.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace {

const_gui_section_ptr make(const std::string& id, const std::string& rect_text, const std::string& frame_info)
{
	std::string body = "[gui]\n[section]\nid=\"" + id + "\"\nimage=\"gui/gui-sheet.png\"\nrect=\"" + rect_text + "\"\n";
	if (!frame_info.empty()) {
		body += "frame_info=\"" + frame_info + "\"\n";
	}
	body += "[/section]\n[/gui]\n";
	gui_section::init(zml::parse_zml(body));
	return gui_section::get(id);
}

TEST(gui_section, size_is_double_the_rectangle)
{
	const const_gui_section_ptr s = make("t_size", "0,0,31,15", "");
	EXPECT_EQ(s->width(), 64);
	EXPECT_EQ(s->height(), 32);
	EXPECT_EQ(s->draw_area(), rect(0, 0, 32, 16));
	EXPECT_EQ(s->target_rect(5, 6, 64, 32), rect(5, 6, 64, 32));
}

// A section's rectangle and margins past what an image holds are held to it, said once with their
// place, so that a speech dialog doubling and quadrupling its sections stays inside int.
TEST(gui_section, numbers_past_an_image_are_held)
{
	testing::internal::CaptureStderr();
	const const_gui_section_ptr s =
	    make("t_far", "0,0,2147483647,2147483647", "2147483647,1,3,-2147483648,10,20,27,15");
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(s->area(), rect(0, 0, 16385, 16385));
	EXPECT_EQ(s->width(), 2 * 16385);
	EXPECT_NE(
	    said.find("rect=\"0,0,2147483647,2147483647\" lies outside -16384 to 16384 each, the pixels of an "
	              "image: read as 0,0,16384,16384"),
	    std::string::npos)
	    << said;
	EXPECT_NE(said.find("frame_info="), std::string::npos) << said;
	const rect t = s->target_rect(0, 0, 2147483647, 2147483647);
	EXPECT_GE(t.w(), 0);
}

TEST(gui_section, margins_scale_with_the_target_width)
{
	struct margin_case {
		const char* frame_info;
		int w, h;
		rect target;
		rect draw_area;
	};
	const margin_case cases[] = {
	    {"2,1,3,0,10,20,27,15", 64, 32, rect(4, 2, 54, 30), rect(10, 20, 27, 15)},
	    // Three times the nominal width minus one still scales by 2.
	    {"2,1,3,0,10,20,27,15", 95, 32, rect(4, 2, 85, 30), rect(10, 20, 27, 15)},
	    // Narrower than the nominal width: scale 0, the margins are ignored.
	    {"2,1,3,0,10,20,27,15", 31, 16, rect(0, 0, 31, 16), rect(10, 20, 27, 15)},
	    // Seven or nine integers: no margins at all.
	    {"2,1,3,0,10,20,27", 64, 32, rect(0, 0, 64, 32), rect(0, 0, 32, 16)},
	    {"2,1,3,0,10,20,27,15,9", 64, 32, rect(0, 0, 64, 32), rect(0, 0, 32, 16)},
	};
	for (const margin_case& c : cases) {
		const const_gui_section_ptr s = make("t_margin", "0,0,31,15", c.frame_info);
		EXPECT_EQ(s->target_rect(0, 0, c.w, c.h), c.target) << c.frame_info << " w " << c.w;
		EXPECT_EQ(s->draw_area(), c.draw_area) << c.frame_info;
	}
}

TEST(gui_section, zero_width_section_is_drawn_without_dividing)
{
	const const_gui_section_ptr s = make("t_empty", "", "1,1,1,1,0,0,4,4");
	EXPECT_EQ(s->width(), 0);
	EXPECT_EQ(s->target_rect(3, 4, 20, 10), rect(3, 4, 20, 10));
}

TEST(gui_section, later_definition_wins)
{
	make("t_again", "0,0,31,15", "");
	const const_gui_section_ptr s = make("t_again", "0,0,7,7", "");
	EXPECT_EQ(s->width(), 16);
	EXPECT_EQ(gui_section::get("t_again"), s);
}

TEST(gui_section_death, unknown_id_aborts)
{
	EXPECT_DEATH(gui_section::get("t_no_such_section"), "ASSERTION FAILED: false.*'t_no_such_section'");
}

} // namespace
