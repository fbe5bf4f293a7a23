// Tests of GUI scripts without drawing: the cache and its refusals, includes, the even-cycle evaluation of
// both formulas with the replay of the draw value, the readable values, animations, and the draw
// functions' conversions, forms and number cache.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "graphics/texture.hpp"
#include "gui/gui_algorithm.hpp"
#include "gui/gui_formula_functions.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "tests/core/support/scratch_cwd.hpp"
#include "tests/level/support/plain_gui_script.hpp"
#include "zml/zml_parser.hpp"

namespace
{

// A scratch game with the sample's GUI sheet for animations, the dummy object
// type and the scripts each test writes. Scripts stay cached for the whole
// run, so every test names its own.
class gui_script_test : public ::testing::Test
{
  protected:
	gui_script_test() : sample_(std::filesystem::current_path()), dir_("quillby-gui-") {}

	void SetUp() override
	{
		if (!graphics::texture::manager::active()) {
			textures_.reset(new graphics::texture::manager);
		}
		custom_object_type::clear_cache();
		level_test::write_plain_gui_script(dir_);
		dir_.make_dir("images/gui");
		std::filesystem::copy(sample_ / "images/gui/gui-sheet.png", "images/gui/gui-sheet.png");
		lvl_.reset(new level);
		lvl_->set_as_current_level();
	}

	void TearDown() override
	{
		level idle;
		idle.set_as_current_level();
	}

	void script(const std::string& name, const std::string& body)
	{
		dir_.write("data/gui/" + name + ".cfg", "[gui]\n" + body + "[/gui]\n");
	}

	static std::string animation(const std::string& id, const std::string& more = "")
	{
		return "[animation]\n" + (id.empty() ? std::string() : "id=\"" + id + "\"\n") +
		       "image=\"gui/gui-sheet.png\"\nrect=\"32,64,47,79\"\n" + more + "[/animation]\n";
	}

	// The message of the error that fetching the name raises, or "" when it loads.
	static std::string load_error(const std::string& name)
	{
		try {
			gui_algorithm::get(name);
		} catch (const zml::parse_error& e) {
			return e.message;
		}
		return "";
	}

	std::filesystem::path sample_;
	test_support::scratch_cwd dir_;
	std::unique_ptr<graphics::texture::manager> textures_;
	boost::intrusive_ptr<level> lvl_;
};

// The x of the draw_text command that the last evaluation of "on_draw" gave.
int drawn_x(const gui_algorithm& s)
{
	const variant& v = s.cached_draw();
	if (!v.is_callable()) {
		return -1000;
	}
	const draw_text_command* t = dynamic_cast<const draw_text_command*>(v.as_callable());
	return t ? t->x() : -2000;
}

TEST_F(gui_script_test, fetching_shares_one_script_and_a_failed_load_is_tried_again)
{
	EXPECT_NE(load_error("late").find("Could not read file: data/gui/late.cfg"), std::string::npos);
	script("late", "");
	const gui_algorithm_ptr first = gui_algorithm::get("late");
	ASSERT_TRUE(first);
	EXPECT_EQ(gui_algorithm::get("late"), first);

	// A formula that does not compile leaves the entry empty too.
	script("broken", "on_draw=\"draw_text(\"\n");
	EXPECT_THROW(gui_algorithm::get("broken"), game_logic::formula_error);
	script("broken", "on_draw=\"draw_text('fixed', 0, 0)\"\n");
	EXPECT_TRUE(gui_algorithm::get("broken"));
}

TEST_F(gui_script_test, names_leading_out_of_the_gui_folder_are_refused_by_name)
{
	dir_.write("outside.cfg", "[gui]\n[/gui]\n");
	for (const std::string name : {"/tmp/outside", "../outside", "sub/../../outside", ".."}) {
		const std::string message = load_error(name);
		EXPECT_NE(message.find("ASSERTION FAILED: Could not read GUI script '" + name + "'"),
		          std::string::npos)
		    << name << ": " << message;
	}
	// A name with a folder below the GUI folder is a plain path.
	dir_.make_dir("data/gui/sub");
	dir_.write("data/gui/sub/inner.cfg", "[gui]\n[/gui]\n");
	EXPECT_TRUE(gui_algorithm::get("sub/inner"));
	script("with_bad_include", "includes=\"../outside\"\n");
	EXPECT_NE(load_error("with_bad_include").find("'../outside'"), std::string::npos);
}

TEST_F(gui_script_test, a_script_including_itself_is_refused_naming_the_cycle)
{
	script("self_a", "includes=\"self_b\"\n");
	script("self_b", "includes=\"self_c, self_a\"\n");
	script("self_c", "");
	// Told at the data that closes the loop, as bad data is, not as a fault of the engine.
	EXPECT_EQ(load_error("self_a"),
	          "data/gui/self_b.cfg line 2: GUI script includes itself: self_a -> self_b -> self_a\n");
	script("alone", "\nincludes=\"alone\"\n");
	EXPECT_EQ(load_error("alone"), "data/gui/alone.cfg line 3: GUI script includes itself: alone -> alone\n");
	// Nothing half-built stays behind: mended, both load.
	script("self_b", "includes=\"self_c\"\n");
	const gui_algorithm_ptr a = gui_algorithm::get("self_a");
	ASSERT_EQ(a->includes().size(), 1u);
	EXPECT_EQ(a->includes()[0], gui_algorithm::get("self_b"));
}

// Scripts including one another stop at 64 deep, told at the "includes" that would load the 65th (a chain
// of thousands once ran the stack out); a script already loaded is no deeper for being included again.
TEST_F(gui_script_test, a_chain_of_includes_is_bounded_naming_the_script_past_it)
{
	for (int n = 0; n != 100; ++n) {
		script("chain" + std::to_string(n), "includes=\"chain" + std::to_string(n + 1) + "\"\n");
	}
	script("chain100", "");
	EXPECT_EQ(
	    load_error("chain0"),
	    "data/gui/chain63.cfg line 2: GUI scripts include one another more than 64 deep at 'chain64'\n");
	// 64 deep, the outermost counted, loads; so does the outer chain once the inner one is loaded.
	const gui_algorithm_ptr inner = gui_algorithm::get("chain37");
	ASSERT_EQ(inner->includes().size(), 1u);
	EXPECT_EQ(inner->includes()[0], gui_algorithm::get("chain38"));
	EXPECT_EQ(gui_algorithm::get("chain0")->includes()[0], gui_algorithm::get("chain1"));
}

// A script including the next one twice, each of them, would run twice as many scripts a frame at every
// step: past 4,096 runs the include that passes them is told, however few and short the files are.
TEST_F(gui_script_test, includes_that_would_run_too_many_scripts_a_frame_are_told)
{
	for (int n = 0; n != 40; ++n) {
		const std::string next = "twice" + std::to_string(n + 1);
		script("twice" + std::to_string(n), "includes=\"" + next + "," + next + "\"\n");
	}
	script("twice40", "");
	EXPECT_EQ(load_error("twice0"), "data/gui/twice28.cfg line 2: GUI scripts include one another so that a frame "
	                                "would run more than 4096 of them, at 'twice29'\n");
	// 2,047 runs load, and each include is run as often as it is reached
	const gui_algorithm_ptr top = gui_algorithm::get("twice30");
	top->process(*lvl_);
	EXPECT_EQ(gui_algorithm::get("twice40")->cycle(), 1024);
}

TEST_F(gui_script_test, includes_load_in_order_and_share_the_dummy_object)
{
	script("inc_one", "");
	script("inc_two", "includes=\"inc_three\"\n");
	script("inc_three", "");
	script("inc_top", "includes=\" inc_two ,, inc_one \"\n");
	script("inc_none", "includes=\"\"\n");
	const gui_algorithm_ptr top = gui_algorithm::get("inc_top");
	ASSERT_EQ(top->includes().size(), 2u);
	EXPECT_EQ(top->includes()[0], gui_algorithm::get("inc_two"));
	EXPECT_EQ(top->includes()[1], gui_algorithm::get("inc_one"));
	EXPECT_TRUE(gui_algorithm::get("inc_none")->includes().empty());
	const gui_algorithm_ptr three = gui_algorithm::get("inc_three");
	EXPECT_EQ(three->get_object(), top->get_object());
	EXPECT_EQ(top->get_object()->type_id(), "dummy_gui_object");

	// A new level restarts only this script's cycle and gives all of them a new object.
	top->process(*lvl_);
	top->process(*lvl_);
	top->process(*lvl_);
	const custom_object_ptr old = top->get_object();
	top->new_level();
	EXPECT_EQ(top->cycle(), 0);
	EXPECT_EQ(three->cycle(), 3);
	EXPECT_NE(top->get_object(), old);
	EXPECT_EQ(three->get_object(), top->get_object());
}

TEST_F(gui_script_test, on_process_runs_on_even_cycles_through_the_dummy_object)
{
	script("proc", "on_process=\"set(object.x, cycle)\"\n");
	const gui_algorithm_ptr s = gui_algorithm::get("proc");
	s->new_level();
	const int expected_x[] = {0, 2, 2, 4, 4, 6};
	for (int n = 0; n < 6; ++n) {
		s->process(*lvl_);
		EXPECT_EQ(s->cycle(), n + 1);
		EXPECT_EQ(s->get_object()->x(), expected_x[n]) << "after cycle " << n + 1;
	}
	// A script with neither formula only counts.
	script("idle", "");
	const gui_algorithm_ptr idle = gui_algorithm::get("idle");
	idle->process(*lvl_);
	idle->draw(*lvl_);
	EXPECT_EQ(idle->cycle(), 1);
	EXPECT_TRUE(idle->cached_draw().is_null());
}

TEST_F(gui_script_test, on_draw_is_evaluated_on_even_cycles_and_replayed_between)
{
	script("parity", "on_draw=\"draw_text('t', cycle, 0)\"\n");
	const gui_algorithm_ptr s = gui_algorithm::get("parity");
	s->new_level();
	// Cycle 0 evaluates (nothing cached yet); then each process before its
	// draw: 1 replays 0, 2 evaluates, 3 replays 2, 4 evaluates.
	const int expected[] = {0, 0, 2, 2, 4, 4};
	for (int n = 0; n < 6; ++n) {
		if (n > 0) {
			s->process(*lvl_);
		}
		s->draw(*lvl_);
		EXPECT_EQ(drawn_x(*s), expected[n]) << "cycle " << n;
	}

	// A null value is never kept: evaluated again at every draw, odd cycles too.
	script("sometimes", "on_draw=\"if(cycle = 3, draw_text('t', cycle, 0), null)\"\n");
	const gui_algorithm_ptr t = gui_algorithm::get("sometimes");
	t->process(*lvl_);
	t->draw(*lvl_);
	EXPECT_TRUE(t->cached_draw().is_null());
	t->process(*lvl_);
	t->draw(*lvl_);
	t->process(*lvl_);
	t->draw(*lvl_);
	EXPECT_EQ(drawn_x(*t), 3);
}

TEST_F(gui_script_test, the_five_values_and_their_definition)
{
	script("values", "");
	const gui_algorithm_ptr s = gui_algorithm::get("values");
	EXPECT_TRUE(s->query_value("level").is_null());
	EXPECT_EQ(s->query_value("object").as_callable(), s->get_object().get());
	EXPECT_EQ(s->query_value("self").as_callable(), s.get());
	s->process(*lvl_);
	EXPECT_EQ(s->query_value("level").as_callable(), lvl_.get());
	EXPECT_EQ(s->query_value("cycle").as_int(), 1);
	EXPECT_TRUE(s->get_value("screen_width").is_int());
	EXPECT_TRUE(s->get_value("nothing").is_null());
	EXPECT_TRUE(s->get_value_by_slot(5).is_null());
	EXPECT_TRUE(s->get_value_by_slot(-1).is_null());
	EXPECT_EQ(s->get_value_by_slot(2).as_int(), 1);

	const gui_algorithm_definition& def = gui_algorithm_definition::instance();
	const char* names[] = {"level", "object", "cycle", "screen_width", "screen_height"};
	for (int n = 0; n < 5; ++n) {
		EXPECT_EQ(def.get_slot(names[n]), n);
		ASSERT_TRUE(def.get_entry(n));
		EXPECT_EQ(def.get_entry(n)->id, names[n]);
	}
	EXPECT_EQ(def.get_slot("self"), -1);
	EXPECT_EQ(def.get_entry(-1), nullptr);
	EXPECT_EQ(def.get_entry(5), nullptr);
	EXPECT_EQ(def.num_slots(), 5);
	EXPECT_TRUE(def.get_entry(0)->type_definition);
	EXPECT_TRUE(def.get_entry(1)->type_definition);
	EXPECT_EQ(def.get_entry(2)->type_definition, nullptr);
}

TEST_F(gui_script_test, animations_by_id_the_later_child_winning)
{
	script("anims", animation("beat") + animation("beat", "scale=\"3\"\n") + animation(""));
	const gui_algorithm_ptr s = gui_algorithm::get("anims");
	ASSERT_TRUE(s->get_frame("beat"));
	EXPECT_EQ(s->get_frame("beat")->scale(), 3);
	EXPECT_TRUE(s->get_frame(""));
	EXPECT_FALSE(s->get_frame("missing"));
	// Not searched in includes.
	script("anims_parent", "includes=\"anims\"\n");
	EXPECT_FALSE(gui_algorithm::get("anims_parent")->get_frame("beat"));
}

// An animation the script cannot use refuses the script as an unreadable file
// does: the error names the script's file and line and what is wrong, and the
// next fetch reads the file again.
TEST_F(gui_script_test, an_animation_that_cannot_be_read_refuses_the_script_naming_it)
{
	const struct {
		const char* name;
		std::string more, message;
	} cases[] = {
	    {"no_frames", "frames=\"0\"\n",
	     "data/gui/no_frames.cfg line 7: GUI script animation: ERROR IN ANIMATION 'beat': \"frames\" MUST BE "
	     "AT "
	     "LEAST 1, NOT 0"},
	    {"outside_sheet", "solid_area=\"0,0,9000,9000\"\n",
	     "data/gui/outside_sheet.cfg line 4: GUI script animation: ERROR IN ANIMATION 'beat': SOLID AREA "
	     "0,0,9000,9000 IS TOO LARGE"},
	};
	for (const auto& c : cases) {
		script(c.name, "on_draw=\"null\"\n" + animation("beat", c.more));
		testing::internal::CaptureStderr();
		EXPECT_EQ(load_error(c.name), c.message);
		testing::internal::GetCapturedStderr();
		script(c.name, animation("beat"));
		EXPECT_TRUE(gui_algorithm::get(c.name)->get_frame("beat")) << c.name;
	}
}

// A mistake in a script's formula met while it runs names the script's file
// and the formula's line.
TEST_F(gui_script_test, a_formula_error_while_a_script_runs_names_its_file_and_line)
{
	script("huge_number", "\non_draw=\"draw_number(1, 2147483647, 0, 0)\"\n");
	script("huge_range", "on_process=\"size(range(20000000))\"\n");
	testing::internal::CaptureStderr();
	// The call is not run while the script is read: nothing is refused yet.
	const gui_algorithm_ptr number = gui_algorithm::get("huge_number");
	const gui_algorithm_ptr range = gui_algorithm::get("huge_range");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	testing::internal::CaptureStderr();
	EXPECT_THROW(number->draw(*lvl_), game_logic::formula_error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "ERROR: draw_number() of 2147483647 places is more than the 256 places a number is drawn with\n"
	          "FORMULA: data/gui/huge_number.cfg 3: draw_number(1, 2147483647, 0, 0)\n");
	testing::internal::CaptureStderr();
	range->process(*lvl_);
	EXPECT_THROW(range->process(*lvl_), game_logic::formula_error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "ERROR: range() of 20000000 elements is more than the 16777216 a list may get from it\n"
	          "FORMULA: data/gui/huge_range.cfg 2: size(range(20000000))\n");
}

TEST_F(gui_script_test, a_function_defined_in_a_script_names_its_file_and_line_when_it_fails)
{
	script("recursion", "\non_draw=\"def f(n)\nf(n + 1);\nf(cycle)\"\n");
	const gui_algorithm_ptr recursion = gui_algorithm::get("recursion");
	testing::internal::CaptureStderr();
	EXPECT_THROW(recursion->draw(*lvl_), game_logic::formula_error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "formula executions nested more than 1000 levels deep (unbounded recursion?)\n"
	          "FORMULA: data/gui/recursion.cfg 4: f(n + 1)\n");
}

// The draw functions, evaluated against a script with a "bar" animation.
class gui_function_test : public gui_script_test
{
  protected:
	void SetUp() override
	{
		gui_script_test::SetUp();
		script("fn",
		       animation("bar") + animation("bar1", "scale=\"1\"\n") + animation("bar3", "scale=\"3\"\n"));
		script_ = gui_algorithm::get("fn");
	}

	variant eval(const std::string& text)
	{
		gui_command_function_symbol_table symbols(script_.get());
		const game_logic::formula f(zml::value(text), &symbols, &gui_algorithm_definition::instance());
		return f.execute(*script_);
	}

	template <typename T> const T* command(const std::string& text)
	{
		held_ = eval(text);
		return held_.is_callable() ? dynamic_cast<const T*>(held_.as_callable()) : nullptr;
	}

	gui_algorithm_ptr script_;
	variant held_;
};

TEST_F(gui_function_test, draw_text_takes_an_optional_font_and_whole_positions)
{
	const draw_text_command* t = command<draw_text_command>("draw_text('a', 10.9, -0.5)");
	ASSERT_TRUE(t);
	EXPECT_EQ(t->text(), "a");
	EXPECT_EQ(t->x(), 10);
	EXPECT_EQ(t->y(), 0);
	t = command<draw_text_command>("draw_text('no_such_font', 'Score', 10, 20)");
	ASSERT_TRUE(t);
	EXPECT_EQ(t->text(), "Score");
	EXPECT_EQ(t->x(), 10);
	EXPECT_FALSE(t->font());
	// A type error ends the program, as in every formula.
	EXPECT_EXIT(eval("draw_text(5, 10, 20)"), ::testing::ExitedWithCode(1), "expected string but found int");
}

TEST_F(gui_function_test, color_keeps_the_low_eight_bits)
{
	const struct {
		const char* call;
		int r, g, b, a;
	} cases[] = {
	    {"color(300, 0, 0, 255)", 44, 0, 0, 255},
	    {"color(-1, 256, 12.7, 0)", 255, 0, 12, 0},
	};
	for (const auto& c : cases) {
		const color_command* cmd = command<color_command>(c.call);
		ASSERT_TRUE(cmd) << c.call;
		EXPECT_EQ(cmd->r(), c.r) << c.call;
		EXPECT_EQ(cmd->g(), c.g) << c.call;
		EXPECT_EQ(cmd->b(), c.b) << c.call;
		EXPECT_EQ(cmd->a(), c.a) << c.call;
	}
}

TEST_F(gui_function_test, draw_number_reuses_the_last_four_commands)
{
	const variant first = eval("draw_number(1250, 3, 100, 10)");
	ASSERT_TRUE(first.is_callable());
	EXPECT_EQ(eval("draw_number(1250, 3, 100, 10)").as_callable(), first.as_callable());
	// Each of the four arguments is part of the key.
	const variant other = eval("draw_number(1250, 3, 100, 11)");
	EXPECT_NE(other.as_callable(), first.as_callable());
	eval("draw_number(1250, 4, 100, 10)");
	eval("draw_number(1251, 3, 100, 10)");
	EXPECT_EQ(eval("draw_number(1250, 3, 100, 10)").as_callable(), first.as_callable());
	// A fifth set replaces the first filled, however recently it was used.
	eval("draw_number(1, 1, 1, 1)");
	EXPECT_NE(eval("draw_number(1250, 3, 100, 10)").as_callable(), first.as_callable());
	EXPECT_EQ(eval("draw_number(1251, 3, 100, 10)").is_callable(), true);
}

// However many places a script asks for, draw_number makes at most 256 of
// them, and refuses more by name.
TEST_F(gui_function_test, draw_number_draws_at_most_256_places)
{
	const draw_number_command* widest = command<draw_number_command>("draw_number(1, 256, 0, 0)");
	ASSERT_TRUE(widest);
	// Every place a quad, the last also its incoming digit.
	EXPECT_EQ(widest->queue().vertices().size(), 257u * 4 * 2);
	for (const char* call : {"draw_number(1, 257, 0, 0)", "draw_number(5, 2147483647, 10, 20)"}) {
		testing::internal::CaptureStderr();
		EXPECT_THROW(eval(call), game_logic::formula_error) << call;
		EXPECT_NE(testing::internal::GetCapturedStderr().find(
		              "places is more than the 256 places a number is drawn with\n"),
		          std::string::npos)
		    << call;
	}
}

TEST_F(gui_function_test, animation_calls_give_null_for_a_missing_name_and_take_three_area_forms)
{
	EXPECT_TRUE(eval("draw_animation('missing', 'x', 0)").is_null());
	EXPECT_TRUE(eval("draw_animation_area('missing', 'x', 0, 4)").is_null());
	EXPECT_TRUE(command<draw_animation_command>("draw_animation('bar', 5, 6)"));
	const struct {
		const char* call;
		int x;
		rect area;
	} cases[] = {
	    // A width alone takes half the picture's drawn height: 16 high at scales 1, 2, 3.
	    {"draw_animation_area('bar1', 0, 0, 40)", 0, rect(0, 0, 40, 8)},
	    {"draw_animation_area('bar', 0, 0, 40)", 0, rect(0, 0, 40, 16)},
	    {"draw_animation_area('bar3', 0, 0, 40)", 0, rect(0, 0, 40, 24)},
	    {"draw_animation_area('bar', 1, 2, 7, 9)", 1, rect(0, 0, 7, 9)},
	    {"draw_animation_area('bar', 1, 2, 3, 4, 5, 6)", 1, rect(3, 4, 5, 6)},
	    {"draw_animation_area('bar', 1, 2, 3, 4, -5, 6)", 1, rect(3, 4, -5, 6)},
	};
	for (const auto& c : cases) {
		const draw_animation_area_command* cmd = command<draw_animation_area_command>(c.call);
		ASSERT_TRUE(cmd) << c.call;
		EXPECT_EQ(cmd->area(), c.area) << c.call;
		EXPECT_EQ(cmd->x(), c.x) << c.call;
	}
}

// A script's positions and sizes at the ends of int are held a million pixels off the screen, where
// nothing shows, so that the drawing scaled and shifted from them stays inside int.
TEST_F(gui_function_test, draw_positions_and_sizes_are_held_off_the_screen)
{
	const int far = 1 << 20;
	const draw_animation_area_command* area = command<draw_animation_area_command>(
	    "draw_animation_area('bar3', 2147483647, -2147483648, -2147483648, 2147483647, 2147483647, "
	    "-2147483648)");
	ASSERT_TRUE(area);
	EXPECT_EQ(area->x(), far);
	EXPECT_EQ(area->y(), -far);
	EXPECT_EQ(area->area(), rect(-far, far, far, -far));
	const draw_animation_command* anim =
	    command<draw_animation_command>("draw_animation('bar3', 2147483647, -2147483648)");
	ASSERT_TRUE(anim);
	for (std::size_t i = 0; i < anim->queue().vertices().size(); i += 2) {
		EXPECT_LE(std::abs(anim->queue().vertices()[i]), 4.0f * far);
		EXPECT_LE(std::abs(anim->queue().vertices()[i + 1]), 4.0f * far);
	}
	const draw_text_command* t = command<draw_text_command>("draw_text('a', 2147483647, -2147483648)");
	ASSERT_TRUE(t);
	EXPECT_EQ(t->x(), far);
	EXPECT_EQ(t->y(), -far);
}

TEST_F(gui_function_test, the_table_holds_the_draw_functions_and_the_built_ins_only)
{
	// Six arguments fit the count but no form: refused when parsed.
	EXPECT_THROW(eval("draw_animation_area('bar', 1, 2, 3, 4, 5)"), game_logic::formula_error);
	EXPECT_THROW(eval("draw_text('a')"), game_logic::formula_error);
	EXPECT_THROW(eval("color(1, 2, 3)"), game_logic::formula_error);
	// Built-ins and the formula's own functions are there; object functions and other cases are not.
	EXPECT_EQ(eval("size(map([1, 2], value * 2))").as_int(), 2);
	EXPECT_EQ(eval("def twice(n) n * 2; twice(4)").as_int(), 8);
	EXPECT_EXIT(eval("spawn('dummy_gui_object', 0, 0, 1)"), ::testing::ExitedWithCode(1),
	            "spawn IS NOT A VALID FUNCTION");
	// Names match with case: Color is no function, so calling it is a type error.
	EXPECT_EXIT(eval("Color(1, 2, 3, 4)"), ::testing::ExitedWithCode(1), "expected function but found null");
	// Lists keep their commands in order, mixed with values that are not commands.
	const variant v = eval("[color(1, 2, 3, 4), [5, 'x', draw_text('a', 1, 2)], null]");
	ASSERT_TRUE(v.is_list());
	EXPECT_TRUE(dynamic_cast<const color_command*>(v[0].as_callable()));
}

} // namespace
