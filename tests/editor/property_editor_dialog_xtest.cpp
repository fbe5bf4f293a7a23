// The property panel in the editor's window under real input: "-10" on a number, "toggle", a label from
// the menu, and the two prompts, where Escape keeps what was there and Return applies the entry.
#include <gtest/gtest.h>

#include "editor/editor.hpp"
#include "editor/property_editor_dialog.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/load_level.hpp"
#include "graphics/raster.hpp"
#include "tests/editor/support/gadget_level.hpp"
#include "tests/editor/support/panel_input.hpp"

namespace
{

// Sends pointer and key input to the panel and checks the object, the texts shown and the count of
// unsaved changes. open_gadget opens the level and gives the object to the panel, after which a
// test clicks buttons found by their current text. A button that opens a prompt needs
// answer_prompt or answer_prompt_with: the click does not return until the prompt closes, so the
// prompt's input is prepared beforehand and fed in while it runs.
class property_input : public editor_test::panel_input
{
  protected:
	// Has a third labelled object, "beta", for the menu test to choose, and one without a label.
	// The object is given to the panel here, so tests need not call set_entity; if the lookup
	// fails, the panel is left as it was and null is returned.
	entity_ptr open_gadget()
	{
		write("data/objects/props/edit_gadget.cfg", editor_test::gadget_type());
		write("data/level/edit-g.cfg",
		      editor_test::level_with("edit-g.cfg", editor_test::character("edit_gadget", 64, "gadget") +
		                                                editor_test::character("edit_gadget", 200, "alpha") +
		                                                editor_test::character("edit_gadget", 300, "beta") +
		                                                editor_test::character("edit_gadget", 400, "")));
		editor& e = open("edit-g.cfg");
		e.change_tool(TOOL_SELECT_OBJECT);
		const entity_ptr g = e.get_level().get_entity_by_label("gadget");
		EXPECT_TRUE(g);
		if (g) {
			panel().set_entity(g);
		}
		return g;
	}
	editor_dialogs::property_editor_dialog& panel() { return *editor_->property_dialog(); }

	// Clicks the button, whose handler runs a prompt's modal loop, and types
	// into the prompt meanwhile.
	void answer_prompt(const std::string& button, const std::vector<KeySym>& keys)
	{
		std::vector<gui_test::modal_feeder::step> steps;
		for (KeySym k : keys) {
			// One step per key, with the key copied into the lambda because the step runs after
			// this loop has ended.
			steps.push_back([k](gui_test::xtest_input& x) { x.key(k); });
		}
		answer_prompt_with(button, steps);
	}
	// The button is looked up anew on each call, so the text passed must be the one shown at that
	// moment. A missing button leaves this helper through ASSERT, while the calling test carries
	// on.
	void answer_prompt_with(const std::string& button, const std::vector<gui_test::modal_feeder::step>& steps)
	{
		const editor_test::placed b = editor_test::button_with_text(panel(), button);
		ASSERT_TRUE(b.widget) << button;
		in().move(b.centre_x(), b.centre_y());
		in().press();
		in().release();
		// Must exist before the events are delivered: delivering the button's release runs the
		// handler and with it the prompt's loop, and nothing after that call runs until the prompt
		// has closed.
		gui_test::modal_feeder feeder(steps);
		deliver_until(panel(), SDL_MOUSEBUTTONUP);
		// Ends the feeding before its results are read by the two checks below.
		feeder.finish();
		EXPECT_TRUE(feeder.input_ok());
		EXPECT_FALSE(feeder.timed_out()) << "the prompt did not close";
	}
};

TEST_F(property_input, minus_ten_takes_a_number_from_three_to_minus_seven)
{
	const entity_ptr g = open_gadget();
	ASSERT_EQ(g->vars()->query_value("steps"), variant(3));
	testing::internal::CaptureStderr();
	click(panel(), editor_test::button_with_text(panel(), "-10"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("CHANGE PROPERTY: -10\n"), std::string::npos) << err;
	// 3 - 10 = -7: the value passes below zero without being held at a limit.
	EXPECT_EQ(g->vars()->query_value("steps"), variant(-7));
	EXPECT_TRUE(editor_test::label_with_text(panel(), "steps: -7").widget) << "the panel shows the new value";
	click(panel(), editor_test::button_with_text(panel(), "+1"));
	EXPECT_EQ(g->vars()->query_value("steps"), variant(-6));
	EXPECT_EQ(editor_->unsaved_changes(), 2) << "each step is a change to save";
	// Takes back the +1 alone, from -6 to -7; the earlier step of -10 stays.
	editor_->undo();
	EXPECT_EQ(g->vars()->query_value("steps"), variant(-7));
	EXPECT_TRUE(editor_test::label_with_text(panel(), "steps: -7").widget)
	    << "the panel shows the undone value";
}

TEST_F(property_input, toggle_flips_a_boolean)
{
	const entity_ptr g = open_gadget();
	click(panel(), editor_test::button_with_text(panel(), "toggle"));
	EXPECT_EQ(g->vars()->query_value("awake"), variant(1));
	// Capturing starts after the first click, so the "CURRENT VALUE: 0" found below belongs to the
	// second toggle and not to the panel's first showing of the object.
	testing::internal::CaptureStderr();
	click(panel(), editor_test::button_with_text(panel(), "toggle"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(g->vars()->query_value("awake"), variant(0));
	EXPECT_NE(err.find("CURRENT VALUE: 0\n"), std::string::npos) << err;
}

// A property named as no save can hold ("is lit") is toggled like any other: the editor goes on with the
// change to save, and its save, leaving the name out and telling it with the object's type, writes a
// level that reads back.
TEST_F(property_input, toggle_sets_a_property_whose_name_no_save_can_hold)
{
	// A type of its own, whose one variable has a space in its name; the toggle row is made from
	// this entry.
	write("data/objects/props/edit_lamp.cfg",
	      "[custom_object]\nid=\"edit_lamp\"\n[editor_info]\ncategory=\"fixtures\"\n"
	      "[var]\nname=\"is lit\"\ntype=\"boolean\"\n[/var]\n[/editor_info]\n"
	      "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
	      "[/custom_object]\n");
	write("data/level/edit-lamp.cfg",
	      editor_test::level_with("edit-lamp.cfg", editor_test::character("edit_lamp", 64, "lamp")));
	editor& e = open("edit-lamp.cfg");
	e.change_tool(TOOL_SELECT_OBJECT);
	const entity_ptr lamp = e.get_level().get_entity_by_label("lamp");
	ASSERT_TRUE(lamp);
	panel().set_entity(lamp);
	// The capture runs from the click through the question on quitting to the save, so a message
	// repeated at any of these points is seen by the search for a second copy.
	testing::internal::CaptureStderr();
	click(panel(), editor_test::button_with_text(panel(), "toggle"));
	EXPECT_EQ(lamp->vars()->query_value("is lit"), variant(1));
	EXPECT_EQ(editor_->unsaved_changes(), 1);
	EXPECT_TRUE(editor_test::quit_asks_to_save(*editor_)) << "the change is the designer's to save";
	// An ASSERT, since the checks below read the file that this save writes.
	ASSERT_TRUE(editor_->save_level());
	const std::string err = testing::internal::GetCapturedStderr();
	const std::string told = "ERROR: the object of type 'edit_lamp': the variable name 'is lit' is not one a "
	                         "save can hold (letters, digits and '_' only): it is left out\n";
	const std::size_t at = err.find(told);
	EXPECT_NE(at, std::string::npos) << err;
	// Searches on from just past the first match. Had there been none, at + 1 would wrap round to
	// 0 and this check would pass, so it is the one before it that reports a missing message.
	EXPECT_EQ(err.find(told, at + 1), std::string::npos) << "told once, however often the level is written\n"
	                                                       << err;
	const std::string saved = read("data/level/edit-lamp.cfg");
	EXPECT_EQ(saved.find("is lit"), std::string::npos) << saved;
	EXPECT_NE(saved.find("edit_lamp"), std::string::npos) << saved;
	EXPECT_TRUE(load_level("edit-lamp.cfg")->get_entity_by_label("lamp")) << "the saved level reads back";
}

TEST_F(property_input, a_label_comes_from_the_menu_of_the_level_labels)
{
	const entity_ptr g = open_gadget();
	// "partner" and "far_friend" are both unset and show the same button text. The lookup gives
	// the one for "partner", as the value checked below confirms.
	click(panel(), editor_test::button_with_text(panel(), "(set label)"));
	ASSERT_TRUE(panel().context_menu());
	EXPECT_FALSE(editor_test::label_with_text(panel(), "").widget) << "no generated label is offered";
	click(panel(), editor_test::label_with_text(panel(), "beta"));
	EXPECT_FALSE(panel().context_menu());
	EXPECT_EQ(g->query_value("partner"), variant("beta"));
	EXPECT_TRUE(editor_test::button_with_text(panel(), "beta").widget) << "the button shows the label";
}

// Escape with the label menu open closes the menu only: the key is taken, so the editor does not leave.
TEST_F(property_input, escape_closes_the_open_label_menu_only)
{
	const entity_ptr g = open_gadget();
	click(panel(), editor_test::button_with_text(panel(), "(set label)"));
	ASSERT_TRUE(panel().context_menu());
	// The return value tells who gets the key: 1 when the panel has used it, 0 when it is passed
	// on.
	EXPECT_EQ(key(panel(), XK_Escape), 1) << "the key is claimed";
	EXPECT_FALSE(panel().context_menu());
	EXPECT_EQ(g->query_value("partner"), variant()) << "nothing chosen";
	EXPECT_EQ(key(panel(), XK_Escape), 0) << "with no menu open Escape goes on to the editor";
}

TEST_F(property_input, escape_at_set_label_keeps_the_label_and_return_applies_the_entry)
{
	const entity_ptr g = open_gadget();
	answer_prompt("Set Label", {XK_z, XK_Escape});
	// The typed z is dropped together with the prompt.
	EXPECT_EQ(g->label(), "gadget");
	EXPECT_EQ(editor_->get_level().get_entity_by_label("gadget"), g);

	answer_prompt("Set Label", {XK_z, XK_e, XK_d, XK_Return});
	// The result is "zed" and not "gadgetzed", so the entry replaces the old label and does not
	// extend it.
	EXPECT_EQ(g->label(), "zed");
	EXPECT_EQ(editor_->get_level().get_entity_by_label("zed"), g) << "the level finds it by its new label";
	EXPECT_FALSE(editor_->get_level().get_entity_by_label("gadget"));

	// An empty entry taken with Return empties the label, and the label row goes.
	answer_prompt("Set Label", {XK_Return});
	EXPECT_EQ(g->label(), "");
	EXPECT_FALSE(editor_test::label_with_text(panel(), "zed").widget);
	EXPECT_EQ(editor_->unsaved_changes(), 2) << "Escape changed nothing; each Return did";
	// The changes ran from "gadget" to "zed" to empty, and undo goes back through them one at a
	// time.
	editor_->undo();
	EXPECT_EQ(g->label(), "zed");
	EXPECT_EQ(editor_->get_level().get_entity_by_label("zed"), g);
	editor_->undo();
	EXPECT_EQ(g->label(), "gadget");
	EXPECT_EQ(editor_->get_level().get_entity_by_label("gadget"), g);
	// Undoing a rename has to correct the level's lookup as well: the old label finds the object
	// again and the undone one finds nothing.
	EXPECT_FALSE(editor_->get_level().get_entity_by_label("zed"));
	EXPECT_EQ(editor_->unsaved_changes(), 0);
}

TEST_F(property_input, escape_at_a_text_prompt_keeps_the_text)
{
	const entity_ptr g = open_gadget();
	answer_prompt("hi", {XK_x, XK_Escape});
	EXPECT_EQ(g->vars()->query_value("motto"), variant("hi"));
	// The button's face is the text itself, so finding it by "hi" a second time also shows that
	// Escape left it unchanged.
	answer_prompt("hi", {XK_y, XK_o, XK_Return});
	EXPECT_EQ(g->vars()->query_value("motto"), variant("yo"));
	EXPECT_TRUE(editor_test::button_with_text(panel(), "yo").widget);
	EXPECT_EQ(editor_->unsaved_changes(), 1);
	editor_->undo();
	EXPECT_EQ(g->vars()->query_value("motto"), variant("hi"));
	EXPECT_TRUE(editor_test::button_with_text(panel(), "hi").widget);
}

TEST_F(property_input, a_level_comes_from_the_chooser_and_closing_it_changes_nothing)
{
	const entity_ptr g = open_gadget();
	answer_prompt("edit-far.cfg", {XK_Escape});
	EXPECT_EQ(g->query_value("far_level"), variant("edit-far.cfg"));

	// The chooser fills the screen: its title at the top left, the list below it.
	const std::vector<std::string> known = get_known_levels();
	// The second entry is the one clicked, so the list must have at least two.
	ASSERT_GE(known.size(), 2u);
	// These two labels are never shown. They are built to measure the heights of the title and of
	// a row, so their font sizes must agree with those of the chooser.
	const gui::label title("Set far_level", graphics::color_white(), 48);
	const gui::label row(known[1], graphics::color_white());
	// Skips the title, a gap of 10 and the first row, then goes half a row further, to the middle
	// of the second. With a title 50 high and rows of 20 that would be 50 + 10 + 20 + 10 = 90.
	const int y = title.height() + 10 + row.height() + row.height() / 2;
	// One step: the chooser closes on the press, and a feeder stops at the end of the
	// loop, so a release of its own would never be sent.
	answer_prompt_with("edit-far.cfg", {[y](gui_test::xtest_input& x) {
		                   x.move(20, y);
		                   x.press();
		                   x.release();
	                   }});
	// The row at the computed height is known[1]; a height wrong by a row would store a different
	// level.
	EXPECT_EQ(g->query_value("far_level"), variant(known[1]));
	EXPECT_TRUE(editor_test::button_with_text(panel(), known[1]).widget);
	EXPECT_EQ(editor_->unsaved_changes(), 1) << "closing the chooser was no change";
	// One undo is enough to bring back the first level, as the chooser closed with Escape left no
	// entry.
	editor_->undo();
	EXPECT_EQ(g->query_value("far_level"), variant("edit-far.cfg"));
}

} // namespace
