// The object palette in the editor's window under real input: a category picked from the menu, an entry
// picked from the palette, the white outline read back from the pixels, and the facing button.
#include <gtest/gtest.h>

#include <set>

#include "editor/character_editor_dialog.hpp"
#include "editor/editor.hpp"
#include "level/level.hpp"
#include "tests/editor/support/panel_input.hpp"

namespace
{

class object_palette : public editor_test::panel_input
{
};

// The palette's cells (border widgets) in window pixels, in palette order.
std::vector<editor_test::placed> palette_cells(const editor_dialogs::character_editor_dialog& d)
{
	std::vector<editor_test::placed> cells;
	const gui::grid* g = dynamic_cast<const gui::grid*>(d.widgets().at(1).get());
	if (!g) {
		ADD_FAILURE() << "the palette's second widget is no grid";
		return cells;
	}
	for (const gui::widget_ptr& c : g->visible_cells()) {
		if (c) {
			editor_test::placed p;
			p.widget = c.get();
			p.x = d.x() + g->x() + c->x();
			p.y = d.y() + g->y() + c->y();
			cells.push_back(p);
		}
	}
	return cells;
}

TEST_F(object_palette, a_category_from_the_menu_then_an_entry_becomes_the_current_object)
{
	editor& e = open("test.cfg");
	e.change_tool(TOOL_ADD_OBJECT);
	editor_dialogs::character_editor_dialog& d = *e.character_dialog();
	const std::vector<editor::enemy_type>& entries = editor::all_characters();
	ASSERT_EQ(d.category(), entries[0].category);

	// A category other than the first entry's, with two entries or more.
	std::string wanted;
	std::vector<int> members;
	for (const editor::enemy_type& t : entries) {
		if (t.category == entries[0].category) {
			continue;
		}
		members.clear();
		for (int i = 0; i != int(entries.size()); ++i) {
			if (entries[i].category == t.category) {
				members.push_back(i);
			}
		}
		if (members.size() >= 2) {
			wanted = t.category;
			break;
		}
	}
	ASSERT_FALSE(wanted.empty()) << "the sample needs a second category of two objects or more";

	click(d, editor_test::button_with_text(d, entries[0].category));
	ASSERT_TRUE(d.context_menu()) << "the category button opens the menu";
	// Each category once, in the order of its first entry.
	std::vector<std::string> listed;
	std::set<std::string> seen;
	for (const editor::enemy_type& t : entries) {
		if (seen.insert(t.category).second) {
			listed.push_back(t.category);
		}
	}
	const gui::grid& menu = dynamic_cast<const gui::grid&>(*d.context_menu());
	EXPECT_EQ(menu.nrows(), int(listed.size()));
	click(d, editor_test::label_with_text(d, wanted));
	EXPECT_FALSE(d.context_menu()) << "a chosen row closes the menu";
	EXPECT_EQ(d.category(), wanted);
	EXPECT_EQ(e.get_object(), members[0]) << "a new category makes its first entry current";

	std::vector<editor_test::placed> cells = palette_cells(d);
	ASSERT_EQ(cells.size(), members.size());
	click(d, cells[1]);
	EXPECT_EQ(e.get_object(), members[1]);

	// The outline: white round the entry just picked, nothing round the first. The
	// pixels read lie inside the 2-pixel border's inner row and column.
	cells = palette_cells(d);
	gui_test::draw_frame(d);
	for (std::size_t i = 0; i != 2; ++i) {
		const editor_test::placed& c = cells[i];
		const std::uint32_t expected = i == 1 ? 0xFFFFFF : 0x000000;
		EXPECT_EQ(gui_test::read_pixel(c.x + 1, c.centre_y()), expected) << "left edge of cell " << i;
		EXPECT_EQ(gui_test::read_pixel(c.centre_x(), c.y + c.widget->height() - 2), expected)
		    << "bottom edge of cell " << i;
	}

	// A press beside the menu's rows closes it without a choice.
	click(d, editor_test::button_with_text(d, wanted));
	ASSERT_TRUE(d.context_menu());
	click(d, d.x() + 5, d.y() + d.height() - 5);
	EXPECT_FALSE(d.context_menu());
	EXPECT_EQ(e.get_object(), members[1]);

	// The menu's first row is a choice like the others.
	click(d, editor_test::button_with_text(d, wanted));
	ASSERT_TRUE(d.context_menu());
	click(d, editor_test::label_with_text(d, listed[0]));
	EXPECT_FALSE(d.context_menu()) << "the first row closes the menu too";
	EXPECT_EQ(d.category(), listed[0]);
	EXPECT_EQ(e.get_object(), 0) << "and makes its first entry current";
}

// A trigger zone, whose one animation has no picture (only an area that collides), is listed under its
// category, picked there with the mouse and placed like any other object.
TEST_F(object_palette, a_type_with_no_picture_is_listed_picked_and_placed)
{
	write("data/objects/zone.cfg",
	      "[custom_object]\nid=\"zone\"\n[editor_info]\ncategory=\"triggers\"\n[/editor_info]\n"
	      "[animation]\nid=\"normal\"\ncollide=\"0,0,63,63\"\n[/animation]\n[/custom_object]\n");
	editor& e = open("test.cfg");
	e.change_tool(TOOL_ADD_OBJECT);
	editor_dialogs::character_editor_dialog& d = *e.character_dialog();
	click(d, editor_test::button_with_text(d, d.category()));
	GTEST_ASSERT_TRUE(d.context_menu());
	click(d, editor_test::label_with_text(d, "triggers"));
	EXPECT_EQ(d.category(), "triggers");
	const std::vector<editor_test::placed> cells = palette_cells(d);
	GTEST_ASSERT_EQ(cells.size(), 1u);
	click(d, cells[0]);
	const editor::enemy_type& picked = editor::all_characters().at(std::size_t(e.get_object()));
	EXPECT_EQ(picked.node->attr("type").str(), "zone");

	const std::size_t before = e.get_level().get_chars().size();
	e.place_object(320, 320, false, false);
	const std::vector<entity_ptr>& chars = e.get_level().get_chars();
	GTEST_ASSERT_EQ(chars.size(), before + 1);
	EXPECT_EQ(chars.back()->type_id(), "zone");
}

TEST_F(object_palette, escape_closes_the_open_category_menu_only)
{
	editor& e = open("test.cfg");
	e.change_tool(TOOL_ADD_OBJECT);
	editor_dialogs::character_editor_dialog& d = *e.character_dialog();
	const std::string category = d.category();
	click(d, editor_test::button_with_text(d, category));
	ASSERT_TRUE(d.context_menu());
	EXPECT_EQ(key(d, XK_Escape), 1) << "the key is claimed";
	EXPECT_FALSE(d.context_menu());
	EXPECT_EQ(d.category(), category);
}

TEST_F(object_palette, the_facing_button_flips_the_editor_and_reads_the_new_facing)
{
	editor& e = open("test.cfg");
	e.change_tool(TOOL_ADD_OBJECT);
	editor_dialogs::character_editor_dialog& d = *e.character_dialog();
	const bool before = e.face_right();
	click(d, editor_test::button_with_text(d, before ? "right" : "left"));
	EXPECT_NE(e.face_right(), before);
	EXPECT_TRUE(editor_test::button_with_text(d, before ? "left" : "right").widget);
	EXPECT_FALSE(editor_test::button_with_text(d, before ? "right" : "left").widget);
}

} // namespace
