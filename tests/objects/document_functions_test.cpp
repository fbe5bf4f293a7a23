// Tests of "eval" (built-in functions only, a fresh compilation each time) and "get_document" (one reading
// per document and schema, the refused names, the schema looked up by id).
#include <gtest/gtest.h>

#include <filesystem>

#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "tests/core/support/scratch_cwd.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

namespace
{

variant run(const std::string& text, const game_logic::formula_callable& context,
            game_logic::function_symbol_table* table = get_custom_object_functions_symbol_table())
{
	return game_logic::formula(text, table).execute(context);
}

variant run(const std::string& text)
{
	return game_logic::formula(text, get_custom_object_functions_symbol_table()).execute();
}

game_logic::map_formula_callable_ptr context_with_x(int x)
{
	game_logic::map_formula_callable_ptr c(new game_logic::map_formula_callable);
	c->add("x", variant(x));
	return c;
}

TEST(eval_function, compiles_the_text_with_the_built_ins_alone)
{
	// A table of the test's own, with a user function hiding a built-in.
	custom_object_function_symbol_table table;
	table.add_formula_function("abs", game_logic::formula_ptr(new game_logic::formula("99")),
	                           game_logic::formula_ptr(), {"v"});
	const game_logic::map_formula_callable_ptr obj = context_with_x(42);
	const game_logic::map_formula_callable_ptr caller = context_with_x(1);
	caller->add("obj", variant(obj.get()));
	caller->add("text", variant("x * 2"));
	const struct {
		const char* formula;
		variant expected;
	} cases[] = {
	    {"eval('1 + 2')", variant(3)},
	    {"eval('x', obj)", variant(42)},
	    {"eval(text, obj)", variant(84)},
	    // The empty scope of the one-argument form knows no names.
	    {"eval('x')", variant()},
	    // The user function of that name is the caller's, never the text's.
	    {"abs(-5)", variant(99)},
	    {"eval('abs(-5)')", variant(5)},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(run(c.formula, *caller, &table), c.expected) << c.formula;
	}
	testing::internal::CaptureStderr();
	EXPECT_THROW(run("eval('1 +')", *caller), game_logic::formula_error);
	testing::internal::GetCapturedStderr();
}

TEST(eval_function, an_empty_text_a_text_of_another_kind_or_a_bad_context_stop_the_program)
{
	const struct {
		const char* formula;
		const char* message;
	} cases[] = {
	    {"eval('')", "DATA ERROR: INVALID FORMULA PASSED TO EVAL: \n"},
	    {"eval(5)", "type error: .*expected string"},
	    {"eval('1', 5)", "type error: "},
	    {"eval('1', null())", "type error: "},
	    // Object functions, "set" included, are unknown to the text.
	    {"eval('solid(1, 2, 3)')", "solid IS NOT A VALID FUNCTION"},
	    {"eval('set(x, 1)')", "set IS NOT A VALID FUNCTION"},
	};
	for (const auto& c : cases) {
		EXPECT_EXIT(run(c.formula), ::testing::ExitedWithCode(1), c.message) << c.formula;
	}
	// The text is compiled anew each time: another text through the same call.
	const game_logic::map_formula_callable_ptr caller = context_with_x(0);
	game_logic::formula f("eval(t)", get_custom_object_functions_symbol_table());
	caller->add("t", variant("2 * 3"));
	EXPECT_EQ(f.execute(*caller), variant(6));
	caller->add("t", variant("'a' + 'b'"));
	EXPECT_EQ(f.execute(*caller), variant("ab"));
}

class get_document_function : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		dir_.write("data/table.cfg", "[table]\nvalue=\"7\"\n[row]\nname=\"first\"\n[/row]\n[/table]\n");
		zml::schema::init(
		    zml::parse_zml("[schemas]\n[table]\nvalue=optional integer\n_row=repeated row\n[/table]\n"
		                   "[row]\nname=optional string\n[/row]\n[/schemas]\n"));
	}

	test_support::scratch_cwd dir_{"quillby-documents-"};
};

TEST_F(get_document_function, reads_a_document_once_per_name_and_schema)
{
	const variant plain = run("get_document('data/table.cfg')");
	GTEST_ASSERT_TRUE(plain.is_callable());
	EXPECT_EQ(run("get_document('data/table.cfg').value"), variant("7"));
	EXPECT_EQ(run("get_document('data/table.cfg')").as_callable(), plain.as_callable());
	// Changed on disk: the same pair still gives the first reading.
	dir_.write("data/table.cfg", "[table]\nvalue=\"8\"\n[/table]\n");
	EXPECT_EQ(run("get_document('data/table.cfg').value"), variant("7"));
	// With a schema it is another entry, read now, its attributes converted.
	const variant typed = run("get_document('data/table.cfg', 'table')");
	EXPECT_NE(typed.as_callable(), plain.as_callable());
	EXPECT_EQ(run("get_document('data/table.cfg', 'table').value"), variant(8));
	// "." pieces and single periods are no way out.
	dir_.write("data/a.b.c", "[x]\nv=\"dot\"\n[/x]\n");
	EXPECT_EQ(run("get_document('data/./a.b.c').v"), variant("dot"));
}

TEST_F(get_document_function, a_failed_reading_is_tried_again)
{
	testing::internal::CaptureStderr();
	EXPECT_THROW(run("get_document('data/later.cfg')"), zml::parse_error);
	dir_.write("data/broken.cfg", "[x]\n");
	EXPECT_THROW(run("get_document('data/broken.cfg')"), zml::parse_error);
	testing::internal::GetCapturedStderr();
	dir_.write("data/later.cfg", "[x]\nv=\"now\"\n[/x]\n");
	EXPECT_EQ(run("get_document('data/later.cfg').v"), variant("now"));
}

TEST_F(get_document_function, refused_names_and_unknown_schemas_stop_the_program)
{
	namespace fs = std::filesystem;
	fs::create_directory_symlink("/etc", fs::path(dir_.path()) / "data" / "out");
	fs::create_directory(fs::path(dir_.path()) / "data" / "in");
	fs::create_symlink(fs::path(dir_.path()) / "data" / "table.cfg",
	                   fs::path(dir_.path()) / "data" / "in" / "link.cfg");
	const struct {
		std::string formula;
		const char* message;
	} cases[] = {
	    {"get_document('')", "DATA ERROR: DOCUMENT NAME GIVEN TO get_document\\(\\) IS EMPTY\n"},
	    {"get_document('/abs.cfg')", "DATA ERROR: DOCUMENT NAME BEGINS WITH / /abs.cfg\n"},
	    {"get_document('data/../x.cfg')",
	     "DATA ERROR: DOCUMENT NAME CONTAINS ADJACENT PERIODS data/../x.cfg\n"},
	    {"get_document('a..b')", "DATA ERROR: DOCUMENT NAME CONTAINS ADJACENT PERIODS a..b\n"},
	    {"get_document('data/out/passwd')",
	     "DATA ERROR: DOCUMENT NAME LEADS OUT OF THE GAME DIRECTORY data/out/passwd\n"},
	    {"get_document('data/table.cfg', 'no_such_schema')",
	     "DATA ERROR: COULD NOT FIND SCHEMA: no_such_schema\n"},
	    {"get_document(3)", "type error: .*expected string"},
	    // A long name is quoted by its start.
	    {"get_document('/" + std::string(10 << 20, 'x') + "')",
	     "DATA ERROR: DOCUMENT NAME BEGINS WITH / /xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\.\\.\\.\n"},
	};
	for (const auto& c : cases) {
		EXPECT_EXIT(run(c.formula), ::testing::ExitedWithCode(1), c.message) << c.formula;
	}
	// A link that stays inside the game's folder is followed.
	EXPECT_EQ(run("get_document('data/in/link.cfg').value"), variant("7"));
}

} // namespace
