// Tests of the editor's keyboard commands: a table of keys with and without modifiers, the nudge with one
// undo entry per object, the reordering of the secondary draw order, deleting objects and tiles as two
// entries, and the view moved onto a stuck object.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "tests/editor/support/editor_fixture.hpp"

namespace
{

// 1024 by 768: ground from y = 512 down, three crates in the air above it, a fourth buried in it when
// asked for.
std::string keys_level(bool with_buried_crate)
{
	// Tiles are 32 pixels wide and high: 24 * 32 is the level's height of 768, and 16 * 32 is 512,
	// where the ground begins.
	const std::string rows = editor_test::ground_rows(24, 16);
	// The dimensions give the last pixel and not the size, so 1023 and 767 mean 1024 by 768.
	// open_level finds the crates by the labels a, b and c, and the buried one lies at y = 650,
	// well below the surface.
	return "[level]\nid=\"edit-k.cfg\"\ndimensions=\"0,0,1023,767\"\n[tile_map]\nx=\"0\"\ny=\"0\"\nzorder="
	       "\"0\"\n"
	       "tiles=\"\n" +
	       rows +
	       "\"\n[/tile_map]\n"
	       "[character]\ntype=\"crate\"\nx=\"64\"\ny=\"400\"\nlabel=\"a\"\n[/character]\n"
	       "[character]\ntype=\"crate\"\nx=\"160\"\ny=\"400\"\nlabel=\"b\"\n[/character]\n"
	       "[character]\ntype=\"crate\"\nx=\"256\"\ny=\"400\"\nlabel=\"c\"\n[/character]\n" +
	       std::string(
	           with_buried_crate
	               ? "[character]\ntype=\"crate\"\nx=\"601\"\ny=\"650\"\nlabel=\"buried\"\n[/character]\n"
	               : "") +
	       "[/level]\n";
}

// The modifiers travel inside the event, so SDL's global modifier state is not touched. mod is an
// int because combining two KMOD values with | gives an int, which then needs the cast back to
// SDLMod.
SDL_KeyboardEvent key_event(SDLKey sym, int mod = KMOD_NONE)
{
	SDL_KeyboardEvent k;
	std::memset(&k, 0, sizeof(k));
	k.type = SDL_KEYDOWN;
	k.state = SDL_PRESSED;
	k.keysym.sym = sym;
	k.keysym.mod = SDLMod(mod);
	return k;
}

// Fixture that opens a level with three labelled crates and sends key events straight to the
// editor's handler, without the SDL queue. It holds pointers to the crates, which belong to the
// level opened last, and lets go of them before the base class tears down.
class editor_keys : public editor_test::fixture
{
  protected:
	void open_level(bool with_buried_crate = false)
	{
		// Each version of the level is a file of its own: a level file is read once.
		const std::string name = with_buried_crate ? "edit-stuck.cfg" : "edit-k.cfg";
		write("data/level/" + name, keys_level(with_buried_crate));
		open(name);
		// Looked up again at each opening, as pointers from an earlier level would not refer to
		// the objects now being edited.
		a_ = lvl().get_entity_by_label("a");
		b_ = lvl().get_entity_by_label("b");
		c_ = lvl().get_entity_by_label("c");
		// A fatal failure here leaves only this helper; the calling test runs on.
		ASSERT_TRUE(a_ && b_ && c_);
	}
	void TearDown() override
	{
		a_.reset();
		b_.reset();
		c_.reset();
		editor_test::fixture::TearDown();
	}
	level& lvl() { return editor_->get_level(); }
	void press(SDLKey sym, int mod = KMOD_NONE) { editor_->handle_key_press(key_event(sym, mod)); }
	// Replaces the selection directly in the level. This leaves no undo entry, so the counts in
	// the tests come from the keys alone.
	void select(const std::vector<entity_ptr>& objects)
	{
		lvl().editor_clear_selection();
		for (const entity_ptr& e : objects) {
			lvl().editor_select_object(e);
		}
	}
	std::size_t undo_entries() const { return editor_->history().undo_stack().size(); }
	bool file_exists_here(const std::string& name) const { return std::ifstream(path() + "/" + name).good(); }

	entity_ptr a_, b_, c_;
};

TEST_F(editor_keys, commands_and_their_modifiers)
{
	open_level();
	// before sets up the state once the level is open, and check looks at it after the key press.
	struct key_case {
		const char* what;
		SDLKey key;
		int mod;
		std::function<void(editor&)> before;
		std::function<void(editor&)> check;
	};
	// One tile change waiting to be undone, and one waiting to be redone.
	const auto undone_and_pending = [](editor& e) {
		// Two tiles are painted and one is taken back, leaving one entry on each stack. An undo
		// then gives 0 and 2, a redo 2 and 0, and a key that does neither leaves 1 and 1.
		e.add_tile_rect(0, "g", 0, 0, 0, 0);
		e.add_tile_rect(0, "g", 32, 0, 32, 0);
		e.undo();
	};
	const std::vector<key_case> cases = {
	    {"u undoes", SDLK_u, KMOD_NONE, undone_and_pending,
	     [](editor& e) {
		     EXPECT_EQ(e.history().undo_stack().size(), 0u);
		     EXPECT_EQ(e.history().redo_stack().size(), 2u);
	     }},
	    {"u undoes with Ctrl and Shift held", SDLK_u, KMOD_LCTRL | KMOD_RSHIFT, undone_and_pending,
	     [](editor& e) { EXPECT_EQ(e.history().undo_stack().size(), 0u); }},
	    {"r redoes", SDLK_r, KMOD_NONE, undone_and_pending,
	     [](editor& e) {
		     EXPECT_EQ(e.history().undo_stack().size(), 2u);
		     EXPECT_EQ(e.history().redo_stack().size(), 0u);
	     }},
	    {"r with Alt redoes", SDLK_r, KMOD_RALT, undone_and_pending,
	     [](editor& e) { EXPECT_EQ(e.history().undo_stack().size(), 2u); }},
	    {"Ctrl+r rebuilds and does not redo", SDLK_r, KMOD_RCTRL, undone_and_pending,
	     [](editor& e) {
		     // Both stacks are untouched, so Ctrl keeps the key from reaching the redo command.
		     EXPECT_EQ(e.history().undo_stack().size(), 1u);
		     EXPECT_EQ(e.history().redo_stack().size(), 1u);
	     }},
	    {"d alone does not duplicate", SDLK_d, KMOD_NONE, [this](editor&) { select({a_}); },
	     [](editor& e) {
		     EXPECT_EQ(e.get_level().get_chars().size(), 3u);
		     EXPECT_EQ(e.history().undo_stack().size(), 0u);
	     }},
	    {"Ctrl+d duplicates", SDLK_d, KMOD_LCTRL, [this](editor&) { select({a_}); },
	     [](editor& e) {
		     EXPECT_EQ(e.get_level().get_chars().size(), 4u);
		     EXPECT_EQ(e.history().undo_stack().size(), 1u);
	     }},
	    {"f turns both the foreground and the object to place", SDLK_f, KMOD_NONE, [](editor&) {},
	     [](editor& e) {
		     EXPECT_FALSE(e.get_level().show_foreground());
		     EXPECT_FALSE(e.face_right());
		     EXPECT_TRUE(e.get_level().show_background());
	     }},
	    {"b hides the background alone", SDLK_b, KMOD_LALT, [](editor&) {},
	     [](editor& e) {
		     EXPECT_FALSE(e.get_level().show_background());
		     EXPECT_TRUE(e.get_level().show_foreground());
		     EXPECT_TRUE(e.face_right());
	     }},
	    {"= with one object selected changes nothing", SDLK_EQUALS, KMOD_NONE,
	     [this](editor&) { select({a_}); },
	     [this](editor& e) {
		     // With a single object there is no other to move past, so not even an empty entry may
		     // be recorded.
		     EXPECT_EQ(e.history().undo_stack().size(), 0u);
		     EXPECT_EQ(a_->zsub_order(), 0);
	     }},
	    {"a key without a command does nothing", SDLK_q, KMOD_LCTRL, undone_and_pending,
	     [](editor& e) {
		     EXPECT_EQ(e.history().undo_stack().size(), 1u);
		     EXPECT_EQ(e.history().redo_stack().size(), 1u);
	     }},
	};
	for (const key_case& c : cases) {
		SCOPED_TRACE(c.what);
		// Every row gets a newly opened editor, so histories and view flags do not carry over. The
		// rows that select a_ read the member only when they run and so get the crate of this
		// opening.
		open_level();
		c.before(*editor_);
		press(c.key, c.mod);
		c.check(*editor_);
	}
}

TEST_F(editor_keys, zoom_keys_stay_within_one_to_eight)
{
	open_level();
	press(SDLK_z);
	EXPECT_EQ(editor_->zoom(), 1);
	std::vector<int> zooms;
	// The fourth press starts at 8 and has to stay there.
	for (int i = 0; i < 4; ++i) {
		press(SDLK_x);
		zooms.push_back(editor_->zoom());
	}
	EXPECT_EQ(zooms, (std::vector<int>{2, 4, 8, 8}));
	press(SDLK_z, KMOD_LCTRL);
	EXPECT_EQ(editor_->zoom(), 4);
}

TEST_F(editor_keys, s_saves_and_alt_s_takes_a_screenshot_first)
{
	open_level();
	const std::string shot = "userdata/screenshot.png";
	// An unsaved tile comes before each save, since the counter would be 0 anyway without a
	// change.
	editor_->add_tile_rect(0, "g", 0, 0, 0, 0);
	press(SDLK_s);
	EXPECT_EQ(editor_->unsaved_changes(), 0);
	EXPECT_FALSE(file_exists_here(shot)) << "s alone takes no screenshot";

	editor_->add_tile_rect(0, "g", 32, 0, 32, 0);
	press(SDLK_s, KMOD_LCTRL);
	EXPECT_EQ(editor_->unsaved_changes(), 0) << "Ctrl+s saves as s does";
	EXPECT_FALSE(file_exists_here(shot));

	editor_->add_tile_rect(0, "g", 64, 0, 64, 0);
	press(SDLK_s, KMOD_LALT);
	EXPECT_TRUE(file_exists_here(shot));
	EXPECT_EQ(editor_->unsaved_changes(), 0) << "the screenshot is followed by the save";
	// The crates of the old level are released before another editor is opened.
	a_.reset();
	b_.reset();
	c_.reset();
	open("edit-k.cfg");
	// The first row has to hold the tiles painted at x = 0, 32 and 64, one ahead of each of the
	// three saves.
	EXPECT_EQ(editor_test::all_tiles(lvl(), 0, 0, 64, 0)[0], (std::vector<std::string>{"g", "g", "g"}));
}

TEST_F(editor_keys, the_keypad_nudges_each_selected_object_in_an_entry_of_its_own)
{
	open_level();
	select({a_, b_, c_});
	// One press moves every selected crate up by two pixels, from 400 to 398, and records them in
	// the order of selection. Undoing therefore starts with c_ and ends with a_.
	press(SDLK_KP8);
	EXPECT_EQ(undo_entries(), 3u);
	EXPECT_EQ(a_->y(), 398);
	EXPECT_EQ(b_->y(), 398);
	EXPECT_EQ(c_->y(), 398);
	editor_->undo();
	EXPECT_EQ(c_->y(), 400) << "the newest entry is the last object's";
	EXPECT_EQ(b_->y(), 398);
	editor_->undo();
	editor_->undo();
	EXPECT_EQ(a_->y(), 400);

	struct nudge_case {
		SDLKey key;
		int dx, dy;
	};
	const nudge_case nudges[] = {{SDLK_KP5, 0, 2}, {SDLK_KP4, -2, 0}, {SDLK_KP6, 2, 0}, {SDLK_KP8, 0, -2}};
	select({b_});
	for (const nudge_case& n : nudges) {
		// Read anew for each key, because the moves add up.
		const int x = b_->x(), y = b_->y();
		press(n.key);
		EXPECT_EQ(b_->x(), x + n.dx) << n.key;
		EXPECT_EQ(b_->y(), y + n.dy) << n.key;
	}
	select({});
	const std::size_t entries = undo_entries();
	press(SDLK_KP6);
	EXPECT_EQ(undo_entries(), entries) << "an empty selection nudges nothing";
}

TEST_F(editor_keys, equals_lifts_the_lowest_and_minus_sinks_the_highest)
{
	open_level();
	a_->set_zsub_order(5);
	b_->set_zsub_order(9);
	c_->set_zsub_order(3);
	select({a_, b_, c_});
	// The lowest, c_ at 3, goes one above the highest: 9 + 1 = 10. The other two keep their
	// values.
	press(SDLK_EQUALS);
	EXPECT_EQ(c_->zsub_order(), 10);
	EXPECT_EQ(a_->zsub_order(), 5);
	EXPECT_EQ(b_->zsub_order(), 9);
	editor_->undo();
	EXPECT_EQ(c_->zsub_order(), 3);
	press(SDLK_MINUS);
	// After the undo the orders are 5, 9 and 3 again, so the highest, b_, goes one below the
	// lowest: 3 - 1 = 2.
	EXPECT_EQ(b_->zsub_order(), 2);
	// The undone entry of the first key has left the stack, so only the one for minus is counted.
	EXPECT_EQ(undo_entries(), 1u);
	editor_->undo();
	EXPECT_EQ(b_->zsub_order(), 9);
}

TEST_F(editor_keys, delete_takes_the_objects_and_the_tiles_as_two_entries)
{
	open_level();
	// The tile tool with no tile selection: nothing, whatever objects are selected.
	select({a_, b_});
	press(SDLK_DELETE);
	EXPECT_EQ(undo_entries(), 0u);
	EXPECT_EQ(lvl().get_chars().size(), 3u);

	editor_->change_tool(TOOL_SELECT_OBJECT);
	select({a_, b_});
	// The corners are inclusive: 0 to 63 by 512 to 543 covers exactly two ground tiles side by
	// side.
	editor_->select_tile_rect(0, 512, 63, 543);
	GTEST_ASSERT_EQ(editor_->selection().tiles.size(), 2u);
	const std::size_t before = undo_entries();
	press(SDLK_BACKSPACE);
	// The objects are recorded first and the tiles second, which is why the first undo below
	// brings back only the tiles.
	EXPECT_EQ(undo_entries(), before + 2);
	EXPECT_EQ(lvl().get_chars(), (std::vector<entity_ptr>{c_}));
	EXPECT_TRUE(lvl().editor_selection().empty());
	EXPECT_EQ(editor_test::all_tiles(lvl(), 0, 512, 63, 543)[0], (std::vector<std::string>{"", ""}));
	// The tile just right of the selection has to survive.
	EXPECT_EQ(editor_test::all_tiles(lvl(), 64, 512, 64, 512)[0], (std::vector<std::string>{"g"}));
	EXPECT_EQ(editor_->selection().tiles.size(), 2u) << "the tile selection stays";
	EXPECT_TRUE(editor_->group_property_dialog()->group().empty());

	editor_->undo();
	EXPECT_EQ(editor_test::all_tiles(lvl(), 0, 512, 63, 543)[0], (std::vector<std::string>{"g", "g"}));
	EXPECT_EQ(lvl().get_chars().size(), 1u) << "the tiles come back first";
	editor_->undo();
	EXPECT_EQ(lvl().get_chars().size(), 3u);
	// Undoing the deletion restores the selection too, in its old order, and the group dialog
	// follows it.
	EXPECT_EQ(lvl().editor_selection(), (std::vector<entity_ptr>{a_, b_}));
	EXPECT_EQ(editor_->group_property_dialog()->group(), (std::vector<entity_ptr>{a_, b_}));
	// Redo runs forward again, so its first step removes the objects and not the tiles.
	editor_->redo();
	EXPECT_EQ(lvl().get_chars(), (std::vector<entity_ptr>{c_}));
}

TEST_F(editor_keys, c_centres_the_view_on_a_stuck_object)
{
	open_level();
	// An arbitrary position that makes an unwanted move of the view visible.
	editor_->set_pos(11, 22);
	press(SDLK_c);
	EXPECT_EQ(editor_->xpos(), 11) << "no object is stuck";
	EXPECT_EQ(editor_->ypos(), 22);

	open_level(true);
	editor_->set_pos(11, 22);
	const entity_ptr buried = lvl().get_entity_by_label("buried");
	ASSERT_TRUE(buried);
	press(SDLK_c);
	// The view position is its top left corner, so half a screen is subtracted from the object's x
	// and y. On a screen of 1024 by 768, an object at 601,650 would put the view at 89,266.
	EXPECT_EQ(editor_->xpos(), buried->x() - graphics::screen_width() / 2);
	EXPECT_EQ(editor_->ypos(), buried->y() - graphics::screen_height() / 2);
}

} // namespace
