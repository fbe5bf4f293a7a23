// Tests of achievements: the catalogue file, and the attained list kept in the game registry.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

#include "core/variant.hpp"
#include "formula/game_registry.hpp"
#include "game/achievements.hpp"
#include "game/achievements_internal.hpp"
#include "tests/game/support/services_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace {

// The tests look achievements up in a catalogue file and attain them into a comma-separated list
// in the game registry. Catalogue and attained list are each read once and then cached for the
// process, so a test that needs a fresh read has to reset the caches first. The fixture empties
// the registry, resets the caches and provides a scratch directory around each test; the sample
// catalogue's test runs without it, on the real file.
class AchievementsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		clear_registry();
		achievements_internal::reset_caches();
		dir_.reset(new services_test::scratch_cwd);
	}

	void TearDown() override
	{
		dir_.reset();
		clear_registry();
		achievements_internal::reset_caches();
	}

	// Setting contents replaces everything, so a node without attributes empties the registry.
	static void clear_registry() { game_registry::instance().set_contents(zml::node_ptr(new zml::node("registry"))); }

	static variant registry_value() { return game_registry::instance().query_value("achievements"); }

	std::unique_ptr<services_test::scratch_cwd> dir_;
};

// The id "first" appears twice, the second time without points, and "bare" has nothing but its id.
const char* const catalogue = "[achievements]\n"
                              "[achievement]\nid=\"first\"\nname=\"First Steps\"\ndescription=\"Walk\"\n"
                              "points=\"10\"\nof_id=\"3\"\n[/achievement]\n"
                              "[achievement]\nid=\"bare\"\n[/achievement]\n"
                              "[other]\nid=\"ignored\"\n[/other]\n"
                              "[achievement]\nid=\"first\"\nname=\"Second Definition\"\n[/achievement]\n"
                              "[/achievements]\n";

TEST_F(AchievementsTest, CatalogueEntriesReadTheirFields)
{
	dir_->write("data/achievements.cfg", catalogue);
	const achievement_ptr bare = achievement::get("bare");
	ASSERT_TRUE(bare);
	EXPECT_EQ("bare", bare->id());
	EXPECT_EQ("", bare->name());
	EXPECT_EQ(0, bare->points());
	EXPECT_EQ(0, bare->of_id());

	// A later element with the same id replaces the earlier one.
	const achievement_ptr first = achievement::get("first");
	ASSERT_TRUE(first);
	EXPECT_EQ("Second Definition", first->name());
	// The later element replaces the earlier one whole: the 10 points of the first definition are
	// not carried over, so the missing attribute reads as 0.
	EXPECT_EQ(0, first->points());

	EXPECT_FALSE(achievement::get("ignored"));
	EXPECT_FALSE(achievement::get("missing"));
	// Asked twice so that a failed lookup is shown not to change the next answer.
	EXPECT_FALSE(achievement::get("missing"));
}

TEST_F(AchievementsTest, FieldsOfOneElement)
{
	dir_->write("data/achievements.cfg",
	            "[achievements]\n[achievement]\nid=\"x\"\nname=\"X\"\ndescription=\"Do x\"\npoints=\"10\"\n"
	            "of_id=\"3\"\n[/achievement]\n[/achievements]\n");
	const achievement_ptr x = achievement::get("x");
	ASSERT_TRUE(x);
	EXPECT_EQ("X", x->name());
	EXPECT_EQ("Do x", x->description());
	EXPECT_EQ(10, x->points());
	EXPECT_EQ(3, x->of_id());
}

TEST_F(AchievementsTest, TheCatalogueIsReadOnce)
{
	dir_->write("data/achievements.cfg", catalogue);
	ASSERT_TRUE(achievement::get("bare"));
	dir_->write("data/achievements.cfg", "[achievements]\n[/achievements]\n");
	// The file no longer has this entry and it was not asked for before, so the first lookup must
	// have kept the whole catalogue.
	EXPECT_TRUE(achievement::get("first"));
}

TEST_F(AchievementsTest, AMissingOrBrokenCatalogueGivesNothing)
{
	EXPECT_FALSE(achievement::get("first"));
	// Not read again once found missing.
	dir_->write("data/achievements.cfg", catalogue);
	EXPECT_FALSE(achievement::get("first"));

	achievements_internal::reset_caches();
	// The closing tags are missing, so parsing fails: the error goes to stderr and the lookup
	// gives null.
	dir_->write("data/achievements.cfg", "[achievements]\n[achievement]\nid=\"first\"\n");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(achievement::get("first"));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("ERROR: "));
}

TEST_F(AchievementsTest, AttainingStoresSortedIdsOnce)
{
	EXPECT_TRUE(achievement::attain("b"));
	EXPECT_TRUE(achievement::attain("a"));
	EXPECT_EQ("a,b", registry_value().as_string());
	EXPECT_FALSE(achievement::attain("a"));
	EXPECT_FALSE(achievement::attain("b"));
	// Ids the catalogue lacks are accepted too.
	EXPECT_TRUE(achievement::attain("unknown"));
	EXPECT_EQ("a,b,unknown", registry_value().as_string());
}

TEST_F(AchievementsTest, TheAttainedListIsReadFromTheRegistry)
{
	// The stored text is split at commas, trimmed and its empty pieces dropped, so " b ,a,, c"
	// holds a, b and c. The empty id is therefore new, and sorting first it leaves a leading
	// comma: ",a,b,c". A number or null counts as an empty list. A null after skips the check of
	// the stored text.
	const struct {
		variant stored;
		const char* attain;
		bool newly;
		const char* after;
	} cases[] = {
	    {variant(" b ,a,, c"), "b", false, nullptr},
	    {variant(" b ,a,, c"), "d", true, "a,b,c,d"},
	    {variant(" b ,a,, c"), "", true, ",a,b,c"},
	    {variant(5), "a", true, "a"},
	    {variant(), "z", true, "z"},
	};
	for (const auto& c : cases) {
		clear_registry();
		// Without this reset the list cached by the previous row would hide the value stored next.
		achievements_internal::reset_caches();
		game_registry::instance().set_value("achievements", c.stored);
		EXPECT_EQ(c.newly, achievement::attain(c.attain)) << c.attain;
		if (c.after != nullptr) {
			EXPECT_EQ(c.after, registry_value().as_string()) << c.attain;
		}
	}
}

TEST_F(AchievementsTest, TheRegistryIsReadOnlyOnceARun)
{
	game_registry::instance().set_value("achievements", variant("a"));
	// This first call reads and caches the list, so "a" is already held.
	EXPECT_FALSE(achievement::attain("a"));
	// Later changes by other code are not seen; the next attain overwrites them.
	game_registry::instance().set_value("achievements", variant("q"));
	EXPECT_TRUE(achievement::attain("b"));
	EXPECT_EQ("a,b", registry_value().as_string());
}

// The sample game's catalogue (ctest runs these tests from sample/): every
// entry has its id, a name, a description and points, and ids are unique.
TEST(SampleAchievementsTest, TheSampleCatalogueIsComplete)
{
	const std::string file = "data/achievements.cfg";
	ASSERT_TRUE(std::ifstream(file)) << file << " not found: run the tests from sample/ (ctest does)";
	// An earlier test may have left another catalogue cached.
	achievements_internal::reset_caches();
	const zml::node_ptr doc = zml::parse_zml_from_file(file);
	std::set<std::string> ids;
	for (const zml::node_ptr& child : doc->children()) {
		ASSERT_EQ("achievement", child->name());
		const std::string id = child->attr("id").str();
		// Lookup silently lets a later duplicate win, so repeated ids are caught here from the
		// parsed document.
		EXPECT_TRUE(ids.insert(id).second) << "id used twice: " << id;
		const achievement_ptr a = achievement::get(id);
		ASSERT_TRUE(a) << id;
		EXPECT_FALSE(a->name().empty()) << id;
		EXPECT_FALSE(a->description().empty()) << id;
		EXPECT_GT(a->points(), 0) << id;
	}
	// An empty catalogue would pass the loop without a single check.
	EXPECT_GE(ids.size(), 2u);
	achievements_internal::reset_caches();
}

} // namespace
