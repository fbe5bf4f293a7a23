// Tests of the editor's commands on selected objects: duplicating with a copy that finds no room,
// grouping, and dragging with its dead zone, truncating snap and one undo entry per drag.
#include <SDL.h>

#include <gtest/gtest.h>

#include "editor/editor.hpp"
#include "objects/custom_object.hpp"
#include "tests/editor/support/editor_fixture.hpp"

namespace
{

// 1024 by 768, empty above y = 512 and solid ground below it and on past the bottom edge, with two markers
// 64 pixels apart in the air and a crate buried in the ground.
std::string objects_level()
{
	const std::string rows = editor_test::ground_rows(40, 16);
	return "[level]\nid=\"edit-o.cfg\"\ndimensions=\"0,0,1023,767\"\n[tile_map]\nx=\"0\"\ny=\"0\"\nzorder="
	       "\"0\"\n"
	       "tiles=\"\n" +
	       rows +
	       "\"\n[/tile_map]\n"
	       "[character]\ntype=\"patrol_marker\"\nx=\"64\"\ny=\"32\"\nlabel=\"first\"\n[/character]\n"
	       "[character]\ntype=\"patrol_marker\"\nx=\"128\"\ny=\"96\"\nlabel=\"second\"\n[/character]\n"
	       "[character]\ntype=\"crate\"\nx=\"500\"\ny=\"700\"\nlabel=\"buried\"\n[/character]\n"
	       "[/level]\n";
}

// Holds the two markers and the crate by pointer from SetUp on, so a test can follow the same
// objects through drags, undo and redo.
class editor_objects : public editor_test::fixture
{
  protected:
	void SetUp() override
	{
		editor_test::fixture::SetUp();
		// A prop with a position variable, which moves along with it.
		write("data/objects/props/patrol_marker.cfg",
		      "[custom_object]\nid=\"patrol_marker\"\n[editor_info]\ncategory=\"props\"\n"
		      "[var]\nname=\"turn_x\"\ntype=\"x\"\n[/var]\n[/editor_info]\n[vars]\nturn_x=\"300\"\n[/vars]\n"
		      "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
		      "[/custom_object]\n");
		// The prop's file has to be written before this level is opened, because two of the
		// level's characters are of that type.
		write("data/level/edit-o.cfg", objects_level());
		open("edit-o.cfg");
		first_ = lvl().get_entity_by_label("first");
		second_ = lvl().get_entity_by_label("second");
		buried_ = lvl().get_entity_by_label("buried");
		// A fatal failure in SetUp makes googletest skip the test body, so no test runs with a
		// null marker; TearDown still runs.
		ASSERT_TRUE(first_ && second_ && buried_);
	}
	void TearDown() override
	{
		// SDL keeps the modifier state for the whole process, so a ctrl left held here would leak
		// into the next test.
		SDL_SetModState(KMOD_NONE);
		// googletest destroys the fixture object only after TearDown, so without these resets the
		// pointers would still hold the entities while the base tears down.
		first_.reset();
		second_.reset();
		buried_.reset();
		editor_test::fixture::TearDown();
	}
	level& lvl() { return editor_->get_level(); }
	// Replaces the selection instead of adding to it; an empty list leaves nothing selected, which
	// the tests of commands without effect rely on.
	void select(const std::vector<entity_ptr>& objects)
	{
		lvl().editor_clear_selection();
		for (const entity_ptr& e : objects) {
			lvl().editor_select_object(e);
		}
	}
	// Presses on the first marker at (70, 40) and holds it there.
	void press()
	{
		select({first_, second_});
		lvl().set_editor_highlight(first_);
		editor_->start_drag(70, 40);
	}
	static point at(const entity_ptr& e) { return point(e->x(), e->y()); }

	entity_ptr first_, second_, buried_;
};

TEST_F(editor_objects, a_twenty_frame_drag_leaves_one_entry)
{
	const point first_start = at(first_), second_start = at(second_);
	press();
	std::vector<int> reached;
	for (int frame = 0; frame < 20; ++frame) {
		// The cursor gains 6 pixels a frame and the marker's position is cut to the 32 pixel grid:
		// frame 6 gives 64 + 36 = 100, so 96; frame 11 gives 130, so 128; frame 16 gives 160. The
		// last frame's 178 still gives 160.
		editor_->drag_selection(70 + 6 * frame, 40);
		if (reached.empty() || reached.back() != first_->x()) {
			reached.push_back(first_->x());
		}
	}
	// 64, then three grid positions further; the other marker keeps its distance.
	EXPECT_EQ(reached, (std::vector<int>{64, 96, 128, 160}));
	EXPECT_EQ(at(first_), point(160, 32));
	EXPECT_EQ(at(second_), point(160 + 64, 96));
	// Fatal, because the next line calls back(), which is undefined on an empty stack.
	GTEST_ASSERT_EQ(editor_->history().undo_stack().size(), 1u);
	EXPECT_EQ(editor_->history().undo_stack().back().kind, COMMAND_OBJECT_DRAG);
	EXPECT_TRUE(editor_->history().redo_stack().empty());
	EXPECT_EQ(editor_->unsaved_changes(), 1);
	EXPECT_EQ(first_->get_value("turn_x").as_int(), 300 + 96) << "the position variable moved along once";

	editor_->undo();
	EXPECT_EQ(at(first_), first_start);
	EXPECT_EQ(at(second_), second_start);
	EXPECT_EQ(first_->get_value("turn_x").as_int(), 300);
	EXPECT_EQ(editor_->unsaved_changes(), 0);
	editor_->redo();
	EXPECT_EQ(at(first_), point(160, 32));
	EXPECT_EQ(at(second_), point(224, 96));

	// A new press starts a new entry.
	press();
	// The redone drag is on top of the stack again, so this would show a new drag merging into it.
	// 40 pixels are enough to move the marker: 160 + 40 = 200 snaps to 192.
	editor_->drag_selection(70 + 40, 40);
	EXPECT_EQ(editor_->history().undo_stack().size(), 2u);
}

// dx and dy are the cursor's offset from the press, x and y the place expected of the first
// marker, and entries the undo entries the drag adds: 0 when nothing moved.
struct drag_case {
	int dx, dy;
	bool ctrl;
	int x, y;
	std::size_t entries;
};

TEST_F(editor_objects, the_dead_zone_and_the_snap)
{
	// Without ctrl the new position is snapped, not the offset, and it is cut toward zero: 64 - 33
	// = 31 gives 0, and 64 - 70 = -6 gives 0 as well, not -32. With ctrl there is no snap, so an
	// offset of 5 lands on 69, while -4, 4 stays inside the dead zone.
	const drag_case cases[] = {
	    {3, 3, false, 64, 32, 0},  {-4, 4, true, 64, 32, 0},    {5, 0, true, 69, 32, 1},
	    {31, 0, false, 64, 32, 0}, {32, 0, false, 96, 32, 1},   {-33, 0, false, 0, 32, 1},
	    {-70, 0, false, 0, 32, 1}, {-96, 0, false, -32, 32, 1}, {0, -40, false, 64, 0, 1},
	};
	for (const drag_case& c : cases) {
		SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + (c.ctrl ? " ctrl" : ""));
		// Back where the marker stood before the previous case.
		while (!editor_->history().undo_stack().empty()) {
			editor_->undo();
		}
		GTEST_ASSERT_EQ(at(first_), point(64, 32));
		const std::size_t before = editor_->history().undo_stack().size();
		press();
		// The drag reads ctrl from SDL's state and not from an argument, so it is set just before
		// the call and cleared at the end of the case.
		SDL_SetModState(c.ctrl ? KMOD_LCTRL : KMOD_NONE);
		editor_->drag_selection(70 + c.dx, 40 + c.dy);
		EXPECT_EQ(at(first_), point(c.x, c.y));
		EXPECT_EQ(editor_->history().undo_stack().size(), before + c.entries);
		SDL_SetModState(KMOD_NONE);
	}
}

TEST_F(editor_objects, duplicating_adds_the_copies_that_find_room_as_one_command)
{
	// The crate stands between the markers, so the test also shows that a copy without room
	// doesn't stop the ones after it.
	select({first_, buried_, second_});
	const std::size_t objects = lvl().get_chars().size();
	editor_->duplicate_selection();
	EXPECT_EQ(lvl().get_chars().size(), objects + 2) << "the buried crate's copy finds no room";
	GTEST_ASSERT_EQ(editor_->history().undo_stack().size(), 1u);
	// Copies are appended to the level's characters, so the last two are the new ones. Holding
	// them here keeps them alive through the undo, for the comparison by pointer after the redo.
	std::vector<entity_ptr> copies(lvl().get_chars().end() - 2, lvl().get_chars().end());
	EXPECT_EQ(copies[0]->type_id(), "patrol_marker");
	EXPECT_NE(copies[0]->label(), first_->label());
	editor_->undo();
	EXPECT_EQ(lvl().get_chars().size(), objects);
	editor_->redo();
	GTEST_ASSERT_EQ(lvl().get_chars().size(), objects + 2);
	EXPECT_EQ(lvl().get_chars()[objects], copies[0]) << "the very same copies come back";
	EXPECT_EQ(lvl().get_chars()[objects + 1], copies[1]);

	select({});
	editor_->duplicate_selection();
	EXPECT_EQ(editor_->history().undo_stack().size(), 1u) << "an empty selection copies nothing: no command";
	EXPECT_EQ(lvl().get_chars().size(), objects + 2);
}

TEST_F(editor_objects, grouping_moves_the_selection_into_a_new_group_and_back)
{
	const int old_group = lvl().add_group();
	// One object starts in a group and two in none, so the undo has to restore each object's own
	// former group and can't simply reset them all to -1.
	lvl().set_character_group(first_, old_group);
	select({first_, second_, buried_});
	editor_->group_selection();
	// A group's number is its index in groups(), and a new one goes at the end.
	const int group = int(lvl().groups().size()) - 1;
	EXPECT_NE(group, old_group);
	for (const entity_ptr& e : {first_, second_, buried_}) {
		EXPECT_EQ(e->group(), group);
	}
	editor_->undo();
	EXPECT_EQ(first_->group(), old_group);
	EXPECT_EQ(second_->group(), -1);
	EXPECT_EQ(buried_->group(), -1);
	EXPECT_EQ(int(lvl().groups().size()), group + 1) << "the new group stays allocated";

	select({});
	editor_->group_selection();
	EXPECT_EQ(int(lvl().groups().size()), group + 1) << "nothing to group: no group made";
	EXPECT_EQ(editor_->history().undo_stack().size(), 0u) << "nor a command";
	EXPECT_EQ(editor_->history().redo_stack().size(), 1u) << "the grouping undone can still be redone";
}

} // namespace
