// Tests of the player record: controls read from the history, and the lists of destroyed objects.
#include "objects/player_info.hpp"

#include "core/asserts.hpp"

#include <boost/lexical_cast.hpp>

#include "zml/zml_parser.hpp"
#include <gtest/gtest.h>

#include "game/controls.hpp"
#include "support/objects_test_support.hpp"

using objects_test::make_node;

namespace
{

class player_object : public objects_test::test_object
{
  public:
	player_object() : test_object(objects_test::make_frame({{"id", "stand"}}), 0, 0), info_(*this) {}
	const player_info* is_human() const override { return &info_; }
	player_info* is_human() override { return &info_; }
	player_info info_;
};

std::vector<bool> controls_of(const entity& e)
{
	std::vector<bool> res;
	for (int i = 0; i < entity::NUM_CONTROLS; ++i) {
		res.push_back(e.control_status(static_cast<entity::CONTROL_ITEM>(i)));
	}
	return res;
}

TEST(player_info, controls_come_from_the_history_of_the_slot)
{
	// Level cycle n reads the history entry recorded n cycles after the start.
	const unsigned char recorded[] = {0x2C, 0x04, 0x7F, 0x08};
	controls::set_delay(0);
	controls::new_level(0, 1, 0);
	for (unsigned char mask : recorded) {
		controls::local_controls_lock lock(mask);
		controls::read_local_controls();
	}

	boost::intrusive_ptr<player_object> player(new player_object);
	const struct {
		int cycle;
		// up, down, left, right, attack, jump, tongue
		std::vector<bool> expected;
	} cases[] = {
	    {1, {false, false, false, false, false, true, false}},
	    {2, {false, false, true, false, false, false, false}},
	    {3, {true, true, false, false, true, true, true}},
	    {4, {false, false, false, true, false, false, false}},
	    // Before the first entry every control is released.
	    {0, {false, false, false, false, false, false, false}},
	};
	for (const auto& c : cases) {
		player->read_controls(c.cycle);
		EXPECT_EQ(controls_of(*player), c.expected) << "cycle " << c.cycle;
	}

	// Another object keeps its own controls.
	objects_test::test_object_ptr other(new objects_test::test_object(objects_test::make_frame({}), 0, 0));
	other->set_control_status(entity::CONTROL_JUMP, true);
	other->read_controls(1);
	EXPECT_TRUE(other->control_status(entity::CONTROL_JUMP));
	EXPECT_FALSE(other->control_status(entity::CONTROL_UP));
}

TEST(player_info, destroyed_objects_are_sorted_once_asked_for_or_written)
{
	boost::intrusive_ptr<player_object> player(new player_object);
	player_info& info = player->info_;
	EXPECT_EQ(&info.get_entity(), player.get());
	for (int id : {5, 2, 5}) {
		info.object_destroyed("forest", id);
	}
	info.object_destroyed("Forest", -3);
	EXPECT_EQ(info.get_objects_destroyed("forest"), (std::vector<int>{2, 5}));
	// Asking for a level makes no list: a player taken out of a level and put back
	// in the editor must be saved as it was.
	EXPECT_TRUE(info.get_objects_destroyed("cave").empty());

	zml::node_ptr node = make_node("character", {});
	info.write(node);
	const zml::node::child_list& written = node->children();
	GTEST_ASSERT_EQ(written.size(), 2u);
	const struct {
		const char* level;
		const char* objects;
	} expected[] = {{"Forest", "-3"}, {"forest", "2,5"}};
	for (std::size_t i = 0; i < written.size(); ++i) {
		EXPECT_EQ(written[i]->name(), "objects_destroyed");
		EXPECT_EQ(written[i]->attr("level").str(), expected[i].level);
		EXPECT_EQ(written[i]->attr("objects").str(), expected[i].objects);
	}

	// Read back, the record holds the same lists and adds nothing.
	boost::intrusive_ptr<player_object> again(new player_object);
	player_info copy(*again, node);
	for (const char* level : {"Forest", "cave", "forest"}) {
		EXPECT_EQ(copy.get_objects_destroyed(level), info.get_objects_destroyed(level)) << level;
	}
	EXPECT_EQ(copy.player_slot(), 0);
	EXPECT_EQ(copy.current_level(), "");
}

TEST(player_info, reading_lists_from_a_saved_player)
{
	zml::node_ptr node = make_node("character", {});
	node->add_child(make_node("objects_destroyed", {{"level", "a"}, {"objects", " 4, ,1,4"}}));
	node->add_child(make_node("objects_destroyed", {{"level", "b"}, {"objects", "7"}}));
	node->add_child(make_node("objects_destroyed", {{"level", "b"}, {"objects", "8,9"}}));
	node->add_child(make_node("objects_destroyed", {{"objects", "3"}}));
	node->add_child(make_node("objects_destroyed", {{"level", "c"}}));

	boost::intrusive_ptr<player_object> player(new player_object);
	player_info info(*player, node);
	zml::node_ptr out = make_node("character", {});
	info.write(out);
	std::vector<std::pair<std::string, std::string>> lists;
	for (const zml::node_ptr& child : out->children()) {
		lists.emplace_back(child->attr("level").str(), child->attr("objects").str());
	}
	// The later child for a level wins; no "level" files under the empty id.
	const std::vector<std::pair<std::string, std::string>> expected = {
	    {"", "3"}, {"a", "1,4"}, {"b", "8,9"}, {"c", ""}};
	EXPECT_EQ(lists, expected);

	// A piece that is no integer is a data error naming the save's file and line, the level and the text.
	const struct {
		const char* objects;
		const char* message;
	} bad_cases[] = {
	    {"1,x", "DATA ERROR: save.cfg line 3: BAD OBJECT ID IN objects_destroyed OF LEVEL 'a': '1,x'"},
	    {"2, 3.5", "DATA ERROR: save.cfg line 3: BAD OBJECT ID IN objects_destroyed OF LEVEL 'a': '2, 3.5'"},
	    {"99999999999",
	     "DATA ERROR: save.cfg line 3: BAD OBJECT ID IN objects_destroyed OF LEVEL 'a': '99999999999'"},
	};
	for (const auto& c : bad_cases) {
		const zml::node_ptr bad = zml::parse_zml_of_file(
		    "save.cfg", std::string("[character]\n[objects_destroyed]\nobjects=\"") + c.objects +
		                    "\"\nlevel=\"a\"\n[/objects_destroyed]\n[/character]\n");
		try {
			const data_errors_unwind_scope unwind;
			player_info info(*player, bad);
			ADD_FAILURE() << "read " << c.objects;
		} catch (const data_error& e) {
			EXPECT_EQ(std::string(e.what()), c.message);
		}
	}
}

TEST(player_info, lists_change_hands)
{
	boost::intrusive_ptr<player_object> driver(new player_object), vehicle(new player_object);
	driver->info_.object_destroyed("a", 1);
	vehicle->info_.object_destroyed("b", 2);
	driver->info_.set_player_slot(1);
	driver->info_.swap_objects_destroyed(vehicle->info_);
	EXPECT_EQ(driver->info_.get_objects_destroyed("b"), std::vector<int>{2});
	EXPECT_TRUE(driver->info_.get_objects_destroyed("a").empty());
	EXPECT_EQ(vehicle->info_.get_objects_destroyed("a"), std::vector<int>{1});
	// The slot stays with its record.
	EXPECT_EQ(driver->info_.player_slot(), 1);
	EXPECT_EQ(vehicle->info_.player_slot(), 0);
}

} // namespace
