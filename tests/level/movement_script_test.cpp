// Tests of movement scripts: the node both ways, choosing targets, installing handlers and undoing them.
#include "level/movement_script.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "objects/object_events.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

// A test object with its own handler per event id.
class handler_object : public objects_test::test_object
{
  public:
	handler_object()
	    : objects_test::test_object(objects_test::make_frame({{"image", "none.png"}, {"w", "4"}, {"h", "4"}}),
	                                0, 0)
	{
	}
	// An id with no entry gives a null pointer, the same answer as for an object that never had
	// that handler.
	game_logic::const_formula_ptr get_event_handler(int id) const override
	{
		const auto i = handlers_.find(id);
		return i == handlers_.end() ? game_logic::const_formula_ptr() : i->second;
	}
	// A null formula erases the entry instead of storing it, so putting back "no handler" leaves
	// the map as it was before the script.
	void set_event_handler(int id, game_logic::const_formula_ptr f) override
	{
		if (f) {
			handlers_[id] = f;
		} else {
			handlers_.erase(id);
		}
	}
	// The handler's text for an event name; "-" for none.
	std::string handler(const std::string& event) const
	{
		const game_logic::const_formula_ptr f = get_event_handler(get_object_event_id(event));
		return f ? f->str() : "-";
	}

  private:
	std::map<int, game_logic::const_formula_ptr> handlers_;
};

typedef boost::intrusive_ptr<handler_object> handler_object_ptr;

// The text passes through a zml value, the form in which the formula constructor takes it here.
game_logic::const_formula_ptr formula_of(const std::string& text)
{
	return game_logic::const_formula_ptr(new game_logic::formula(zml::value(text)));
}

// Formulas are parsed while the script is built, so a malformed target throws from here and not
// from begin_execution.
movement_script read(const std::string& text)
{
	return movement_script(zml::parse_zml(text));
}

// The context of a begin_script command: names a, b and c are objects, "both" a list.
class script_test : public ::testing::Test
{
  protected:
	script_test() : a_(new handler_object), b_(new handler_object), c_(new handler_object)
	{
		// The number, the text and the null stand between the two objects to show that list items
		// which are not objects are passed over.
		std::vector<variant> both = {variant(a_.get()), variant(3), variant("text"), variant(b_.get()),
		                             variant()};
		context_.add("a", variant(a_.get())).add("b", variant(b_.get())).add("c", variant(c_.get()));
		context_.add("both", variant(&both));
		std::vector<variant> empty;
		context_.add("nothing", variant(&empty));
		// These are the values the tests expect back once a script has ended: "1" for a, "2" for
		// b, and "-" for c, which starts without handlers.
		a_->set_event_handler(get_object_event_id("process"), formula_of("1"));
		a_->set_event_handler(get_object_event_id("x_custom_event"), formula_of("11"));
		b_->set_event_handler(get_object_event_id("process"), formula_of("2"));
	}

	handler_object_ptr a_, b_, c_;
	game_logic::map_formula_callable context_;
};

} // namespace

TEST_F(script_test, reads_and_writes_the_node)
{
	// Of the first modification's attributes only on_process and on_x_custom_event become
	// handlers. A bare on_ names no event, On_create fails on its capital letter, and other lacks
	// the prefix.
	const movement_script s =
	    read("[script]\nid=\"walk\"\nunknown=\"x\"\n"
	         "[modification]\ntarget=\"a\"\non_process=\"5\"\non_=\"ignored\"\nOn_create=\"no\"\n"
	         "on_x_custom_event=\"\"\nother=\"kept out\"\n[/modification]\n"
	         "[modification]\non_create=\"7\"\n[/modification]\n[other]\n[/other]\n[/script]\n");
	EXPECT_EQ(s.id(), "walk");
	GTEST_ASSERT_EQ(s.modifications().size(), 2u);
	const auto& m = s.modifications()[0];
	ASSERT_TRUE(m.target);
	EXPECT_EQ(m.target->str(), "a");
	GTEST_ASSERT_EQ(m.handlers.size(), 2u);
	EXPECT_EQ(m.handlers.at("process")->str(), "5");
	// An empty text is kept as a null formula under its event name. at() would throw if the key
	// had been dropped, and the null is what later removes a handler.
	EXPECT_FALSE(m.handlers.at("x_custom_event"));
	EXPECT_FALSE(s.modifications()[1].target);

	const zml::node_ptr n = s.write();
	EXPECT_EQ(n->name(), "script");
	EXPECT_EQ(n->attr("id").str(), "walk");
	// Only what the script understood is written, so the unknown attribute and the [other] child
	// do not survive a read and a write.
	EXPECT_FALSE(n->has_attr("unknown"));
	GTEST_ASSERT_EQ(n->children().size(), 2u);
	const zml::node& w = *n->children()[0];
	EXPECT_EQ(w.attr("target").str(), "a");
	EXPECT_EQ(w.attr("on_process").str(), "5");
	// The count shows that the attribute is really present, which the empty text checked next does
	// not prove by itself.
	EXPECT_TRUE(w.attributes().count("on_x_custom_event"));
	EXPECT_EQ(w.attr("on_x_custom_event").str(), "");
	EXPECT_FALSE(w.attributes().count("other"));
	EXPECT_FALSE(w.attributes().count("on_"));
	// A modification without a target is written with an empty one, and reading that back gives a
	// null target again.
	EXPECT_TRUE(n->children()[1]->attributes().count("target"));
	EXPECT_EQ(n->children()[1]->attr("target").str(), "");

	const movement_script back(n);
	EXPECT_EQ(back.id(), "walk");
	GTEST_ASSERT_EQ(back.modifications().size(), 2u);
	EXPECT_EQ(back.modifications()[0].target->str(), "a");
	EXPECT_EQ(back.modifications()[0].handlers.at("process")->str(), "5");
	EXPECT_FALSE(back.modifications()[1].target);
	EXPECT_EQ(back.modifications()[1].handlers.at("create")->str(), "7");
}

TEST_F(script_test, targets_choose_the_game_objects)
{
	struct row {
		const char* target;
		std::string a, b, c; // own "process" handler while the script runs
	};
	// Only objects directly in the value are changed: in "[c, 4, [a]]" c gets "9", the 4 is
	// skipped and the nested list is not entered, so a keeps "1". Null and empty values choose
	// nothing and raise no error.
	const row rows[] = {
	    {"a", "9", "2", "-"},       {"both", "9", "9", "-"}, {"null()", "1", "2", "-"},
	    {"nothing", "1", "2", "-"}, {"{}", "1", "2", "-"},   {"[c, 4, [a]]", "1", "2", "9"},
	};
	for (const row& r : rows) {
		const movement_script s = read(std::string("[script]\nid=\"s\"\n[modification]\ntarget=\"") +
		                               r.target + "\"\non_process=\"9\"\n[/modification]\n[/script]\n");
		{
			// The returned pointer is what keeps the changes in place. It goes out of scope at the
			// end of this block, which ends the script before the checks on the old handlers.
			const active_movement_script_ptr running = s.begin_execution(context_);
			EXPECT_EQ(a_->handler("process"), r.a) << r.target;
			EXPECT_EQ(b_->handler("process"), r.b) << r.target;
			EXPECT_EQ(c_->handler("process"), r.c) << r.target;
		}
		EXPECT_EQ(a_->handler("process"), "1") << r.target;
		EXPECT_EQ(b_->handler("process"), "2") << r.target;
		EXPECT_EQ(c_->handler("process"), "-") << r.target;
	}
}

TEST_F(script_test, empty_handler_removes_and_end_puts_back)
{
	const movement_script s =
	    read("[script]\nid=\"s\"\n[modification]\ntarget=\"[a, c]\"\non_process=\"\"\n"
	         "on_x_custom_event=\"12\"\non_x_new_event=\"13\"\n[/modification]\n[/script]\n");
	active_movement_script_ptr running = s.begin_execution(context_);
	// The empty on_process takes a's handler away while the script runs, rather than leaving "1"
	// in place.
	EXPECT_EQ(a_->handler("process"), "-");
	EXPECT_EQ(a_->handler("x_custom_event"), "12");
	EXPECT_EQ(a_->handler("x_new_event"), "13");
	EXPECT_EQ(c_->handler("x_new_event"), "13");
	running.reset();
	EXPECT_EQ(a_->handler("process"), "1");
	EXPECT_EQ(a_->handler("x_custom_event"), "11");
	// An event that had no handler before must return to having none, so undoing has to remember
	// absence as well as old formulas.
	EXPECT_EQ(a_->handler("x_new_event"), "-");
	EXPECT_EQ(c_->handler("x_new_event"), "-");
}

TEST_F(script_test, overlapping_changes_come_undone)
{
	// One script changing the same object twice, through two modifications and a repeated target.
	const movement_script twice =
	    read("[script]\nid=\"t\"\n[modification]\ntarget=\"a\"\non_process=\"20\"\n"
	         "[/modification]\n[modification]\ntarget=\"[a, a]\"\non_process=\"21\"\n"
	         "[/modification]\n[/script]\n");
	{
		// Three installs reach a: "20", then "21" twice. If each saved what it replaced, the saved
		// values would be "1", "20", "21", and only undoing them newest first ends at "1".
		const active_movement_script_ptr running = twice.begin_execution(context_);
		EXPECT_EQ(a_->handler("process"), "21");
	}
	EXPECT_EQ(a_->handler("process"), "1") << "the handler from before the script";

	// Two scripts over the same event, ended newest first by end_script.
	const movement_script first = read("[script]\nid=\"f\"\n[modification]\ntarget=\"a\"\non_process=\"30\"\n"
	                                   "[/modification]\n[/script]\n");
	const movement_script second =
	    read("[script]\nid=\"g\"\n[modification]\ntarget=\"both\"\non_process=\"31\"\n"
	         "[/modification]\n[/script]\n");
	std::vector<active_movement_script_ptr> stack;
	stack.push_back(first.begin_execution(context_));
	stack.push_back(second.begin_execution(context_));
	EXPECT_EQ(a_->handler("process"), "31");
	stack.pop_back();
	// The second script found "30" on a, so ending it brings back "30" and not the original "1".
	EXPECT_EQ(a_->handler("process"), "30");
	EXPECT_EQ(b_->handler("process"), "2");
	stack.pop_back();
	EXPECT_EQ(a_->handler("process"), "1");

	// Scripts left running when the level goes end newest first too.
	stack.push_back(first.begin_execution(context_));
	stack.push_back(second.begin_execution(context_));
	stack.push_back(twice.begin_execution(context_));
	// Order matters with three scripts on a. Ended oldest first, they would put back "1", then
	// "30", then "31", leaving a with a script's handler. The call also empties the vector.
	end_movement_scripts(stack);
	EXPECT_TRUE(stack.empty());
	EXPECT_EQ(a_->handler("process"), "1");
	EXPECT_EQ(b_->handler("process"), "2");
}

TEST_F(script_test, a_script_keeps_its_objects_alive)
{
	const movement_script s = read("[script]\nid=\"s\"\n[modification]\ntarget=\"c\"\non_process=\"9\"\n"
	                               "[/modification]\n[/script]\n");
	// The count is taken first because the fixture and the context may already hold references;
	// only the difference of one belongs to the script.
	const int refs = c_->refcount();
	const active_movement_script_ptr running = s.begin_execution(context_);
	EXPECT_EQ(c_->refcount(), refs + 1);
}

// A context whose "boom" raises while a target is evaluated.
class throwing_context : public game_logic::formula_callable
{
  public:
	// Only a reference is kept, so the inner context must outlive this one.
	explicit throwing_context(const game_logic::formula_callable& inner) : inner_(inner) {}
	variant get_value(const std::string& key) const override
	{
		if (key == "boom") {
			throw std::runtime_error("boom");
		}
		// Other names still resolve, so the first modification finds a and only the second fails.
		return inner_.query_value(key);
	}

  private:
	const game_logic::formula_callable& inner_;
};

TEST_F(script_test, an_error_in_a_target_undoes_what_was_installed)
{
	const movement_script s = read("[script]\nid=\"s\"\n[modification]\ntarget=\"a\"\non_process=\"9\"\n"
	                               "[/modification]\n[modification]\ntarget=\"boom\"\non_process=\"9\"\n"
	                               "[/modification]\n[/script]\n");
	const throwing_context context(context_);
	// The exception leaves the caller with no running script to release, so begin_execution itself
	// must see that a has its old handler again.
	EXPECT_THROW(s.begin_execution(context), std::runtime_error);
	EXPECT_EQ(a_->handler("process"), "1");
	// A number as the whole target ends the process, unlike the 3 inside "both", which is skipped.
	// EXPECT_EXIT runs the statement in a child process, so the test program goes on.
	EXPECT_EXIT(read("[script]\n[modification]\ntarget=\"5\"\non_process=\"9\"\n[/modification]\n[/script]\n")
	                .begin_execution(context_),
	            ::testing::ExitedWithCode(EXIT_FAILURE), "ERROR: ");
	EXPECT_THROW(read("[script]\n[modification]\ntarget=\"a +\"\n[/modification]\n[/script]\n"),
	             game_logic::formula_error);
}
