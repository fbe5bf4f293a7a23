// Tests of the editor object in a real window: construction with the sample's palettes, the refusal
// without tilesets, the view, tools and dialogs, the palette setters, dragged boundaries, variable
// handles, ghost objects and the save prompt's answers.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "editor/segment_editor_dialog.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/label.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/editor_entity_info.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "zml/zml_node.hpp"

namespace
{

// Opens an editor on a level through the shared fixture in each test, drives it by direct calls
// and reads the result back from its getters, its dialogs and the level it holds. Two pieces of
// state outlive a single editor: SDL's modifier keys, which the Alt test sets, and the grabbed
// edges, set through a static call by the boundary test. TearDown clears both before the base
// class tears down, so that no test starts with a held Alt or a grabbed edge.
class editor_state : public editor_test::fixture
{
  protected:
	void TearDown() override
	{
		SDL_SetModState(KMOD_NONE);
		editor::grab_edges(false, false, false, false);
		editor_test::fixture::TearDown();
	}
};

TEST_F(editor_state, construction_reads_the_sample_palettes_and_opens_the_level_in_editor_mode)
{
	editor& e = open("stairway-to-the-sky.cfg");
	EXPECT_TRUE(e.get_level().in_editor());
	EXPECT_EQ(&level::current(), &e.get_level());
	EXPECT_EQ(e.filename(), "stairway-to-the-sky.cfg");
	EXPECT_EQ(e.zoom(), 1);
	EXPECT_EQ(e.selected_tool(), TOOL_DRAW_RECT);
	EXPECT_EQ(e.unsaved_changes(), 0);
	EXPECT_TRUE(e.property_dialog());
	EXPECT_TRUE(e.group_property_dialog());
	// The tile tool is already selected, yet its dialog does not exist until change_tool is
	// called, so the later tests call change_tool before they use this pointer.
	EXPECT_FALSE(e.tileset_dialog());

	const std::vector<editor::tileset>& tilesets = editor::all_tilesets();
	// A fatal check, because the lines below index up to tilesets[4].
	GTEST_ASSERT_EQ(tilesets.size(), 5u);
	EXPECT_EQ(tilesets[0].type, "g");
	EXPECT_TRUE(tilesets[0].preview);
	EXPECT_TRUE(tilesets[1].sloped);
	EXPECT_EQ(tilesets[4].zorder, -100);
	EXPECT_EQ(tilesets[4].x_speed, 80);

	// Every type with editor information, none without; the player's entry builds a player.
	const std::vector<editor::enemy_type>& objects = editor::all_characters();
	ASSERT_FALSE(objects.empty());
	bool found_player = false;
	for (const editor::enemy_type& t : objects) {
		EXPECT_EQ(t.node->attr("custom").str(), "yes");
		EXPECT_EQ(t.node->attr("face_right").str(), "false");
		EXPECT_EQ(t.node->attr("x").str(), "1500");
		// Compares addresses, not contents: preview_frame points at a frame reached through the
		// preview object, so an entry has to keep its preview for as long as the frame is used.
		EXPECT_EQ(t.preview_frame, &t.preview->current_frame());
		EXPECT_TRUE(t.preview->editor_info());
		if (t.node->attr("type").str() == "quillby_playable") {
			found_player = true;
			EXPECT_EQ(t.node->attr("is_human").str(), "true");
			EXPECT_TRUE(t.preview->is_human());
			EXPECT_EQ(t.category, "player");
		} else {
			EXPECT_FALSE(t.node->has_attr("is_human"));
			EXPECT_FALSE(t.preview->is_human());
		}
	}
	EXPECT_TRUE(found_player);
	// Counted independently of the palette. Equal sizes, together with the editor_info check on
	// each entry above, show that the filter left nothing out.
	std::size_t with_info = 0;
	for (const const_custom_object_type_ptr& type : custom_object_type::get_all()) {
		with_info += type->editor_info() ? 1 : 0;
	}
	EXPECT_EQ(objects.size(), with_info);
	// Without at least one type that lacks editor information, the equality above would also hold
	// for a palette that filters nothing.
	EXPECT_LT(with_info, custom_object_type::get_all().size())
	    << "the sample has types without editor information";

	// New Object... left with Escape at the name prompt writes nothing and rebuilds the palette in the
	// same order.
	std::vector<std::string> before;
	// The names are copied because objects is a reference to the palette itself, which
	// create_new_object rebuilds. Comparing through the reference would compare the new palette
	// with itself.
	for (const editor::enemy_type& t : objects) {
		before.push_back(t.node->attr("type").str());
	}
	SDL_Event escape;
	// Zeroing the whole event leaves no stray modifier or character code beside the Escape key.
	std::memset(&escape, 0, sizeof(escape));
	escape.type = SDL_KEYDOWN;
	escape.key.keysym.sym = SDLK_ESCAPE;
	// The key has to be in the queue before create_new_object runs, as the name prompt takes its
	// input from there. The check is fatal because without the event nothing would answer the
	// prompt.
	GTEST_ASSERT_EQ(SDL_PushEvent(&escape), 0);
	e.create_new_object();
	std::vector<std::string> after;
	for (const editor::enemy_type& t : editor::all_characters()) {
		after.push_back(t.node->attr("type").str());
	}
	EXPECT_EQ(after, before);
}

TEST_F(editor_state, an_editor_file_without_tilesets_refuses_to_open_naming_the_file)
{
	// The [editor] node is well formed and has a child, so the refusal comes from the lack of a
	// [tileset] and not from a parse error.
	write("data/editor.cfg", "[editor]\n[other]\n[/other]\n[/editor]\n");
	testing::internal::CaptureStderr();
	try {
		open("stairway-to-the-sky.cfg");
		// ADD_FAILURE records the failure and carries on, so the capture of stderr is still ended
		// below.
		ADD_FAILURE() << "the editor opened without a tileset";
	} catch (const editor::load_error& err) {
		EXPECT_NE(std::string(err.what()).find("data/editor.cfg"), std::string::npos);
	}
	// The file has to be named twice, in the exception's text and on stderr. This call also ends
	// the capture started before the try.
	EXPECT_NE(testing::internal::GetCapturedStderr().find("data/editor.cfg"), std::string::npos);
	// Mended, the file is read again.
	write("data/editor.cfg", "[editor]\n[tileset]\ntype=\"g\"\n[/tileset]\n[/editor]\n");
	EXPECT_EQ(open("stairway-to-the-sky.cfg").get_level().id(), "stairway-to-the-sky.cfg");
	// One tileset, where the sample has five, shows that the palette comes from the mended file.
	EXPECT_EQ(editor::all_tilesets().size(), 1u);
}

TEST_F(editor_state, an_empty_object_palette_disables_placing)
{
	// No type with editor information.
	for (const auto& entry : std::filesystem::recursive_directory_iterator(path() + "/data/objects")) {
		if (entry.is_regular_file()) {
			// read and write take paths relative to the fixture's directory, so its length plus
			// one for the slash is cut off the front.
			std::string text = read(entry.path().string().substr(path().size() + 1));
			// The search starts from the beginning again after each erase, so a file with several
			// blocks loses all of them.
			for (std::size_t at; (at = text.find("[editor_info]")) != std::string::npos;) {
				// 14 is the length of "[/editor_info]". With the opening tag at 30 and the closing
				// tag at 100, 84 characters go, from 30 up to and including the closing bracket at
				// 113.
				text.erase(at, text.find("[/editor_info]") + 14 - at);
			}
			write(entry.path().string().substr(path().size() + 1), text);
		}
	}
	editor& e = open("stairway-to-the-sky.cfg");
	EXPECT_TRUE(editor::all_characters().empty());
	EXPECT_FALSE(e.has_objects_to_place());
	// Wrapping an index needs a palette size above zero. With no entries, an index below, at or
	// beyond the start has to end as 0.
	for (int index : {-1, 0, 3}) {
		e.set_object(index);
		EXPECT_EQ(e.get_object(), 0);
	}
	// Choosing the placing tool must also cope with the empty palette and leave the index at 0.
	e.change_tool(TOOL_ADD_OBJECT);
	EXPECT_EQ(e.get_object(), 0);
}

TEST_F(editor_state, zoom_stays_between_one_and_eight)
{
	editor& e = open("stairway-to-the-sky.cfg");
	e.zoom_in();
	EXPECT_EQ(e.zoom(), 1);
	// A larger number shows more of the level: each step out doubles it and each step in halves
	// it. The fourth step out starts at 8 and stays there, and the step in afterwards gives 4, so
	// the refused step was not remembered.
	const int outs[] = {2, 4, 8, 8};
	for (int z : outs) {
		e.zoom_out();
		EXPECT_EQ(e.zoom(), z);
	}
	e.zoom_in();
	EXPECT_EQ(e.zoom(), 4);
}

TEST_F(editor_state, palette_setters_wrap_and_the_tileset_sets_its_layer_speed)
{
	editor& e = open("stairway-to-the-sky.cfg");
	const int n = int(editor::all_characters().size());
	// With n entries, -1 goes to the last and n to the first. The rows need n to be at least 2,
	// since with a single entry {n, 0} and {1, 1} would ask for different results from the same
	// index.
	const int object_cases[][2] = {{-1, n - 1}, {n, 0}, {1, 1}, {n - 1, n - 1}};
	for (const auto& c : object_cases) {
		e.set_object(c[0]);
		EXPECT_EQ(e.get_object(), c[1]) << c[0];
	}
	const int tileset_cases[][2] = {{-1, 4}, {5, 0}, {2, 2}};
	for (const auto& c : tileset_cases) {
		e.set_tileset(c[0]);
		EXPECT_EQ(e.get_tileset(), c[1]) << c[0];
	}
	// With five tilesets this picks index 4, the one at zorder -100 whose x speed is 80.
	e.set_tileset(-1);
	EXPECT_FALSE(e.get_level().tile_maps().count(-100)) << "choosing a tileset adds no empty layer to save";
	// The first paint makes the layer, at the tileset's speed; its undo takes the layer away again,
	// its redo makes it as it was.
	for (const char* step : {"paint", "undo", "redo"}) {
		SCOPED_TRACE(step);
		if (std::strcmp(step, "paint") == 0) {
			e.paint_tile_rect(0, 0, 40, 40);
		} else if (std::strcmp(step, "undo") == 0) {
			e.undo();
			EXPECT_FALSE(e.get_level().tile_maps().count(-100));
			// After the undo there is no layer to look up, so the speed checks below are skipped
			// for this step.
			continue;
		} else {
			e.redo();
		}
		const auto layer = e.get_level().tile_maps().find(-100);
		// Fatal, as the iterator is dereferenced next.
		GTEST_ASSERT_NE(layer, e.get_level().tile_maps().end());
		EXPECT_EQ(layer->second.x_speed(), 80);
		EXPECT_EQ(layer->second.y_speed(), 90);
	}
}

// One row of the tool table. The dialog is named by a word that the test turns into a pointer once
// the tool has changed, because some dialogs may not exist earlier; "unchanged" stands for
// whichever dialog was showing before the call.
struct tool_case {
	int tool;
	const char* dialog;
	bool clears_object_selection;
};

TEST_F(editor_state, change_tool_picks_the_side_dialog_and_writes_a_line_each_time)
{
	editor& e = open("test.cfg");
	// TOOL_DRAW_RECT comes twice in a row to show that choosing the current tool again still
	// writes its line. The number 42 has no dialog: it is stored and reported like the others, but
	// the side dialog and the object selection stay as they were.
	const tool_case cases[] = {
	    {TOOL_WAND, "tileset", true},           {TOOL_SELECT_OBJECT, "property", false},
	    {TOOL_EDIT_SEGMENTS, "segment", false}, {TOOL_ADD_OBJECT, "character", false},
	    {TOOL_DRAW_RECT, "tileset", true},      {TOOL_DRAW_RECT, "tileset", true},
	    {TOOL_EYEDROPPER, "tileset", true},     {42, "unchanged", false},
	};
	for (const tool_case& c : cases) {
		SCOPED_TRACE(c.tool);
		// Has to be read before the change, as the "unchanged" row compares against it.
		const gui::dialog* before = e.current_dialog();
		e.get_level().editor_clear_selection();
		// Each row starts with exactly one object selected, so an empty selection afterwards can
		// only come from the tool change. The level needs at least one object for front().
		e.get_level().editor_select_object(e.get_level().get_chars().front());
		// Only change_tool runs while stderr is captured, because the text is compared as a whole:
		// one extra or repeated line fails the row.
		testing::internal::CaptureStderr();
		e.change_tool(c.tool);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "CHANGE TOOL: " + std::to_string(c.tool) + "\n");
		EXPECT_EQ(e.selected_tool(), c.tool);
		EXPECT_EQ(e.selected_segment(), -1);
		EXPECT_EQ(e.get_level().editor_selection().empty(), c.clears_object_selection);
		const std::string d = c.dialog;
		const gui::dialog* expected = d == "tileset"     ? static_cast<const gui::dialog*>(e.tileset_dialog())
		                              : d == "property"  ? e.property_dialog()
		                              : d == "segment"   ? e.segment_dialog()
		                              : d == "character" ? e.character_dialog()
		                                                 : before;
		// Without this, a null expected pointer would match a null current dialog and the row
		// would pass with nothing shown.
		ASSERT_TRUE(expected);
		EXPECT_EQ(e.current_dialog(), expected);
	}
	// The property dialog shows no object when none was ever selected.
	EXPECT_FALSE(e.property_dialog()->get_entity());
	// The object palette was told the current object and shows its category.
	EXPECT_EQ(e.get_object(), 0);
	EXPECT_EQ(e.character_dialog()->category(), editor::all_characters()[0].category);
	EXPECT_EQ(e.character_dialog()->first_index(), 0);
	EXPECT_EQ(e.segment_dialog()->segment(), -1);
}

TEST_F(editor_state, alt_turns_tools_up_to_placing_into_the_picker)
{
	editor& e = open("test.cfg");
	// Walks the tools by number, so the result depends on the order of the enumeration: those up
	// to and including TOOL_ADD_OBJECT turn into the eyedropper while Alt is held, and later ones
	// stay themselves.
	for (int t = 0; t < NUM_EDITOR_TOOLS; ++t) {
		e.change_tool(t);
		// The previous pass ends with the right Alt key still set.
		SDL_SetModState(KMOD_NONE);
		EXPECT_EQ(e.tool(), t);
		for (SDLMod alt : {KMOD_LALT, KMOD_RALT}) {
			SDL_SetModState(alt);
			EXPECT_EQ(e.tool(), t <= TOOL_ADD_OBJECT ? int(TOOL_EYEDROPPER) : t) << t;
		}
	}
}

TEST_F(editor_state, facing_toggles_and_rebuilds_the_object_palette)
{
	editor& e = open("test.cfg");
	// This first toggle comes before the placing tool is chosen. The second one, below, happens
	// while the object palette is the side dialog, which is the case that needs a rebuild.
	e.toggle_facing();
	EXPECT_FALSE(e.face_right());
	e.change_tool(TOOL_ADD_OBJECT);
	e.toggle_facing();
	EXPECT_TRUE(e.face_right());
	// The rebuilt palette's facing button (its last widget) reads the new facing.
	const gui::widget_ptr& facing = e.character_dialog()->widgets().back();
	const gui::button* b = dynamic_cast<const gui::button*>(facing.get());
	ASSERT_TRUE(b);
	const gui::label* text = dynamic_cast<const gui::label*>(b->label().get());
	ASSERT_TRUE(text);
	EXPECT_EQ(text->current_text(), "right");
}

TEST_F(editor_state, side_dialogs_are_laid_out_along_the_right_edge)
{
	editor& e = open("test.cfg");
	// The two tool changes bring the tileset and character dialogs into being. The property and
	// group dialogs exist from construction, so all four pointers below can be used.
	e.change_tool(TOOL_DRAW_RECT);
	e.change_tool(TOOL_ADD_OBJECT);
	const int w = graphics::screen_width(), wh = preferences::window_height();
	const std::vector<const gui::dialog*> side = {e.tileset_dialog(), e.character_dialog(),
	                                              e.property_dialog(), e.group_property_dialog()};
	for (const gui::dialog* d : side) {
		EXPECT_EQ(d->x(), w - d->width());
		// A dialog reaches from its top to the bottom of the window but is never lower than 10
		// pixels. In a window 768 high, a top at 160 gives 608, and a top at 765 gives 10 instead
		// of 3.
		EXPECT_EQ(d->height(), std::max(10, wh - d->y()));
	}
}

// The flags say which edges are held, x and y where the pointer is, and the last four fields the
// expected rectangle as position and size. A segment_width of 0 selects the level without
// segments.
struct boundary_case {
	bool left, right, top, bottom;
	int x, y;
	int segment_width;
	int ex, ey, ew, eh;
};

TEST_F(editor_state, dragged_boundaries_snap_to_the_grid_and_whole_segments)
{
	write("data/level/edit-seg.cfg", editor_test::small_level("id=\"edit-seg.cfg\"\nsegment_width=\"416\""));
	write("data/level/edit-free.cfg", editor_test::small_level("id=\"edit-free.cfg\""));
	// Positions snap down to a multiple of 32, also below zero: 100 gives 96 and -1 gives -32.
	// With segments the width is then rounded up to a multiple of 416 while the opposite edge
	// stays. Dragging left to 96 leaves 1104, which becomes 3 * 416 = 1248, so x is 1200 - 1248 =
	// -48. An edge that is not held is not snapped: the first row keeps 1200 by 600 although
	// neither is a multiple of 32.
	const boundary_case cases[] = {
	    {false, false, false, false, 100, 100, 0, 0, 0, 1200, 600},
	    {true, false, false, false, 100, 0, 0, 96, 0, 1104, 600},
	    {true, false, false, false, 100, 0, 416, -48, 0, 1248, 600},
	    {true, false, false, false, -1, 0, 0, -32, 0, 1232, 600},
	    {false, true, false, false, 1000, 0, 0, 0, 0, 992, 600},
	    {false, true, false, false, 1000, 0, 416, 0, 0, 1248, 600},
	    {false, false, true, false, 0, -33, 0, 0, -64, 1200, 664},
	    {false, false, false, true, 0, 700, 0, 0, 0, 1200, 672},
	    {true, false, true, false, 40, 40, 0, 32, 32, 1168, 568},
	};
	for (const boundary_case& c : cases) {
		SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " segments " +
		             std::to_string(c.segment_width));
		editor& e = open(c.segment_width ? "edit-seg.cfg" : "edit-free.cfg");
		GTEST_ASSERT_EQ(e.get_level().segment_width(), c.segment_width);
		// The grabbed edges are shared by all editors, so every row sets all four, including those
		// it wants released.
		editor::grab_edges(c.left, c.right, c.top, c.bottom);
		const rect r = e.dragged_boundaries(rect(0, 0, 1200, 600), c.x, c.y);
		EXPECT_EQ(r.x(), c.ex);
		EXPECT_EQ(r.y(), c.ey);
		EXPECT_EQ(r.w(), c.ew);
		EXPECT_EQ(r.h(), c.eh);
	}
}

TEST_F(editor_state, variable_handles_lie_within_six_pixels_per_zoom_step)
{
	write("data/objects/props/patrol_marker.cfg",
	      "[custom_object]\nid=\"patrol_marker\"\n[editor_info]\ncategory=\"props\"\n"
	      "[var]\nname=\"speed\"\n[/var]\n[var]\nname=\"turn_x\"\ntype=\"x\"\n[/var]\n"
	      "[var]\nname=\"floor_y\"\ntype=\"y\"\n[/var]\n[/editor_info]\n"
	      "[vars]\nspeed=\"200\"\nturn_x=\"200\"\nfloor_y=\"100\"\n[/vars]\n"
	      "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
	      "[/custom_object]\n");
	editor& e = open("test.cfg");
	// The marker stands at 0,0, away from its handles, so a hit has to come from the values of
	// turn_x (200) and floor_y (100).
	const entity_ptr marker(new custom_object("patrol_marker", 0, 0, true));
	const entity_ptr ant(new custom_object("ant_black", 200, 100, true));
	const struct {
		int x, y, zoom;
		const char* name;
	} cases[] = {
	    {200, 0, 1, "turn_x"},
	    {206, 0, 1, "turn_x"},
	    {194, 0, 1, "turn_x"},
	    {207, 500, 1, nullptr},
	    {212, 0, 2, "turn_x"},
	    {213, 500, 2, nullptr},
	    {0, 104, 1, "floor_y"},
	    {0, 107, 1, nullptr},
	    // The number variable "speed" holds 200 too, but is no position.
	    {500, 500, 1, nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
		const editor_variable_info* v = e.variable_handle_at(marker, c.x, c.y, c.zoom);
		if (c.name) {
			ASSERT_TRUE(v);
			EXPECT_EQ(v->variable_name(), c.name);
		} else {
			EXPECT_FALSE(v);
		}
	}
	// The ant's editor variables are no positions.
	EXPECT_FALSE(e.variable_handle_at(ant, 200, 100, 1));
}

TEST_F(editor_state, object_operations_fire_their_events_around_the_level_change)
{
	// Each handler stores what it sees at that moment in the object's variables, so the test can
	// tell afterwards whether it ran before or after the change.
	write("data/objects/props/event_probe.cfg",
	      "[custom_object]\nid=\"event_probe\"\n[editor_info]\ncategory=\"props\"\n[/editor_info]\n"
	      "on_editor_added=\"set(vars.objects_at_added, size(level.chars))\"\n"
	      "on_editor_removed=\"set(vars.objects_at_removed, size(level.chars))\"\n"
	      "on_editor_changing_variable=\"set(vars.before, vars.speed)\"\n"
	      "on_editor_changed_variable=\"set(vars.after, vars.speed)\"\n"
	      "[vars]\nspeed=\"1\"\n[/vars]\n"
	      "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
	      "[/custom_object]\n");
	editor& e = open("test.cfg");
	const int before = int(e.get_level().get_chars().size());
	const entity_ptr probe(new custom_object("event_probe", 100, 100, true));
	e.add_object(probe);
	EXPECT_EQ(probe->get_value("objects_at_added").as_int(), before + 1) << "fired after adding";
	e.change_editor_variable(probe, "speed", variant(5));
	// The changing event still sees the old speed of 1 and the changed event the new 5, which
	// fixes the order: first event, assignment, second event.
	EXPECT_EQ(probe->get_value("before").as_int(), 1);
	EXPECT_EQ(probe->get_value("after").as_int(), 5);
	e.remove_object(probe);
	// The probe still counts itself, so the event came while it was in the level. The test's own
	// pointer keeps the object readable after its removal.
	EXPECT_EQ(probe->get_value("objects_at_removed").as_int(), before + 1) << "fired before removing";
	EXPECT_FALSE(e.get_level().has_character(probe));
}

TEST_F(editor_state, a_destroyed_ghost_leaves_the_level_and_the_list_in_its_frame)
{
	// The ghost dies from within its own processing, so it has to be dropped while the list is
	// being worked through. The cycle condition lets the test see it alive first.
	write("data/objects/props/short_ghost.cfg",
	      "[custom_object]\nid=\"short_ghost\"\non_process=\"if(cycle >= 1, die())\"\n"
	      "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
	      "[/custom_object]\n");
	editor& e = open("test.cfg");
	const std::size_t level_objects = e.get_level().get_chars().size();
	const entity_ptr ghost(new custom_object("short_ghost", 100, 100, true));
	const entity_ptr stays(new custom_object("drifter", 300, 100, true));
	// Both objects go into the level and into the ghost list, since a dead ghost has to vanish
	// from both.
	for (const entity_ptr& g : {ghost, stays}) {
		e.get_level().add_character(g);
		e.ghost_objects().push_back(g);
	}
	const int stays_x = stays->x();
	bool gone = false;
	// The limit of five frames makes a ghost that never dies a failed check below instead of an
	// endless loop.
	for (int frame = 0; frame < 5 && !gone; ++frame) {
		e.process_ghost_objects();
		gone = ghost->destroyed();
		// Checked in every frame: the ghost is in the level until the very call that destroys it
		// and is gone when that call returns.
		EXPECT_EQ(e.get_level().has_character(ghost), !gone);
	}
	ASSERT_TRUE(gone);
	GTEST_ASSERT_EQ(e.ghost_objects().size(), 1u);
	EXPECT_EQ(e.ghost_objects()[0], stays);
	EXPECT_GT(stays->x(), stays_x) << "the ghost was processed";
	// Only the drifter is left of the two objects added.
	EXPECT_EQ(e.get_level().get_chars().size(), level_objects + 1);
}

struct prompt_case {
	int answer;
	bool cancelled;
	bool expected;
	bool saved;
};

TEST_F(editor_state, the_save_prompt_answers)
{
	// Answer 0 saves and quits, 1 quits without saving and 2 stays. The last row pairs answer 0
	// with a cancel, which has to win over the answer.
	const prompt_case cases[] = {
	    {0, false, true, true},
	    {1, false, true, false},
	    {2, false, false, false},
	    // Escape on the prompt keeps the editor open and saves nothing.
	    {0, true, false, false},
	};
	// c has to remain a reference: the file name is built from its offset in the array, giving
	// edit-q0.cfg to edit-q3.cfg, and a copy would have no such offset.
	for (const prompt_case& c : cases) {
		SCOPED_TRACE(c.answer);
		// A file name of its own each time: levels are read once per name, and a level read
		// after an earlier case saved it would already hold the tile painted below.
		const std::string name = "edit-q" + std::to_string(&c - cases) + ".cfg";
		write("data/level/" + name, editor_test::small_level("id=\"" + name + "\""));
		const std::string before = read("data/level/" + name);
		editor& e = open(name);
		int asked = 0;
		// The replacement prompt refers to this pass's counter and row, so each pass has to
		// install its own.
		editor::prompt_to_save() = [&](bool* cancelled) {
			++asked;
			*cancelled = c.cancelled;
			return c.answer;
		};
		EXPECT_TRUE(e.confirm_quit());
		EXPECT_EQ(asked, 0) << "no changes, no question";
		e.add_tile_rect(0, "g", 0, 0, 0, 0);
		e.undo();
		EXPECT_TRUE(e.confirm_quit());
		EXPECT_EQ(asked, 0) << "undone back to the saved state";
		// The redo makes the level differ from its file again, which is what brings up the first
		// and only question counted here.
		e.redo();
		EXPECT_EQ(e.confirm_quit(), c.expected);
		EXPECT_EQ(asked, 1);
		EXPECT_EQ(read("data/level/" + name) != before, c.saved);
		// quit has to agree with confirm_quit: the editor is done only where the answer allowed
		// it.
		e.quit();
		EXPECT_EQ(e.done(), c.expected);
	}
}

TEST_F(editor_state, a_counter_below_zero_counts_as_changed)
{
	write("data/level/edit-q.cfg", editor_test::small_level("id=\"edit-q.cfg\""));
	editor& e = open("edit-q.cfg");
	e.add_tile_rect(0, "g", 0, 0, 0, 0);
	ASSERT_TRUE(e.save_level());
	// The level now lacks a tile that the saved file has. The counter goes from 0 to -1, so a test
	// for values above zero would miss the difference and lose the change.
	e.undo();
	EXPECT_EQ(e.unsaved_changes(), -1);
	EXPECT_TRUE(editor_test::quit_asks_to_save(e));
	e.quit();
	EXPECT_FALSE(e.done());
}

} // namespace
