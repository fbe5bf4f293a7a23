// Tests of the player object: which elements build one, its control events, its properties, control locks,
// copies, the save point, boarding a vehicle, and the element it writes.
#include "objects/playable_custom_object.hpp"

#include <gtest/gtest.h>

#include "core/decimal.hpp"
#include "formula/formula.hpp"
#include "game/controls.hpp"
#include "game/preferences.hpp"

#include <SDL.h>
#include "objects/custom_object_commands.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

// Drives a player object through recorded controls, property writes, copies, saves and boarding,
// and compares the outcome with fixed tables. The fixture registers a "hero" type whose event
// handlers each name a variable; make() puts a recording command in every such variable, so a
// fired event leaves its name in one shared log. Tests of control events first fill the control
// history, then build the player, then step the level cycle, because processing looks up the
// controls by that cycle. Tests of elements use make_plain(), whose variables hold no commands.
typedef boost::intrusive_ptr<playable_custom_object> player_ptr;

// The log is shared by the whole program because a recorder's execute() gets only the level and
// the object, with no way back to the fixture. Callers get a reference to the one vector, so they
// can clear it as well as read it.
std::vector<std::string>& log_lines()
{
	static std::vector<std::string> v;
	return v;
}

// The value a handler formula yields when its event fires. The object runs the command, and the
// label then shows which handler it came from and in what order.
class record_command : public custom_object_command_callable
{
  public:
	explicit record_command(const std::string& label) : label_(label) {}
	void execute(level&, custom_object&) const override { log_lines().push_back(label_); }

  private:
	std::string label_;
};

// Event names without the "on_" prefix. SetUp() makes the handlers from this list and make() the
// variables they read, so a name added here reaches both.
const char* const control_events[] = {"ctrl_up",     "end_ctrl_up",    "ctrl_down",   "end_ctrl_down",
                                      "ctrl_left",   "end_ctrl_left",  "ctrl_right",  "end_ctrl_right",
                                      "ctrl_attack", "end_ctrl_attack", "ctrl_jump",  "end_ctrl_jump",
                                      "ctrl_tongue", "end_ctrl_tongue", "process"};

// The seven controls as a mask, bit i for control i (up, down, left, right,
// attack, jump, tongue).
enum { UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8, ATTACK = 16, JUMP = 32, TONGUE = 64 };

// Each test gets a new fixture and so a new level. The log is static and outlives it, which is why
// SetUp() empties it.
class playable_custom_object_test : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		log_lines().clear();
		std::string handlers;
		for (const char* e : control_events) {
			// For "ctrl_up" this gives on_ctrl_up="rec_ctrl_up": the handler's whole formula is a
			// variable name, so firing the event yields whatever command that variable holds.
			handlers += std::string("on_") + e + "=\"rec_" + e + "\"\n";
		}
		object("hero", "is_human=\"yes\"\n" + handlers);
		object("cart", "vehicle=\"yes\"");
		lvl_.set_as_current_level();
		// Wide bounds keep the hero, placed at 0,0, well inside the level while the cycles run.
		lvl_.set_boundaries(rect(-1000, -1000, 3000, 3000));
	}

	// Without recorders: its variables can then be written.
	static player_ptr make_plain(const std::string& attrs = "", const std::string& children = "")
	{
		return player_ptr(new playable_custom_object(zml::parse_zml(
		    "[character]\ntype=\"hero\"\nx=\"0\"\ny=\"0\"\nis_human=\"true\"\n" + attrs + "\n" + children + "[/character]\n")));
	}

	// The recorders go in after construction, since an element's text cannot hold a command
	// object. The variant keeps the new command alive.
	player_ptr make(const std::string& attrs = "", const std::string& children = "")
	{
		const player_ptr p = make_plain(attrs, children);
		for (const char* e : control_events) {
			p->set_value(std::string("rec_") + e, variant(new record_command(e)));
		}
		return p;
	}

	// The local controls of the cycles to come, one mask per cycle from
	// level cycle 1 on.
	static void record_controls(const std::vector<unsigned char>& masks)
	{
		controls::set_delay(0);
		// Starts the history afresh, so masks of an earlier case are gone and the first mask
		// recorded below is the one that cycle 1 reads.
		controls::new_level(0, 1, 0);
		for (unsigned char mask : masks) {
			// The lock stands in for a keyboard: while it lives, reading the local controls
			// records its mask. It ends with each pass, so the next mask is recorded on its own.
			controls::local_controls_lock lock(mask);
			controls::read_local_controls();
		}
	}

	// Runs cycles 1 to n and answers the events of each.
	std::vector<std::vector<std::string>> run(playable_custom_object& p, int n)
	{
		std::vector<std::vector<std::string>> events;
		for (int cycle = 1; cycle <= n; ++cycle) {
			// Emptied before each cycle so that an entry of the result holds the events of that
			// cycle alone.
			log_lines().clear();
			// The cycle must be set before process(), which uses it to choose the history entry.
			// Leaving it unchanged would read the same mask again and show no change of controls.
			lvl_.set_cycle(cycle);
			p.process(lvl_);
			events.push_back(log_lines());
		}
		return events;
	}

	level lvl_;
};

// The text is not read as yes or no: "no" and "false" also build a player, while an empty
// attribute counts the same as a missing one.
TEST_F(playable_custom_object_test, any_is_human_text_builds_a_player)
{
	const struct {
		const char* attr;
		bool player;
	} cases[] = {
	    {"is_human=\"yes\"", true},
	    {"is_human=\"no\"", true},
	    {"is_human=\"false\"", true},
	    {"is_human=\"\"", false},
	    {"", false},
	};
	for (const auto& c : cases) {
		const entity_ptr e =
		    entity::build(zml::parse_zml(std::string("[character]\ntype=\"hero\"\n") + c.attr + "\n[/character]\n"));
		GTEST_ASSERT_TRUE(e);
		EXPECT_EQ(e->is_human() != nullptr, c.player) << c.attr;
		EXPECT_EQ(dynamic_cast<playable_custom_object*>(e.get()) != nullptr, c.player) << c.attr;
		if (c.player) {
			// The record refers back to the object that owns it.
			EXPECT_EQ(&e->is_human()->get_entity(), e.get());
		}
	}
}

// An event marks a change between two cycles, so a held control fires once. In the second case
// JUMP | ATTACK | UP fires up, attack, jump, by control number. When the mask drops to JUMP, only
// up and attack end, since jump is still held.
TEST_F(playable_custom_object_test, control_changes_fire_events_in_control_order_before_the_cycle)
{
	const struct {
		const char* what;
		std::vector<unsigned char> masks;
		std::vector<std::vector<std::string>> events;
	} cases[] = {
	    {"held three cycles, then let go",
	     {RIGHT, RIGHT, RIGHT, 0},
	     {{"ctrl_right", "process"}, {"process"}, {"process"}, {"end_ctrl_right", "process"}}},
	    {"pressed together",
	     {JUMP | ATTACK | UP, JUMP},
	     {{"ctrl_up", "ctrl_attack", "ctrl_jump", "process"}, {"end_ctrl_up", "end_ctrl_attack", "process"}}},
	    {"left and right together count as neither",
	     {LEFT, LEFT | RIGHT, LEFT, 0},
	     {{"ctrl_left", "process"}, {"end_ctrl_left", "process"}, {"ctrl_left", "process"},
	      {"end_ctrl_left", "process"}}},
	    {"every control at once, then none",
	     {127, 0},
	     {{"ctrl_up", "ctrl_down", "ctrl_attack", "ctrl_jump", "ctrl_tongue", "process"},
	      {"end_ctrl_up", "end_ctrl_down", "end_ctrl_attack", "end_ctrl_jump", "end_ctrl_tongue", "process"}}},
	};
	for (const auto& c : cases) {
		record_controls(c.masks);
		// A new player for each case starts with every control released, so a control held in the
		// first mask counts as a fresh press.
		const player_ptr p = make();
		EXPECT_EQ(run(*p, static_cast<int>(c.masks.size())), c.events) << c.what;
	}
}

// can_interact counts down by one each cycle and stops at 0, so 3 gives 2, 1, 0, 0. Down alone is
// vertical input 1, up alone -1, and both together 0. Unlike left and right, both still count as
// held: ctrl_down reads 1 in the third cycle.
TEST_F(playable_custom_object_test, the_cycle_keeps_the_record_and_the_settings_up_to_date)
{
	record_controls({DOWN, UP, UP | DOWN, 0});
	const player_ptr p = make();
	EXPECT_EQ(p->get_value("ctrl_reverse_ab"), variant(0));
	p->set_value("can_interact", variant(3));
	const int expected_interact[] = {2, 1, 0, 0};
	const int expected_vertical[] = {1, -1, 0, 0};
	const int expected_down[] = {1, 0, 1, 0};
	for (int cycle = 1; cycle <= 4; ++cycle) {
		lvl_.set_cycle(cycle);
		p->process(lvl_);
		EXPECT_EQ(p->get_value("can_interact"), variant(expected_interact[cycle - 1])) << cycle;
		EXPECT_EQ(p->vertical_control_input(), expected_vertical[cycle - 1]) << cycle;
		EXPECT_EQ(p->get_value("ctrl_down"), variant(expected_down[cycle - 1])) << cycle;
	}
	// The record's level id is empty until the player has been processed in a level.
	EXPECT_EQ(p->is_human()->current_level(), lvl_.id());
	EXPECT_EQ(p->get_value("player"), variant(1));
	EXPECT_EQ(p->get_value("ctrl_x"), variant(0));
	EXPECT_EQ(p->get_value("ctrl_tilt"), variant(0));
	// The rectangle is far from the player near 0,0, yet the player counts as active.
	EXPECT_TRUE(p->is_active(rect(100000, 100000, 10, 10)));
}

// A decimal loses its fraction towards zero, so raw 2700 reads back as 2 and raw -2700 as -2, and
// null becomes 0. underwater_controls keeps only whether the value is true, so the string "x"
// reads back as 1.
TEST_F(playable_custom_object_test, player_settings_read_back_as_ints)
{
	const player_ptr p = make();
	const struct {
		const char* key;
		variant value;
		variant expected;
	} cases[] = {
	    {"difficulty", variant(decimal::from_raw_value(2700)), variant(2)},
	    {"difficulty", variant(decimal::from_raw_value(-2700)), variant(-2)},
	    {"difficulty", variant(), variant(0)},
	    {"difficulty", variant(5), variant(5)},
	    {"vertical_look", variant(-40), variant(-40)},
	    {"underwater_controls", variant("x"), variant(1)},
	    {"underwater_controls", variant(0), variant(0)},
	};
	for (const auto& c : cases) {
		p->set_value(c.key, c.value);
		EXPECT_EQ(p->get_value(c.key), c.expected) << c.key << " " << c.value.to_debug_string();
	}
	EXPECT_EQ(p->vertical_look(), -40);
	// A type error is fatal.
	EXPECT_EXIT(p->set_value("difficulty", variant("hard")), ::testing::ExitedWithCode(1),
	            "ERROR: type error:  expected int but found string \\('hard'\\)");
	// Keys of its own reading table that it does not write go on to the object.
	p->set_value("player", variant(7));
	// Writing 7 does not change the answer: reading "player" still gives 1.
	EXPECT_EQ(p->get_value("player"), variant(1));
}

TEST_F(playable_custom_object_test, keyboard_and_mouse_are_read_as_they_are_now)
{
	const player_ptr p = make();
	// SDL keeps one array of key states; the test holds two keys in it.
	Uint8* keys = SDL_GetKeyState(nullptr);
	keys[SDLK_a] = 1;
	keys[SDLK_LSHIFT] = 1;
	// Key states and modifiers belong to the whole process, so the old modifiers are kept to be
	// put back.
	const SDLMod old_mod = SDL_GetModState();
	SDL_SetModState(KMOD_LSHIFT);
	const variant held = p->get_value("ctrl_keys");
	const variant mod = p->get_value("ctrl_mod_key");
	// The keys are released before the first assertion, because a failing GTEST_ASSERT leaves the
	// test at once and would keep them held for later tests.
	keys[SDLK_a] = 0;
	keys[SDLK_LSHIFT] = 0;
	SDL_SetModState(old_mod);
	GTEST_ASSERT_EQ(held.num_elements(), 2u);
	// A key with a printable character reads as that character, others as their SDL number, here
	// 304 for left shift. The list follows the key numbers, so "a" (97) comes first.
	EXPECT_EQ(held[0], variant("a"));
	EXPECT_EQ(held[1], variant(304));
	EXPECT_EQ(mod, variant(static_cast<int>(KMOD_LSHIFT)));

	// One mouse: its position and the buttons held (none here).
	const variant mice = p->get_value("ctrl_mice");
	GTEST_ASSERT_EQ(mice.num_elements(), 1u);
	EXPECT_EQ(mice[0].num_elements(), 2u);
	EXPECT_TRUE(mice[0][0].is_int());
	EXPECT_EQ(p->get_value("control_scheme"), variant(preferences::control_scheme()));
}

TEST_F(playable_custom_object_test, control_locks_hold_one_mask_per_object)
{
	controls::set_delay(0);
	controls::new_level(0, 1, 0);
	const player_ptr p = make();
	// Records one more cycle and returns the mask just stored for slot 0. With no key held, that
	// mask is what the locks in force produce.
	auto recorded = []() {
		controls::read_local_controls();
		return static_cast<int>(controls::history_entry(0, controls::history_length(0) - 1));
	};
	std::vector<variant> items;
	items.push_back(variant("ctrl_jump"));
	// A name given twice changes nothing, since the names are joined as bits: jump, jump and
	// tongue give 32 | 64 = 96.
	items.push_back(variant("ctrl_jump"));
	items.push_back(variant("ctrl_tongue"));
	p->set_value("control_lock", variant(&items));
	EXPECT_TRUE(p->has_control_lock());
	EXPECT_EQ(recorded(), JUMP | TONGUE);

	// Making the variant above took the contents of items and left it empty. The second list
	// therefore holds ctrl_up alone and its mask is 1, not 97.
	items.push_back(variant("ctrl_up"));
	p->set_value("control_lock", variant(&items));
	EXPECT_EQ(recorded(), UP);
	// The first lock went when the second came: releasing leaves none.
	p->set_value("control_lock", variant());
	EXPECT_FALSE(p->has_control_lock());
	EXPECT_EQ(recorded(), 0);

	// An object that dies lets its lock go.
	{
		// q is the only reference to this player, so the closing brace destroys it, and its lock
		// with it.
		const player_ptr q = make();
		std::vector<variant> down(1, variant("ctrl_down"));
		q->set_value("control_lock", variant(&down));
		EXPECT_EQ(recorded(), DOWN);
	}
	EXPECT_EQ(recorded(), 0);
	// Copies never hold a lock.
	std::vector<variant> right(1, variant("ctrl_right"));
	p->set_value("control_lock", variant(&right));
	const entity_ptr copy = p->clone();
	EXPECT_FALSE(static_cast<playable_custom_object&>(*copy).has_control_lock());
	p->set_value("control_lock", variant());
}

// Each EXPECT_EXIT runs its statement in a child process, so the exit does not end the loop. The
// messages are regular expressions, which is why parentheses and bars are escaped.
TEST_F(playable_custom_object_test, bad_control_locks_end_the_program)
{
	const player_ptr p = make();
	std::vector<variant> not_string(1, variant(3));
	std::vector<variant> unknown(1, variant("ctrl_fly"));
	const struct {
		variant value;
		const char* message;
	} cases[] = {
	    {variant(&not_string), "DATA ERROR: MEMBER OF control_lock LIST NOT A STRING\n"},
	    {variant(&unknown), "DATA ERROR: ILLEGAL STRING SET FOR control_lock: 'ctrl_fly' LEGAL KEYS ARE "
	                        "ctrl_\\(up\\|down\\|left\\|right\\|attack\\|jump\\)\n"},
	    {variant(4), "DATA ERROR: BAD VALUE WHEN SETTING control_lock KEY. A LIST OR NULL IS REQUIRED: 4\n"},
	};
	for (const auto& c : cases) {
		EXPECT_EXIT(p->set_value("control_lock", c.value), ::testing::ExitedWithCode(1), c.message);
	}
}

// The difficulty is read up to the first character that is no digit, so "-2x" gives -2. Default
// values are left out when writing: a difficulty of 0 gives no attribute. The destroyed ids
// "5,2,5" come back sorted and without the duplicate.
TEST_F(playable_custom_object_test, the_element_read_and_written)
{
	const struct {
		const char* attrs;
		int difficulty;
		bool underwater;
	} cases[] = {
	    {"difficulty=\"3\"\nunderwater_controls=\"yes\"", 3, true},
	    {"underwater_controls=\"no\"", 0, false},
	    {"difficulty=\"-2x\"\nunderwater_controls=\"true\"", -2, true},
	    {"", 0, false},
	};
	for (const auto& c : cases) {
		const player_ptr p = make_plain(c.attrs, "[objects_destroyed]\nlevel=\"a.cfg\"\nobjects=\"5,2,5\"\n[/objects_destroyed]\n");
		EXPECT_EQ(p->difficulty(), c.difficulty) << c.attrs;
		EXPECT_EQ(p->underwater_controls(), c.underwater) << c.attrs;
		const zml::node_ptr out = p->write_to_zml();
		// This attribute is what makes entity::build() below choose the player class again.
		EXPECT_EQ(out->attr("is_human").str(), "true");
		EXPECT_EQ(out->has_attr("difficulty"), c.difficulty != 0) << c.attrs;
		if (c.difficulty != 0) {
			EXPECT_EQ(out->attr("difficulty").str(), std::to_string(c.difficulty));
		}
		EXPECT_EQ(out->attr("underwater_controls").str(), c.underwater ? "true" : "") << c.attrs;
		const zml::const_node_ptr destroyed = out->get_child("objects_destroyed");
		GTEST_ASSERT_TRUE(destroyed);
		EXPECT_EQ(destroyed->attr("objects").str(), "2,5");
		// And back: the element builds the same player.
		const entity_ptr again = entity::build(out);
		// A cast to a reference throws when the object is of another class, so this line also
		// checks that a player was built.
		const playable_custom_object& q = dynamic_cast<const playable_custom_object&>(*again);
		EXPECT_EQ(q.difficulty(), c.difficulty);
		EXPECT_EQ(q.underwater_controls(), c.underwater);
		EXPECT_EQ(q.is_human()->get_objects_destroyed("a.cfg"), (std::vector<int>{2, 5}));
	}
}

TEST_F(playable_custom_object_test, copies_keep_the_label_record_settings_and_save_point)
{
	const player_ptr p = make("label=\"hero_1\"\ndifficulty=\"3\"\nunderwater_controls=\"yes\"");
	p->is_human()->object_destroyed("a.cfg", 4);
	p->save_game();
	const entity_ptr saved = p->save_condition();
	GTEST_ASSERT_TRUE(saved);
	for (const entity_ptr& copy : {p->clone(), p->backup()}) {
		const playable_custom_object& c = dynamic_cast<const playable_custom_object&>(*copy);
		EXPECT_EQ(c.label(), "hero_1");
		EXPECT_EQ(c.difficulty(), 3);
		EXPECT_TRUE(c.underwater_controls());
		// The copies share the very same saved object as the original; it is not copied along.
		EXPECT_EQ(c.save_condition(), saved);
		// The record of a copy must refer to the copy. Still referring to p, it would act for the
		// wrong object and could outlive it.
		EXPECT_EQ(&c.is_human()->get_entity(), &c);
		EXPECT_EQ(c.is_human()->get_objects_destroyed("a.cfg"), std::vector<int>{4});
	}
}

// Saving stores a copy of the player that has no save point itself. If it kept one, every save
// would hold the one before it, and all old states would stay in memory.
TEST_F(playable_custom_object_test, a_new_save_point_replaces_the_old_one_without_a_chain)
{
	const player_ptr p = make("label=\"hero_1\"");
	EXPECT_FALSE(p->save_condition());
	p->set_value("difficulty", variant(2));
	p->save_game();
	const entity_ptr first = p->save_condition();
	GTEST_ASSERT_TRUE(first);
	EXPECT_NE(first.get(), p.get());
	EXPECT_EQ(first->label(), "hero_1");
	EXPECT_EQ(dynamic_cast<const playable_custom_object&>(*first).difficulty(), 2);
	EXPECT_FALSE(first->save_condition());

	p->save_game();
	const entity_ptr second = p->save_condition();
	EXPECT_NE(second, first);
	EXPECT_FALSE(second->save_condition());
	// Nothing but this test holds the first save point any more.
	EXPECT_EQ(first->refcount(), 1);

	// After a death the runner saves again on the saved copy itself.
	second->save_game();
	// The saved copy can save in turn, and the new save point again has none of its own.
	EXPECT_FALSE(second->save_condition()->save_condition());
}

// The cart is a plain object and has no player record, so boarding puts a new player object of
// type "cart" in its place. The records of destroyed objects are swapped, not copied: id 7 moves
// to the vehicle and the rider's list is empty until the rider gets off.
TEST_F(playable_custom_object_test, boarding_a_vehicle_makes_a_player_of_it_with_the_riders_record)
{
	const player_ptr rider = make();
	rider->is_human()->object_destroyed("a.cfg", 7);
	lvl_.add_player(rider);
	const boost::intrusive_ptr<custom_object> cart(new custom_object("cart", 50, 0, true));
	lvl_.add_character(cart);
	cart->board_vehicle(lvl_, rider);

	const entity_ptr vehicle = lvl_.player();
	GTEST_ASSERT_TRUE(vehicle);
	EXPECT_NE(vehicle.get(), cart.get());
	EXPECT_EQ(vehicle->type_id(), "cart");
	GTEST_ASSERT_TRUE(vehicle->is_human());
	EXPECT_EQ(&vehicle->is_human()->get_entity(), vehicle.get());
	EXPECT_EQ(vehicle->is_human()->get_objects_destroyed("a.cfg"), std::vector<int>{7});
	EXPECT_TRUE(rider->is_human()->get_objects_destroyed("a.cfg").empty());
	EXPECT_EQ(dynamic_cast<const custom_object&>(*vehicle).driver(), entity_ptr(rider));
	EXPECT_FALSE(lvl_.has_character(cart));

	// Leaving hands the record back and makes the rider the player again.
	vehicle->unboard_vehicle(lvl_);
	EXPECT_EQ(lvl_.player(), entity_ptr(rider));
	EXPECT_EQ(rider->is_human()->get_objects_destroyed("a.cfg"), std::vector<int>{7});
}

} // namespace
