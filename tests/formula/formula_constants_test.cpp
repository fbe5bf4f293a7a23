// Upper-case names in formulas: built-in constants, the constants loader stack and parse-time freezing.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/variant.hpp"
#include "formula/constant_sources.hpp"
#include "formula/formula.hpp"
#include "formula/formula_constants.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "tests/core/support/variant_text.hpp"

namespace {

using game_logic::constants_loader;
using game_logic::get_constant;

using test_support::text_of;

// Each attribute line in attrs must bring its own newline, otherwise the closing tag would end up
// on the last attribute's line.
zml::const_node_ptr consts(const std::string& attrs) { return zml::parse_zml("[consts]\n" + attrs + "[/consts]\n"); }

// The text is parsed afresh on each call, so it sees the sources and loaders in force at that
// moment. No callable is passed in, which leaves upper-case names to be answered by the constants
// alone.
variant run(const std::string& text) { return game_logic::formula(zml::value(text)).execute(); }

TEST(formula_constants, built_in_names_answer_from_their_sources) {
	// The expected texts are in the form text_of prints: strings carry single quotes and an
	// unknown name shows as null(). The last entry shows that names are case-sensitive.
	const struct {
		const char* name;
		const char* text;
	} cases[] = {
	    {"SCREEN_WIDTH", "800"},        {"SCREEN_HEIGHT", "600"},     {"DOUBLE_SCALE", "1"},
	    {"LOW_END_SYSTEM", "0"},        {"HIGH_END_SYSTEM", "1"},     {"IPHONE_SYSTEM", "0"},
	    {"UP_KEY", "'\xe2\x86\x91'"},   {"DOWN_KEY", "'\xe2\x86\x93'"}, {"LEFT_KEY", "'\xe2\x86\x90'"},
	    {"RIGHT_KEY", "'\xe2\x86\x92'"}, {"ATTACK_KEY", "'D'"},         {"JUMP_KEY", "'A'"},
	    {"TONGUE_KEY", "'S'"},          {"NOT_A_CONSTANT", "null()"}, {"screen_width", "null()"},
	};
	for(const auto& c : cases) {
		EXPECT_EQ(text_of(get_constant(c.name)), c.text) << c.name;
	}
	EXPECT_TRUE(get_constant("LOCALE").is_string());
}

TEST(formula_constants, installed_sources_are_read_when_a_formula_is_parsed) {
	const game_logic::constant_sources saved = game_logic::get_constant_sources();
	// Starting from a copy leaves the sources that are not replaced below working as before. The
	// saved set must be put back, or later tests would read the altered width and keys.
	game_logic::constant_sources s = saved;
	s.screen_width = [] { return 1024; };
	s.iphone_system = [] { return true; };
	// JUMP_KEY asks for control 5, and the lower-case 'x' returned here comes back as 'X'.
	s.get_keycode = [](int control) { return control == 5 ? 'x' : 0; };
	game_logic::set_constant_sources(s);
	// This must be parsed before the saved sources return: 1024 * 2 gives 2048 even when executed
	// later, while the same text parsed after the restore gives 800 * 2 = 1600.
	const game_logic::formula wide(zml::value("SCREEN_WIDTH * 2"));
	EXPECT_EQ(text_of(get_constant("IPHONE_SYSTEM")), "1");
	EXPECT_EQ(text_of(get_constant("JUMP_KEY")), "'X'");
	game_logic::set_constant_sources(saved);
	// The value was taken at parse time and folded into the formula.
	EXPECT_EQ(text_of(wide.execute()), "2048");
	EXPECT_EQ(text_of(run("SCREEN_WIDTH * 2")), "1600");
}

TEST(formula_constants, a_loader_shows_its_upper_case_attributes_while_it_lives) {
	const std::string built_in_locale = text_of(get_constant("LOCALE"));
	{
		// Attribute values are evaluated as formulas, so "2+3" becomes 5 and 'bob' needs its inner
		// quotes to be a string. "(1" does not parse and is kept as plain text. Digits and a
		// leading underscore are allowed in a name, but one lower-case letter, as in Speed, keeps
		// it out.
		const constants_loader loader(consts("MAX_HP=12\nA1=\"[1, 2]\"\n_X=0.5\nSpeed=3\nmax_hp=4\nNAME=\"'bob'\"\n"
		                                     "BROKEN=\"(1\"\nLOCALE=\"'xx'\"\nSUM=\"2+3\"\n"));
		const struct {
			const char* name;
			const char* text;
		} cases[] = {
		    {"MAX_HP", "12"},  {"A1", "[1,2]"},          {"_X", "0.500"},  {"Speed", "null()"},
		    {"max_hp", "null()"}, {"NAME", "'bob'"},      {"BROKEN", "'(1'"}, {"SUM", "5"},
		};
		for(const auto& c : cases) {
			EXPECT_EQ(text_of(get_constant(c.name)), c.text) << c.name;
		}
		// A built-in name is never overridden by a loaded one.
		EXPECT_NE(text_of(get_constant("LOCALE")), "'xx'");
		EXPECT_EQ(text_of(get_constant("LOCALE")), built_in_locale);
		// MAX_HP is 12 and A1[1] is the second element, 2, so the sum is 24 + 2 = 26.
		EXPECT_EQ(text_of(run("MAX_HP * 2 + A1[1]")), "26");
	}
	EXPECT_EQ(text_of(get_constant("MAX_HP")), "null()");
	EXPECT_EQ(text_of(run("MAX_HP")), "null()");
}

TEST(formula_constants, a_formula_keeps_the_value_it_was_parsed_with) {
	// Declared outside the block so that the formula outlives the loader it was parsed under.
	game_logic::formula_ptr f;
	{
		const constants_loader loader(consts("LIVES=3\n"));
		f.reset(new game_logic::formula(zml::value("LIVES + 1")));
	}
	EXPECT_EQ(text_of(f->execute()), "4");
	// Parsed again without the loader, LIVES is null, and null counts as 0 in the addition.
	EXPECT_EQ(text_of(run("LIVES + 1")), "1");
}

TEST(formula_constants, an_inner_loader_hides_the_outer_one_completely) {
	const constants_loader outer(consts("A=1\nB=2\n"));
	EXPECT_FALSE(outer.same_as_base());
	{
		const constants_loader inner(consts("A=10\n"));
		EXPECT_EQ(text_of(get_constant("A")), "10");
		// Only the innermost loader is asked. A name it lacks does not fall through to the one
		// below, so B is null here and not 2.
		EXPECT_EQ(text_of(get_constant("B")), "null()");
	}
	{
		// A null node still adds a level to the stack, one without constants. It therefore hides
		// A, differs from the outer loader with its two names, and matches a second empty level
		// placed on top of it.
		const constants_loader empty(zml::const_node_ptr{});
		EXPECT_FALSE(empty.same_as_base());
		EXPECT_EQ(text_of(get_constant("A")), "null()");
		const constants_loader empty_again(zml::const_node_ptr{});
		EXPECT_TRUE(empty_again.same_as_base());
	}
	EXPECT_EQ(text_of(get_constant("A")), "1");
}

TEST(formula_constants, same_as_base_compares_names_and_values) {
	// Values are compared, not their texts, so 5 equals 5.0 and lists match by content. The order
	// of attributes does not matter, an extra constant does, and a lower-case attribute is ignored
	// because it never becomes a constant.
	const struct {
		const char* below;
		const char* above;
		bool same;
	} cases[] = {
	    {"A=5\n", "A=5.0\n", true},       {"A=5\nB=1\n", "B=1\nA=5\n", true}, {"A=5\n", "A=6\n", false},
	    {"A=5\n", "B=5\n", false},        {"A=5\n", "A=5\nB=1\n", false},     {"A=5\nlower=1\n", "A=5\n", true},
	    {"A=\"[1]\"\n", "A=\"[1]\"\n", true},
	};
	for(const auto& c : cases) {
		// The order of these two declarations sets which loader is the base. Both are destroyed at
		// the end of each pass, the upper one first, so the next case starts with a clear stack.
		const constants_loader below(consts(c.below));
		const constants_loader above(consts(c.above));
		EXPECT_EQ(above.same_as_base(), c.same) << c.below << " / " << c.above;
	}
	const constants_loader first_of_all(consts("A=1\n"));
	// With no loader underneath there is nothing to match, so the answer is false.
	EXPECT_FALSE(first_of_all.same_as_base());
}

TEST(formula_constants, a_constant_text_sees_the_loader_below_not_its_siblings) {
	const constants_loader outer(consts("BASE=7\n"));
	// The texts are evaluated before this loader becomes visible, so DOUBLE reads the outer BASE:
	// 7 * 2 = 14, not 200, whatever the order of the attributes.
	const constants_loader inner(consts("DOUBLE=\"BASE * 2\"\nBASE=100\n"));
	EXPECT_EQ(text_of(get_constant("DOUBLE")), "14");
	EXPECT_EQ(text_of(get_constant("BASE")), "100");
}

TEST(formula_constants, loaders_on_another_thread_are_not_seen_here) {
	const constants_loader here(consts("WHERE=1\n"));
	std::string seen_there, seen_here_meanwhile;
	std::thread other([&] {
		// The loader made above is still alive, yet this thread starts with an empty stack of its
		// own.
		EXPECT_EQ(text_of(get_constant("WHERE")), "null()");
		const constants_loader there(consts("WHERE=2\n"));
		seen_there = text_of(run("WHERE"));
	});
	// Joining first makes it safe to read seen_there without a lock, and by then the other
	// thread's loader is gone.
	other.join();
	EXPECT_EQ(seen_there, "2");
	EXPECT_EQ(text_of(get_constant("WHERE")), "1");
}

}  // namespace
