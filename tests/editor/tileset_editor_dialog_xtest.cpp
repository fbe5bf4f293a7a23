// The tileset palette in the editor's window under real input: "," and "." step within the shown category
// and wrap round the list, the open menu takes every event, a click picks a tileset, and a tileset without a
// preview gets a blank cell.
#include <gtest/gtest.h>

#include "editor/editor.hpp"
#include "editor/tileset_editor_dialog.hpp"
#include "tests/editor/support/panel_input.hpp"

namespace
{

std::string tileset(const char* category, const char* type, bool preview)
{
	std::string s = std::string("[tileset]\ncategory=\"") + category + "\"\ntype=\"" + type + "\"\n";
	if (preview) {
		s += "[preview]\nx=\"0\"\ny=\"0\"\nzorder=\"0\"\ntiles=\"g,g\"\n[/preview]\n";
	}
	return s + "[/tileset]\n";
}

class tileset_palette : public editor_test::panel_input
{
  protected:
	// Two categories spread over the list: ground at 0, 2 and 4, ledges at 1 and 3
	// (the last of which has no preview).
	editor& open_spread()
	{
		write("data/editor.cfg", "[editor]\n" + tileset("ground", "g", true) + tileset("ledges", "l", true) +
		                             tileset("ground", "s", true) + tileset("ledges", "w", false) +
		                             tileset("ground", "T", true) + "[/editor]\n");
		editor& e = open("test.cfg");
		e.change_tool(TOOL_DRAW_RECT);
		return e;
	}
};

struct step_case {
	int from;
	KeySym key;
	int to;
};

TEST_F(tileset_palette, comma_and_period_step_within_the_category_and_wrap)
{
	editor& e = open_spread();
	editor_dialogs::tileset_editor_dialog& d = *e.tileset_dialog();
	ASSERT_EQ(d.category(), "ground");
	const step_case cases[] = {
	    {0, XK_period, 2}, {2, XK_period, 4}, {4, XK_period, 0}, {0, XK_comma, 4}, {4, XK_comma, 2},
	};
	for (const step_case& c : cases) {
		SCOPED_TRACE(c.from);
		e.set_tileset(c.from);
		EXPECT_EQ(key(d, c.key), 1) << "the key is claimed";
		EXPECT_EQ(e.get_tileset(), c.to);
	}
	d.select_category("ledges");
	EXPECT_EQ(e.get_tileset(), 1);
	EXPECT_EQ(key(d, XK_comma), 1);
	EXPECT_EQ(e.get_tileset(), 3) << "wraps below the first entry to the last ledge";
	EXPECT_EQ(key(d, XK_period), 1);
	EXPECT_EQ(e.get_tileset(), 1);
	// Other keys go on unclaimed.
	EXPECT_EQ(key(d, XK_a), 0);
}

TEST_F(tileset_palette, the_open_menu_takes_every_event_and_a_row_picks_the_category)
{
	editor& e = open_spread();
	editor_dialogs::tileset_editor_dialog& d = *e.tileset_dialog();
	click(d, editor_test::button_with_text(d, "ground"));
	ASSERT_TRUE(d.context_menu());
	const gui::grid& menu = dynamic_cast<const gui::grid&>(*d.context_menu());
	EXPECT_EQ(menu.nrows(), 2) << "each category once";

	// Keys reach the menu alone, which leaves them unclaimed.
	EXPECT_EQ(key(d, XK_period), 0);
	EXPECT_EQ(e.get_tileset(), 0);

	click(d, editor_test::label_with_text(d, "ledges"));
	EXPECT_FALSE(d.context_menu());
	EXPECT_EQ(d.category(), "ledges");
	EXPECT_EQ(e.get_tileset(), 1);

	// The ledge without a preview has a blank face, and a click on it picks it.
	const gui::grid& palette = dynamic_cast<const gui::grid&>(*d.widgets().at(1));
	ASSERT_GE(palette.visible_cells().size(), 2u);
	const gui::widget_ptr& second = palette.visible_cells()[1];
	ASSERT_TRUE(second);
	editor_test::placed p;
	p.widget = second.get();
	p.x = d.x() + palette.x() + second->x();
	p.y = d.y() + palette.y() + second->y();
	click(d, p);
	EXPECT_EQ(e.get_tileset(), 3);

	// A press beside the menu closes it and reaches nothing else.
	click(d, editor_test::button_with_text(d, "ledges"));
	ASSERT_TRUE(d.context_menu());
	click(d, d.x() + 5, d.y() + d.height() - 5);
	EXPECT_FALSE(d.context_menu());
	EXPECT_EQ(e.get_tileset(), 3);
	EXPECT_EQ(d.category(), "ledges");
}

// Escape with the category menu open closes the menu only: claimed, so it never reaches the editor's quit.
TEST_F(tileset_palette, escape_closes_the_open_category_menu_only)
{
	editor& e = open_spread();
	editor_dialogs::tileset_editor_dialog& d = *e.tileset_dialog();
	click(d, editor_test::button_with_text(d, "ground"));
	ASSERT_TRUE(d.context_menu());
	EXPECT_EQ(key(d, XK_Escape), 1) << "the key is claimed";
	EXPECT_FALSE(d.context_menu());
	EXPECT_EQ(d.category(), "ground");
	EXPECT_EQ(key(d, XK_Escape), 0) << "with no menu open Escape goes on to the editor";
}

} // namespace
