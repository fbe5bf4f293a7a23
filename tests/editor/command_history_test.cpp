// Tests of the editor's undo and redo stacks: a table of operation sequences over commands that log what
// they do, the folding of groups with its freeze calls, and the change counter.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editor/command_history.hpp"

namespace
{

// Each command appends "+name" when done and "-name" when undone; the freeze
// hook appends "F" and "f".
struct logged_history {
	std::vector<std::string> log;
	int refreshes = 0;
	command_history history{[this](bool on) { log.push_back(on ? "F" : "f"); }, [this] { ++refreshes; }};

	void execute(const std::string& name, int kind = COMMAND_PLAIN)
	{
		history.execute_command([this, name] { log.push_back("+" + name); },
		                        [this, name] { log.push_back("-" + name); }, kind);
	}
	// Words: "x:NAME" executes, "sel:NAME" executes a selection command, "u" undoes, "r" redoes, "(" opens a
	// group, ")" closes it, "s" saves.
	void run(const std::string& script)
	{
		std::istringstream in(script);
		std::string word;
		while (in >> word) {
			if (word.rfind("x:", 0) == 0) {
				execute(word.substr(2));
			} else if (word.rfind("sel:", 0) == 0) {
				execute(word.substr(4), COMMAND_SELECTION);
			} else if (word == "u") {
				history.undo();
			} else if (word == "r") {
				history.redo();
			} else if (word == "(") {
				history.begin_command_group();
			} else if (word == ")") {
				history.end_command_group();
			} else if (word == "s") {
				history.mark_saved();
			} else {
				FAIL() << "unknown word " << word;
			}
		}
	}
	std::string joined() const
	{
		std::string out;
		for (const std::string& s : log) {
			out += (out.empty() ? "" : " ") + s;
		}
		return out;
	}
};

struct sequence_case {
	const char* script;
	const char* log;
	std::size_t undo_size, redo_size;
	int counter;
};

TEST(command_history, sequences)
{
	const sequence_case cases[] = {
	    {"u r", "", 0, 0, 0},
	    {"x:A u", "+A -A", 0, 1, 0},
	    {"x:A u r", "+A -A +A", 1, 0, 1},
	    {"x:A u u r r", "+A -A +A", 1, 0, 1},
	    // Executing after an undo empties the redo stack.
	    {"x:A x:B u x:C", "+A +B -B +C", 2, 0, 2},
	    {"x:A x:B u x:C u u", "+A +B -B +C -C -A", 0, 2, 0},
	    {"x:A x:B u x:C r", "+A +B -B +C", 2, 0, 2},
	    // An empty group leaves no entry but still freezes and releases.
	    {"( )", "F f", 0, 0, 0},
	    {"x:A ( ) u", "+A F f -A", 0, 1, 0},
	    // Three commands fold into one entry, undone newest first inside a freeze.
	    {"( x:A x:B x:C )", "F +A +B +C f", 1, 0, 3},
	    // Undone, the group gives back the level as it was: nothing to save.
	    {"( x:A x:B x:C ) u", "F +A +B +C f F -C -B -A f", 0, 1, 0},
	    {"( x:A x:B x:C ) u r", "F +A +B +C f F -C -B -A f F +A +B +C f", 1, 0, 3},
	    // Nested groups fold from the inside out into a single entry.
	    {"( x:A ( x:B ) )", "F +A F +B f f", 1, 0, 2},
	    {"( x:A ( x:B ) ) u", "F +A F +B f f F F -B f -A f", 0, 1, 0},
	    {"x:A ( x:B ) u u", "+A F +B f F -B f -A", 0, 2, 0},
	    // The counter after a save.
	    {"x:A s x:B u", "+A +B -B", 1, 1, 0},
	    {"x:A s u", "+A -A", 0, 1, -1},
	    {"x:A s u r", "+A -A +A", 1, 0, 0},
	    {"x:A x:B s u u r", "+A +B -B -A +A", 1, 1, -1},
	    // An edit after undoing past the save drops the saved state for good,
	    // though the count of commands done and undone adds up to nothing.
	    {"x:A s u x:B", "+A -A +B", 1, 0, 2},
	    {"x:A s u x:B u", "+A -A +B -B", 0, 1, 1},
	    {"s x:A u x:B u", "+A -A +B -B", 0, 1, 0},
	    // A group saved in the middle cannot be undone to that state; saved after
	    // it closes, it can.
	    {"( x:A s x:B ) u r", "F +A +B f F -B -A f F +A +B f", 1, 0, 3},
	    {"( x:A x:B ) s u r", "F +A +B f F -B -A f F +A +B f", 1, 0, 0},
	    // A selection is undone like any command but changes nothing to save.
	    {"sel:S", "+S", 1, 0, 0},
	    {"x:A sel:S u", "+A +S -S", 1, 1, 1},
	    {"( x:A sel:S )", "F +A +S f", 1, 0, 1},
	    {"x:A s u sel:S", "+A -A +S", 1, 0, 1},
	};
	for (const sequence_case& c : cases) {
		SCOPED_TRACE(c.script);
		logged_history h;
		h.run(c.script);
		EXPECT_EQ(h.joined(), c.log);
		EXPECT_EQ(h.history.undo_stack().size(), c.undo_size);
		EXPECT_EQ(h.history.redo_stack().size(), c.redo_size);
		EXPECT_EQ(h.history.unsaved_changes(), c.counter);
		EXPECT_EQ(h.history.open_groups(), 0u);
	}
}

TEST(command_history, undo_and_redo_refresh_only_when_they_act)
{
	logged_history h;
	h.run("u r");
	EXPECT_EQ(h.refreshes, 0);
	h.run("x:A u r");
	EXPECT_EQ(h.refreshes, 2);
}

TEST(command_history, folded_group_is_a_plain_entry_and_a_drag_keeps_its_kind)
{
	logged_history h;
	h.execute("drag", COMMAND_OBJECT_DRAG);
	GTEST_ASSERT_EQ(h.history.undo_stack().size(), 1u);
	EXPECT_EQ(h.history.undo_stack().back().kind, COMMAND_OBJECT_DRAG);
	h.history.undo();
	GTEST_ASSERT_EQ(h.history.redo_stack().size(), 1u);
	EXPECT_EQ(h.history.redo_stack().back().kind, COMMAND_OBJECT_DRAG);
	h.history.redo();
	h.run("( x:A x:B )");
	EXPECT_EQ(h.history.undo_stack().back().kind, COMMAND_PLAIN);
}

TEST(command_history, a_throwing_undo_leaves_both_stacks)
{
	command_history history;
	history.execute_command([] {}, [] { throw std::runtime_error("undo failed"); });
	EXPECT_THROW(history.undo(), std::runtime_error);
	EXPECT_EQ(history.undo_stack().size(), 1u);
	EXPECT_EQ(history.redo_stack().size(), 0u);
	EXPECT_EQ(history.unsaved_changes(), 1) << "the level may be half undone: it is not the saved one";
}

TEST(command_history, group_scope_closes_when_the_body_throws)
{
	logged_history h;
	try {
		command_history::group_scope group(h.history);
		h.execute("A");
		throw std::runtime_error("script failed");
	} catch (const std::runtime_error&) {
	}
	EXPECT_EQ(h.history.open_groups(), 0u);
	EXPECT_EQ(h.joined(), "F +A f");
	EXPECT_EQ(h.history.undo_stack().size(), 1u);
}

TEST(command_history, execute_functions_runs_in_order)
{
	std::string out;
	execute_functions({[&] { out += "a"; }, [&] { out += "b"; }, [&] { out += "c"; }});
	EXPECT_EQ(out, "abc");
	execute_functions({});
	EXPECT_EQ(out, "abc");
}

TEST(command_history_death, closing_without_an_open_group_is_fatal)
{
	command_history history;
	EXPECT_DEATH(history.end_command_group(), "ASSERT NE FAILED: .*undo_commands_groups_.empty\\(\\).*true");
}

} // namespace
