// Tests of the schema checker: type declarations, named types, node checks,
// conversions, the parser's schema hooks and the schema file's fatal errors.
#include <gtest/gtest.h>

#include "tests/core/support/scratch_cwd.hpp"

#include <string>
#include <vector>

#include "core/variant.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

namespace {

using zml::schema;
using zml::schema_error;

// The message a declaration's check gives a value; "" when it is accepted.
std::string check(const schema::attribute_info& info, const std::string& text)
{
	// A refusal reaches the caller only as a thrown schema_error. Each other kind of exception
	// passes through and fails the calling test, so "" can't hide one.
	try {
		// The expected messages in the tests below quote this name, as in "Value for attribute v
		// is x", so renaming it here breaks them.
		info.validate("v", text);
	} catch (const schema_error& e) {
		return e.message;
	}
	return std::string();
}

// One row of the table below: the declaration that builds an attribute_info, the text to check
// against it, and the whole expected message, where "" means accepted.
struct type_case {
	const char* declaration;
	const char* text;
	const char* message;
};

TEST(zml_schema, attribute_types_accept_and_reject)
{
	// Empty items are dropped before counting: "1,,2, 3" satisfies list [3], and ", ," satisfies
	// list [0]. An item's error quotes the item but names the outer attribute, so "1,x" complains
	// about x. A regular expression has to match the whole text, which is why "xab" and "abcd"
	// fail although both contain a match for [a-c]+. A formula is not parsed here, so unbalanced
	// parentheses pass.
	const type_case cases[] = {
	    {"required integer", "-12", ""},
	    {"required integer", "", "Value for attribute v is  which is not an integer"},
	    {"required integer", "1.5", "Value for attribute v is 1.5 which is not an integer"},
	    {"required integer", "+1", "Value for attribute v is +1 which is not an integer"},
	    {"required  integer", "7", ""},
	    {"required boolean", "yes", ""},
	    {"required boolean", "no", ""},
	    {"required boolean", "true", ""},
	    {"required boolean", "false", ""},
	    {"required boolean", "True", "Value for attribute v is True which is not a boolean."},
	    {"required boolean", "1", "Value for attribute v is 1 which is not a boolean."},
	    {"required boolean", "", "Value for attribute v is  which is not a boolean."},
	    {"optional string", "anything at all", ""},
	    {"optional formula", "if(x, (", ""},
	    {"optional re [a-c]+", "abcab", ""},
	    {"optional re [a-c]+", "abcd", "Value for attribute v is abcd which is not in the correct format"},
	    {"optional re [a-c]+", "xab", "Value for attribute v is xab which is not in the correct format"},
	    {"required list [3] integer", "1, 2,3", ""},
	    {"required list [3] integer", "1,2", "Expected 3 items in list, but found 2"},
	    {"required list[3]integer", "1,,2, 3", ""},
	    {"optional list integer", "", ""},
	    {"optional list integer", "1,x", "Value for attribute v is x which is not an integer"},
	    {"optional list [0] string", "", ""},
	    {"optional list [0] string", ", ,", ""},
	    {"optional list [0] string", "a", "Expected 0 items in list, but found 1"},
	    {"optional list list boolean", "yes, no", ""},
	    {"optional list list boolean", "yes, maybe", "Value for attribute v is maybe which is not a boolean."},
	};
	for (const type_case& c : cases) {
		// The rows share one source line, so the streamed declaration and text are what identify
		// the failing one.
		EXPECT_EQ(check(schema::attribute_info(c.declaration), c.text), c.message)
		    << c.declaration << " / " << c.text;
	}
	// The answer comes from the declaration's first word alone: both declarations have the same
	// integer type.
	EXPECT_TRUE(schema::attribute_info("optional integer").optional());
	EXPECT_FALSE(schema::attribute_info("required integer").optional());
}

// Conversion doesn't repeat the checks of validate, so text that validate refuses still gives a
// value. Code that needs correct input has to validate first.
TEST(zml_schema, to_variant_converts_without_checking)
{
	// The leading digits are used and the rest ignored, so "12abc" gives 12. With no leading
	// digits, as in "abc" or "", the result is 0.
	EXPECT_EQ(schema::attribute_info("required integer").to_variant("12abc").as_int(), 12);
	EXPECT_EQ(schema::attribute_info("required integer").to_variant("abc").as_int(), 0);
	EXPECT_EQ(schema::attribute_info("required integer").to_variant("").as_int(), 0);
	for (const char* yes : {"yes", "true"}) {
		EXPECT_EQ(schema::attribute_info("required boolean").to_variant(yes).as_int(), 1) << yes;
	}
	// "True" and "" are refused by validate, yet here they convert to 0 like "no". A boolean is
	// held as an integer variant, which is_int confirms.
	for (const char* no : {"no", "false", "True", ""}) {
		const variant v = schema::attribute_info("required boolean").to_variant(no);
		EXPECT_TRUE(v.is_int());
		EXPECT_EQ(v.as_int(), 0) << no;
	}
	// The declared length isn't enforced during conversion: three items under list [2] give three
	// elements. Each item converts by the rule for its own type, so "9x" becomes 9.
	const variant list = schema::attribute_info("required list [2] integer").to_variant("4, 9x, 5");
	ASSERT_TRUE(list.is_list());
	// This has to end the test on a wrong size, because the lines below index up to element 2.
	GTEST_ASSERT_EQ(list.num_elements(), 3u);
	EXPECT_EQ(list[1].as_int(), 9);
	EXPECT_EQ(list[2].as_int(), 5);
	// These three types keep the text unchanged, spaces included. "b b" doesn't match a+, but
	// conversion doesn't look at the expression.
	for (const char* decl : {"optional string", "optional formula", "optional re a+"}) {
		const variant v = schema::attribute_info(decl).to_variant("b b");
		ASSERT_TRUE(v.is_string()) << decl;
		EXPECT_EQ(v.as_string(), "b b");
	}
}

// The trailing space becomes part of the type name, and 'integer ' is not a known type. Extra
// space before the type is tolerated, as the "required  integer" row above shows. An unknown type
// is reported on stderr instead of thrown, and it leaves an object that refuses values and
// converts text to a plain string.
TEST(zml_schema, illegal_type_is_reported_and_refuses_values)
{
	// The report is written while the object is constructed, so capturing has to start before the
	// constructor runs.
	testing::internal::CaptureStderr();
	const schema::attribute_info info("required integer ");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ILLEGAL SCHEMA TYPE: 'integer '\n");
	EXPECT_EQ(info.type(), schema::ATTR_UNTYPED);
	EXPECT_NE(check(info, "1"), "");
	EXPECT_EQ(info.to_variant("1").as_string(), "1");
}

// This is the complete output for a plain chain of names that is too long. For a type that loops
// through a list it is only the beginning, so that case compares a prefix.
const char* const depth_message = "SCHEMA ERROR: self-referent types recurse too deeply in schema!\n";

// The two chains differ by one name and so mark the exact limit: chain_1 passes through nine names
// before integer and resolves, while deep_1 passes through ten and is refused.
TEST(zml_schema, named_types_resolve_up_to_nine_deep)
{
	// chain_1 -> chain_2 -> ... -> chain_9 -> integer; deep_1 ... deep_10 -> integer.
	std::string doc = "[schemas]\n";
	// Each name points to the next, and the last one to integer: chain_8=chain_9, then
	// chain_9=integer.
	for (int n = 1; n <= 9; ++n) {
		doc += "chain_" + std::to_string(n) + "=" + (n == 9 ? std::string("integer") : "chain_" + std::to_string(n + 1)) + "\n";
	}
	for (int n = 1; n <= 10; ++n) {
		doc += "deep_" + std::to_string(n) + "=" + (n == 10 ? std::string("integer") : "deep_" + std::to_string(n + 1)) + "\n";
	}
	// selfish refers to itself directly and looped through its list item, so both would recurse
	// for ever without a limit. coord is a sound named type that stands for a list with a fixed
	// length.
	doc += "selfish=selfish\nlooped=list looped\ncoord=list [2] integer\n[/schemas]\n";
	// Names are resolved when an attribute_info is constructed, so the types have to be registered
	// before the first one below.
	schema::init(zml::parse_zml(doc));

	testing::internal::CaptureStderr();
	const schema::attribute_info nine("required chain_1");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(nine.type(), schema::ATTR_INTEGER);
	// The message speaks of the final type, integer, and doesn't mention the names that led to it.
	EXPECT_EQ(check(nine, "x"), "Value for attribute v is x which is not an integer");

	testing::internal::CaptureStderr();
	const schema::attribute_info ten("required deep_1");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), depth_message);
	// A chain that is too deep ends in the same state as an unknown type, untyped, and not in a
	// partly resolved one.
	EXPECT_EQ(ten.type(), schema::ATTR_UNTYPED);

	testing::internal::CaptureStderr();
	const schema::attribute_info selfish("required selfish");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), depth_message);
	EXPECT_EQ(selfish.type(), schema::ATTR_UNTYPED);

	// A type that reaches itself through a list item ends too, naming itself.
	testing::internal::CaptureStderr();
	// The outer list is resolved before the recursion gives out further in, so the result is still
	// a list, unlike selfish, which stays untyped.
	const schema::attribute_info looped("required looped");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err.substr(0, std::string(depth_message).size()), depth_message);
	EXPECT_NE(err.find("type 'looped' refers to itself"), std::string::npos) << err;
	EXPECT_EQ(looped.type(), schema::ATTR_LIST);

	// The length in the named type's declaration still applies when the type is used by name: two
	// items pass and three don't.
	const schema::attribute_info coord("required coord");
	EXPECT_EQ(check(coord, "1,2"), "");
	EXPECT_EQ(check(coord, "1,2,3"), "Expected 2 items in list, but found 3");
}

// The schemas are loaded once for the whole suite into the registry that schema::get reads. The
// tests share them and only look them up or validate against them, so they can run in any order.
class zml_schema_doc : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		// Entries starting with an underscore declare child elements, and the others declare
		// attributes. thing refers to part before part is defined, never_defined stays undefined,
		// and the second [thing] repeats an id. The tests below rely on each of these.
		schema::init(zml::parse_zml("[schemas]\n"
		                            "[thing]\n"
		                            "name=required string\n"
		                            "size=optional integer\n"
		                            "_part=optional part\n"
		                            "_core=required part\n"
		                            "_extra=repeated part\n"
		                            "_ghost=repeated never_defined\n"
		                            "[/thing]\n"
		                            "[part]\n"
		                            "n=optional integer\n"
		                            "[/part]\n"
		                            "[thing]\n"
		                            "other=required string\n"
		                            "[/thing]\n"
		                            "[handlers]\n"
		                            "default_prefix=on_\n"
		                            "default=optional formula\n"
		                            "speed_x=optional integer\n"
		                            "[/handlers]\n"
		                            "[anything_goes]\n"
		                            "default=optional integer\n"
		                            "[/anything_goes]\n"
		                            "[/schemas]\n"));
	}

	// The id must be a registered one, since the pointer from schema::get is used without a check.
	// The element's own name plays no part: the callers validate an element called t against
	// thing.
	static std::string node_failure(const std::string& id, const std::string& text)
	{
		try {
			// The text is parsed without a schema, so a failure here comes from validate_node and
			// not from the parser's own checks.
			schema::get(id)->validate_node(zml::parse_zml(text));
		} catch (const schema_error& e) {
			return e.message;
		}
		return std::string();
	}
};

TEST_F(zml_schema_doc, registry_lookups)
{
	GTEST_ASSERT_NE(schema::get("thing"), nullptr);
	EXPECT_EQ(schema::get("thing")->id(), "thing");
	EXPECT_EQ(schema::get("no_such_schema"), nullptr);
	// The first definition of an id stays.
	EXPECT_TRUE(schema::get("thing")->has_attribute("name"));
	// other appears only in the second [thing], so its absence shows that a repeated definition is
	// ignored as a whole and not merged into the first.
	EXPECT_FALSE(schema::get("thing")->has_attribute("other"));
	EXPECT_EQ(schema::get("thing")->get_element_schema("part"), schema::get("part"));
	// A null result means the child is declared but its schema is undefined. An undeclared child
	// throws instead, as checked next, so callers have to tell the two apart.
	EXPECT_EQ(schema::get("thing")->get_element_schema("ghost"), nullptr);
	try {
		schema::get("thing")->get_element_schema("stranger");
		ADD_FAILURE() << "undeclared child accepted";
	} catch (const schema_error& e) {
		EXPECT_EQ(e.message, "Unrecognized element: stranger");
	}
	const schema& thing = *schema::get("thing");
	// Unlike get_element_schema, this doesn't throw for an undeclared name but answers true. Only
	// children declared optional or required give false.
	EXPECT_TRUE(thing.element_may_repeat("extra"));
	EXPECT_TRUE(thing.element_may_repeat("undeclared"));
	EXPECT_FALSE(thing.element_may_repeat("part"));
	EXPECT_FALSE(thing.element_may_repeat("core"));
	EXPECT_EQ(thing.attribute_to_variant("size", "5").as_int(), 5);
	// An attribute without a declaration has no type to convert by, so its text comes back as a
	// string.
	EXPECT_TRUE(thing.attribute_to_variant("undeclared", "").is_string());
}

TEST_F(zml_schema_doc, node_checks)
{
	// A required attribute with empty text counts as missing, so "name=" gives the same message as
	// no name. An optional attribute may be absent, but once present it is checked, so "size="
	// fails as an integer. Two core elements pass, because required sets only a minimum here,
	// while two part elements break the limit of optional.
	struct {
		const char* text;
		const char* message;
	} const cases[] = {
	    {"[t]\nname=a\n[core]\n[/core]\n[/t]\n", ""},
	    {"[t]\nname=a\nsize=3\n[core]\n[/core]\n[core]\n[/core]\n[part]\n[/part]\n[/t]\n", ""},
	    {"[t]\n[core]\n[/core]\n[/t]\n", "Required attribute name not found"},
	    {"[t]\nname=\n[core]\n[/core]\n[/t]\n", "Required attribute name not found"},
	    {"[t]\nname=a\nsize=big\n[core]\n[/core]\n[/t]\n", "Value for attribute size is big which is not an integer"},
	    {"[t]\nname=a\nsize=\n[core]\n[/core]\n[/t]\n", "Value for attribute size is  which is not an integer"},
	    {"[t]\nname=a\ncolour=red\n[core]\n[/core]\n[/t]\n", "Unknown attribute: colour"},
	    {"[t]\nname=a\n[/t]\n", "Required element core not found"},
	    {"[t]\nname=a\n[core]\n[/core]\n[part]\n[/part]\n[part]\n[/part]\n[/t]\n",
	     "Element part appears too many times; it should appear at most once."},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(node_failure("thing", c.text), c.message) << c.text;
	}
}

// An attribute at fault read from a file is placed: the file and its line; the others are not.
TEST_F(zml_schema_doc, a_failure_names_where_the_attribute_was_read)
{
	// The file is written through this object and read back by the relative name t.cfg, so it has
	// to outlive the loop.
	test_support::scratch_cwd dir("quillby-schema-");
	// Lines count from 1 and blank lines are included: in the second row [t] is 1, name is 2, the
	// blank line is 3 and size is 4. A missing attribute was never read anywhere, so the third row
	// has an empty place.
	const struct {
		const char* text;
		const char* place;
	} cases[] = {
	    {"[t]\nname=a\ncolour=red\n[core]\n[/core]\n[/t]\n", "t.cfg line 3"},
	    {"[t]\nname=a\n\nsize=big\n[core]\n[/core]\n[/t]\n", "t.cfg line 4"},
	    {"[t]\n[core]\n[/core]\n[/t]\n", ""},
	};
	for (const auto& c : cases) {
		dir.write("t.cfg", c.text);
		// This start value keeps a check that didn't throw apart from one that threw with an empty
		// place, which the third row expects.
		std::string place = "(none thrown)";
		try {
			schema::get("thing")->validate_node(zml::parse_zml_from_file("t.cfg"));
		} catch (const schema_error& e) {
			place = e.place;
		}
		EXPECT_EQ(place, c.place) << c.text;
	}
	try {
		schema::get("thing")->validate_node(zml::parse_zml("[t]\nname=a\ncolour=red\n[core]\n[/core]\n[/t]\n"));
		ADD_FAILURE() << "an unknown attribute accepted";
	} catch (const schema_error& e) {
		EXPECT_EQ(e.place, "") << "text read from no file";
	}
}

TEST_F(zml_schema_doc, default_declaration_and_prefix)
{
	const schema& h = *schema::get("handlers");
	// on_hit has no declaration of its own but starts with on_, so the default applies, and a
	// formula accepts unbalanced text.
	EXPECT_NO_THROW(h.validate_attribute("on_hit", "x + ("));
	EXPECT_NO_THROW(h.validate_attribute("speed_x", "3"));
	// As a formula "fast" would pass. The refusal shows that an attribute's own declaration is
	// used instead of the default.
	EXPECT_THROW(h.validate_attribute("speed_x", "fast"), schema_error);
	try {
		// speed is neither declared nor prefixed with on_. Being the beginning of the declared
		// speed_x doesn't help it.
		h.validate_attribute("speed", "1");
		ADD_FAILURE() << "attribute outside the prefix accepted";
	} catch (const schema_error& e) {
		EXPECT_EQ(e.message, "Unknown attribute: speed");
	}
	// Without a default_prefix the default covers undeclared names generally, and its integer type
	// is still enforced.
	const schema& any = *schema::get("anything_goes");
	EXPECT_NO_THROW(any.validate_attribute("whatever", "12"));
	EXPECT_THROW(any.validate_attribute("whatever", "twelve"), schema_error);
	// part has no default, so the name alone is refused, whatever the value.
	EXPECT_THROW(schema::get("part")->validate_attribute("whatever", "1"), schema_error);
}

// Given a schema, the parser attaches it to the root and the matching child schemas to the
// children, and checks the document as it reads.
TEST_F(zml_schema_doc, parser_checks_documents_against_a_schema)
{
	const zml::node_ptr t = zml::parse_zml("[t]\nname=a\n[core]\nn=1\n[/core]\n[ghost]\nfree=for all\n[deeper]\n[/deeper]\n[/ghost]\n[/t]\n",
	                                       true, schema::get("thing"));
	EXPECT_EQ(t->get_schema(), schema::get("thing"));
	EXPECT_EQ(t->get_child("core")->get_schema(), schema::get("part"));
	// A child declared with an undefined schema id, and all under it, go unchecked.
	EXPECT_EQ(t->get_child("ghost")->get_schema(), nullptr);

	struct {
		const char* text;
		const char* message;
	} const cases[] = {
	    {"[t]\nname=a\nsize=x\n[core]\n[/core]\n[/t]\n", " line 3: Value for attribute size is x which is not an integer"},
	    {"[t]\nname=a\n\n[stranger]\n[/stranger]\n[/t]\n", " line 4: Unrecognized element: stranger"},
	    {"[t]\nname=a\n[/t]\n", " line 3: Required element core not found"},
	    {"[t]\nname=a\n[core]\nn=one\n[/core]\n[/t]\n", " line 4: Value for attribute n is one which is not an integer"},
	};
	for (const auto& c : cases) {
		try {
			zml::parse_zml(c.text, true, schema::get("thing"));
			ADD_FAILURE() << "accepted: " << c.text;
		} catch (const zml::parse_error& e) {
			// The parser reports a schema failure as its own parse_error, with the line put in
			// front of the schema's message. The separate location stays unset, so the line is
			// found only in the text.
			EXPECT_EQ(e.message, c.message) << c.text;
			EXPECT_EQ(e.location, zml::no_location());
		}
	}
}

// Errors in the schema file itself end the process with exit code 1 instead of throwing, so each
// init runs in a child process through EXPECT_EXIT.
TEST(zml_schema_death, malformed_schema_files_end_the_program)
{
	// The output column is a regular expression searched for in stderr, hence the escaped bracket
	// in the last row. Element declarations are stricter about spacing than attribute ones: two
	// spaces after repeated are fatal, and so is a capital letter in the schema id.
	struct {
		const char* doc;
		const char* output;
	} const cases[] = {
	    {"[s]\n[d1]\nx=mandatory integer\n[/d1]\n[/s]\n", "ILLEGAL SCHEMA ATTR: 'mandatory integer'"},
	    {"[s]\n[d2]\n_kid=repeated  item\n[/d2]\n[/s]\n", "ILLEGAL SCHEMA ELEMENT: 'repeated  item'"},
	    {"[s]\n[d3]\n_kid=repeated Item\n[/d3]\n[/s]\n", "ILLEGAL SCHEMA ELEMENT: 'repeated Item'"},
	    {"[s]\n[d4]\nx=optional re [a-\n[/d4]\n[/s]\n", "ILLEGAL SCHEMA TYPE: 're \\[a-'\nSCHEMA ERROR: bad regular expression"},
	};
	for (const auto& c : cases) {
		// Parsing stays outside EXPECT_EXIT, so the expected exit can come only from init.
		const zml::node_ptr root = zml::parse_zml(c.doc);
		EXPECT_EXIT(schema::init(root), testing::ExitedWithCode(1), c.output) << c.doc;
	}
}

} // namespace
