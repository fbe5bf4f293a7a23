// Tests of the conversation commands that need no window: transient dialogs on the level's stack in the
// order written, their lifetime, the fatal arguments, and the skip-sequence markers.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/pause_scope.hpp"
#include "gui/speech_dialog.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "support/object_type_fixture.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

using objects_test::eval_on;

// The level is made current before each test, and the skipping flag, which is set through free
// functions and not through the level, is cleared both before and after, so a test that starts
// skipping can't change the next one. The base fixture is set up first and taken down last.
class dialog_commands : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		object("talker", "on_process=\"add(vars.cycles, 1)\"");
		lvl_.set_as_current_level();
		lvl_.set_boundaries(rect(-1000, -1000, 3000, 3000));
		stop_skipping_dialogs();
	}
	void TearDown() override
	{
		stop_skipping_dialogs();
		object_type_fixture::TearDown();
	}

	// The object stands at the origin and isn't put on the level; a test that wants it there adds
	// it. cycles starts at 0 so that the type's on_process has a number to add to.
	object_ptr make()
	{
		object_ptr o(new custom_object("talker", 0, 0, true));
		o->vars()->set_value("cycles", variant(0));
		return o;
	}

	// The dialogs on the level's stack, top first; the stack is emptied.
	std::vector<boost::shared_ptr<speech_dialog>> take_stack()
	{
		std::vector<boost::shared_ptr<speech_dialog>> out;
		while (lvl_.num_speech_dialogs() > 0) {
			// The shared pointer taken here keeps the dialog alive after the level drops it, so it
			// must be copied out before the removal.
			out.push_back(lvl_.current_speech_dialog());
			lvl_.remove_speech_dialog();
		}
		return out;
	}

	level lvl_;
};

TEST_F(dialog_commands, a_transient_dialog_is_spoken_by_the_object_for_a_hundred_cycles)
{
	const object_ptr o = make();
	EXPECT_TRUE(o->execute_command(eval_on(*o, "transient_speech_dialog(['Hello', 'there'])")));
	const auto stack = take_stack();
	GTEST_ASSERT_EQ(stack.size(), 1u);
	EXPECT_EQ(stack[0]->speaker(), entity_ptr(o.get()));
	EXPECT_FALSE(stack[0]->left_side_speaking());
	// The call names no duration, so this is the default.
	EXPECT_EQ(stack[0]->expiration(), 100);
	EXPECT_EQ(stack[0]->lines(), (std::vector<std::string>{"Hello", "there"}));
	// A transient dialog on the stack doesn't count as being in a conversation.
	EXPECT_FALSE(is_in_speech_dialog());
}

TEST_F(dialog_commands, transient_dialogs_show_in_the_order_written_from_a_reversed_list)
{
	const object_ptr o = make();
	const object_ptr other = make();
	o->vars()->set_value("other", variant(other.get()));
	// A speaker or a duration holds for the pages after it until another is written: A and B get
	// other and 50, C gets self and 200.
	const variant cmds =
	    eval_on(*o, "transient_speech_dialog(vars.other, 50, ['A'], ['B'], 200, self, ['C'])");
	GTEST_ASSERT_TRUE(cmds.is_list());
	GTEST_ASSERT_EQ(cmds.num_elements(), 3u);
	// The list holds C's command first.
	const char* listed[] = {"C", "B", "A"};
	// Each command runs on an emptied stack, which shows that it carries exactly one page.
	for (std::size_t i = 0; i < 3; ++i) {
		o->execute_command(cmds[i]);
		const auto one = take_stack();
		GTEST_ASSERT_EQ(one.size(), 1u);
		EXPECT_EQ(one[0]->lines(), std::vector<std::string>{listed[i]}) << i;
	}
	// Running the list goes C, B, A, and each dialog lands on top of the one before, so A ends at
	// the top, index 0.
	o->execute_command(cmds);
	const auto stack = take_stack();
	GTEST_ASSERT_EQ(stack.size(), 3u);
	const struct {
		const char* text;
		custom_object* speaker;
		int expiration;
	} expected[] = {{"A", other.get(), 50}, {"B", other.get(), 50}, {"C", o.get(), 200}};
	for (std::size_t i = 0; i < 3; ++i) {
		EXPECT_EQ(stack[i]->lines(), std::vector<std::string>{expected[i].text}) << i;
		EXPECT_EQ(stack[i]->speaker(), entity_ptr(expected[i].speaker)) << i;
		EXPECT_EQ(stack[i]->expiration(), expected[i].expiration) << i;
	}
}

TEST_F(dialog_commands, a_transient_dialog_of_no_duration_still_expires)
{
	const object_ptr o = make();
	for (const char* call : {"transient_speech_dialog(0, ['A'])", "transient_speech_dialog(-5, ['A'])"}) {
		EXPECT_TRUE(o->execute_command(eval_on(*o, call)));
		const auto stack = take_stack();
		GTEST_ASSERT_EQ(stack.size(), 1u) << call;
		// 0 and -5 are both raised to 1, so the first process() call already reports the dialog as
		// finished.
		EXPECT_EQ(stack[0]->expiration(), 1) << call;
		EXPECT_TRUE(stack[0]->process()) << call;
	}
}

TEST_F(dialog_commands, arguments_without_a_list_make_no_dialog)
{
	const object_ptr o = make();
	for (const char* call : {"transient_speech_dialog(50)", "transient_speech_dialog(self, 20)"}) {
		// A speaker or a duration makes no command by itself. With no page the result is an empty
		// list, which runs without effect.
		const variant cmds = eval_on(*o, call);
		GTEST_ASSERT_TRUE(cmds.is_list()) << call;
		EXPECT_EQ(cmds.num_elements(), 0u) << call;
		o->execute_command(cmds);
		EXPECT_EQ(lvl_.num_speech_dialogs(), 0u) << call;
	}
}

TEST_F(dialog_commands, the_level_takes_a_transient_dialog_off_when_its_time_is_up)
{
	const object_ptr o = make();
	lvl_.add_character(o);
	o->execute_command(eval_on(*o, "transient_speech_dialog(5, ['Short'])"));
	// With a duration of 5 the dialog is still there after four cycles and gone after the fifth.
	for (int cycle = 1; cycle < 5; ++cycle) {
		lvl_.process();
		GTEST_ASSERT_EQ(lvl_.num_speech_dialogs(), 1u) << cycle;
	}
	lvl_.process();
	EXPECT_EQ(lvl_.num_speech_dialogs(), 0u);
}

TEST_F(dialog_commands, skipping_ends_a_transient_dialog_at_its_next_cycle)
{
	const object_ptr o = make();
	o->execute_command(eval_on(*o, "transient_speech_dialog(['Long'])"));
	// Skipping starts once the dialog is on the stack; a single cycle then ends it, although its
	// default duration is 100.
	start_skipping_dialogs();
	lvl_.process();
	EXPECT_EQ(lvl_.num_speech_dialogs(), 0u);
}

TEST_F(dialog_commands, bad_arguments_stop_the_program)
{
	const struct {
		const char* call;
		const char* message;
	} cases[] = {
	    {"transient_speech_dialog('Hello')", "UNRECOGNIZED ARGUMENT to transient_speech_dialog: 'Hello'"},
	    {"transient_speech_dialog(2.5, ['x'])", "UNRECOGNIZED ARGUMENT to transient_speech_dialog: 2.5"},
	    {"transient_speech_dialog(['x'], null())",
	     "UNRECOGNIZED ARGUMENT to transient_speech_dialog: \\(null\\)"},
	    {"transient_speech_dialog({'a' -> 1})", "UNRECOGNIZED ARGUMENT to transient_speech_dialog: \\{"},
	    {"transient_speech_dialog([1])", "expected string but found int"},
	};
	// Evaluation alone must stop the program, as no command is executed here. The messages are
	// regular expressions, hence the escaped brackets, and EXPECT_DEATH runs its statement in a
	// child process, so the loop can go on.
	for (const auto& c : cases) {
		const object_ptr o = make();
		EXPECT_DEATH(eval_on(*o, c.call), c.message) << c.call;
	}
}

TEST_F(dialog_commands, a_conversation_checks_nothing_until_it_runs)
{
	const object_ptr o = make();
	for (const char* call : {"speech_dialog(1, 'x', null())", "paused_speech_dialog([[1]])"}) {
		// Evaluation only wraps the arguments in a command object. Neither the wrong kinds nor the
		// nested list are noticed yet, and the stack stays empty.
		const variant cmd = eval_on(*o, call);
		EXPECT_TRUE(cmd.is_callable()) << call;
		EXPECT_EQ(lvl_.num_speech_dialogs(), 0u) << call;
	}
}

TEST_F(dialog_commands, a_page_element_that_is_no_text_is_a_type_error_when_the_page_comes)
{
	const struct {
		const char* call;
		const char* message;
	} cases[] = {
	    {"speech_dialog([['A list first']])", "expected string but found list"},
	    {"speech_dialog(['Fine', 3])", "expected string but found int"},
	    {"paused_speech_dialog(['Fine', self])", "expected string but found"},
	};
	for (const auto& c : cases) {
		const object_ptr o = make();
		// This stands outside EXPECT_DEATH because making the command must succeed; only running
		// it stops the program.
		const variant cmd = eval_on(*o, c.call);
		EXPECT_DEATH(o->execute_command(cmd), c.message) << c.call;
	}
}

TEST_F(dialog_commands, the_end_of_a_skip_sequence_stops_skipping_and_its_start_does_not)
{
	const object_ptr o = make();
	start_skipping_dialogs();
	// Skipping is already on when the start marker runs, so this shows that the marker doesn't
	// clear it.
	o->execute_command(eval_on(*o, "begin_skip_dialog_sequence()"));
	EXPECT_TRUE(is_skipping_dialogs());
	o->execute_command(eval_on(*o, "end_skip_dialog_sequence()"));
	EXPECT_FALSE(is_skipping_dialogs());
}

} // namespace
