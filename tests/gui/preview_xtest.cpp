// The tileset preview and the powerup selector in the program's window: the sample's tiles scaled into the
// widget, and the selector's list, slot moves and its own loop driven by keys through the X server.
#include "support/gui_window.hpp"

#include "game/controls.hpp"
#include "gui/inventory.hpp"
#include "gui/preview_tileset_widget.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object.hpp"
#include "objects/powerup.hpp"
#include "zml/zml_schema.hpp"

namespace
{

using gui_test::read_pixel;

// Checks the tileset preview by reading pixels back, and the powerup selector first through its
// two helper functions and then through its real loop. inventory_entries turns the held powerups
// into slots and inventory_move turns a key into a new slot; the loop tests send keys to
// show_inventory through a modal_feeder and read what the holder recorded. Tile data and
// registered powerups persist between tests, so the order of the last two tests matters.
typedef gui_test::gui_window_test preview_xtest;

tile_map sample_layer(const std::string& tiles)
{
	// The static runs this once per process, however many maps are built. The schema has to be
	// initialised first, because the tiles file is parsed against its "tiles" entry.
	static const bool loaded = [] {
		zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
		tile_map::init(zml::parse_zml_from_file("data/tiles.cfg", zml::schema::get("tiles")));
		tile_map::load_all();
		return true;
	}();
	EXPECT_TRUE(loaded);
	return tile_map(zml::parse_zml("[tile_map]\nunique_tiles=\"w\"\ntiles=\"" + tiles + "\"\n[/tile_map]\n"));
}

// Each tile is 32 pixels square. Of the two ratios, 40 / 96 and 40 / 64, the smaller is used for
// both directions, so the shape is kept and 64 rows shrink to about 26.7. The probe 30 down is
// therefore inside the widget's box but below its tiles.
TEST_F(preview_xtest, a_preview_takes_the_extent_of_its_tiles_and_scales_them_to_fit)
{
	// Three walls by two rows: 96 by 64.
	gui::preview_tileset_widget w(sample_layer("w,w,w\nw,w,w"));
	EXPECT_EQ(w.width(), 96);
	EXPECT_EQ(w.height(), 64);
	w.set_loc(100, 100);
	gui_test::draw_frame(w);
	const std::uint32_t full = read_pixel(100 + 48, 100 + 32);
	EXPECT_NE(full, 0u) << "the tiles are drawn at their own size first";
	EXPECT_EQ(read_pixel(100 + 96 + 2, 100 + 32), 0u);

	// At 40 by 40 the scale is 40 / 96: 40 wide, about 26.7 high, from the corner.
	w.set_dim(40, 40);
	gui_test::draw_frame(w);
	EXPECT_NE(read_pixel(100 + 2, 100 + 2), 0u);
	EXPECT_NE(read_pixel(100 + 38, 100 + 24), 0u);
	EXPECT_EQ(read_pixel(100 + 42, 100 + 10), 0u) << "nothing right of the scaled tiles";
	EXPECT_EQ(read_pixel(100 + 20, 100 + 30), 0u) << "nothing below them";
}

// With no tiles the extent is 0 by 0, so a 40 by 40 box has nothing to form a ratio from; the draw
// must still finish and leave the pixel inside that box black.
TEST_F(preview_xtest, an_empty_map_gives_an_empty_preview)
{
	gui::preview_tileset_widget w(sample_layer(""));
	EXPECT_EQ(w.width(), 0);
	EXPECT_EQ(w.height(), 0);
	w.set_dim(40, 40);
	w.set_loc(10, 10);
	gui_test::draw_frame(w);
	EXPECT_EQ(read_pixel(20, 20), 0u);
}

TEST(is_hidden_name, empty_and_underscored_names_are_hidden)
{
	EXPECT_TRUE(is_hidden_name(""));
	EXPECT_TRUE(is_hidden_name("_start"));
	EXPECT_FALSE(is_hidden_name("start_"));
	EXPECT_FALSE(is_hidden_name("start"));
}

// Every call makes a new object, and the lists are compared by pointer, so a test has to reuse one
// pointer for repeated powerups: two calls with the same id give unequal entries.
const_powerup_ptr make_powerup(const std::string& id)
{
	return const_powerup_ptr(
	    new powerup(zml::parse_zml("[powerup]\nid=\"" + id +
	                               "\"\n[icon]\nimage=\"gui/inventory.png\"\nrect=\"0,0,15,15\"\n"
	                               "[/icon]\n[/powerup]\n")));
}

// Only neighbours collapse: a, a, b becomes a, b and is shown as b, a, while a, b, a keeps three
// entries. Filling stops at six slots, and a list of seven is not cut down to six.
TEST_F(preview_xtest, the_selector_collapses_runs_reverses_and_fills_with_empty_slots)
{
	const const_powerup_ptr a = make_powerup("a"), b = make_powerup("b"), empty = make_powerup("empty");
	typedef std::vector<const_powerup_ptr> list;
	EXPECT_EQ(gui::inventory_entries({a, a, b}, empty), (list{b, a, empty, empty, empty, empty}));
	EXPECT_EQ(gui::inventory_entries({a, b, a}, empty), (list{a, b, a, empty, empty, empty}));
	EXPECT_EQ(gui::inventory_entries({a, b}, const_powerup_ptr()), (list{b, a}))
	    << "no empty powerup, no filling";
	const list seven{a, b, a, b, a, b, a};
	EXPECT_EQ(gui::inventory_entries(seven, empty).size(), 7u);
}

TEST(inventory_move, keys_move_between_and_along_the_two_rows)
{
	// The order of these values has to match the control numbers that inventory_move takes, since
	// they are passed as plain ints.
	enum { UP, DOWN, LEFT, RIGHT };
	struct move_case {
		int from, control, to;
	};
	// Slots 0 to 2 are the upper row and 3 to 5 the lower. Up and down both switch rows, as 1 and
	// 4 show, and left and right wrap within a row: left from 3 gives 5, not 2.
	const move_case cases[] = {
	    {1, UP, 4},   {4, DOWN, 1},  {4, UP, 1},    {0, DOWN, 3},  {3, LEFT, 5}, {0, LEFT, 2},
	    {1, LEFT, 0}, {5, RIGHT, 3}, {2, RIGHT, 0}, {4, RIGHT, 5}, {5, LEFT, 4},
	};
	for (const move_case& c : cases) {
		EXPECT_EQ(gui::inventory_move(c.from, c.control), c.to) << c.from << " " << c.control;
	}
}

// A player holding a list of powerups, counting the hooks called.
class holder : public custom_object
{
  public:
	holder() : custom_object("campfire", 0, 0, true) {}
	const std::vector<const_powerup_ptr>& powerups() const override { return held; }
	int powerup_count(const_powerup_ptr p) const override
	{
		// Counts every copy held, adjacent or not; the selector's test relies on it giving 2 for
		// a, a, b.
		return int(std::count(held.begin(), held.end(), p));
	}
	// Records the call without passing it on, so held stays as the test set it and hooked keeps
	// the order of the calls.
	void powerup_hook(const_powerup_ptr p) override { hooked.push_back(p); }
	std::vector<const_powerup_ptr> held;
	std::vector<const_powerup_ptr> hooked;
};

TEST_F(preview_xtest, the_selector_runs_until_escape_and_jump_chooses_the_slot)
{
	const const_powerup_ptr a = make_powerup("a"), b = make_powerup("b");
	const boost::intrusive_ptr<holder> player(new holder);
	player->held = {a, a, b};
	controls::set_keycode(controls::CONTROL_RIGHT, SDLK_RIGHT);
	controls::set_keycode(controls::CONTROL_JUMP, SDLK_a);
	// Shown: b, a. Right to slot 1 (a, held twice), then jump: two hooks of a.
	gui_test::modal_feeder feeder({[](gui_test::xtest_input& in) { in.move(400, 300); },
	                               [](gui_test::xtest_input& in) { in.key(XK_Right); },
	                               [](gui_test::xtest_input& in) { in.key(XK_a); },
	                               [](gui_test::xtest_input& in) { in.key(XK_Escape); }});
	gui::show_inventory(nullptr, *player);
	feeder.finish();
	EXPECT_FALSE(feeder.timed_out());
	EXPECT_EQ(player->hooked, (std::vector<const_powerup_ptr>{a, a}));
}

// Slot 1 can be selected although the list has one entry, so jump there must not look up a
// powerup. Space closes the selector here, as Escape does in the test before.
TEST_F(preview_xtest, jump_on_a_slot_past_a_short_list_is_ignored)
{
	// No "empty" powerup is registered here, so one held powerup is the whole list.
	GTEST_ASSERT_FALSE(powerup::get("empty"));
	const const_powerup_ptr a = make_powerup("a");
	const boost::intrusive_ptr<holder> player(new holder);
	player->held = {a};
	controls::set_keycode(controls::CONTROL_RIGHT, SDLK_RIGHT);
	controls::set_keycode(controls::CONTROL_JUMP, SDLK_a);
	gui_test::modal_feeder feeder({[](gui_test::xtest_input& in) { in.move(400, 300); },
	                               [](gui_test::xtest_input& in) { in.key(XK_Right); },
	                               [](gui_test::xtest_input& in) { in.key(XK_a); },
	                               [](gui_test::xtest_input& in) { in.key(XK_space); }});
	gui::show_inventory(nullptr, *player);
	feeder.finish();
	EXPECT_FALSE(feeder.timed_out());
	EXPECT_TRUE(player->hooked.empty());
}

TEST_F(preview_xtest, the_sample_defines_the_empty_powerup)
{
	// This registers "empty" for the rest of the process, so the test has to stay after the one
	// that asserts it is absent.
	powerup::init(zml::parse_zml_from_file("data/powerups.cfg"));
	EXPECT_TRUE(powerup::get("empty"));
}

} // namespace
