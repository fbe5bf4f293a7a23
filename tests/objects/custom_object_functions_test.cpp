// Tests of the object function registry: every row and set/add resolve with their argument counts and
// refuse one fewer and one more with the exact message; help texts in table order; the help utility's lines;
// the user functions read from a functions file and the order in which names resolve.
#include "objects/custom_object_functions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <sstream>

#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "objects/custom_object_callable.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

namespace
{

struct row {
	const char* name;
	int min, max;
};

// Name and argument counts of every row, in registration order (-1: no upper bound).
const row rows[] = {
    {"time", 0, 0},
    {"report_", 4, 4},
    {"checkpoint_game", 0, 0},
    {"save_game", 0, 0},
    {"load_game", 0, 0},
    {"can_load_game", 0, 0},
    {"move_to_standing", 0, 0},
    {"music", 1, 1},
    {"music_onetime", 1, 1},
    {"sound", 1, 1},
    {"sound_loop", 1, 1},
    {"sound_volume", 1, 1},
    {"stop_sound", 1, 1},
    {"screen_flash", 2, 3},
    {"title", 1, 2},
    {"shake_screen", 4, 4},
    {"radial_current", 2, 2},
    {"distortion", 3, 3},
    {"execute", 2, 2},
    {"spawn", 4, 5},
    {"spawn_player", 4, 5},
    {"object", 1, 5},
    {"animation", 1, 1},
    {"die", 0, 0},
    {"facing", 1, 1},
    {"set_var", 2, 2},
    {"solid", 3, 6},
    {"standable", 3, 5},
    {"set_solid", 4, 5},
    {"group_size", 2, 2},
    {"set_group", 0, 1},
    {"scroll_to", 1, 1},
    {"transient_speech_dialog", 1, -1},
    {"begin_skip_dialog_sequence", 0, 0},
    {"end_skip_dialog_sequence", 0, 0},
    {"speech_dialog", 1, -1},
    {"paused_speech_dialog", 1, -1},
    {"end_game", 0, 0},
    {"achievement", 1, 1},
    {"debug", 1, -1},
    {"debug_fn", 2, 2},
    {"debug_console", 0, 0},
    {"fire_event", 1, 3},
    {"get_object", 2, 2},
    {"resolve_solid", 3, 4},
    {"add_object", 1, 1},
    {"remove_object", 1, 1},
    {"teleport", 1, 3},
    {"schedule", 2, 2},
    {"add_water", 4, 5},
    {"remove_water", 4, 4},
    {"add_wave", 7, 7},
    {"rect_current", 7, 7},
    {"begin_script", 1, 1},
    {"end_script", 0, 0},
    {"circle_light", 2, 2},
    {"add_particles", 1, 2},
    {"collides", 4, 4},
    {"collides_with_level", 1, 1},
    {"blur", 0, 3},
    {"text", 1, 4},
    {"swallow_event", 0, 0},
    {"add_level_module", 3, 3},
    {"remove_level_module", 1, 1},
    {"cosmic_shift", 2, 2},
    {"eval", 1, 2},
    {"get_document", 1, 2},
};

// The call with n arguments. Identifiers keep the call from being folded, so
// nothing is evaluated while it compiles.
std::string call_text(const std::string& name, int n)
{
	std::string text = name + "(";
	for (int i = 0; i < n; ++i) {
		text += i ? ", a" : "a";
	}
	return text + ")";
}

// Whether the text compiles against the object function table, and the first
// line the compiler wrote to standard error.
bool compiles(const std::string& text, std::string* first_error_line = nullptr,
              const game_logic::formula_callable_definition* def = nullptr)
{
	testing::internal::CaptureStderr();
	bool ok = true;
	try {
		game_logic::formula f(text, get_custom_object_functions_symbol_table(), def);
	} catch (game_logic::formula_error&) {
		ok = false;
	}
	const std::string err = testing::internal::GetCapturedStderr();
	if (first_error_line) {
		*first_error_line = err.substr(0, err.find('\n') + 1);
	}
	return ok;
}

std::string count_message(const std::string& name, int min, int max, int found)
{
	std::ostringstream s;
	s << "ERROR: incorrect number of arguments to function '" << name << "': expected [" << min << "," << max
	  << "], found " << found << "\n";
	return s.str();
}

void check_counts(const std::string& name, int min, int max)
{
	// One fewer, the least, the most (or a few past the least when open), one more.
	std::vector<int> counts = {min - 1, min, max < 0 ? min + 3 : max};
	if (max >= 0) {
		counts.push_back(max + 1);
	}
	for (const int n : counts) {
		if (n < 0) {
			continue;
		}
		const bool accepted = n >= min && (max < 0 || n <= max);
		std::string err;
		EXPECT_EQ(compiles(call_text(name, n), &err), accepted) << name << " with " << n;
		if (!accepted) {
			EXPECT_EQ(err, count_message(name, min, max, n));
		}
	}
}

TEST(object_functions, every_row_resolves_within_its_counts_and_refuses_outside_them)
{
	GTEST_ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), 67u);
	EXPECT_EQ(function_creators().size(), 67u);
	for (const row& r : rows) {
		EXPECT_EQ(function_creators().count(r.name), 1u) << r.name;
		check_counts(r.name, r.min, r.max);
	}
}

TEST(object_functions, set_and_add_are_made_by_the_table_itself)
{
	EXPECT_EQ(function_creators().count("set"), 0u);
	EXPECT_EQ(function_creators().count("add"), 0u);
	check_counts("set", 2, 3);
	check_counts("add", 2, 3);
	// Bound to a slot or not, the count check comes first.
	const custom_object_callable def;
	std::string err;
	EXPECT_FALSE(compiles("set(x)", &err, &def));
	EXPECT_EQ(err, count_message("set", 2, 3, 1));
	EXPECT_TRUE(compiles("add(x, 1)", nullptr, &def));
}

TEST(object_functions, report_is_reached_only_with_its_underscore)
{
	const game_logic::function_symbol_table* table = get_custom_object_functions_symbol_table();
	const game_logic::formula four("[a, a, a, a]");
	const std::vector<game_logic::expression_ptr> args(4, four.expression());
	EXPECT_TRUE(table->create_function("report_", args, nullptr));
	EXPECT_FALSE(table->create_function("report", args, nullptr));
	EXPECT_FALSE(table->create_function("no_such_function", args, nullptr));
	// The built-ins are left to the parser, behind the object functions.
	EXPECT_FALSE(table->create_function("max", args, nullptr));
	EXPECT_TRUE(compiles("max(a, 1)"));
}

TEST(object_functions, object_functions_come_before_user_functions_of_the_same_name)
{
	custom_object_function_symbol_table table;
	table.add_formula_function("spawn", game_logic::formula_ptr(new game_logic::formula("7")),
	                           game_logic::formula_ptr(), {});
	table.add_formula_function("t_seven", game_logic::formula_ptr(new game_logic::formula("7")),
	                           game_logic::formula_ptr(), {});
	EXPECT_EQ(game_logic::formula("t_seven()", &table).execute(), variant(7));
	// spawn takes 4 or 5 arguments; the user function of that name takes none.
	testing::internal::CaptureStderr();
	EXPECT_THROW(game_logic::formula("spawn()", &table), game_logic::formula_error);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err.substr(0, err.find('\n') + 1), count_message("spawn", 4, 5, 0));
}

TEST(object_functions, help_texts_in_registration_order_then_sorted_by_the_utility)
{
	const std::vector<std::string>& texts = function_help_texts();
	GTEST_ASSERT_EQ(texts.size(), 67u);
	EXPECT_EQ(texts.front(), "time() -> timestamp: returns the current real time");
	EXPECT_EQ(texts[1], "report() -> boolean: Write a key and a value into [custom] in the stats.");
	EXPECT_EQ(texts[40], "debug(msg, expr): evaluates and returns expr. Will print 'msg' to stderr");
	EXPECT_NE(texts.back().find("ZML document"), std::string::npos);

	const std::string out = document_object_functions_text();
	std::vector<std::string> lines;
	std::istringstream in(out);
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	GTEST_ASSERT_EQ(lines.size(), 67u);
	EXPECT_EQ(lines.front(), "  * {{{ achievement(id) }}}: unlocks the achievement with the given id");
	EXPECT_EQ(lines.back().substr(0, 45), "  * {{{ transient_speech_dialog(...) }}}: sch");
	EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
	// Only the part before the first colon is braced.
	EXPECT_NE(std::find(lines.begin(), lines.end(),
	                    "  * {{{ distortion(int, int, int) }}}: (currently unsupported"),
	          lines.end());
	EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
}

// A functions file with one "function" element per (name, args, formula);
// args null leaves the attribute out.
std::string functions_file(std::initializer_list<std::array<const char*, 3>> functions)
{
	std::string text = "[functions]\n";
	for (const auto& f : functions) {
		text += std::string("[function]\nname=\"") + f[0] + "\"\n";
		if (f[1]) {
			text += std::string("args=\"") + f[1] + "\"\n";
		}
		text += std::string("formula=\"") + f[2] + "\"\n[/function]\n";
	}
	return text + "[not_a_function]\nname=\"t_ignored\"\nformula=\"1\"\n[/not_a_function]\n[/functions]\n";
}

variant run_with(custom_object_function_symbol_table& table, const std::string& text)
{
	return game_logic::formula(text, &table).execute();
}

TEST(user_functions, read_in_document_order_each_body_seeing_only_what_came_before)
{
	custom_object_function_symbol_table table;
	init_custom_object_functions(zml::parse_zml(functions_file({
	                                 {"t_early", "v", "abs(v)"},
	                                 {"abs", "x", "x + 100"},
	                                 {"t_late", "v", "abs(v)"},
	                                 {"twice", " a , ,b ", "a + b"},
	                                 {"t_fact", "n", "if(n <= 1, 1, n * t_fact(n - 1))"},
	                                 {"t_dup", nullptr, "1"},
	                                 {"t_between", nullptr, "t_dup() * 10"},
	                                 {"t_dup", nullptr, "2"},
	                                 {"t_none", nullptr, "7"},
	                                 {"spawn", nullptr, "5"},
	                                 {"set", "a, b", "5"},
	                             })),
	                             table);
	const struct {
		const char* text;
		variant expected;
	} cases[] = {
	    // A user function hides the built-in of its name, but only from bodies compiled after it.
	    {"abs(-5)", variant(95)},
	    {"t_late(-5)", variant(95)},
	    {"t_early(-5)", variant(5)},
	    // Empty pieces dropped, the names stripped: two arguments.
	    {"twice(1, 2)", variant(3)},
	    {"t_fact(5)", variant(120)},
	    // The later definition replaces the name; the body compiled between keeps the earlier one.
	    {"t_dup()", variant(2)},
	    {"t_between()", variant(10)},
	    {"t_none()", variant(7)},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(run_with(table, c.text), c.expected) << c.text;
	}
	EXPECT_EQ(table.function_names(),
	          (std::vector<std::string>{"abs", "set", "spawn", "t_between", "t_dup", "t_early", "t_fact",
	                                    "t_late", "t_none", "twice"}));
	// Formulas compiled without the table still get the built-in.
	EXPECT_EQ(game_logic::formula("abs(-5)").execute(), variant(5));

	// Argument counts follow the names; "spawn" and "set" are never the user functions.
	const struct {
		const char* text;
		std::string error;
	} refused[] = {
	    {"t_none(1)", count_message("t_none", 0, 0, 1)},
	    {"twice(1, 2, 3)", count_message("twice", 2, 2, 3)},
	    {"spawn()", count_message("spawn", 4, 5, 0)},
	    {"set()", count_message("set", 2, 3, 0)},
	};
	for (const auto& r : refused) {
		testing::internal::CaptureStderr();
		EXPECT_THROW(game_logic::formula(r.text, &table), game_logic::formula_error) << r.text;
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(err.substr(0, err.find('\n') + 1), r.error) << r.text;
	}
	// A name neither the table nor the built-ins know.
	const std::vector<game_logic::expression_ptr> none;
	EXPECT_FALSE(table.create_function("t_unknown", none, nullptr));
	EXPECT_FALSE(game_logic::create_function("t_unknown", none, &table, nullptr));
}

TEST(user_functions, a_body_cannot_reach_a_function_defined_further_down)
{
	custom_object_function_symbol_table table;
	const zml::node_ptr doc =
	    zml::parse_zml(functions_file({{"t_first", nullptr, "t_second()"}, {"t_second", nullptr, "2"}}));
	init_custom_object_functions(doc, table);
	EXPECT_EQ(run_with(table, "t_second()"), variant(2));
	// The name in the earlier body is no function when it runs.
	testing::internal::CaptureStderr();
	EXPECT_ANY_THROW(run_with(table, "t_first()"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("t_second"), std::string::npos) << err;
}

TEST(user_functions, the_program_table_reads_the_start_up_file)
{
	// As at start-up: a function reads a document against a schema of the game's.
	zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
	init_custom_object_functions(zml::parse_zml_from_file("data/functions.cfg"));
	const std::vector<std::string> names = custom_object_function_names();
	EXPECT_NE(std::find(names.begin(), names.end(), "clamp"), names.end());
	EXPECT_EQ(game_logic::formula("clamp(12, 0, 10)", get_custom_object_functions_symbol_table()).execute(),
	          variant(10));
}

} // namespace
