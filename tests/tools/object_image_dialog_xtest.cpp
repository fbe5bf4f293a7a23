// The object editor's animation dialog in the program's window, its operations called as its buttons call
// them: the list of animations with its current row, durations and reverse flags written back, new, renamed
// and deleted animations, the frame rows the sheet opens with, picked rows and the shared preview clock.
#include <gtest/gtest.h>

#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "objects/frame.hpp"
#include "tools/object_image_dialog.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

#include "tests/gui/support/gui_window.hpp"

namespace
{

// An object over the sample's beetle sheet with the animations given, each "[animation]...[/animation]".
zml::node_ptr object_with(const std::string& animations)
{
	return zml::parse_zml("[object_type]\nid=\"bob\"\n[base:animation]\nimage=\"objects/beetle.png\"\n"
	                      "[/animation]\n" +
	                      animations + "[/object_type]\n");
}

std::string animation(const std::string& attributes)
{
	return "[animation]\n" + attributes + "\n[/animation]\n";
}

// The widgets of the dialog's layout, in the order it adds them.
enum { sheet_widget = 1, duration_row = 4, reverse_row = 5, list_widget = 6 };

const gui::grid& grid_at(const object_image_dialog& d, std::size_t n)
{
	const gui::grid* g = dynamic_cast<const gui::grid*>(d.widgets().at(n).get());
	if (!g) {
		throw std::runtime_error("no grid in that place of the dialog");
	}
	return *g;
}

std::string label_text(const gui::widget_ptr& w)
{
	const gui::label* l = dynamic_cast<const gui::label*>(w.get());
	return l ? l->current_text() : std::string("(not a label)");
}

// Each row of the animation list: the id, "*" when it is yellow (the current one), and the buttons.
std::vector<std::string> listed(const object_image_dialog& d)
{
	const gui::grid& g = grid_at(d, list_widget);
	std::vector<std::string> rows;
	const std::vector<gui::widget_ptr>& cells = g.visible_cells();
	for (std::size_t n = 0; n < cells.size(); ++n) {
		const gui::label* l = dynamic_cast<const gui::label*>(cells[n].get());
		const gui::button* b = dynamic_cast<const gui::button*>(cells[n].get());
		if (l) {
			const bool yellow = l->color().b == 0 && l->color().r == 255;
			rows.push_back(l->current_text() + (yellow ? "*" : ""));
		} else if (b) {
			rows.back() += " " + label_text(b->label());
		}
	}
	return rows;
}

const object_image_widget& sheet(const object_image_dialog& d)
{
	return dynamic_cast<const object_image_widget&>(*d.widgets().at(sheet_widget));
}

class object_image_dialog_test : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		const std::string& failure = gui_test::open_gui_window();
		if (!failure.empty()) {
			FAIL() << failure;
		}
		preferences::set_view_width(gui_test::window_w);
		preferences::set_view_height(gui_test::window_h);
	}
};

TEST_F(object_image_dialog_test, one_animation_has_no_delete_and_the_keys_show_as_read)
{
	const zml::node_ptr obj = object_with(animation("id=\"stand\"\nrect=\"1,1,32,32\"\nreverse=\"true\""));
	object_image_dialog d("objects/beetle.png", obj);
	EXPECT_EQ(listed(d), (std::vector<std::string>{"stand* Edit"}));
	EXPECT_EQ(label_text(grid_at(d, duration_row).visible_cells()[1]), "1");
	EXPECT_EQ(label_text(grid_at(d, reverse_row).visible_cells()[1]), "yes");
	EXPECT_EQ(label_text(d.widgets().at(2)), "bob");

	const zml::node_ptr stand = d.current_animation();
	d.change_duration(1);
	EXPECT_EQ(stand->attr("duration").str(), "2");
	EXPECT_EQ(label_text(grid_at(d, duration_row).visible_cells()[1]), "2");
	d.change_duration(-1);
	d.change_duration(-1);
	EXPECT_EQ(stand->attr("duration").str(), "1");
	EXPECT_EQ(d.duration(), 1);

	d.toggle_reverse();
	EXPECT_EQ(stand->attr("reverse").str(), "no");
	EXPECT_EQ(label_text(grid_at(d, reverse_row).visible_cells()[1]), "no");
	d.toggle_reverse();
	EXPECT_EQ(stand->attr("reverse").str(), "yes");
	// Each change built the preview again from the node.
	ASSERT_TRUE(d.current_frame());
	EXPECT_TRUE(d.current_frame()->reverse());
}

TEST_F(object_image_dialog_test, equal_ids_are_listed_in_the_order_added_and_each_row_acts_on_its_own_node)
{
	const zml::node_ptr obj =
	    object_with(animation("id=\"walk\"\nduration=\"3\"") + animation("id=\"jump\"") +
	                animation("id=\"walk\"\nduration=\"9\""));
	object_image_dialog d("objects/beetle.png", obj);
	const std::vector<zml::node_ptr> anims = zml::get_children(obj, "animation");
	EXPECT_EQ(listed(d),
	          (std::vector<std::string>{"jump Edit Delete", "walk* Edit Delete", "walk Edit Delete"}));
	EXPECT_EQ(d.current_animation(), anims[0]);

	d.set_animation(anims[2]);
	EXPECT_EQ(listed(d),
	          (std::vector<std::string>{"jump Edit Delete", "walk Edit Delete", "walk* Edit Delete"}));
	EXPECT_EQ(d.duration(), 9);

	// Renamed to another's id both stay, the renamed one after; renamed to its own id it stays once.
	d.rename_animation("jump");
	EXPECT_EQ(anims[2]->attr("id").str(), "jump");
	EXPECT_EQ(listed(d),
	          (std::vector<std::string>{"jump Edit Delete", "jump* Edit Delete", "walk Edit Delete"}));
	d.rename_animation("jump");
	EXPECT_EQ(d.animations().size(), 3u);
	EXPECT_EQ(d.animations().count("jump"), 2u);

	// Deleting another keeps the current one and its preview; deleting the current makes the first current.
	const boost::shared_ptr<frame> preview = d.current_frame();
	d.delete_animation(anims[1]);
	EXPECT_EQ(zml::get_children(obj, "animation").size(), 2u);
	EXPECT_EQ(d.current_animation(), anims[2]);
	EXPECT_EQ(d.current_frame(), preview);
	EXPECT_EQ(listed(d), (std::vector<std::string>{"jump* Edit Delete", "walk Edit Delete"}));
	d.delete_animation(anims[2]);
	EXPECT_EQ(d.current_animation(), anims[0]);
	EXPECT_EQ(d.duration(), 3);
	EXPECT_EQ(listed(d), (std::vector<std::string>{"walk* Edit"}));
}

TEST_F(object_image_dialog_test, a_new_animation_copies_the_first_and_becomes_current)
{
	const zml::node_ptr obj =
	    object_with(animation("id=\"stand\"\nreverse=\"yes\"") + animation("id=\"walk\"\nduration=\"6\""));
	object_image_dialog d("objects/beetle.png", obj);
	d.set_animation(zml::get_children(obj, "animation")[1]);
	d.new_animation();
	const std::vector<zml::node_ptr> anims = zml::get_children(obj, "animation");
	GTEST_ASSERT_EQ(anims.size(), 3u);
	EXPECT_EQ(d.current_animation(), anims[2]);
	// Under the first one's id, listed under it: a variant of that animation.
	EXPECT_EQ(anims[2]->attr("id").str(), "stand");
	EXPECT_EQ(anims[2]->attr("duration").str(), "1");
	EXPECT_EQ(anims[2]->attr("reverse").str(), "yes");
	EXPECT_TRUE(d.reverse());
	EXPECT_NE(anims[2], anims[0]);
	EXPECT_FALSE(anims[0]->has_attr("duration"));
	EXPECT_EQ(listed(d),
	          (std::vector<std::string>{"stand Edit Delete", "stand* Edit Delete", "walk Edit Delete"}));
	// Renamed, it is listed under its new id; the next copy takes the first's id again.
	d.rename_animation("run");
	d.new_animation();
	EXPECT_EQ(d.current_animation()->attr("id").str(), "stand");
	EXPECT_EQ(listed(d), (std::vector<std::string>{"run Edit Delete", "stand Edit Delete", "stand* Edit Delete",
	                                               "walk Edit Delete"}));
}

TEST_F(object_image_dialog_test, the_sheet_opens_with_the_animations_rows_and_picks_lay_it_out)
{
	const zml::node_ptr obj = object_with(
	    animation("id=\"walk\"\nrect=\"1,1,32,32\"\nframes=\"6\"\nframes_per_row=\"3\"\npad=\"4\"") +
	    animation("id=\"odd\"\nrect=\"1,1,32,32\"\nframes=\"5\"\nframes_per_row=\"4\"\npad=\"4\""));
	object_image_dialog d("objects/beetle.png", obj);
	const frame_rows rows = sheet(d).selection();
	GTEST_ASSERT_EQ(rows.size(), 2u);
	EXPECT_EQ(rows[0].size(), 3u);
	EXPECT_EQ(rows[1].size(), 3u);
	EXPECT_EQ(rows[1][2], rect(73, 37, 32, 32));
	EXPECT_EQ(sheet(d).candidates().size(), 8u);

	// Five frames four to a row: a whole row and the one frame left.
	d.set_animation(zml::get_children(obj, "animation")[1]);
	const frame_rows odd = sheet(d).selection();
	GTEST_ASSERT_EQ(odd.size(), 2u);
	EXPECT_EQ(odd[0].size(), 4u);
	EXPECT_EQ(odd[1].size(), 1u);
	EXPECT_EQ(odd[1][0], rect(1, 37, 32, 32));

	// Picked rows: the keys at once and a new preview, the widgets kept.
	const std::vector<gui::widget_ptr> widgets = d.widgets();
	const boost::shared_ptr<frame> before = d.current_frame();
	d.set_frame_rects({{rect(37, 1, 32, 32), rect(73, 1, 32, 32)}});
	const zml::node_ptr current = d.current_animation();
	EXPECT_EQ(current->attr("rect").str(), "37,1,68,32");
	EXPECT_EQ(current->attr("frames").str(), "2");
	EXPECT_EQ(current->attr("frames_per_row").str(), "2");
	EXPECT_EQ(current->attr("pad").str(), "4");
	EXPECT_NE(d.current_frame(), before);
	ASSERT_TRUE(d.current_frame());
	EXPECT_EQ(d.current_frame()->num_frames(), 2);
	EXPECT_EQ(d.widgets(), widgets);
	d.set_frame_rects(frame_rows());
	EXPECT_EQ(current->attr("frames").str(), "2");
}

TEST_F(object_image_dialog_test, one_preview_clock_runs_on_across_animations_and_a_cycle_of_zero)
{
	const zml::node_ptr obj = object_with(animation("id=\"stand\"\nrect=\"1,1,32,32\"\nduration=\"0\"") +
	                                      animation("id=\"walk\"\nrect=\"1,1,32,32\"\nframes=\"4\""));
	object_image_dialog d("objects/beetle.png", obj);
	ASSERT_TRUE(d.current_frame());
	EXPECT_EQ(d.current_frame()->duration(), 0);
	const int start = object_image_dialog::preview_counter();
	gui_test::draw_frame(d);
	gui_test::draw_frame(d);
	EXPECT_EQ(object_image_dialog::preview_counter(), start + 2);
	d.set_animation(zml::get_children(obj, "animation")[1]);
	{
		object_image_dialog other("objects/beetle.png", obj);
		gui_test::draw_frame(other);
	}
	gui_test::draw_frame(d);
	EXPECT_EQ(object_image_dialog::preview_counter(), start + 4);
	// The preview shows at (600, 460): the beetle's green shell is there and nowhere left of it.
	int shell = 0;
	for (int y = 460; y < 524; ++y) {
		for (int x = 600; x < 664; ++x) {
			shell += gui_test::read_pixel(x, y) == 0x28A046 ? 1 : 0;
		}
	}
	EXPECT_GT(shell, 200);
}

} // namespace
