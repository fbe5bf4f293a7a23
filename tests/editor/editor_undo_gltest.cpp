// Undo gives the level back: the shortest edit sequences once found to leave a level other than it was
// (a duplicated player, a drag, an erase over fresh paint on a layer off the grid, a deleted player, a
// layer made and taken away again), the saves of untouched levels, which must hold the same bytes each
// time, and the property itself: random editor operations on every sample level, undone in full, give
// back the untouched save, and the change count is 0 exactly when the level is what its file holds.
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

#include "editor/editor.hpp"
#include "editor/editor_level_properties_dialog.hpp"
#include "editor/property_editor_dialog.hpp"
#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/editor_entity_info.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "zml/zml_node.hpp"

namespace
{

const char* const sample_levels[] = {"cottage-cellar.cfg", "lantern-garden.cfg",      "long-meadow.cfg",
                                     "pond.cfg",           "stairway-to-the-sky.cfg", "test.cfg",
                                     "titlescreen.cfg",    "to-the-cottage.cfg"};

// The first line where two level texts part, with its number, for a message shorter than both texts.
std::string first_difference(const std::string& a, const std::string& b)
{
	std::size_t line = 1, start = 0;
	for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
		if (a[i] != b[i]) {
			const auto line_of = [start](const std::string& t) {
				return t.substr(start, t.find('\n', start) - start);
			};
			return "line " + std::to_string(line) + ": \"" + line_of(a) + "\" against \"" + line_of(b) + "\"";
		}
		if (a[i] == '\n') {
			++line;
			start = i + 1;
		}
	}
	return a.size() == b.size() ? std::string("none") : "one ends at line " + std::to_string(line);
}

class editor_undo : public editor_test::fixture
{
  protected:
	void TearDown() override
	{
		SDL_SetModState(KMOD_NONE);
		editor_test::fixture::TearDown();
	}
	// Saves the edited level and answers the file's text.
	std::string save(editor& e)
	{
		EXPECT_TRUE(e.save_level());
		return read("data/level/" + e.filename());
	}
	static void select(editor& e, const std::vector<entity_ptr>& objects)
	{
		e.get_level().editor_clear_selection();
		for (const entity_ptr& o : objects) {
			e.get_level().editor_select_object(o);
		}
	}
	// The object of the type whose left edge is at x (any, without one).
	static entity_ptr of_type(const editor& e, const std::string& type, int x = INT_MIN)
	{
		for (const entity_ptr& c : e.get_level().get_chars()) {
			if (c->type_id() == type && (x == INT_MIN || c->x() == x)) {
				return c;
			}
		}
		ADD_FAILURE() << "no " << type << " at x " << x;
		return entity_ptr();
	}
	// Presses on the first object and drags the selection by (dx, dy), with Ctrl (no snap) when asked.
	static void drag(editor& e, const std::vector<entity_ptr>& objects, int dx, int dy, bool ctrl)
	{
		select(e, objects);
		e.get_level().set_editor_highlight(objects.front());
		e.set_pos(0, 0);
		const int ax = objects.front()->x() + 2, ay = objects.front()->y() + 2;
		e.start_drag(ax, ay);
		SDL_SetModState(ctrl ? KMOD_LCTRL : KMOD_NONE);
		e.drag_selection(ax + dx / 2, ay + dy / 2);
		e.drag_selection(ax + dx, ay + dy);
		SDL_SetModState(KMOD_NONE);
	}
	static void key(editor& e, SDLKey sym)
	{
		SDL_KeyboardEvent k{};
		k.type = SDL_KEYDOWN;
		k.keysym.sym = sym;
		e.handle_key_press(k);
	}
	static void undo_all(editor& e)
	{
		while (!e.history().undo_stack().empty()) {
			e.undo();
		}
	}
	// Places the palette's object of that type at the level point, as the add-object tool does.
	static void place(editor& e, const std::string& type, int x, int y)
	{
		const std::vector<editor::enemy_type>& palette = editor::all_characters();
		for (std::size_t i = 0; i < palette.size(); ++i) {
			if (palette[i].node->attr("type").str() == type) {
				e.set_object(int(i));
				e.place_object(x, y, false, false);
				return;
			}
		}
		ADD_FAILURE() << "no " << type << " in the palette";
	}
	// The players the level shows; its list of players, its player and what a save writes must agree.
	static int players_shown(const editor& e)
	{
		const level& lvl = e.get_level();
		std::vector<entity_ptr> shown;
		for (const entity_ptr& c : lvl.get_chars()) {
			if (c->is_human()) {
				shown.push_back(c);
			}
		}
		EXPECT_EQ(lvl.players(), shown);
		EXPECT_EQ(lvl.player(), shown.empty() ? entity_ptr() : shown.front());
		EXPECT_EQ(count(e.current_level_text(), "type=\"quillby_playable\""), int(shown.size()));
		return int(shown.size());
	}
	// Whether leaving asks about saving; a question is answered "Cancel".
	static bool asks_to_save(editor& e)
	{
		bool asked = false;
		editor::prompt_to_save() = [&asked](bool* cancelled) {
			asked = true;
			*cancelled = false;
			return 2;
		};
		EXPECT_EQ(e.confirm_quit(), !asked);
		return asked;
	}
	static int count(const std::string& text, const std::string& what)
	{
		int n = 0;
		for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
			++n;
		}
		return n;
	}
};

// Each sequence, undone in full, must save what the untouched level saves.
TEST_F(editor_undo, the_shortest_failing_sequences_give_the_level_back)
{
	struct undo_case {
		const char* level;
		const char* what;
		std::function<void(editor&)> edit;
	};
	const undo_case cases[] = {
	    {"titlescreen.cfg", "the player duplicated alone, then undone",
	     [](editor& e) {
		     const entity_ptr player = e.get_level().player();
		     ASSERT_TRUE(player);
		     select(e, {player});
		     e.duplicate_selection();
		     const level& lvl = e.get_level();
		     EXPECT_EQ(lvl.player(), player) << "the copy must not take the original's place";
		     GTEST_ASSERT_EQ(lvl.players().size(), 2u);
		     EXPECT_EQ(lvl.players()[0], player);
		     EXPECT_NE(lvl.players()[1], player);
		     EXPECT_EQ(count(e.current_level_text(), "type=\"quillby_playable\""), 2);
		     undo_all(e);
		     EXPECT_EQ(lvl.player(), player);
		     EXPECT_EQ(lvl.players(), std::vector<entity_ptr>(1, player));
	     }},
	    {"to-the-cottage.cfg", "the player duplicated in a box selection, then undone",
	     [](editor& e) {
		     std::vector<entity_ptr> all = e.get_level().get_chars();
		     select(e, all);
		     e.duplicate_selection();
		     undo_all(e);
	     }},
	    {"long-meadow.cfg",
	     "the hedgehog, the grasshopper and the second ant dragged by (-128, 1), then undone",
	     [](editor& e) {
		     const std::vector<entity_ptr> moved = {of_type(e, "quillby_playable"),
		                                            of_type(e, "grasshopper", 1400),
		                                            of_type(e, "ant_black", 1000)};
		     ASSERT_TRUE(moved[0] && moved[1] && moved[2]);
		     std::vector<point> before;
		     for (const entity_ptr& m : moved) {
			     before.push_back(point(m->x(), m->y()));
		     }
		     drag(e, moved, -128, 1, true);
		     undo_all(e);
		     for (std::size_t i = 0; i < moved.size(); ++i) {
			     EXPECT_EQ(point(moved[i]->x(), moved[i]->y()), before[i]) << i;
		     }
	     }},
	    {"edit-sunk.cfg", "an ant sunk in the ground dragged by (-128, 1), then undone",
	     [](editor& e) {
		     const entity_ptr ant = of_type(e, "ant_black", 300);
		     ASSERT_TRUE(ant);
		     const point start(ant->x(), ant->y());
		     drag(e, {ant}, -128, 1, true);
		     undo_all(e);
		     EXPECT_EQ(point(ant->x(), ant->y()), start) << "put back, not pushed out of the ground";
	     }},
	    {"cottage-cellar.cfg", "the ant dragged by (-133, -180), two rectangles painted, then undone",
	     [](editor& e) {
		     const entity_ptr ant = of_type(e, "ant_black", 100);
		     ASSERT_TRUE(ant);
		     const point start(ant->x(), ant->y());
		     drag(e, {ant}, -133, -180, false);
		     e.set_tileset(0);
		     e.paint_tile_rect(0, 0, 100, 60);
		     e.paint_tile_rect(200, 100, 250, 180);
		     undo_all(e);
		     EXPECT_EQ(point(ant->x(), ant->y()), start);
	     }},
	    {"titlescreen.cfg", "an erase over fresh paint on a layer 16 pixels off the grid, both undone",
	     [](editor& e) {
		     e.add_tile_rect(0, "w", 504, 111, 639, 287);
		     e.clear_tile_rect(582, -47, 772, 111);
		     e.undo();
		     e.undo();
		     for (const int x : {576, 608}) {
			     std::vector<std::string> codes;
			     e.get_level().get_tile_rect(0, x, 48, x, 48, codes);
			     EXPECT_EQ(codes, std::vector<std::string>(1, "")) << x;
		     }
	     }},
	    {"test.cfg", "the player deleted, then undone",
	     [](editor& e) {
		     e.change_tool(TOOL_SELECT_OBJECT);
		     select(e, {e.get_level().player()});
		     key(e, SDLK_DELETE);
		     EXPECT_EQ(count(e.current_level_text(), "type=\"quillby_playable\""), 0);
		     undo_all(e);
		     EXPECT_EQ(count(e.current_level_text(), "[objects_destroyed]"), 0);
	     }},
	    {"cottage-cellar.cfg", "a player placed and undone, then another placed and undone",
	     [](editor& e) {
		     place(e, "quillby_playable", 160, 32);
		     EXPECT_EQ(players_shown(e), 1);
		     e.undo();
		     EXPECT_EQ(players_shown(e), 0);
		     place(e, "quillby_playable", 192, 64);
		     EXPECT_EQ(players_shown(e), 1);
		     e.undo();
		     EXPECT_EQ(players_shown(e), 0) << "the first player must not come back";
		     e.redo();
		     EXPECT_EQ(players_shown(e), 1);
		     EXPECT_EQ(e.get_level().player()->x(), 192);
		     e.undo();
	     }},
	    {"long-meadow.cfg", "the player deleted, another placed, undo, paint, undo, undo, redo, redo",
	     [](editor& e) {
		     e.change_tool(TOOL_SELECT_OBJECT);
		     select(e, {e.get_level().player()});
		     key(e, SDLK_DELETE);
		     EXPECT_EQ(players_shown(e), 0);
		     place(e, "quillby_playable", 320, 256);
		     EXPECT_EQ(players_shown(e), 1);
		     e.undo();
		     EXPECT_EQ(players_shown(e), 0) << "the deleted player must not come back";
		     e.set_tileset(0);
		     e.paint_tile_rect(0, 0, 40, 40);
		     e.undo();
		     e.undo();
		     EXPECT_EQ(players_shown(e), 1);
		     e.redo();
		     EXPECT_EQ(players_shown(e), 0);
		     e.redo();
		     EXPECT_EQ(players_shown(e), 0);
		     undo_all(e);
		     EXPECT_EQ(players_shown(e), 1);
	     }},
	    {"pond.cfg", "a paint at a zorder the level has no layer for, then undone",
	     [](editor& e) {
		     EXPECT_FALSE(e.get_level().tile_maps().count(-100));
		     e.add_tile_rect(-100, "T", 0, 0, 64, 64);
		     EXPECT_TRUE(e.get_level().tile_maps().count(-100));
		     e.undo();
		     EXPECT_FALSE(e.get_level().tile_maps().count(-100)) << "an empty layer would be saved";
	     }},
	};
	// Ground from y 384 down, and an ant 8 pixels into it, as a level saved before the ground was raised.
	write("data/level/edit-sunk.cfg",
	      "[level]\nid=\"edit-sunk.cfg\"\ndimensions=\"0,0,1023,511\"\n[tile_map]\nx=\"0\"\n"
	      "y=\"0\"\nzorder=\"0\"\ntiles=\"\n" +
	          editor_test::ground_rows(16, 12) +
	          "\"\n[/tile_map]\n[character]\ntype=\"ant_black\"\nx=\"300\"\ny=\"376\"\n"
	          "face_right=\"yes\"\n[/character]\n[/level]\n");
	for (const undo_case& c : cases) {
		SCOPED_TRACE(std::string(c.level) + ": " + c.what);
		editor& e = open(c.level);
		const std::string untouched = save(e);
		c.edit(e);
		EXPECT_EQ(e.unsaved_changes(), 0);
		const std::string undone = save(e);
		EXPECT_TRUE(undone == untouched) << first_difference(undone, untouched);
	}
}

TEST_F(editor_undo, save_undo_and_edit_leaves_the_level_unsaved)
{
	editor& e = open("pond.cfg");
	const entity_ptr player = e.get_level().player();
	select(e, {player});
	e.duplicate_selection();
	save(e);
	e.undo();
	e.set_tileset(0);
	e.paint_tile_rect(0, 0, 60, 60);
	EXPECT_NE(e.unsaved_changes(), 0) << "the paint is not in the file, nor is the copy gone from it";
	EXPECT_TRUE(editor_test::quit_asks_to_save(e));
}

// Edits that change nothing (an erase over air, Delete on a selection of empty cells, an object moved
// nowhere) leave no undo entry and nothing to save, and what was undone can still be redone after them.
TEST_F(editor_undo, edits_that_change_nothing_leave_no_entry_and_nothing_to_save)
{
	struct no_op_case {
		const char* what;
		std::function<void(editor&)> edit;
		// Choosing cells is an entry of its own, and so is a drag's first step: either ends what could be
		// redone.
		bool keeps_redo = true;
	};
	const no_op_case cases[] = {
	    {"an erase over air", [](editor& e) { e.clear_tile_rect(0, 0, 200, 100); }},
	    {"an erase past the ground's last row", [](editor& e) { e.clear_tile_rect(0, 700, 300, 900); }},
	    {"Delete on a selection of empty cells",
	     [](editor& e) {
		     e.change_tool(TOOL_RECT_SELECT);
		     e.select_tile_rect(0, 0, 100, 60);
		     key(e, SDLK_DELETE);
	     },
	     false},
	    {"the player dragged away and back in one drag",
	     [](editor& e) {
		     const entity_ptr player = e.get_level().player();
		     select(e, {player});
		     e.get_level().set_editor_highlight(player);
		     e.set_pos(0, 0);
		     const int ax = player->x() + 2, ay = player->y() + 2;
		     e.start_drag(ax, ay);
		     SDL_SetModState(KMOD_LCTRL);
		     e.drag_selection(ax + 64, ay);
		     e.drag_selection(ax, ay);
		     SDL_SetModState(KMOD_NONE);
		     e.get_level().set_editor_highlight(entity_ptr());
	     },
	     false},
	    {"a level variable set to what it holds", [](editor& e) { e.set_level_var("x", variant(3)); }},
	};
	for (const no_op_case& c : cases) {
		SCOPED_TRACE(c.what);
		editor& e = open("pond.cfg");
		e.set_level_var("x", variant(3));
		e.set_tileset(0);
		e.paint_tile_rect(0, 0, 40, 40);
		e.undo();
		ASSERT_TRUE(e.save_level());
		const std::size_t entries = e.history().undo_stack().size();
		c.edit(e);
		e.get_level().complete_rebuild_tiles_in_background();
		std::size_t changes = 0;
		for (const executable_command& cmd : e.history().undo_stack()) {
			changes += cmd.changes > 0 ? 1 : 0;
		}
		EXPECT_EQ(changes, entries) << "an entry for nothing";
		EXPECT_EQ(e.unsaved_changes(), 0);
		EXPECT_EQ(e.history().unsaved_changes(), 0);
		EXPECT_FALSE(asks_to_save(e));
		if (c.keeps_redo) {
			GTEST_ASSERT_EQ(e.history().redo_stack().size(), 1u) << "the undone paint is still there to redo";
			e.redo();
			EXPECT_NE(e.unsaved_changes(), 0);
		}
	}
	// Saved between an empty erase and a paint: undoing the paint and the erase leaves the level as saved,
	// counted so by the stacks too, never at -1.
	editor& e = open("pond.cfg");
	e.clear_tile_rect(0, 0, 200, 100);
	ASSERT_TRUE(e.save_level());
	e.set_tileset(0);
	e.paint_tile_rect(0, 0, 40, 40);
	e.undo();
	e.undo();
	EXPECT_EQ(e.history().unsaved_changes(), 0);
	EXPECT_EQ(e.unsaved_changes(), 0);
	EXPECT_FALSE(asks_to_save(e));
}

// An untouched level saves the same bytes every time, also opened afresh (as in another run), and the
// ids that tie its objects together count from 1 instead of being memory addresses.
TEST_F(editor_undo, untouched_levels_save_the_same_bytes)
{
	for (const char* name : sample_levels) {
		SCOPED_TRACE(name);
		editor& e = open(name);
		const std::string first = save(e);
		EXPECT_EQ(e.unsaved_changes(), 0);
		EXPECT_EQ(save(e), first) << "saved again";
		open(name);
		EXPECT_EQ(save(*editor_), first) << "opened again from its save";
		const std::string addr = "_addr=\"0x";
		int ids = 0;
		for (std::size_t at = first.find(addr); at != std::string::npos; at = first.find(addr, at + 1)) {
			++ids;
			const std::string id =
			    first.substr(at + addr.size(), first.find('"', at + addr.size()) - at - addr.size());
			EXPECT_LE(std::stoul(id, nullptr, 16), 1000u) << id;
		}
		EXPECT_GT(ids, 0);
	}
}

// A layer made by a paint below its top (rows without cells above the paint) saves the same text once
// reloaded as it did when painted.
TEST_F(editor_undo, a_painted_level_reloaded_and_saved_gives_back_the_same_text)
{
	editor& e = open("cottage-cellar.cfg");
	e.add_tile_rect(-100, "T", -47, 84, 85, 140);
	const std::string painted = save(e);
	open("cottage-cellar.cfg");
	EXPECT_EQ(editor_->unsaved_changes(), 0);
	const std::string again = save(*editor_);
	EXPECT_TRUE(again == painted) << first_difference(again, painted);
}

// Labels the level file does not give are made from what each object is and where it stands: the same
// in every run that opens the level.
TEST_F(editor_undo, generated_labels_are_the_same_each_time_a_level_is_opened)
{
	std::string first;
	for (int time = 0; time < 2; ++time) {
		// A name of its own each time, as a run that reads the file for the first time.
		const std::string name = "edit-garden" + std::to_string(time) + ".cfg";
		std::string text = read("data/level/lantern-garden.cfg");
		text.replace(text.find("id=\"lantern-garden.cfg\""), 23, "id=\"" + name + "\"");
		write("data/level/" + name, text);
		editor& e = open(name);
		std::vector<std::string> labels;
		for (const entity_ptr& c : e.get_level().get_chars()) {
			labels.push_back(c->label());
		}
		std::string joined;
		for (const std::string& l : labels) {
			joined += l + " ";
		}
		if (time == 0) {
			first = joined;
			EXPECT_NE(joined.find("_"), std::string::npos) << "the level has objects without labels";
		} else {
			EXPECT_EQ(joined, first);
		}
		editor_.reset();
		editor::cache().clear();
	}
}

// The property: random operations, some saves among them, then everything undone, give back the untouched
// save; and after each operation the change count is 0 exactly when the level's text is its file's, the
// players shown are the level's players, and an edit that left the level's text as it was left no undo
// entry that counts as a change (so that the stacks' count never goes below 0 by undoing one past a save).
TEST_F(editor_undo, random_edits_undone_in_full_give_back_the_untouched_save)
{
	// Bounded and seeded by the level's name: the same sequences every run, a few seconds in all.
	// QUILLBY_UNDO_SEEDS=N runs N seeds per level instead of one, for a longer search.
	const int operations = 80;
	const char* const seeds_asked = std::getenv("QUILLBY_UNDO_SEEDS");
	const int seeds = seeds_asked ? std::max(1, std::atoi(seeds_asked)) : 1;
	write("data/editor/scripts.cfg", "[scripts]\n[script]\nid=\"ant\"\nscript=\"add_object('ant_black', "
	                                 "200, 100, 1)\"\n[/script]\n[/scripts]\n");
	for (int seed = 0; seed < seeds; ++seed) {
		for (const char* name : sample_levels) {
			SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
			std::mt19937 random((std::hash<std::string>()(name) & 0xffff) + unsigned(seed) * 65536u);
			const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
			const auto between = [&random](int lo, int hi) {
				return lo + int(random() % unsigned(hi - lo + 1));
			};
			editor& e = open(name);
			const std::string path = "data/level/" + e.filename();
			const std::string untouched = save(e);
			editor_dialogs::editor_level_properties_dialog properties(e);
			int player_index = 0;
			for (std::size_t i = 0; i < editor::all_characters().size(); ++i) {
				if (editor::all_characters()[i].node->attr("type").str() == "quillby_playable") {
					player_index = int(i);
				}
			}
			const rect b = e.get_level().boundaries();
			const auto random_objects = [&] {
				std::vector<entity_ptr> chosen;
				const std::vector<entity_ptr>& chars = e.get_level().get_chars();
				for (int n = between(1, 3); n > 0 && !chars.empty(); --n) {
					const entity_ptr c = chars[std::size_t(pick(int(chars.size())))];
					if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) {
						chosen.push_back(c);
					}
				}
				return chosen;
			};
			std::string log;
			for (int step = 0; step < operations; ++step) {
				const int op = pick(17);
				log += std::to_string(op) + " ";
				SCOPED_TRACE("operations " + log);
				e.get_level().complete_rebuild_tiles_in_background();
				const std::string text_before = e.current_level_text();
				const unsigned newest_before =
				    e.history().undo_stack().empty() ? 0u : e.history().undo_stack().back().serial;
				switch (op) {
				case 0:
					e.set_tileset(pick(int(editor::all_tilesets().size())));
					e.paint_tile_rect(between(b.x(), b.x2()), between(b.y(), b.y2()), between(b.x(), b.x2()),
					                  between(b.y(), b.y2()));
					break;
				case 1:
					e.clear_tile_rect(between(b.x() - 50, b.x2()), between(b.y() - 50, b.y2()),
					                  between(b.x(), b.x2() + 50), between(b.y(), b.y2() + 50));
					break;
				case 2: {
					const std::vector<entity_ptr> objects = random_objects();
					if (!objects.empty()) {
						drag(e, objects, between(-200, 200), between(-200, 200), pick(2) == 0);
					}
					break;
				}
				case 3:
					select(e, random_objects());
					e.duplicate_selection();
					break;
				case 4:
					e.change_tool(TOOL_SELECT_OBJECT);
					select(e, random_objects());
					key(e, SDLK_DELETE);
					break;
				case 5:
					select(e, random_objects());
					e.group_selection();
					break;
				case 6:
				case 7: {
					const std::vector<entity_ptr> objects = random_objects();
					if (objects.empty() || !dynamic_cast<custom_object*>(objects.front().get())) {
						break;
					}
					editor_dialogs::property_editor_dialog& panel = *e.property_dialog();
					panel.set_entity(objects.front());
					const const_editor_entity_info_ptr info = objects.front()->editor_info();
					bool stepped = false;
					for (const editor_variable_info& var :
					     info ? info->vars() : std::vector<editor_variable_info>()) {
						const variant v = objects.front()->vars()->query_value(var.variable_name());
						if (var.type() == editor_variable_info::type_boolean) {
							panel.toggle_property(var.variable_name());
							stepped = true;
						} else if (v.is_int() && var.type() != editor_variable_info::type_x &&
						           var.type() != editor_variable_info::type_y) {
							panel.change_numeric_property(var.variable_name(), pick(2) ? 10 : -1);
							stepped = true;
						}
						if (stepped) {
							break;
						}
					}
					if (!stepped) {
						panel.change_max_difficulty(between(-1, 2));
					}
					break;
				}
				case 8:
					e.set_level_var("segment_difficulty_start_" + std::to_string(pick(3)),
					                variant(between(-5, 5)));
					break;
				case 9:
					properties.set_segmentation(pick(2) == 0, pick(2) == 0);
					break;
				case 10: {
					const std::vector<std::string> ids = properties.background_choices();
					properties.execute_change_background(ids, pick(int(ids.size()) + 1));
					break;
				}
				case 11:
					for (int n = between(1, 4); n > 0; --n) {
						e.undo();
					}
					break;
				case 13:
					select(e, random_objects());
					key(e, pick(2) ? SDLK_KP4 : SDLK_KP8);
					break;
				case 14:
					e.change_tool(TOOL_RECT_SELECT);
					e.get_level().editor_clear_selection();
					e.select_tile_rect(between(b.x(), b.x2()), between(b.y(), b.y2()), between(b.x(), b.x2()),
					                   between(b.y(), b.y2()));
					key(e, SDLK_DELETE);
					break;
				case 12:
					if (pick(3) == 0) {
						ASSERT_TRUE(e.save_level());
					} else {
						e.redo();
					}
					break;
				case 15: {
					// Players among the rest, a Shift placement a further one.
					const int count = int(editor::all_characters().size());
					e.set_object(pick(3) == 0 ? player_index : pick(count));
					const bool ctrl = pick(2) == 0, shift = pick(2) == 0;
					e.place_object(between(b.x(), b.x2()), between(b.y(), b.y2()), ctrl, shift);
					break;
				}
				case 16:
					e.run_script("ant");
					break;
				}
				// Painting rebuilds tiles in the background; the level's codes are what is saved.
				e.get_level().complete_rebuild_tiles_in_background();
				const std::string text_after = e.current_level_text();
				EXPECT_EQ(e.unsaved_changes() == 0, text_after == read(path));
				// Undo, redo and save make no entry of their own.
				if (op != 11 && op != 12 && text_after == text_before) {
					const std::vector<executable_command>& stack = e.history().undo_stack();
					const bool entry =
					    !stack.empty() && stack.back().serial != newest_before && stack.back().changes > 0;
					EXPECT_FALSE(entry) << "operation " << op << " changed nothing and left an undo entry";
				}
			// What is shown of the players is what the level takes for its players, and what a save writes.
			players_shown(e);
			}
			undo_all(e);
			e.get_level().complete_rebuild_tiles_in_background();
			const std::string undone = save(e);
			EXPECT_TRUE(undone == untouched) << "operations " << log << "\n"
			                                 << first_difference(undone, untouched);
			if (HasFailure()) {
				return;
			}
		}
	}
}

} // namespace
