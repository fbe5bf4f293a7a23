// Tests of the editor information of object types: variable types by their exact texts, lookups by name,
// and the elements written back.
#include "objects/editor_entity_info.hpp"

#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

// Wraps the attribute lines in a [var] element and reads it the way an object type's own element
// is read. Several attributes are separated by newlines.
editor_variable_info var(const std::string& attrs)
{
	return editor_variable_info(zml::parse_zml("[var]\n" + attrs + "\n[/var]\n"));
}

// The match is case-sensitive and takes the whole text: "X", "bool" and "xy" name no type and fall
// back to type_number, without an error.
TEST(editor_entity_info, variable_types_come_from_their_exact_texts)
{
	const struct {
		const char* type;
		editor_variable_info::variable_type expected;
	} cases[] = {
	    {"x", editor_variable_info::type_x},         {"y", editor_variable_info::type_y},
	    {"level", editor_variable_info::type_level}, {"label", editor_variable_info::type_label},
	    {"text", editor_variable_info::type_text},   {"boolean", editor_variable_info::type_boolean},
	    {"X", editor_variable_info::type_number},    {"bool", editor_variable_info::type_number},
	    {"", editor_variable_info::type_number},     {"xy", editor_variable_info::type_number},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(var(std::string("name=\"v\"\ntype=\"") + c.type + "\"").type(), c.expected) << c.type;
	}
	// A missing attribute gives the same type as an empty one.
	EXPECT_EQ(var("name=\"v\"").type(), editor_variable_info::type_number);
}

TEST(editor_entity_info, fields_lookups_and_value_formulas)
{
	const editor_variable_info v = var("name=\"speed\"\ninfo=\"i\"\nhelp=\"h\"\nvalue=\"2 + 3\"");
	EXPECT_EQ(v.variable_name(), "speed");
	EXPECT_EQ(v.info(), "i");
	EXPECT_EQ(v.help(), "h");
	GTEST_ASSERT_TRUE(v.value());
	EXPECT_EQ(v.value()->execute(), variant(5));
	// An empty value text gives a null formula, so callers must test value() before executing it.
	// A malformed text throws while the info is being constructed.
	EXPECT_FALSE(var("name=\"speed\"\nvalue=\"\"").value());
	EXPECT_THROW(var("name=\"speed\"\nvalue=\"2 +\""), game_logic::formula_error);

	const editor_entity_info empty(zml::parse_zml("[editor_info]\ncategory=\"props\"\n[/editor_info]\n"));
	EXPECT_TRUE(empty.vars().empty());
	EXPECT_EQ(empty.get_var_info("speed"), nullptr);
	EXPECT_EQ(empty.help(), "");

	const editor_entity_info info(zml::parse_zml("[editor_info]\n[var]\nname=\"a\"\ninfo=\"first\"\n[/var]\n"
	                                             "[var]\nname=\"b\"\n[/var]\n[var]\nname=\"a\"\ninfo=\"second\"\n[/var]\n"
	                                             "[/editor_info]\n"));
	GTEST_ASSERT_EQ(info.vars().size(), 3u);
	// Addresses are compared: the lookup points into vars() and makes no copy. Of two variables
	// with one name both are kept, but the first is the one found.
	EXPECT_EQ(info.get_var_info("a"), &info.vars()[0]);
	EXPECT_EQ(info.get_var_info("a")->info(), "first");
	EXPECT_EQ(info.get_var_info("b"), &info.vars()[1]);
	EXPECT_EQ(info.category(), "");
}

// The output is compared as whole text, so the order of attributes and the blank line at the end
// count too. help and value are read but not written, and a type of number is left out.
TEST(editor_entity_info, written_elements_hold_only_what_differs_from_the_defaults)
{
	const struct {
		const char* attrs;
		const char* written;
	} cases[] = {
	    {"name=\"n\"\nhelp=\"h\"\nvalue=\"1\"", "[var]\nname=\"n\"\n[/var]\n\n"},
	    {"name=\"n\"\ninfo=\"lvl\"\ntype=\"label\"", "[var]\ninfo=\"lvl\"\nname=\"n\"\ntype=\"label\"\n[/var]\n\n"},
	    {"name=\"n\"\ntype=\"boolean\"", "[var]\nname=\"n\"\ntype=\"boolean\"\n[/var]\n\n"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zml::output(var(c.attrs).write()), c.written) << c.attrs;
	}
	const editor_entity_info info(
	    zml::parse_zml("[editor_info]\ncategory=\"props\"\nhelp=\"h\"\n[var]\nname=\"a\"\ntype=\"x\"\n[/var]\n[/editor_info]\n"));
	const zml::node_ptr out = info.write();
	EXPECT_EQ(out->name(), "editor_info");
	EXPECT_EQ(out->attr("category").str(), "props");
	// The help text of the whole element is left out as well, while category and the variables are
	// kept.
	EXPECT_FALSE(out->has_attr("help"));
	GTEST_ASSERT_EQ(out->children().size(), 1u);
	EXPECT_EQ(out->children()[0]->attr("type").str(), "x");
}

} // namespace
