// The group panel in the editor's window under real input: "Group Objects" puts the selection into a new
// group as one undo step.
#include <gtest/gtest.h>

#include "editor/editor.hpp"
#include "editor/group_property_editor_dialog.hpp"
#include "tests/editor/support/gadget_level.hpp"
#include "tests/editor/support/panel_input.hpp"

namespace
{

// Adds nothing to panel_input; it gives these tests a suite name of their own.
class group_input : public editor_test::panel_input
{
};

TEST_F(group_input, group_objects_then_undo)
{
	// The object type is written before the level that places it, since opening the level needs
	// the type.
	write("data/objects/props/edit_gadget.cfg", editor_test::gadget_type());
	write("data/level/edit-g.cfg",
	      editor_test::level_with("edit-g.cfg", editor_test::character("edit_gadget", 64, "a") +
	                                                editor_test::character("edit_gadget", 200, "b") +
	                                                editor_test::character("edit_gadget", 300, "c")));
	editor& e = open("edit-g.cfg");
	level& lvl = e.get_level();
	// These pointers are kept through the grouping and the undo, so the checks below look at the
	// same objects throughout.
	const entity_ptr a = lvl.get_entity_by_label("a"), b = lvl.get_entity_by_label("b"),
	                 c = lvl.get_entity_by_label("c");
	ASSERT_TRUE(a && b && c);
	editor_dialogs::group_property_editor_dialog& d = *e.group_property_dialog();
	EXPECT_TRUE(d.widgets().empty()) << "nothing was selected when the editor opened";

	lvl.editor_select_object(a);
	lvl.editor_select_object(b);
	// Only set_group runs under the capture, so the exact comparison shows that this call wrote
	// the line once and nothing else.
	testing::internal::CaptureStderr();
	d.set_group(lvl.editor_selection());
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ADD BUTTON\n");
	// The starting group is remembered instead of assumed. Both selected objects must share it, or
	// one value could not serve for the checks after the undo.
	const int before = a->group();
	ASSERT_EQ(b->group(), before);

	click(d, editor_test::button_with_text(d, "Group Objects"));
	EXPECT_NE(a->group(), before);
	EXPECT_EQ(b->group(), a->group());
	EXPECT_EQ(c->group(), before) << "only the selection is grouped";
	// Two objects changed group but only one change is counted, which is why the single undo below
	// has to restore both.
	EXPECT_EQ(e.unsaved_changes(), 1);
	EXPECT_TRUE(editor_test::button_with_text(d, "Group Objects").widget) << "the panel keeps its button";

	e.undo();
	EXPECT_EQ(a->group(), before);
	EXPECT_EQ(b->group(), before);

	// An empty selection takes the panel back to the state it had when the editor opened.
	d.set_group(std::vector<entity_ptr>());
	EXPECT_TRUE(d.widgets().empty());
}

} // namespace
