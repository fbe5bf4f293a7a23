// The level, segment, layers and statistics dialogs driven by real input through XTest in the program's
// window, over an editor on a fixture level; the level (or its saved file) is checked afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "editor/editor.hpp"
#include "editor/editor_layers_dialog.hpp"
#include "editor/editor_level_properties_dialog.hpp"
#include "editor/editor_stats_dialog.hpp"
#include "editor/segment_editor_dialog.hpp"
#include "game/load_level.hpp"
#include "tests/editor/support/dialog_texts.hpp"
#include "tests/editor/support/xtest_fixture.hpp"
#include "tests/editor/support/level_dialog_fixtures.hpp"
#include "tests/gui/support/gui_window.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

using editor_test::centre;
using editor_test::control_showing;
using editor_test::widget_texts;
typedef gui_test::modal_feeder::step step;

class level_dialogs_input : public editor_test::xtest_fixture
{
  protected:
	// A click at the point, handed to the dialog as its holder would.
	void click(gui::dialog& d, const point& p)
	{
		input_->move(p.x, p.y);
		input_->press();
		input_->release();
		gui_test::deliver(d);
	}
	static std::vector<step> click_steps(const point& p)
	{
		return {[p](gui_test::xtest_input& in) { in.move(p.x, p.y); },
		        [](gui_test::xtest_input& in) { in.press(); },
		        [](gui_test::xtest_input& in) { in.release(); }};
	}
	static void append(std::vector<step>& to, const std::vector<step>& more)
	{
		to.insert(to.end(), more.begin(), more.end());
	}
	// Runs the dialog modally while the steps are played.
	static void run_modal(gui::dialog& d, const std::vector<step>& steps)
	{
		gui_test::modal_feeder feeder(steps);
		d.show_modal();
		feeder.finish();
		EXPECT_TRUE(feeder.input_ok());
		EXPECT_FALSE(feeder.timed_out()) << "the dialog stayed open";
	}
	// Where each button showing the text lies, in the order they were added.
	static std::vector<rect> buttons_showing(const gui::dialog& d, const std::string& text)
	{
		std::vector<rect> out;
		auto look = [&](const gui::widget& w, int x, int y, const gui::button* b) {
			const std::string* t = editor_test::shown_text(w);
			if (b && t && *t == text) {
				out.push_back(rect(x - b->label()->x(), y - b->label()->y(), b->width(), b->height()));
			}
		};
		editor_test::walk_widgets(d, d.x(), d.y(), nullptr, look);
		return out;
	}
	// The right edge of the widest widget the dialog shows, in the window.
	static int rightmost(const gui::dialog& d)
	{
		int right = 0;
		auto look = [&right](const gui::widget& w, int x, int, const gui::button*) {
			right = std::max(right, x + w.width());
		};
		for (const gui::widget_ptr& child : d.widgets()) {
			editor_test::walk_widgets(*child, d.x() + child->x(), d.y() + child->y(), nullptr, look);
		}
		return right;
	}
};

// The level drawn as the editor shows it, on black; the colour at the window point.
std::uint32_t level_pixel(const level& lvl, int x, int y)
{
	graphics::prepare_raster();
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glColor4ub(255, 255, 255, 255);
	lvl.draw(0, 0, graphics::screen_width(), graphics::screen_height());
	return gui_test::read_pixel(x, y);
}

int channel(std::uint32_t rgb, int shift)
{
	return int((rgb >> shift) & 0xFF);
}

TEST_F(level_dialogs_input, a_clicked_layer_draws_faintly_until_undone)
{
	write("data/level/edit-lay.cfg", editor_test::small_level("id=\"edit-lay.cfg\""));
	editor& e = open("edit-lay.cfg");
	level& lvl = e.get_level();
	editor_dialogs::editor_layers_dialog d(e);
	GTEST_ASSERT_EQ(d.rows().size(), 2u);
	GTEST_ASSERT_EQ(d.rows()[0].layer, 0);
	// Inside the ground row of layer 0, below the flowers of layer 5.
	const int px = 16, py = 90;
	const std::uint32_t shown = level_pixel(lvl, px, py);
	GTEST_ASSERT_NE(shown, 0x000000u) << "the ground tile draws nothing";

	gui_test::draw_frame(d);
	const rect row = control_showing(d, "0");
	GTEST_ASSERT_EQ(row.w() > 0, true);
	click(d, centre(row));
	EXPECT_EQ(lvl.highlight_layer(), 0) << "the row under the pointer is highlighted";
	EXPECT_TRUE(d.rows()[0].hidden);
	// Off the rows, still over the panel.
	input_->move(d.x() + d.width() / 2, d.y() + d.height() - 20);
	gui_test::deliver(d);
	EXPECT_EQ(lvl.highlight_layer(), INT_MIN);

	const std::uint32_t faint = level_pixel(lvl, px, py);
	for (int shift = 0; shift < 24; shift += 8) {
		EXPECT_NEAR(channel(faint, shift), 0.3 * channel(shown, shift), 3.0)
		    << std::hex << "shown " << shown << ", hidden " << faint;
	}
	e.undo();
	EXPECT_EQ(level_pixel(lvl, px, py), shown);
	std::set<int> all, hidden;
	lvl.get_tile_layers(&all, &hidden);
	EXPECT_TRUE(hidden.empty());
}

TEST_F(level_dialogs_input, level_properties_segment_the_level_and_choose_a_background)
{
	write("data/level/edit-wide.cfg",
	      "[level]\nid=\"edit-wide.cfg\"\ntitle=\"Wide\"\ndimensions=\"0,0,999,95\"\n[/level]\n");
	editor& e = open("edit-wide.cfg");
	level& lvl = e.get_level();
	editor_dialogs::editor_level_properties_dialog d(e);
	const point box = centre(control_showing(d, "Horizontally Segmented Level"));
	const point background = centre(control_showing(d, "(no background)"));
	// The menu opens with its top-left corner at the pointer, one row per background.
	const std::vector<std::string> ids = editor_dialogs::editor_level_properties_dialog::background_choices();
	GTEST_ASSERT_EQ(ids, (std::vector<std::string>{"cave", "hills"}));
	gui::grid measure(1);
	for (const std::string& id : ids) {
		measure.add_col(gui::widget_ptr(new gui::label(id, graphics::color_white(), 14)));
	}
	const int rh = measure.row_height();

	std::vector<step> steps = click_steps(box);
	append(steps, click_steps(background));
	append(steps, click_steps(point(background.x + 5, background.y + rh + rh / 2)));
	steps.push_back([](gui_test::xtest_input& in) { in.key(XK_Return); });
	run_modal(d, steps);

	EXPECT_FALSE(d.cancelled());
	EXPECT_EQ(lvl.segment_width(), 1024);
	EXPECT_EQ(lvl.boundaries(), rect(0, 0, 1024, 96));
	EXPECT_EQ(lvl.segment_height(), 0);
	EXPECT_EQ(lvl.get_background_id(), "hills");
	EXPECT_FALSE(d.background_menu()) << "the menu closes with the choice";
	EXPECT_EQ(control_showing(d, "Vertically Segmented Level").w(), 0);
	EXPECT_NE(control_showing(d, "Horizontally Segmented Level").w(), 0);
	EXPECT_NE(control_showing(d, "hills").w(), 0);
	EXPECT_EQ(e.unsaved_changes(), 2) << "the segmentation and the background, each a change";
	e.undo();
	EXPECT_EQ(lvl.get_background_id(), "");
	e.undo();
	EXPECT_EQ(lvl.segment_width(), 0);
	EXPECT_EQ(lvl.boundaries(), rect(0, 0, 1000, 96));
	EXPECT_EQ(e.unsaved_changes(), 0);
}

// Escape with the background menu open closes the menu, not the page: Return then closes the page as
// "Ok", with the background as it was.
TEST_F(level_dialogs_input, escape_closes_the_background_menu_not_the_page)
{
	write("data/level/edit-wide.cfg",
	      "[level]\nid=\"edit-wide.cfg\"\ntitle=\"Wide\"\ndimensions=\"0,0,999,95\"\n[/level]\n");
	editor& e = open("edit-wide.cfg");
	editor_dialogs::editor_level_properties_dialog d(e);
	std::vector<step> steps = click_steps(centre(control_showing(d, "(no background)")));
	steps.push_back([](gui_test::xtest_input&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
	steps.push_back([](gui_test::xtest_input& in) { in.key(XK_Escape); });
	steps.push_back([](gui_test::xtest_input&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
	steps.push_back([](gui_test::xtest_input& in) { in.key(XK_Return); });
	run_modal(d, steps);
	EXPECT_FALSE(d.cancelled()) << "Escape closed the page";
	EXPECT_FALSE(d.background_menu());
	EXPECT_EQ(e.get_level().get_background_id(), "");
	EXPECT_EQ(e.unsaved_changes(), 0);
}

// The page's buttons keep their places whatever it shows beside them: a title or a level name longer
// than the page has room for is cut to its column, and nothing runs off the page.
TEST_F(level_dialogs_input, the_level_properties_buttons_stay_in_place_whatever_the_texts)
{
	write("data/level/edit-short.cfg",
	      "[level]\nid=\"edit-short.cfg\"\ntitle=\"W\"\ndimensions=\"0,0,999,95\"\n"
	      "[/level]\n");
	const std::string long_name = "edit-" + std::string(120, 'n') + ".cfg";
	write("data/level/edit-long.cfg", "[level]\nid=\"edit-long.cfg\"\ntitle=\"" + std::string(200, 'T') +
	                                      "\"\ndimensions=\"0,0,999,95\"\nnext_level=\"" + long_name +
	                                      "\"\nprevious_level=\"" + long_name + "\"\n[/level]\n");
	std::vector<std::vector<rect>> places;
	for (const char* name : {"edit-short.cfg", "edit-long.cfg"}) {
		SCOPED_TRACE(name);
		editor& e = open(name);
		editor_dialogs::editor_level_properties_dialog d(e);
		std::vector<rect> here = buttons_showing(d, "Change Title");
		const std::vector<rect> set = buttons_showing(d, "Set");
		here.insert(here.end(), set.begin(), set.end());
		GTEST_ASSERT_EQ(here.size(), 3u);
		places.push_back(here);
		EXPECT_LE(rightmost(d), d.width()) << "a text runs off the page";
	}
	EXPECT_EQ(places[0], places[1]);
}

// The background menu stands out from the page: a light frame round its rows, over the black page.
TEST_F(level_dialogs_input, the_background_menu_is_framed_over_the_page)
{
	write("data/level/edit-wide.cfg",
	      "[level]\nid=\"edit-wide.cfg\"\ntitle=\"Wide\"\ndimensions=\"0,0,999,95\"\n[/level]\n");
	editor& e = open("edit-wide.cfg");
	editor_dialogs::editor_level_properties_dialog d(e);
	input_->move(300, 300);
	gui_test::take_events(100);
	d.change_background();
	const gui::widget_ptr menu = d.background_menu();
	GTEST_ASSERT_TRUE(menu);
	gui_test::draw_frame(d);
	const int left = d.x() + menu->x(), top = d.y() + menu->y();
	int lit_edge = 0;
	for (int y = top + 2; y < top + menu->height() - 2; ++y) {
		lit_edge += gui_test::read_pixel(left, y) != 0u ? 1 : 0;
	}
	EXPECT_GT(lit_edge, menu->height() / 2) << "no frame down the menu's left side";
	EXPECT_EQ(gui_test::read_pixel(left + 4, top + menu->height() - 4) & 0xFFFFFF, 0u) << "black inside";
}

// The segment panel hides the level behind it as the other side panels do.
TEST_F(level_dialogs_input, the_segment_panel_is_opaque)
{
	editor& e = open("long-meadow.cfg");
	editor_dialogs::segment_editor_dialog d(e);
	d.set_segment(-1);
	EXPECT_EQ(d.bg_alpha(), 255);
	graphics::prepare_raster();
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	d.draw();
	// Below its texts, where the panel shows nothing of its own.
	EXPECT_EQ(gui_test::read_pixel(d.x() + d.width() / 2, d.y() + d.height() - 20), 0u);
}

TEST_F(level_dialogs_input, escape_keeps_the_title_and_return_takes_the_entry)
{
	write("data/level/edit-title.cfg", editor_test::small_level("id=\"edit-title.cfg\"\ntitle=\"Old\""));
	editor& e = open("edit-title.cfg");
	editor_dialogs::editor_level_properties_dialog d(e);
	const point change = centre(control_showing(d, "Change Title"));
	const auto type = [](KeySym k) { return [k](gui_test::xtest_input& in) { in.key(k); }; };

	std::vector<step> steps = click_steps(change);
	append(steps, {type(XK_x), type(XK_Escape), type(XK_Return)});
	run_modal(d, steps);
	EXPECT_EQ(e.get_level().title(), "Old");
	EXPECT_EQ(e.unsaved_changes(), 0);

	steps = click_steps(change);
	append(steps, {type(XK_n), type(XK_e), type(XK_w), type(XK_Return), type(XK_Return)});
	run_modal(d, steps);
	EXPECT_EQ(e.get_level().title(), "new");
	EXPECT_EQ(widget_texts(d)[1], "new");

	steps = click_steps(change);
	append(steps, {type(XK_Return), type(XK_Return)});
	run_modal(d, steps);
	EXPECT_EQ(e.get_level().title(), "") << "an empty entry is a title too";
	EXPECT_EQ(e.unsaved_changes(), 2);
	e.undo();
	EXPECT_EQ(e.get_level().title(), "new");
	e.undo();
	EXPECT_EQ(e.get_level().title(), "Old");
	EXPECT_EQ(e.unsaved_changes(), 0);
}

TEST_F(level_dialogs_input, the_next_level_comes_from_the_chooser_none_removes_it_and_escape_keeps_it)
{
	write("data/level/edit-next.cfg",
	      editor_test::small_level("id=\"edit-next.cfg\"\nnext_level=\"pond.cfg\""));
	editor& e = open("edit-next.cfg");
	editor_dialogs::editor_level_properties_dialog d(e);
	// The "Set" of the first row of links is the next level's.
	const point set = centre(control_showing(d, "Set"));
	// The chooser: its title, a row "none", then one row per known level but the level itself.
	std::vector<std::string> known = get_known_levels();
	known.erase(std::find(known.begin(), known.end(), "edit-next.cfg"));
	GTEST_ASSERT_EQ(known.size() > 2, true);
	const gui::label title("Next Level", graphics::color_white(), 48);
	gui::grid measure(1);
	measure.add_col(gui::widget_ptr(new gui::label(known[0], graphics::color_white(), 14)));
	const auto row = [&](int n) {
		return point(20, title.height() + 10 + measure.row_height() * n + measure.row_height() / 2);
	};
	const auto type = [](KeySym k) { return [k](gui_test::xtest_input& in) { in.key(k); }; };

	std::vector<step> steps = click_steps(set);
	steps.push_back(type(XK_Escape));
	steps.push_back(type(XK_Return));
	run_modal(d, steps);
	EXPECT_EQ(e.get_level().next_level(), "pond.cfg") << "closing the chooser chooses nothing";
	EXPECT_EQ(e.unsaved_changes(), 0);

	steps = click_steps(set);
	append(steps, click_steps(row(2)));
	steps.push_back(type(XK_Return));
	run_modal(d, steps);
	EXPECT_EQ(e.get_level().next_level(), known[1]);
	EXPECT_NE(control_showing(d, known[1]).w(), 0);
	EXPECT_EQ(e.unsaved_changes(), 1);

	// "none" takes the link away, and undo gives it back. The longer name moved the button.
	steps = click_steps(centre(control_showing(d, "Set")));
	append(steps, click_steps(row(0)));
	steps.push_back(type(XK_Return));
	run_modal(d, steps);
	EXPECT_EQ(e.get_level().next_level(), "");
	EXPECT_EQ(e.unsaved_changes(), 2);
	e.undo();
	EXPECT_EQ(e.get_level().next_level(), known[1]);
	e.undo();
	EXPECT_EQ(e.get_level().next_level(), "pond.cfg");
}

// A level never leads to itself: neither link's chooser offers it. A click where its row would be
// chooses the level listed after it.
TEST_F(level_dialogs_input, the_link_choosers_do_not_offer_the_level_itself)
{
	write("data/level/edit-self.cfg", editor_test::small_level("id=\"edit-self.cfg\""));
	editor& e = open("edit-self.cfg");
	const std::vector<std::string> known = get_known_levels();
	const auto at = std::find(known.begin(), known.end(), "edit-self.cfg");
	GTEST_ASSERT_TRUE(at != known.end() && at + 1 != known.end()) << "a level is listed after it";
	const int own_row = 1 + int(at - known.begin());
	const gui::label title("Next Level", graphics::color_white(), 48);
	gui::grid measure(1);
	measure.add_col(gui::widget_ptr(new gui::label(known[0], graphics::color_white(), 14)));
	const point row(20, title.height() + 10 + measure.row_height() * own_row + measure.row_height() / 2);
	editor_dialogs::editor_level_properties_dialog d(e);
	// The next level's "Set", then the previous level's, each chooser clicked where the level would be.
	for (int link = 0; link < 2; ++link) {
		SCOPED_TRACE(link == 0 ? "Next Level" : "Previous Level");
		const std::vector<rect> sets = buttons_showing(d, "Set");
		GTEST_ASSERT_EQ(sets.size(), 2u);
		std::vector<step> steps = click_steps(centre(sets[std::size_t(link)]));
		append(steps, click_steps(row));
		steps.push_back([](gui_test::xtest_input& in) { in.key(XK_Return); });
		run_modal(d, steps);
		const std::string& chosen = link == 0 ? e.get_level().next_level() : e.get_level().previous_level();
		EXPECT_EQ(chosen, *(at + 1));
	}
	EXPECT_TRUE(e.save_level());
	const std::string saved = read("data/level/edit-self.cfg");
	EXPECT_EQ(saved.find("level=\"edit-self.cfg\""), std::string::npos) << saved;
}

TEST_F(level_dialogs_input, a_segment_difficulty_is_saved_with_the_level)
{
	write("data/level/edit-segs.cfg",
	      "[level]\nid=\"edit-segs.cfg\"\ndimensions=\"0,0,1279,95\"\nsegment_width=\"320\"\n[tile_map]\n"
	      "x=\"0\"\ny=\"0\"\nzorder=\"0\"\ntiles=\"\n,,,\n,,,\ng,g,g,g\"\n[/tile_map]\n[/level]\n");
	editor& e = open("edit-segs.cfg");
	editor_dialogs::segment_editor_dialog d(e);
	d.set_segment(3);
	gui_test::draw_frame(d);
	click(d, centre(control_showing(d, "+10")));
	EXPECT_EQ(widget_texts(d).front(), "Difficulty: 10");
	ASSERT_TRUE(e.save_level());
	const zml::node_ptr doc = zml::parse_zml(read("data/level/edit-segs.cfg"));
	const zml::const_node_ptr vars = doc->get_child("vars");
	ASSERT_TRUE(vars);
	EXPECT_EQ(vars->attr("segment_difficulty_start_3").str(), "10");
	variant stored;
	stored.serialize_from_string(vars->attr("segment_difficulty_start_3").str());
	EXPECT_TRUE(stored.is_int());
	EXPECT_EQ(stored.as_int(), 10);
}

TEST_F(level_dialogs_input, details_show_the_statistics_file_as_a_table)
{
	write("data/level/edit-stats.cfg", editor_test::small_level("id=\"edit-stats.cfg\""));
	write("userdata/stats/edit-stats.cfg", editor_test::stats_fixture());
	editor& e = open("edit-stats.cfg");
	testing::internal::CaptureStderr();
	e.load_stats();
	testing::internal::GetCapturedStderr();
	GTEST_ASSERT_EQ(e.stats().size(), 13u);

	// The editor's own entry runs it modally; Return closes it.
	{
		gui_test::modal_feeder feeder({[](gui_test::xtest_input& in) { in.key(XK_Return); }});
		e.show_stats_dialog();
		feeder.finish();
		EXPECT_FALSE(feeder.timed_out()) << "the statistics dialog stayed open";
	}

	editor_dialogs::editor_stats_dialog d(e);
	EXPECT_EQ(widget_texts(d), (std::vector<std::string>{"Statistics (whole level)", "Seconds per Death", "2",
	                                                     "Time Played", "2", "die", "1", "move", "12"}));
	// The move count's label is drawn in white on the opaque black dialog.
	gui_test::draw_frame(d);
	const rect twelve = control_showing(d, "12");
	GTEST_ASSERT_EQ(twelve.w() > 0, true);
	int lit = 0;
	for (int y = twelve.y(); y < twelve.y2(); ++y) {
		for (int x = twelve.x(); x < twelve.x2(); ++x) {
			const std::uint32_t p = gui_test::read_pixel(x, y);
			lit += channel(p, 0) > 160 && channel(p, 8) > 160 && channel(p, 16) > 160;
		}
	}
	EXPECT_GT(lit, 3) << "no text drawn where the table shows 12";
}

} // namespace
