// Tests of saving the edited level: the file read back equals the level without its cycle, neighbours
// made to name it back (or reported by name when they cannot be), a failed write reported with the old
// file and the change count kept, saving under a new name, and the level's statistics.
#include <gtest/gtest.h>

#include "core/filesystem.hpp"
#include "editor/editor.hpp"
#include "game/load_level.hpp"
#include "game/scene_overlays.hpp"
#include "game/stats.hpp"
#include "tests/core/support/unwritable_for_root.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

using editor_test::small_level;

// The markup of a written level without what differs between two loads of
// the same file: the cycle and the objects' addresses.
std::string comparable(const zml::node_ptr& node)
{
	node->erase_attr("cycle");
	for (auto i = node->begin_children(); i != node->end_children(); ++i) {
		(*i)->erase_attr("_addr");
	}
	return zml::output(node);
}

class editor_level_file : public editor_test::fixture
{
  protected:
	std::string level_text(const std::string& name) { return read("data/level/" + name); }
	zml::node_ptr level_doc(const std::string& name) { return zml::parse_zml(level_text(name)); }
};

TEST_F(editor_level_file, a_saved_level_reads_back_equal_and_without_its_cycle)
{
	editor& e = open("stairway-to-the-sky.cfg");
	e.add_tile_rect(0, "g", 320, 320, 400, 360);
	e.get_level().set_cycle(77);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e.save_level());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("GET LEVEL FILENAME: stairway-to-the-sky.cfg\n"), std::string::npos);
	EXPECT_EQ(e.unsaved_changes(), 0);
	const zml::node_ptr saved = level_doc("stairway-to-the-sky.cfg");
	EXPECT_FALSE(saved->has_attr("cycle"));
	EXPECT_FALSE(std::filesystem::exists(path() + "/data/level/stairway-to-the-sky.cfg.tmp"));

	// Loaded afresh from the file, the level writes the same markup again.
	const std::string expected = comparable(e.get_level().write());
	clear_level_zml_cache();
	level again("stairway-to-the-sky.cfg");
	again.finish_loading();
	EXPECT_EQ(comparable(again.write()), expected);
	std::vector<std::string> painted;
	again.get_tile_rect(0, 320, 320, 320, 320, painted);
	EXPECT_EQ(painted, std::vector<std::string>(1, "g"));
	e.get_level().set_as_current_level();
}

TEST_F(editor_level_file, neighbours_are_made_to_name_the_saved_level)
{
	write("data/level/edit-a.cfg",
	      small_level("id=\"edit-a.cfg\"\nprevious_level=\"edit-p.cfg\"\nnext_level=\"edit-n.cfg\""));
	// The previous level leads elsewhere; the next one already leads back.
	write("data/level/edit-p.cfg", small_level("id=\"edit-p.cfg\"\nnext_level=\"edit-z.cfg\"\ncycle=\"12\""));
	write("data/level/edit-n.cfg", small_level("id=\"edit-n.cfg\"\nprevious_level=\"edit-a.cfg\""));
	write("data/level/edit-z.cfg", small_level("id=\"edit-z.cfg\""));
	const std::string next_before = level_text("edit-n.cfg");
	editor& e = open("edit-a.cfg");
	EXPECT_TRUE(e.save_level());
	const zml::node_ptr previous = level_doc("edit-p.cfg");
	EXPECT_EQ(previous->attr("next_level").str(), "edit-a.cfg");
	EXPECT_TRUE(previous->has_attr("cycle")) << "a rewritten neighbour keeps its cycle";
	EXPECT_EQ(level_text("edit-n.cfg"), next_before) << "a neighbour naming the level is not written";
	EXPECT_EQ(&level::current(), &e.get_level());

	// Read back, the rewritten neighbour's right edge leads to the saved level's left side.
	clear_level_zml_cache();
	level p("edit-p.cfg");
	p.finish_loading();
	EXPECT_EQ(p.next_level(), "edit-a.cfg");
	EXPECT_EQ(p.right_portal().dest_str, "left");
	e.get_level().set_as_current_level();
}

TEST_F(editor_level_file, a_neighbour_that_cannot_be_loaded_is_reported_by_name)
{
	write("data/level/edit-a.cfg",
	      small_level("id=\"edit-a.cfg\"\nprevious_level=\"edit-broken.cfg\"\nnext_level=\"edit-n.cfg\""));
	// It parses, so the level's own preloading takes it, but it is no level.
	write("data/level/edit-broken.cfg", small_level("id=\"edit-broken.cfg\"\nsegment_width=\"33\""));
	write("data/level/edit-n.cfg", small_level("id=\"edit-n.cfg\""));
	editor& e = open("edit-a.cfg");
	e.add_tile_rect(0, "g", 0, 0, 0, 0);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e.save_level());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: could not update the neighbouring level edit-broken.cfg"), std::string::npos)
	    << err;
	EXPECT_EQ(level_doc("edit-n.cfg")->attr("previous_level").str(), "edit-a.cfg")
	    << "the other neighbour is still handled";
	const zml::node_ptr saved = level_doc("edit-a.cfg");
	EXPECT_EQ(saved->attr("previous_level").str(), "edit-broken.cfg");
	EXPECT_EQ(e.unsaved_changes(), 0);
	const std::vector<std::string>& messages = scene_overlays::debug_message_texts();
	bool shown = false;
	for (const std::string& m : messages) {
		shown = shown || m.find("edit-broken.cfg") != std::string::npos;
	}
	EXPECT_TRUE(shown);
}

TEST_F(editor_level_file, a_failed_save_is_reported_and_keeps_the_old_file_and_the_count)
{
	write("data/level/edit-a.cfg", small_level("id=\"edit-a.cfg\""));
	const std::string before = level_text("edit-a.cfg");
	editor& e = open("edit-a.cfg");
	e.add_tile_rect(0, "g", 0, 0, 63, 0);
	std::filesystem::permissions(path() + "/data/level",
	                             std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
	testing::internal::CaptureStderr();
	bool saved = true;
	{
		const test_support::unwritable_for_root no_new_files;
		saved = e.save_level();
	}
	const std::string err = testing::internal::GetCapturedStderr();
	std::filesystem::permissions(path() + "/data/level", std::filesystem::perms::owner_all);
	EXPECT_FALSE(saved);
	EXPECT_NE(err.find("ERROR: could not save the level edit-a.cfg"), std::string::npos) << err;
	EXPECT_EQ(level_text("edit-a.cfg"), before);
	EXPECT_EQ(e.unsaved_changes(), 1);

	// "Yes" on the prompt whose save fails keeps the editor open.
	editor::prompt_to_save() = [](bool* cancelled) {
		*cancelled = false;
		return 0;
	};
	std::filesystem::remove_all(path() + "/data/level");
	std::filesystem::create_directories(path() + "/data/level/edit-a.cfg/inside");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(e.confirm_quit());
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(e.unsaved_changes(), 1);
}

TEST_F(editor_level_file, saving_as_moves_the_editor_to_the_new_name)
{
	write("data/level/edit-a.cfg", small_level("id=\"edit-a.cfg\""));
	editor& e = open("edit-a.cfg");
	editor::cache()["edit-a.cfg"] = &e;
	e.save_level_as("edit-b.cfg");
	EXPECT_EQ(editor::cache().size(), 1u);
	EXPECT_EQ(editor::cache()["edit-b.cfg"], &e);
	EXPECT_EQ(e.filename(), "edit-b.cfg");
	EXPECT_EQ(e.get_level().id(), "edit-b.cfg");
	EXPECT_EQ(editor::requested_level(), "edit-b.cfg");
	EXPECT_EQ(level_doc("edit-b.cfg")->attr("id").str(), "edit-b.cfg");
	EXPECT_EQ(level_doc("edit-a.cfg")->attr("id").str(), "edit-a.cfg") << "the old file stays";
}

TEST_F(editor_level_file, statistics_records_come_from_the_level_file_in_order)
{
	editor& e = open("test.cfg");
	e.load_stats();
	EXPECT_TRUE(e.stats().empty()) << "no statistics file";

	write("userdata/stats/test.cfg",
	      "[die]\npos=\"10,20\"\n[/die]\n[odd]\n[/odd]\n[die]\npos=\"30,40\"\n[/die]\n");
	testing::internal::CaptureStderr();
	e.load_stats();
	EXPECT_NE(testing::internal::GetCapturedStderr().find("UNRECOGNIZED STATS NODE: 'odd'"),
	          std::string::npos);
	GTEST_ASSERT_EQ(e.stats().size(), 2u);
	EXPECT_EQ(e.stats()[0]->location(), point(10, 20));
	EXPECT_EQ(e.stats()[1]->location(), point(30, 40));

	write("userdata/stats/test.cfg", "");
	e.load_stats();
	EXPECT_TRUE(e.stats().empty());

	// Refreshing reports the download, then a file that does not parse.
	write("userdata/stats/test.cfg", "[die]\npos=\"10,20\"\n[/die]\n[die]\n");
	testing::internal::CaptureStderr();
	e.download_stats();
	EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR LOADING STATS\n"), std::string::npos);
	const std::vector<std::string>& messages = scene_overlays::debug_message_texts();
	GTEST_ASSERT_GE(messages.size(), 2u);
	EXPECT_EQ(messages[messages.size() - 2], "Got latest stats from the server");
	EXPECT_EQ(messages.back(), "Error parsing stats");
	EXPECT_TRUE(e.stats().empty());
}

// A level played a million times over is drawn from a million of its records, not all of them.
TEST_F(editor_level_file, statistics_are_drawn_from_at_most_a_million_records)
{
	editor& e = open("test.cfg");
	const std::size_t cap = editor::max_stats_records;
	GTEST_ASSERT_EQ(cap, 1000000u);
	const std::string one = "[die]\npos=\"1,2\"\n[/die]\n";
	const struct {
		std::size_t records, kept;
	} cases[] = {{cap, cap}, {cap + 1, cap}};
	for (const auto& c : cases) {
		std::string text;
		text.reserve(one.size() * c.records);
		for (std::size_t i = 0; i < c.records; ++i) {
			text += one;
		}
		write("userdata/stats/test.cfg", text);
		e.load_stats();
		EXPECT_EQ(e.stats().size(), c.kept) << c.records;
	}
}

} // namespace
