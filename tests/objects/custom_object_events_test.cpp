// Tests of custom object events: handler order, commands and swallowing, the event argument, dead objects,
// the nesting cap, and handlers that remove their object or argument from the level.
#include "objects/custom_object.hpp"

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "objects/custom_object_commands.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"
#include "objects/object_functions_internal.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

std::vector<std::string>& log_lines()
{
	static std::vector<std::string> v;
	return v;
}

// Appends its label, or with a key the object's value of that key ("arg.k":
// the event argument's k), to the log.
class record_command : public custom_object_command_callable
{
  public:
	explicit record_command(const std::string& label, const std::string& key = "") : label_(label), key_(key)
	{
	}
	void execute(level&, custom_object& ob) const override
	{
		if (key_.empty()) {
			log_lines().push_back(label_);
		} else if (key_.compare(0, 4, "arg.") == 0) {
			log_lines().push_back(label_ + ob.get_value("arg").get_member(key_.substr(4)).to_debug_string());
		} else {
			log_lines().push_back(label_ + ob.get_value(key_).to_debug_string());
		}
	}

  private:
	std::string label_, key_;
};

// Fires an event on the object, with a map argument holding "who".
class fire_command : public custom_object_command_callable
{
  public:
	fire_command(const std::string& event, const std::string& who) : event_(event), who_(who) {}
	void execute(level&, custom_object& ob) const override
	{
		boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
		arg->add("who", variant(who_));
		ob.handle_event(event_, arg.get());
	}

  private:
	std::string event_, who_;
};

// Takes the object (or, with use_arg, the event's argument) out of the level.
class remove_command : public custom_object_command_callable
{
  public:
	explicit remove_command(bool use_arg) : use_arg_(use_arg) {}
	void execute(level& lvl, custom_object& ob) const override
	{
		if (use_arg_) {
			const entity* e = dynamic_cast<const entity*>(ob.get_value("arg").as_callable());
			lvl.remove_character(entity_ptr(const_cast<entity*>(e)));
		} else {
			lvl.remove_character(entity_ptr(&ob));
		}
	}

  private:
	bool use_arg_;
};

// Logs how many live objects hold the object's label.
class holders_command : public custom_object_command_callable
{
  public:
	void execute(level&, custom_object& ob) const override
	{
		log_lines().push_back("held by " + std::to_string(entity::label_holders(ob.label())));
	}
};

// Gives the object a new handler of its own for the event and drops its
// variations, from inside one of its events; logs whether the handler it
// replaced is still alive then, and keeps a weak reference to it.
class replace_command : public custom_object_command_callable
{
  public:
	replace_command(int event_id, boost::weak_ptr<const game_logic::formula>* replaced)
	    : event_id_(event_id), replaced_(replaced)
	{
	}
	void execute(level&, custom_object& ob) const override
	{
		*replaced_ = ob.get_event_handler(event_id_);
		ob.set_event_handler(event_id_,
		                     game_logic::const_formula_ptr(new game_logic::formula(zml::value("rec_b"))));
		std::vector<variant> no_variations;
		ob.set_value("variations", variant(&no_variations));
		log_lines().push_back(replaced_->expired() ? "replaced handler freed" : "replaced handler alive");
	}

  private:
	int event_id_;
	boost::weak_ptr<const game_logic::formula>* replaced_;
};

// A command whose callable base in the handler's value is not the command's
// own: a class with a second callable base, reached through that one.
class plain_callable : public game_logic::formula_callable
{
  public:
	variant get_value(const std::string&) const override { return variant(); }
	// Its own operation, where a command's table has its execute.
	virtual void plain_operation() const {}
};

class two_based_command : public plain_callable, public custom_object_command_callable
{
  public:
	explicit two_based_command(const std::string& label) : label_(label) {}
	void execute(level&, custom_object&) const override { log_lines().push_back(label_); }
	variant get_value(const std::string&) const override { return variant(); }

  private:
	std::string label_;
};

class custom_object_events : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		log_lines().clear();
		object("bug", "on_blink=\"rec_type\"\non_die=\"rec_die\"\non_ping=\"fire_ping\"\non_outer=\"[who_is, "
		              "fire_inner, who_is]\"\n"
		              "on_inner=\"who_is\"\n"
		              "[object_variation]\nid=\"lit\"\n[set]\n_target=self\non_glow=\"'rec_type'\"\n[/set]\n"
		              "[/object_variation]");
		lvl_.set_as_current_level();
	}

	object_ptr bug(const std::string& own_handlers = "")
	{
		object_ptr o(
		    new custom_object(zml::parse_zml("[character]\ntype=bug\n" + own_handlers + "\n[/character]\n")));
		o->set_value("rec_type", variant(new record_command("type")));
		o->set_value("rec_die", variant(new record_command("die")));
		o->set_value("rec_a", variant(new record_command("a")));
		o->set_value("rec_b", variant(new record_command("b")));
		o->set_value("rec_own", variant(new record_command("own")));
		o->set_value("swallow", variant(new swallow_object_command_callable));
		o->set_value("who_is", variant(new record_command("who=", "who")));
		o->set_value("fire_inner", variant(new fire_command("inner", "inner")));
		o->set_value("fire_ping", variant(new fire_command("ping", "again")));
		return o;
	}

	level lvl_;
};

TEST_F(custom_object_events, own_handler_first_and_swallowing)
{
	const struct {
		const char* own;
		std::vector<std::string> log;
	} cases[] = {
	    {"", {"type"}},
	    {"on_blink=\"rec_own\"", {"own", "type"}},
	    {"on_blink=\"swallow\"", {}},
	    {"on_blink=\"[rec_a, swallow, rec_b]\"", {"a", "b"}},
	    {"on_blink=\"[[rec_a, [swallow]], rec_b]\"", {"a", "b"}},
	    {"on_blink=\"[rec_a, rec_b]\"", {"a", "b", "type"}},
	    {"on_blink=\"5\"", {"type"}},
	    {"on_blink=\"'text'\"", {"type"}},
	    {"on_blink=\"{'a' -> swallow}\"", {"type"}},
	    {"on_blink=\"[]\"", {"type"}},
	};
	for (const auto& c : cases) {
		log_lines().clear();
		const object_ptr o = bug(c.own);
		const int before = custom_object::events_handled_count();
		EXPECT_TRUE(o->handle_event("blink"));
		EXPECT_EQ(log_lines(), c.log) << c.own;
		const bool swallowed = c.log.empty() || c.log.back() != "type";
		EXPECT_EQ(custom_object::events_handled_count() - before,
		          std::string(c.own).empty() || swallowed ? 1 : 2)
		    << c.own;
		EXPECT_EQ(o->event_depth(), 0);
		EXPECT_EQ(o->event_arg(), nullptr);
	}
}

TEST_F(custom_object_events, commands_of_every_class_run_however_their_value_holds_them)
{
	// Each class more than once, so that what is learnt of a class on its first
	// command serves the later ones; the two-based class through its other base.
	const object_ptr o = bug("on_blink=\"[rec_a, two, rec_b, two, rec_a, [swallow], rec_b]\"");
	const variant two(static_cast<const plain_callable*>(new two_based_command("two")));
	o->set_value("two", two);
	EXPECT_TRUE(o->handle_event("blink"));
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"a", "two", "b", "two", "a", "b"}));
}

TEST_F(custom_object_events, unanswered_events_and_dead_objects)
{
	const object_ptr o = bug();
	const int before = custom_object::events_handled_count();
	EXPECT_FALSE(o->handle_event("nobody_answers"));
	EXPECT_EQ(custom_object::events_handled_count(), before);
	EXPECT_EQ(o->event_depth(), 0);
	EXPECT_EQ(o->event_arg(), nullptr);

	o->die_silently();
	EXPECT_TRUE(log_lines().empty());
	o->handle_event("blink");
	EXPECT_TRUE(log_lines().empty());
	o->handle_event(OBJECT_EVENT_DIE);
	EXPECT_EQ(log_lines(), std::vector<std::string>{"die"});

	log_lines().clear();
	const object_ptr p = bug();
	p->die();
	EXPECT_EQ(p->hitpoints(), 0);
	EXPECT_EQ(log_lines(), std::vector<std::string>{"die"});
	custom_object::reset_events_handled_count();
	EXPECT_EQ(custom_object::events_handled_count(), 0);
}

TEST_F(custom_object_events, arg_is_the_innermost_events_argument)
{
	const object_ptr o = bug();
	boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
	arg->add("who", variant("outer"));
	o->handle_event("outer", arg.get());
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"who='outer'", "who='inner'", "who='outer'"}));
	EXPECT_TRUE(o->get_value("arg").is_null());
	EXPECT_EQ(o->event_depth(), 0);
	EXPECT_EQ(o->event_arg(), nullptr);
}

TEST_F(custom_object_events, arg_follows_events_nested_five_deep)
{
	// Each level reads its own argument before and after the levels inside
	// it, twice over, so that the second run starts from what the first one
	// put back.
	const object_ptr o = bug("on_l1=\"[who_is, fire_l2, who_is]\"\non_l2=\"[who_is, fire_l3, who_is]\"\n"
	                         "on_l3=\"[who_is, fire_l4, who_is]\"\non_l4=\"[who_is, fire_l5, who_is]\"\n"
	                         "on_l5=\"who_is\"");
	o->set_value("fire_l2", variant(new fire_command("l2", "two")));
	o->set_value("fire_l3", variant(new fire_command("l3", "three")));
	o->set_value("fire_l4", variant(new fire_command("l4", "four")));
	o->set_value("fire_l5", variant(new fire_command("l5", "five")));
	const std::vector<std::string> expected = {"who='one'",   "who='two'",  "who='three'",
	                                           "who='four'",  "who='five'", "who='four'",
	                                           "who='three'", "who='two'",  "who='one'"};
	for (int run = 0; run < 2; ++run) {
		SCOPED_TRACE("run " + std::to_string(run));
		log_lines().clear();
		boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
		arg->add("who", variant("one"));
		EXPECT_TRUE(o->handle_event("l1", arg.get()));
		EXPECT_EQ(log_lines(), expected);
		EXPECT_EQ(o->event_depth(), 0);
		EXPECT_EQ(o->event_arg(), nullptr);
		EXPECT_TRUE(o->get_value("arg").is_null());
	}
}

TEST_F(custom_object_events, handler_list_grows_to_the_id)
{
	const object_ptr o = bug("on_blink=\"1\"");
	const game_logic::formula_ptr f(new game_logic::formula(zml::value("rec_own")));
	o->set_event_handler(40, f);
	EXPECT_EQ(o->get_event_handler(40), f);
	for (int id = 0; id < 40; ++id) {
		if (id != get_object_event_id("blink")) {
			EXPECT_FALSE(o->get_event_handler(id)) << id;
		}
	}
	EXPECT_FALSE(o->get_event_handler(41));
	EXPECT_FALSE(o->get_event_handler(-1));
	o->set_event_handler(40, game_logic::const_formula_ptr());
	EXPECT_FALSE(o->get_event_handler(40));
}

// A handler asking for an animation the type does not have is named where it was read.
TEST_F(custom_object_events, an_unknown_animation_is_named_where_a_handler_asks_for_it)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	object("flier", "on_blink=\"set(animation, 'nope')\"");
	const object_ptr o(new custom_object(zml::parse_zml("[character]\ntype=flier\n[/character]\n")));
	EXPECT_EXIT(o->handle_event("blink"), ::testing::ExitedWithCode(1),
	            "DATA ERROR: data/objects/flier\\.cfg line [0-9]+: UNKNOWN FRAME nope IN flier\n");
}

TEST_F(custom_object_events, events_firing_themselves_stop_at_the_cap)
{
	const object_ptr o = bug();
	testing::internal::CaptureStderr();
	EXPECT_THROW(o->handle_event("ping"), game_logic::formula_error);
	const std::string err = testing::internal::GetCapturedStderr();
	// Named where the handler that fires it was read.
	EXPECT_NE(
	    err.find("ERROR: data/objects/bug.cfg line 5: events of object type 'bug' nest more than 1000 deep "
	             "at event 'ping'"),
	    std::string::npos)
	    << err;
	// Every level unwound on the way out.
	EXPECT_EQ(o->event_depth(), 0);
	EXPECT_EQ(o->event_arg(), nullptr);
	log_lines().clear();
	o->handle_event("blink");
	EXPECT_EQ(log_lines(), std::vector<std::string>{"type"});
}

TEST_F(custom_object_events, a_handler_removing_its_object_or_its_argument)
{
	{
		object_ptr o = bug("on_blink=\"[remove_self, rec_a, who_is]\"");
		o->set_value("remove_self", variant(new remove_command(false)));
		lvl_.add_character(o);
		custom_object* raw = o.get();
		o.reset();
		// Only the level holds it; the handler takes it out of the level.
		raw->handle_event("blink");
		EXPECT_TRUE(lvl_.get_chars().empty());
	}
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"a", "who=(null)", "type"}));

	log_lines().clear();
	const object_ptr o = bug("on_blink=\"[remove_arg, arg_hitpoints]\"");
	o->set_value("remove_arg", variant(new remove_command(true)));
	o->set_value("arg_hitpoints", variant(new record_command("hp=", "arg.hitpoints")));
	{
		object_ptr other(new custom_object("bug", 0, 0, true));
		other->set_value("hitpoints", variant(7));
		lvl_.add_character(other);
		custom_object* raw = other.get();
		other.reset();
		o->handle_event("blink", raw);
	}
	EXPECT_TRUE(lvl_.get_chars().empty());
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"hp=7", "type"}));
}

TEST_F(custom_object_events, an_object_its_own_cycle_takes_out_of_the_level_lives_to_the_cycles_end)
{
	// Only the level holds the object, and its first event of the cycle takes
	// it out: the cycle's own hold keeps it alive through every later event of
	// the cycle, whether the handlers are the type's or its own, and lets go
	// of it at the end.
	object("leaver", "on_create=\"[remove_self, held]\"\non_end_normal_anim=\"held\"\non_process=\"held\"\n"
	                 "on_process_normal=\"held\"");
	const struct {
		const char* name;
		const char* character;
	} cases[] = {
	    {"the type's handlers", "type=leaver\nlabel=leaver_probe"},
	    {"its own handlers", "type=bug\nlabel=leaver_probe\non_create=\"[remove_self, held]\"\n"
	                         "on_end_normal_anim=\"held\"\non_process=\"held\"\non_process_normal=\"held\""},
	};
	for (const auto& c : cases) {
		log_lines().clear();
		object_ptr o(new custom_object(
		    zml::parse_zml(std::string("[character]\n") + c.character + "\n[/character]\n")));
		o->set_value("remove_self", variant(new remove_command(false)));
		o->set_value("held", variant(new holders_command));
		lvl_.add_character(o);
		custom_object* raw = o.get();
		o.reset();
		raw->process(lvl_);
		EXPECT_TRUE(lvl_.get_chars().empty()) << c.name;
		EXPECT_EQ(log_lines(), std::vector<std::string>(4, "held by 1")) << c.name;
		EXPECT_EQ(entity::label_holders("leaver_probe"), 0) << c.name;
	}
}

TEST_F(custom_object_events, an_event_without_a_handler_fires_once_it_has_one)
{
	// "glow" has no handler in the type; the object gets one of its own, and
	// the variation "lit" one in its type.
	const object_ptr o = bug();
	const int glow = get_object_event_id("glow");
	const game_logic::formula_ptr own(new game_logic::formula(zml::value("rec_own")));
	const struct {
		const char* step;
		std::vector<std::string> log;
	} steps[] = {
	    {"none", {}},      {"own", {"own"}},   {"own and lit", {"own", "type"}},
	    {"lit", {"type"}}, {"none again", {}},
	};
	for (const auto& step : steps) {
		const std::string name = step.step;
		if (name == "own") {
			o->set_event_handler(glow, own);
		} else if (name == "own and lit") {
			o->set_value("variations", variant("lit"));
		} else if (name == "lit") {
			o->set_event_handler(glow, game_logic::const_formula_ptr());
		} else if (name == "none again") {
			std::vector<variant> no_variations;
			o->set_value("variations", variant(&no_variations));
		}
		log_lines().clear();
		const int before = custom_object::events_handled_count();
		EXPECT_EQ(o->handle_event(glow), !step.log.empty()) << name;
		EXPECT_EQ(log_lines(), step.log) << name;
		EXPECT_EQ(custom_object::events_handled_count() - before, int(step.log.size())) << name;
	}

	// The same through a cycle of the object: "process" has no handler until
	// one is given.
	log_lines().clear();
	o->process(lvl_);
	EXPECT_TRUE(log_lines().empty());
	o->set_event_handler(OBJECT_EVENT_PROCESS, own);
	o->process(lvl_);
	EXPECT_EQ(log_lines(), std::vector<std::string>{"own"});
}

TEST_F(custom_object_events, a_handler_replacing_its_handlers_and_type_runs_what_the_event_chose)
{
	// The own handler of "glow" replaces itself and takes the variation "lit"
	// away, whose type brought the other handler of "glow": both were chosen
	// before either ran, so both run, and the replaced handler lives until
	// the event is over (nothing else holds it).
	const object_ptr o = bug("on_glow=\"[replace, rec_a]\"");
	const int glow = get_object_event_id("glow");
	boost::weak_ptr<const game_logic::formula> replaced;
	o->set_value("replace", variant(new replace_command(glow, &replaced)));
	o->set_value("variations", variant("lit"));
	EXPECT_TRUE(o->handle_event(glow));
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"replaced handler alive", "a", "type"}));
	EXPECT_TRUE(replaced.expired());
	EXPECT_EQ(o->event_depth(), 0);

	// The next time the new handler runs alone: the plain type has none.
	log_lines().clear();
	EXPECT_TRUE(o->handle_event(glow));
	EXPECT_EQ(log_lines(), std::vector<std::string>{"b"});

	// Replaced inside a nested event, the handler lives until the outermost
	// event is over.
	log_lines().clear();
	const object_ptr p = bug("on_outer=\"[fire_inner, rec_a]\"\non_inner=\"[replace, rec_own]\"");
	p->set_value("replace", variant(new replace_command(get_object_event_id("inner"), &replaced)));
	boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
	p->handle_event("outer", arg.get());
	// The type's handlers follow the object's own each time; the type's
	// "outer" fires "inner" again, which now runs the new handler.
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"replaced handler alive", "own", "who='inner'", "a",
	                                                 "who=(null)", "b", "who='inner'", "who=(null)"}));
	EXPECT_TRUE(replaced.expired());
	EXPECT_EQ(p->event_depth(), 0);
	EXPECT_EQ(p->event_arg(), nullptr);
}

// A mistake met while a handler's formula runs names the object file and the
// handler's line, whichever way the handler runs: as a whole formula or as a
// lone set of a slot.
TEST_F(custom_object_events, a_formula_error_in_a_handler_names_its_file_and_line)
{
	object("moth", "\non_huge=\"size(range(20000000))\"\non_set=\"set(x, size(range(20000000)))\"\n");
	const object_ptr o(new custom_object(zml::parse_zml("[character]\ntype=moth\n[/character]\n")));
	const std::string refused =
	    "ERROR: range() of 20000000 elements is more than the 16777216 a list may get from it\n";
	const struct {
		const char* event;
		std::string named;
	} cases[] = {
	    {"huge", "FORMULA: data/objects/moth.cfg 4: size(range(20000000))\n"},
	    {"set", "FORMULA: data/objects/moth.cfg 5: set(x, size(range(20000000)))\n"},
	};
	for (const auto& c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_THROW(o->handle_event(c.event), game_logic::formula_error) << c.event;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), refused + c.named) << c.event;
	}
}

// A formula names a variable or a tag anything and holds any value in it, tmp and globals as much as
// vars. A save leaves out what it cannot write: a name the markup cannot read back, told once with the
// object's type, and a value holding an object with no text (a mapping(), a command), written null() and
// told once; the rest is saved and read back.
TEST_F(custom_object_events, a_save_leaves_out_what_it_cannot_write_and_tells_it_once)
{
	object("moth", "\non_set=\"[set_var('a b', 1), set(vars, 'a-b', 2), set(tmp, 'a b', 3), "
	               "set(globals, 'a b', 4), set(tags, ['fine', 'enemy type']), set(vars.m, mapping('k', 5)), "
	               "set(vars.c, set(x, 1)), set(vars.held, [1, mapping()]), set_var('ok_1', 6)]\"\n");
	const object_ptr o(new custom_object(zml::parse_zml("[character]\ntype=moth\n[/character]\n")));
	testing::internal::CaptureStderr();
	o->handle_event("set");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(o->query_value("vars").get_member("a b"), variant(1));
	EXPECT_EQ(o->query_value("vars").get_member("a-b"), variant(2));
	EXPECT_EQ(o->query_value("tmp").get_member("a b"), variant(3));
	EXPECT_EQ(o->query_value("globals").get_member("a b"), variant(4));
	EXPECT_EQ(o->query_value("tags").get_member("enemy type"), variant(1));

	const std::string moth = "ERROR: the object of type 'moth': ";
	for (const char* told : {"told", ""}) {
		testing::internal::CaptureStderr();
		const std::string saved = zml::output(o->write_to_zml());
		EXPECT_EQ(
		    testing::internal::GetCapturedStderr(),
		    *told ? moth +
		                "the variable name 'a b' is not one a save can hold (letters, digits and '_' only): "
		                "it is left out\n" +
		                moth +
		                "the variable name 'a-b' is not one a save can hold (letters, digits and '_' "
		                "only): it is left out\n" +
		                moth +
		                "the variable 'c' holds an object a save cannot write: null() is written for it\n" +
		                moth +
		                "the variable 'held' holds an object a save cannot write: null() is written for "
		                "it\n" +
		                moth +
		                "the variable 'm' holds an object a save cannot write: null() is written for it\n" +
		                moth +
		                "the tag name 'enemy type' is not one a save can hold (letters, digits and '_' "
		                "only): it is left out\n"
		          : std::string())
		    << (*told ? "the first save tells each" : "a second save tells nothing again");
		const zml::node_ptr back = zml::parse_zml(saved);
		ASSERT_TRUE(back->get_child("vars")) << saved;
		const zml::const_node_ptr vars = back->get_child("vars");
		EXPECT_EQ(vars->attr("ok_1").str(), "6");
		for (const char* unwritten : {"m", "c", "held"}) {
			EXPECT_EQ(vars->attr(unwritten).str(), "null()") << unwritten;
		}
		ASSERT_TRUE(back->get_child("tags")) << saved;
		EXPECT_TRUE(back->get_child("tags")->has_attr("fine"));
		const object_ptr again(new custom_object(back));
		EXPECT_EQ(again->query_value("vars").get_member("ok_1"), variant(6));
	}
}

// A type error in a handler's formula names that formula, not one run before it (a user function
// another object called), whether met while the formula was read (its constant arguments) or while it
// runs.
TEST_F(custom_object_events, a_type_error_in_a_handler_names_its_formula)
{
	const zml::node_ptr functions =
	    zml::parse_zml_of_file("data/functions.cfg", "[functions]\nformula=\"[1, 2]\"\n[/functions]\n");
	const game_logic::formula earlier(functions->attr("formula"));
	const struct {
		const char* id;
		std::string handler;
	} cases[] = {
	    {"teleporter", "teleport('', 2147483647, 2147483647)"},
	    {"sparkler", "add_particles('x', 2147483647)"},
	    {"runner", "teleport('', x, 'fade')"},
	};
	for (const auto& c : cases) {
		object(c.id, "\non_go=\"" + c.handler + "\"\n");
	}
	for (const auto& c : cases) {
		SCOPED_TRACE(c.id);
		earlier.execute();
		testing::internal::CaptureStderr();
		try {
			const data_errors_unwind_scope unwind;
			const object_ptr o(new custom_object(
			    zml::parse_zml("[character]\ntype=" + std::string(c.id) + "\n[/character]\n")));
			o->handle_event("go");
			ADD_FAILURE() << "no type error";
		} catch (const data_error&) {
		}
		const std::string told = testing::internal::GetCapturedStderr();
		EXPECT_NE(told.find("ERROR: type error:  expected string but found int"), std::string::npos) << told;
		const std::string named =
		    "FORMULA: data/objects/" + std::string(c.id) + ".cfg 4: " + c.handler + "\n";
		EXPECT_NE(told.find(named), std::string::npos) << told;
		EXPECT_EQ(told.find("functions.cfg"), std::string::npos) << told;
	}
}

// A count past its bound in the value that set() or add() gives a member is told alone: the member is
// not read again as a key, which would add an unrelated type error.
TEST_F(custom_object_events, a_count_bound_in_a_members_value_is_told_alone)
{
	const struct {
		const char* event;
		std::string handler, refused;
	} cases[] = {
	    {"range", "set(vars.n, range(20000000))",
	     "ERROR: range() of 20000000 elements is more than the 16777216 a list may get from it\n"},
	    {"repeat", "add(vars.n, [1] * 20000000)",
	     "ERROR: repeated list of 20000000 elements is more than the 16777216 a list may get from it\n"},
	    {"dice", "[set(vars.n, 20000000d6)]",
	     "ERROR: dice roll of 20000000 dice is more than the 16777216 one roll may throw\n"},
	};
	std::string body = "\n";
	for (const auto& c : cases) {
		body += std::string("on_") + c.event + "=\"" + c.handler + "\"\n";
	}
	object("counter", body);
	const object_ptr o(new custom_object(zml::parse_zml("[character]\ntype=counter\n[/character]\n")));
	int line = 4;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.event);
		testing::internal::CaptureStderr();
		{
			const data_errors_unwind_scope unwind;
			EXPECT_THROW(o->handle_event(c.event), game_logic::formula_error);
		}
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.refused + "FORMULA: data/objects/counter.cfg " +
		                                                      std::to_string(line++) + ": " + c.handler +
		                                                      "\n");
	}
}

TEST_F(custom_object_events, a_lone_set_or_add_of_a_slot_does_what_its_command_does)
{
	// Each handler alone, which runs its command without making the value
	// (numbers even without filling in the command), and inside a list, which
	// takes the general way: the same results. A string or a list as the value
	// goes through the command.
	object("crate", "on_blink=\"rec_type\"\non_die=\"rec_die\"\nhitpoints=3");
	const char* const handlers[] = {
	    "set(x, x + 5)",
	    "add(x, 3)",
	    "set(y, y - 2)",
	    "set(xy, [x + 1, y + 2])",
	    "add(velocity_x, 100)",
	    "set(hitpoints, 0)",
	    "add(hitpoints, -5)",
	    "set(facing, -facing)",
	    "set(zorder, zorder + 7)",
	    "set(animation, 'normal')",
	    "add(cycle, 2)",
	    "set(time_in_animation, 4)",
	    "set(rotate, 1.5)",
	    "add(rotate, 0.25)",
	    "add(x, 1.75)",
	    "set(velocity_y, null)",
	};
	const char* const observed[] = {"x",      "y",      "velocity_x", "velocity_y", "hitpoints",
	                                "facing", "zorder", "cycle",      "animation",  "time_in_animation",
	                                "rotate"};
	for (const char* h : handlers) {
		std::vector<std::string> logs[2];
		std::vector<variant> values[2];
		int handled[2];
		for (int in_list = 0; in_list < 2; ++in_list) {
			log_lines().clear();
			const std::string handler = in_list ? "[" + std::string(h) + "]" : std::string(h);
			object_ptr o(new custom_object(zml::parse_zml("[character]\ntype=crate\nx=10\ny=20\non_ping=\"" +
			                                              handler + "\"\n[/character]\n")));
			o->set_value("rec_type", variant(new record_command("type")));
			o->set_value("rec_die", variant(new record_command("die")));
			lvl_.add_character(o);
			const game_logic::const_formula_ptr f = o->get_event_handler(get_object_event_id("ping"));
			ASSERT_TRUE(f);
			EXPECT_EQ(property_function::whole_slot_handler(*f) != nullptr, !in_list) << handler;
			const int before = custom_object::events_handled_count();
			// Twice: the second runs with the command the first left behind,
			// unless the first one killed the object.
			for (int n = 0; n < 2; ++n) {
				values[in_list].push_back(variant(o->handle_event("ping") ? 1 : 0));
			}
			handled[in_list] = custom_object::events_handled_count() - before;
			for (const char* key : observed) {
				values[in_list].push_back(o->get_value(key));
			}
			logs[in_list] = log_lines();
			lvl_.remove_character(o);
		}
		EXPECT_EQ(values[0], values[1]) << h;
		EXPECT_EQ(logs[0], logs[1]) << h;
		EXPECT_EQ(handled[0], handled[1]) << h;
	}
}

} // namespace
