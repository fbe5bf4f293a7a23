// Tests of the object function registry: every row and set/add resolve with their argument counts and
// refuse one fewer and one more with the exact message; help texts in table order; the help utility's lines.
#include "objects/custom_object_functions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "objects/custom_object_callable.hpp"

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

} // namespace
