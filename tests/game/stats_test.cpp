// Tests of the statistics records: their nodes, reading nodes back, and what they add to the overlay.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/stats.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace {

zml::node_ptr parse(const std::string& text) { return zml::parse_zml(text); }

typedef std::map<std::string, std::string> attributes;

// Collecting the attributes in a map makes comparison independent of their order in the node and
// shows both missing and surplus ones.
attributes attributes_of(const zml::node_ptr& node)
{
	attributes a;
	for (const auto& attr : node->attributes()) {
		a[attr.first] = attr.second.str();
	}
	return a;
}

TEST(StatsRecordTest, EachKindWritesItsNode)
{
	// Location is the start point for a move and (0,0) for a load, which has no position. The
	// negative coordinate checks that the sign survives in the text.
	const struct {
		stats::record_ptr r;
		const char* id;
		attributes attrs;
		point location;
	} cases[] = {
	    {stats::record_ptr(new stats::die_record(point(100, 250))), "die", {{"pos", "100,250"}}, point(100, 250)},
	    {stats::record_ptr(new stats::quit_record(point(-3, 7))), "quit", {{"pos", "-3,7"}}, point(-3, 7)},
	    {stats::record_ptr(new stats::player_move_record(point(1, 2), point(3, 4))), "move",
	     {{"src", "1,2"}, {"dst", "3,4"}}, point(1, 2)},
	    {stats::record_ptr(new stats::load_level_record(1234)), "load", {{"ms", "1234"}}, point(0, 0)},
	    {stats::record_ptr(new stats::custom_record("coins", "5", point(10, 20))), "custom",
	     {{"coins", "5"}, {"pos", "10,20"}}, point(10, 20)},
	};
	for (const auto& c : cases) {
		EXPECT_STREQ(c.id, c.r->id());
		const zml::node_ptr node = c.r->write();
		EXPECT_EQ(c.id, node->name());
		EXPECT_EQ(c.attrs, attributes_of(node)) << c.id;
		EXPECT_TRUE(node->children().empty()) << c.id;
		// An attribute made in code comes from no source text, so its line is -1. Taking begin()
		// is valid because each kind in the table writes at least one attribute.
		EXPECT_EQ(-1, node->attributes().begin()->second.line()) << c.id;
		EXPECT_EQ(c.location, c.r->location()) << c.id;
	}
}

TEST(StatsRecordTest, NodesReadBackAsRecords)
{
	// A bad or absent position does not reject the node: three numbers, or none, give (0,0) and
	// the kind is kept. A move reports its src even when dst is malformed, and a custom record
	// takes its location from src.
	const struct {
		const char* text;
		const char* id;
		point location;
	} cases[] = {
	    {"[die]\npos=\"100,250\"\n[/die]", "die", point(100, 250)},
	    {"[quit]\npos=\"5,6\"\n[/quit]", "quit", point(5, 6)},
	    {"[die]\npos=\"1,2,3\"\n[/die]", "die", point(0, 0)},
	    {"[die]\n[/die]", "die", point(0, 0)},
	    {"[move]\nsrc=\"1,2\"\ndst=\"7\"\n[/move]", "move", point(1, 2)},
	    {"[load]\n[/load]", "load", point(0, 0)},
	    {"[custom]\nsrc=\"3,4\"\n[/custom]", "custom", point(3, 4)},
	};
	for (const auto& c : cases) {
		const stats::record_ptr r = stats::read_stats(parse(c.text));
		// This must be fatal, since an unknown node gives a null pointer and the next lines
		// dereference it.
		ASSERT_TRUE(r) << c.text;
		EXPECT_STREQ(c.id, r->id()) << c.text;
		EXPECT_EQ(c.location, r->location()) << c.text;
	}
}

TEST(StatsRecordTest, FieldsOfReadRecords)
{
	const stats::record_ptr move = stats::read_stats(parse("[move]\nsrc=\"1,2\"\ndst=\"7\"\n[/move]"));
	// A lone 7 is not taken as an x with y left at 0; the whole point falls back to (0,0). The
	// cast to a reference throws if the record is of another kind, which also fails the test.
	EXPECT_EQ(point(0, 0), dynamic_cast<const stats::player_move_record&>(*move).destination());

	// Leading digits are used and the rest is dropped, so 12abc gives 12. Text without leading
	// digits and a missing attribute both give 0.
	const struct {
		const char* text;
		int ms;
	} loads[] = {{"[load]\nms=\"250\"\n[/load]", 250}, {"[load]\n[/load]", 0}, {"[load]\nms=\"12abc\"\n[/load]", 12},
	             {"[load]\nms=\"x\"\n[/load]", 0}};
	for (const auto& c : loads) {
		const stats::record_ptr r = stats::read_stats(parse(c.text));
		EXPECT_EQ(c.ms, dynamic_cast<const stats::load_level_record&>(*r).milliseconds()) << c.text;
	}

	// Both src and pos are present with different values, so the result shows which one is read:
	// (3,4) comes from src, and pos is ignored.
	const stats::record_ptr custom =
	    stats::read_stats(parse("[custom]\nkey=\"k\"\nvalue=\"v\"\nsrc=\"3,4\"\npos=\"9,9\"\n[/custom]"));
	const auto& c = dynamic_cast<const stats::custom_record&>(*custom);
	EXPECT_EQ("k", c.key());
	EXPECT_EQ("v", c.value());
	EXPECT_EQ(point(3, 4), c.location());
}

TEST(StatsRecordTest, RoundTripsKeepTheKindAndWhatTheReaderTakes)
{
	const stats::record_ptr die(new stats::die_record(point(100, 250)));
	// The written node goes directly to the reader, with no text in between, so this tests only
	// whether the two agree on attribute names.
	const stats::record_ptr back = stats::read_stats(die->write());
	ASSERT_TRUE(back);
	EXPECT_STREQ("die", back->id());
	EXPECT_EQ(point(100, 250), back->location());

	// The writer uses the key as the attribute name and "pos"; the reader
	// takes "key", "value" and "src", so only the kind survives.
	const stats::record_ptr custom(new stats::custom_record("coins", "5", point(10, 20)));
	const stats::record_ptr custom_back = stats::read_stats(custom->write());
	ASSERT_TRUE(custom_back);
	const auto& c = dynamic_cast<const stats::custom_record&>(*custom_back);
	// The node holds coins and pos, neither of which the reader looks up, so every field falls
	// back to its empty value.
	EXPECT_EQ("", c.key());
	EXPECT_EQ("", c.value());
	EXPECT_EQ(point(0, 0), c.location());
}

TEST(StatsRecordTest, OnlyKeysThatCanBeAttributeNamesAreWritten)
{
	// Letters, digits and underscores are accepted in any position, even a leading digit. The name
	// pos is refused because the record's position is written under it, and spaces, brackets,
	// quotes and non-ASCII bytes because they are not in the accepted set.
	const struct {
		const char* key;
		bool writable;
	} cases[] = {
	    {"coins", true}, {"x_1", true}, {"2nd", true},        {"_", true},       {"", false},
	    {"pos", false},  {"two words", false}, {"a=b]", false}, {"k\"", false}, {"caf\xc3\xa9", false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(c.writable, stats::custom_record::writable_key(c.key)) << "'" << c.key << "'";
		// Building a record with a bad key is allowed. The check takes effect in write(), which
		// leaves out the pair but still writes the position.
		const stats::custom_record r(c.key, "v", point(1, 1));
		// Whatever the key, the node's text is markup that reads back.
		const std::string text = zml::output(r.write());
		const zml::node_ptr node = zml::parse_zml(text);
		// The position is expected for each key, so a refused key costs the record its value and
		// nothing else.
		attributes expected = {{"pos", "1,1"}};
		if (c.writable) {
			expected[c.key] = "v";
		}
		EXPECT_EQ(expected, attributes_of(node)) << "key '" << c.key << "': " << text;
	}
}

TEST(StatsRecordTest, UnknownNodesAreReportedAndGiveNothing)
{
	// These differ from real kinds by case, an extra letter or a missing one, so a match by prefix
	// or without regard to case would be caught.
	for (const char* name : {"Die", "dies", "record", "di"}) {
		testing::internal::CaptureStderr();
		const stats::record_ptr r = stats::read_stats(zml::node_ptr(new zml::node(name)));
		// The whole of stderr is compared: one line per unknown node, quoting its name. The reader
		// then returns a null record, which callers have to test for.
		EXPECT_EQ("UNRECOGNIZED STATS NODE: '" + std::string(name) + "'\n", testing::internal::GetCapturedStderr());
		EXPECT_FALSE(r) << name;
	}
}

TEST(StatsOverlayTest, PrepareDrawFillsOneArrayPerKind)
{
	// Two deaths stand at opposite ends of the list to show that their order is kept. The load and
	// custom records add to no array, even though the custom one has a position.
	std::vector<stats::record_ptr> records = {
	    stats::record_ptr(new stats::die_record(point(1, 2))),
	    stats::record_ptr(new stats::quit_record(point(3, 4))),
	    stats::record_ptr(new stats::player_move_record(point(5, 6), point(7, 8))),
	    stats::record_ptr(new stats::load_level_record(99)),
	    stats::record_ptr(new stats::custom_record("k", "v", point(9, 9))),
	    stats::record_ptr(new stats::die_record(point(10, 11))),
	};
	stats::prepare_draw(records);
	// Points are stored flat as x, y pairs, so two deaths make four floats; a move takes four by
	// itself, start and then end.
	EXPECT_EQ((std::vector<float>{1, 2, 10, 11}), stats::die_points());
	EXPECT_EQ((std::vector<float>{3, 4}), stats::quit_points());
	EXPECT_EQ((std::vector<float>{5, 6, 7, 8}), stats::move_lines());

	// Each call replaces the arrays instead of adding to them, so an empty list clears the
	// overlay.
	stats::prepare_draw(std::vector<stats::record_ptr>());
	EXPECT_TRUE(stats::die_points().empty());
	EXPECT_TRUE(stats::quit_points().empty());
	EXPECT_TRUE(stats::move_lines().empty());
}

} // namespace
