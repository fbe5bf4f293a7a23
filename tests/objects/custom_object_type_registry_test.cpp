// Tests of the object type registry on scratch data trees: files found by name, the cache, dotted ids,
// prototype merging and every fatal text.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "core/asserts.hpp"
#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "objects/custom_object_type.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace
{

using objects_test::object_text;

// Pins down how custom_object_type turns an id into a type, by writing small config files through
// the fixture's helpers and then looking them up. A lookup goes from the id to a file name, to the
// file found under data/objects, to a node merged with its prototypes, to a cached type. What was
// found and built is shared state that outlives a lookup, so the tests write their files before
// the first lookup or call clear_cache before looking again. Failures that end the process are run
// in child processes, which match the exit code and the error text; merging is also tested on its
// own, on nodes, without building a type.
class object_type_registry : public objects_test::object_type_fixture
{
};

TEST_F(object_type_registry, a_file_in_a_subdirectory_wins_and_paths_have_one_separator)
{
	// Two files share the bare name crate.cfg and differ only in hitpoints, so the value read back
	// tells which one was loaded: 7 is the one in props, 1 would be the one at the top.
	object_file("crate.cfg", object_text("crate", "hitpoints=\"1\""));
	object_file("props/crate.cfg", object_text("crate", "hitpoints=\"7\""));
	object_file("props/deep/barrel.cfg", object_text("barrel", ""));

	const const_custom_object_type_ptr crate = custom_object_type::get("crate");
	GTEST_ASSERT_TRUE(crate);
	EXPECT_EQ(crate->hitpoints(), 7);
	// The cache answers the same type, not a second load.
	EXPECT_EQ(custom_object_type::get("crate"), crate);

	// The key is the bare file name with its extension, in exact case. A name without ".cfg", in
	// other case or with a directory in front is not found and gives null, not a fatal error.
	const struct {
		const char* file;
		const char* path; // null: no path
	} paths[] = {
	    {"crate.cfg", "data/objects/props/crate.cfg"},
	    {"barrel.cfg", "data/objects/props/deep/barrel.cfg"},
	    {"crate", nullptr},
	    {"Crate.cfg", nullptr},
	    {"props/crate.cfg", nullptr},
	};
	for (const auto& c : paths) {
		const std::string* path = custom_object_type::get_object_path(c.file);
		if (c.path == nullptr) {
			EXPECT_EQ(path, nullptr) << c.file;
		} else {
			// Stops the test here on null, since the next line dereferences the pointer.
			GTEST_ASSERT_NE(path, nullptr) << c.file;
			EXPECT_EQ(*path, c.path) << c.file;
		}
	}
}

TEST_F(object_type_registry, load_builds_afresh_and_never_fills_the_cache)
{
	object("crate", "hitpoints=\"2\"");
	const const_custom_object_type_ptr a = custom_object_type::load("crate");
	const const_custom_object_type_ptr b = custom_object_type::load("crate");
	GTEST_ASSERT_TRUE(a && b);
	// Compares the pointers, not what the types hold. Both are still held at this point, so two
	// loads cannot have landed on the same address by reuse.
	EXPECT_NE(a, b);
	// A get after two loads still builds: its type is neither of them.
	const const_custom_object_type_ptr cached = custom_object_type::get("crate");
	EXPECT_NE(cached, a);
	EXPECT_NE(cached, b);
	EXPECT_EQ(cached, custom_object_type::get("crate"));

	// remove_from_cache drops one id: the next get reads the file again,
	// while the old holder keeps its type.
	custom_object_type::remove_from_cache("crate");
	// The variable cached still holds the old type, so a different pointer surely means a new
	// object, and the old one can still be read afterwards.
	const const_custom_object_type_ptr again = custom_object_type::get("crate");
	EXPECT_NE(again, cached);
	EXPECT_EQ(cached->hitpoints(), 2);
}

// The first lookup takes stock of the files on disk, and later lookups answer from that. Here
// get("crate") does so, which is why barrel.cfg, written after it, has no path until clear_cache
// makes the next lookup search again.
TEST_F(object_type_registry, files_written_after_the_first_lookup_wait_for_clear_cache)
{
	object("crate", "");
	EXPECT_TRUE(custom_object_type::get("crate"));
	object("barrel", "hitpoints=\"9\"");
	EXPECT_EQ(custom_object_type::get_object_path("barrel.cfg"), nullptr);
	custom_object_type::clear_cache();
	const const_custom_object_type_ptr barrel = custom_object_type::get("barrel");
	GTEST_ASSERT_TRUE(barrel);
	EXPECT_EQ(barrel->hitpoints(), 9);
}

TEST_F(object_type_registry, dotted_ids_reach_sub_types_through_their_parent)
{
	// The sub-types bring their own animation, because the text put in by the helper goes inside
	// the outer object only. The hinge is nested in the lid, two levels below the crate.
	object("crate", "[object_type]\nid=\"lid\"\nhitpoints=\"4\"\n"
	                "[object_type]\nid=\"hinge\"\n[animation]\nid=\"normal\"\n[/animation]\n[/object_type]\n"
	                "[animation]\nid=\"normal\"\n[/animation]\n[/object_type]\n");
	const const_custom_object_type_ptr lid = custom_object_type::get("crate.lid");
	GTEST_ASSERT_TRUE(lid);
	EXPECT_EQ(lid->id(), "crate.lid");
	EXPECT_EQ(lid->hitpoints(), 4);
	// The same pointer from both ways shows that a dotted id is answered from the cached parent,
	// with no separate type built for "crate.lid".
	EXPECT_EQ(lid, custom_object_type::get("crate")->find_sub_object("lid"));
	// The sub-type's own sub-type keeps the id formed inside it.
	const const_custom_object_type_ptr hinge = lid->find_sub_object("hinge");
	GTEST_ASSERT_TRUE(hinge);
	// The id is formed from the direct parent's plain id, so it is "lid.hinge" and not
	// "crate.lid.hinge".
	EXPECT_EQ(hinge->id(), "lid.hinge");

	// The id is split at its first dot: "crate.lid.hinge" asks crate for a sub-type "lid.hinge",
	// and crate knows only "lid". A sub-type that is not there gives null, whereas a parent
	// without a file is fatal, as the "nothing.lid" case further down shows.
	const struct {
		const char* id;
		bool found;
	} cases[] = {
	    {"crate.lid", true},
	    // "a.b.c" looks for "b.c" among a's sub-types.
	    {"crate.lid.hinge", false},
	    {"crate.", false},
	    {"crate.box", false},
	    {"crate.LID", false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(bool(custom_object_type::get(c.id)), c.found) << c.id;
	}
}

TEST_F(object_type_registry, the_listing_gets_every_cfg_file_once_in_name_order)
{
	object("crate", "");
	object_file("props/barrel.cfg", object_text("barrel", ""));
	object_file("notes.txt", "not an object");
	// At three characters this name is shorter than ".cfg" itself, so it exercises the extension
	// check on a name that cannot hold the extension.
	object_file("abc", "not an object either");
	const std::vector<const_custom_object_type_ptr> all = custom_object_type::get_all();
	GTEST_ASSERT_EQ(all.size(), 2u);
	EXPECT_EQ(all[0]->id(), "barrel");
	EXPECT_EQ(all[1]->id(), "crate");
	EXPECT_EQ(all[1], custom_object_type::get("crate"));
}

// An alias is enough: TEST_F takes the suite name from the word written there, so the tests of
// fatal errors get a suite of their own, which can be filtered apart, on the same fixture class.
typedef object_type_registry object_type_registry_death;

TEST_F(object_type_registry_death, fatal_texts_name_the_file_or_id)
{
	// In this style the child runs the test program anew and goes through this test from its
	// start, so the files written below are also written in the child. The flag must be set before
	// the first EXPECT_EXIT.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	object("box", "");
	// The file is named crate but holds an object with the id "box", which gives the mismatch
	// error.
	object_file("crate.cfg", object_text("box", ""));
	object_file("props/jar.cfg", object_text("jar", "prototype=\"walker\""));
	// The closing tag is left out, so the parser itself fails before there is a node to check.
	object_file("broken.cfg", "[custom_object]\nid=\"broken\"\n");
	object_file("bad_frame.cfg",
	            object_text("bad_frame", "[animation]\nid=\"normal\"\nframes=\"0\"\n[/animation]",
	                        false));
	object_file("no_animation.cfg", object_text("no_animation", "hitpoints=\"3\"", false));
	object_file("bad_formula.cfg", object_text("bad_formula", "on_process=\"1 +\""));
	object_file("half_fire.cfg",
	            object_text("half_fire", "[particle_system]\nid=\"flames\"\ntype=\"simple\"\n[/particle_system]"));
	object_file("bad_sparks.cfg",
	            object_text("bad_sparks", "[particle_system]\nid=\"sparks\"\ntype=\"simple\"\n"
	                                      "[animation]\nid=\"spark\"\nframes=\"5000\"\n"
	                                      "[/animation]\n[/particle_system]"));
	// The messages are regular expressions searched for in the child's error output, hence the
	// escaped dots, brackets and plus signs. Those between ^ and $ must match the whole output, so
	// an extra report before or after fails them; the others only have to occur in it. For ".lid"
	// the part before the first dot is empty, so it gives the same text as the empty id.
	const struct {
		const char* id;
		const char* message;
	} cases[] = {
	    {"crate", "DATA ERROR: IN data/objects/crate\\.cfg OBJECT ID DOES NOT MATCH FILENAME\n"},
	    {"", "DATA ERROR: Could not find file for object ''\n"},
	    {".lid", "DATA ERROR: Could not find file for object ''\n"},
	    {"nothing.lid", "DATA ERROR: Could not find file for object 'nothing'\n"},
	    {"jar", "DATA ERROR: Could not find file for prototype 'walker'\n"},
	    {"broken", "DATA ERROR: Error parsing ZML for custom object in data/objects/broken\\.cfg: "},
	    {"bad_frame", "^data/objects/bad_frame\\.cfg line 5: ERROR IN ANIMATION 'normal': \"frames\" MUST BE "
	                  "AT LEAST 1, NOT 0\n"
	                  "DATA ERROR: ERROR LOADING FRAME IN OBJECT 'bad_frame' \\(data/objects/bad_frame\\.cfg "
	                  "line 4\\)\n$"},
	    {"no_animation", "DATA ERROR: OBJECT TYPE 'no_animation' HAS NO ANIMATION\n"},
	    // The formula's own report, with its file and line, is the whole of it.
	    {"bad_formula", "^empty expression\nERROR WHILE PARSING AT data/objects/bad_formula\\.cfg:3::\n1 \\+\n"
	                    "data/objects/bad_formula\\.cfg 3: ERROR parsing optional formula: '1 \\+'\n$"},
	    {"half_fire", "DATA ERROR: data/objects/half_fire\\.cfg line 5: a simple particle system needs an "
	                  "\\[animation\\] inside it\n"},
	    // A particle system's animation tells what is wrong with it, and where, and that is all.
	    {"bad_sparks", "^data/objects/bad_sparks\\.cfg line 8: ERROR IN ANIMATION 'spark': "
	                   "\"frames\" MUST BE AT MOST 4096, NOT 5000\n$"},
	};
	// The lookup runs in a child process, so its exit does not end the test, and what it cached or
	// left half done does not reach the next case.
	for (const auto& c : cases) {
		EXPECT_EXIT(custom_object_type::get(c.id), ::testing::ExitedWithCode(1), c.message) << c.id;
	}
	// Where the game or the editor goes on, what it shows names the file.
	EXPECT_EXIT(
	    {
		    testing::internal::CaptureStderr();
		    try {
			    // While this object lives, a data error arrives as a data_error exception and does
			    // not end the process.
			    const data_errors_unwind_scope unwind;
			    custom_object_type::get("bad_formula");
		    } catch (const data_error& e) {
			    // Ends the capture and drops the text the parser printed on the way. It has to
			    // come before the line below, or that output would be captured too and the pattern
			    // would have nothing to match.
			    testing::internal::GetCapturedStderr();
			    std::cerr << e.what() << "\n";
			    // The code 3 tells this path from the fatal one, which exits with 1. If nothing
			    // were thrown, the block would run to its end without an exit and the check would
			    // fail.
			    std::exit(3);
		    }
	    },
	    ::testing::ExitedWithCode(3),
	    "^DATA ERROR: data/objects/bad_formula\\.cfg: a formula of the object does not parse\n$");
	// The type in a correct file still loads.
	EXPECT_TRUE(custom_object_type::get("box"));
}

// Whether there is a schema for objects is settled at the first load and then remembered, also
// when there is none. Clearing the cache does not ask again.
TEST_F(object_type_registry_death, a_schema_checks_every_load_once_found_at_the_first)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Neither object gives hitpoints, which the schema demands, so loading one succeeds only where
	// no check is made. In the second block 7 means that crate loaded, 8 that it came back null,
	// and 1 would mean that the schema was applied after all.
	object("crate", "");
	object("box", "");
	// The schema is registered inside the statement so that it exists only in the child.
	// Registered in the test body, it would remain for whatever runs later in the same process.
	EXPECT_EXIT(
	    {
		    zml::schema::init(zml::parse_zml("[schemas]\n[custom_object]\nid=required string\nhitpoints=required integer\n"
		                                     "_animation=repeated animation\n[/custom_object]\n[/schemas]\n"));
		    custom_object_type::get("crate");
	    },
	    ::testing::ExitedWithCode(1),
	    "DATA ERROR: Error loading object 'crate': Required attribute hitpoints not found\n");
	// Registered only after the first load: nothing is ever checked.
	EXPECT_EXIT(
	    {
		    custom_object_type::get("box");
		    zml::schema::init(zml::parse_zml("[schemas]\n[custom_object]\nid=required string\nhitpoints=required integer\n"
		                                     "_animation=repeated animation\n[/custom_object]\n[/schemas]\n"));
		    custom_object_type::clear_cache();
		    custom_object_type::get("crate");
		    std::exit(custom_object_type::get("crate") ? 7 : 8);
	    },
	    ::testing::ExitedWithCode(7), "");
}

TEST_F(object_type_registry_death, the_definition_utility_prints_merged_files_and_names_what_it_lacks)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	prototype_file("p.cfg", "[p]\nmass=\"8\"\n[/p]\n");
	// The lid exists as a type but has no file crate.lid.cfg, while crate.box does not exist at
	// all. That is what separates the two errors at the end.
	object("crate", "prototype=\"p\"\n[object_type]\nid=\"lid\"\n[animation]\nid=\"normal\"\n[/animation]\n[/object_type]");
	const test::utility_test utility = test::utility_registry().at("object_definition");
	::testing::internal::CaptureStdout();
	utility(std::vector<std::string>{"crate"});
	// An empty argument list prints nothing; the exact comparison below would show any extra
	// output.
	utility(std::vector<std::string>());
	const std::string out = ::testing::internal::GetCapturedStdout();
	// The expected text comes from the same merge and writer the utility is compared with, so
	// equality alone would not show that a prototype took part. The search for mass="8", which
	// only p.cfg contains, does.
	const std::string merged =
	    zml::output(custom_object_type::merge_prototype(zml::parse_zml_from_file("data/objects/crate.cfg")));
	EXPECT_EQ(out, "OBJECT crate\n---\n" + merged + "\n---\n");
	EXPECT_NE(out.find("mass=\"8\""), std::string::npos);

	EXPECT_EXIT(utility(std::vector<std::string>{"crate.box"}), ::testing::ExitedWithCode(1),
	            "DATA ERROR: NO OBJECT FOUND: crate\\.box\n");
	EXPECT_EXIT(utility(std::vector<std::string>{"crate.lid"}), ::testing::ExitedWithCode(1),
	            "DATA ERROR: NO OBJECT FILE FOUND: crate\\.lid\n");
}

// A tool that reads an object's file itself and merges it before any type was looked up (the object
// editor, the compiler) finds the prototype all the same, also after the cache was cleared.
TEST_F(object_type_registry, merging_first_finds_the_prototype_whichever_call_comes_first)
{
	prototype_file("p.cfg", "[p]\nmass=\"8\"\n[/p]\n");
	object("crate", "prototype=\"p\"");
	// Each entry brings the registry into a different state before the merge: never asked, asked
	// and then cleared, or with a type already loaded. The merge must find p.cfg from each of
	// them.
	const struct {
		const char* what;
		std::function<void()> before;
	} orders[] = {
	    {"nothing looked up", [] {}},
	    {"after a cleared cache", [] {
		     custom_object_type::get_object_path("crate.cfg");
		     custom_object_type::clear_cache();
	     }},
	    {"after a type was loaded", [] { custom_object_type::get("crate"); }},
	};
	for (const auto& o : orders) {
		// Without this, what one order looked up would still be known in the next, and "nothing
		// looked up" would hold only by its place in the table.
		custom_object_type::clear_cache();
		o.before();
		const zml::node_ptr merged =
		    custom_object_type::merge_prototype(zml::parse_zml_from_file("data/objects/crate.cfg"));
		EXPECT_EQ(merged->attr("mass").str(), "8") << o.what;
	}
}

// Merging: each case is one object over its prototypes, and the merged
// node's attributes that matter.
struct merge_case {
	// Also becomes part of the test's name through the function at the end of the list, so it must
	// be unique and made of letters, digits and underscores only.
	const char* name;
	const char* object_attrs;
	// Order in this list does not matter for precedence, which follows the prototype attribute. A
	// file name may contain a directory, as in deeper/base.cfg.
	std::vector<std::pair<const char*, const char*>> prototypes; // file name, text
	// Only the attributes listed here are checked; others in the merged node go unnoticed.
	std::vector<std::pair<const char*, const char*>> expect;     // attribute, text
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// merge_case. Without it a failing case would be shown as raw bytes.
void PrintTo(const merge_case& c, std::ostream* os) { *os << c.name; }

class prototype_merging : public object_type_registry, public ::testing::WithParamInterface<merge_case>
{
};

TEST_P(prototype_merging, attributes_follow_the_precedence_rules)
{
	const merge_case& c = GetParam();
	for (const auto& p : c.prototypes) {
		prototype_file(p.first, p.second);
	}
	// Has to be written before the lookup on the next line, after which new files stay unknown
	// until clear_cache.
	object("crate", c.object_attrs);
	const std::string* path = custom_object_type::get_object_path("crate.cfg");
	GTEST_ASSERT_NE(path, nullptr);
	const zml::node_ptr merged = custom_object_type::merge_prototype(zml::parse_zml_from_file(*path));
	for (const auto& e : c.expect) {
		EXPECT_EQ(merged->attr(e.first).str(), e.second) << e.first;
	}
}

// Precedence runs from the object to its prototypes from left to right, and a prototype comes
// before the ones it names itself. One merge step replaces one marker: "O %PROTO%" over a's "A
// %PROTO%" gives "O A %PROTO%", and b's "B" then makes it "O A B". With a single prototype a
// second marker stays as text. Spaces and empty entries in the list are skipped, so " a ,, b "
// means a and b.
INSTANTIATE_TEST_SUITE_P(
    cases, prototype_merging,
    ::testing::Values(
        merge_case{"marker_takes_the_prototype_text",
                   "prototype=\"p\"\non_process=\"A %PROTO% B\"",
                   {{"p.cfg", "[p]\non_process=\"P\"\n[/p]\n"}},
                   {{"on_process", "A P B"}}},
        merge_case{"marker_without_prototype_text_is_null",
                   "prototype=\"p\"\non_process=\"A %PROTO% B\"",
                   {{"p.cfg", "[p]\nhitpoints=\"2\"\n[/p]\n"}},
                   {{"on_process", "A null() B"}, {"hitpoints", "2"}}},
        merge_case{"marker_over_empty_text_is_null",
                   "prototype=\"p\"\non_process=\"A %PROTO% B\"",
                   {{"p.cfg", "[p]\non_process=\"\"\n[/p]\n"}},
                   {{"on_process", "A null() B"}}},
        merge_case{"only_the_first_marker_is_replaced",
                   "prototype=\"p\"\non_process=\"%PROTO% and %PROTO%\"",
                   {{"p.cfg", "[p]\non_process=\"P\"\n[/p]\n"}},
                   {{"on_process", "P and %PROTO%"}}},
        merge_case{"the_earlier_prototype_wins",
                   "prototype=\"a,b\"",
                   {{"a.cfg", "[a]\nhitpoints=\"3\"\n[/a]\n"}, {"b.cfg", "[b]\nhitpoints=\"5\"\nmass=\"8\"\n[/b]\n"}},
                   {{"hitpoints", "3"}, {"mass", "8"}, {"prototype", "a,b"}, {"id", "crate"}}},
        merge_case{"the_object_wins_over_every_prototype",
                   "prototype=\" a ,, b \"\nhitpoints=\"1\"",
                   {{"a.cfg", "[a]\nhitpoints=\"3\"\n[/a]\n"}, {"b.cfg", "[b]\nhitpoints=\"5\"\n[/b]\n"}},
                   {{"hitpoints", "1"}}},
        merge_case{"a_prototype_wins_over_its_own_prototype",
                   "prototype=\"a\"",
                   {{"a.cfg", "[a]\nprototype=\"base\"\nhitpoints=\"3\"\n[/a]\n"},
                    {"deeper/base.cfg", "[base]\nhitpoints=\"9\"\nmass=\"4\"\n[/base]\n"}},
                   {{"hitpoints", "3"}, {"mass", "4"}}},
        merge_case{"markers_left_after_one_step_take_the_next_prototype",
                   "prototype=\"a,b\"\non_die=\"O %PROTO%\"",
                   {{"a.cfg", "[a]\non_die=\"A %PROTO%\"\n[/a]\n"}, {"b.cfg", "[b]\non_die=\"B\"\n[/b]\n"}},
                   {{"on_die", "O A B"}}}),
    [](const ::testing::TestParamInfo<merge_case>& info) { return std::string(info.param.name); });

TEST_F(object_type_registry, merging_elements_animations_by_id_and_named_elements_into_the_prototypes)
{
	prototype_file("p.cfg", "[p]\n"
	                        "[vars]\nx=\"0\"\ny=\"2\"\n[/vars]\n"
	                        "[properties]\nspeed=\"1\"\n[/properties]\n"
	                        "[animation]\nid=\"stand\"\nduration=\"5\"\nframes=\"3\"\n[/animation]\n"
	                        "[animation]\nid=\"walk\"\nduration=\"4\"\n[/animation]\n"
	                        "[/p]\n");
	// The object names "stand" twice, each time with a different attribute, and "fall", which the
	// prototype lacks; "walk" is left to the prototype alone.
	object_file("crate.cfg", "[custom_object]\nid=\"crate\"\nprototype=\"p\"\n"
	                         "[animation]\nid=\"fall\"\n[/animation]\n"
	                         "[animation]\nid=\"stand\"\nduration=\"9\"\n[/animation]\n"
	                         "[animation]\nid=\"stand\"\nframes=\"2\"\n[/animation]\n"
	                         "[vars]\nx=\"1\"\n[/vars]\n"
	                         "[properties]\njump=\"2\"\n[/properties]\n"
	                         "[/custom_object]\n");
	const zml::node_ptr merged =
	    custom_object_type::merge_prototype(zml::parse_zml_from_file(*custom_object_type::get_object_path("crate.cfg")));

	std::vector<std::string> order;
	for (const zml::node_ptr& child : merged->children()) {
		// An element without an id gives its name and a bare colon, such as "vars:".
		order.push_back(child->name() + ":" + child->attr("id").str());
	}
	// The two vars elements become one, while properties appears twice. Both "stand" results stay
	// side by side, between the object's own "fall" and the prototype's "walk".
	const std::vector<std::string> expected_order = {"vars:",           "properties:",     "animation:fall",
	                                                 "animation:stand", "animation:stand", "animation:walk",
	                                                 "properties:"};
	EXPECT_EQ(order, expected_order);

	const std::vector<zml::node_ptr> anims = zml::get_children(merged, "animation");
	GTEST_ASSERT_EQ(anims.size(), 4u);
	// Both object "stand" animations merge with the first prototype one.
	EXPECT_EQ(anims[1]->attr("duration").str(), "9");
	// The first object "stand" sets only duration, so frames comes from the prototype.
	EXPECT_EQ(anims[1]->attr("frames").str(), "3");
	// This is the prototype's 5, not the 9 of the "stand" before it: each of the two merges starts
	// from the prototype's animation, not from the other's result.
	EXPECT_EQ(anims[2]->attr("duration").str(), "5");
	EXPECT_EQ(anims[2]->attr("frames").str(), "2");

	const zml::node_ptr vars = merged->get_child("vars");
	// The object's x="1" wins over the prototype's "0", and y, which the object does not give, is
	// kept.
	EXPECT_EQ(vars->attr("x").str(), "1");
	EXPECT_EQ(vars->attr("y").str(), "2");
	EXPECT_EQ(zml::get_children(merged, "vars").size(), 1u);
}

TEST_F(object_type_registry, a_node_without_prototypes_is_returned_itself)
{
	// An empty prototype attribute counts as having none. In both cases the pointer is the one
	// passed in, so a caller must not take the result for a copy of its own.
	for (const char* attrs : {"hitpoints=\"1\"", "prototype=\"\""}) {
		const zml::node_ptr node = zml::parse_zml(object_text("crate", attrs));
		EXPECT_EQ(custom_object_type::merge_prototype(node), node) << attrs;
	}
}

TEST_F(object_type_registry_death, merge_failures_name_the_whole_list_or_the_chain)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// These three files form a loop: walker names hittable, hittable names mortal, and mortal
	// names walker again. The error lists the chain up to the repeated name.
	prototype_file("walker.cfg", "[walker]\nprototype=\"hittable\"\n[/walker]\n");
	prototype_file("hittable.cfg", "[hittable]\nprototype=\"mortal\"\n[/hittable]\n");
	prototype_file("mortal.cfg", "[mortal]\nprototype=\"walker\"\n[/mortal]\n");
	prototype_file("self.cfg", "[self]\nprototype=\"self\"\n[/self]\n");
	object("cycle", "prototype=\"walker\"");
	object("own", "prototype=\"self\"");
	// Only walker2 lacks a file, yet the message quotes the attribute as written, spaces included.
	object("missing", "prototype=\"walker2 , mortal\"");
	// A chain of 100 prototypes stops at 64, told at the one naming the 65th (thousands once ran the stack
	// out); the object the 64 end in is no deeper.
	for (int n = 0; n != 100; ++n) {
		const std::string id = "p" + std::to_string(n);
		prototype_file(id + ".cfg",
		               "[" + id + "]\nprototype=\"p" + std::to_string(n + 1) + "\"\n[/" + id + "]\n");
	}
	// Ends the chain with a prototype that names no other; otherwise p99 would ask for a file that
	// does not exist.
	prototype_file("p100.cfg", "[p100]\n[/p100]\n");
	// Starting at p0, the 64th prototype is p63, so naming p64 goes one too deep.
	object("deep", "prototype=\"p0\"");
	// From p37 to p100 there are 100 - 37 + 1 = 64 prototypes, exactly the limit.
	object("deep_enough", "prototype=\"p37\"");
	const struct {
		const char* id;
		const char* message;
	} cases[] = {
	    {"cycle", "DATA ERROR: PROTOTYPE CHAIN REACHES ITSELF: walker -> hittable -> mortal -> walker\n"},
	    {"own", "DATA ERROR: PROTOTYPE CHAIN REACHES ITSELF: self -> self\n"},
	    {"missing", "DATA ERROR: Could not find file for prototype 'walker2 , mortal'\n"},
	    {"deep",
	     "DATA ERROR: data/object_prototypes/p63\\.cfg line 2: PROTOTYPES NESTED MORE THAN 64 DEEP AT "
	     "'p64' \\(data/object_prototypes/p64\\.cfg\\)\n"},
	};
	for (const auto& c : cases) {
		EXPECT_EXIT(custom_object_type::get(c.id), ::testing::ExitedWithCode(1), c.message) << c.id;
	}
	// Runs in the test process itself, not in a child: a limit set one too low would end the whole
	// run here.
	EXPECT_TRUE(custom_object_type::get("deep_enough"));
	// Before any load the prototype is found all the same, and so is the chain.
	EXPECT_EXIT(custom_object_type::merge_prototype(zml::parse_zml(object_text("x", "prototype=\"walker\""))),
	            ::testing::ExitedWithCode(1), "PROTOTYPE CHAIN REACHES ITSELF: walker -> hittable -> mortal -> walker");
}

} // namespace
