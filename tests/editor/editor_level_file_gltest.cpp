// Tests of saving the edited level: the file read back equals the level without its cycle, neighbours
// made to name it back (or reported by name when they cannot be), a failed write reported with the old
// file and the change count kept, saving under a new name, and the level's statistics.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "editor/editor.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/stats.hpp"
#include "tests/core/support/unwritable_for_root.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

using editor_test::shown;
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

TEST_F(editor_level_file, a_neighbour_that_cannot_be_read_is_reported_by_name)
{
	write("data/level/edit-a.cfg",
	      small_level("id=\"edit-a.cfg\"\nprevious_level=\"edit-broken.cfg\"\nnext_level=\"edit-n.cfg\""));
	// Cut off inside an element: no markup.
	const std::string broken = "[level]\nid=\"edit-broken.cfg\"\nnext_level=\"edit-z.cfg\"\n[tile_map]\n";
	write("data/level/edit-broken.cfg", broken);
	write("data/level/edit-n.cfg", small_level("id=\"edit-n.cfg\""));
	editor& e = open("edit-a.cfg");
	e.add_tile_rect(0, "g", 0, 0, 0, 0);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e.save_level());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(
	    err.find("ERROR: could not update the previous_level edit-broken.cfg: data/level/edit-broken.cfg"),
	    std::string::npos)
	    << err;
	EXPECT_EQ(level_text("edit-broken.cfg"), broken) << "left as it was";
	EXPECT_EQ(level_doc("edit-n.cfg")->attr("previous_level").str(), "edit-a.cfg")
	    << "the other neighbour is still handled";
	const zml::node_ptr saved = level_doc("edit-a.cfg");
	EXPECT_EQ(saved->attr("previous_level").str(), "edit-broken.cfg");
	EXPECT_NE(e.unsaved_changes(), 0) << "the broken neighbour's back link is still to be written";
	EXPECT_TRUE(shown("edit-broken.cfg"));
}

// Everything a level file holds that the editor shows, as its markup reads in
// the editor (not cut into segments): each object's type, place and facing,
// its label, and every layer's cells over the boundaries.
std::string level_contents(const std::string& name)
{
	std::string error;
	EXPECT_TRUE(reload_level_zml(name, &error)) << error;
	level lvl(name);
	lvl.set_editor();
	lvl.finish_loading();
	std::vector<std::string> objects;
	for (const entity_ptr& c : lvl.get_chars()) {
		// A label the file does not give is made up afresh at every load.
		const std::string label = c->label().compare(0, 1, "_") == 0 ? std::string() : c->label();
		objects.push_back(c->type_id() + " " + std::to_string(c->x()) + "," + std::to_string(c->y()) +
		                  (c->face_right() ? " right" : " left") + " '" + label + "'");
	}
	std::sort(objects.begin(), objects.end());
	std::string out = std::to_string(objects.size()) + " objects\n";
	for (const std::string& o : objects) {
		out += o + "\n";
	}
	const rect& b = lvl.boundaries();
	for (const auto& layer : editor_test::all_tiles(lvl, b.x(), b.y(), b.x2() - 1, b.y2() - 1)) {
		out += "layer " + std::to_string(layer.first) + ":";
		for (const std::string& code : layer.second) {
			out += code + ",";
		}
		out += "\n";
	}
	return out;
}

TEST_F(editor_level_file, saving_each_sample_level_untouched_changes_no_other_file_but_its_back_link)
{
	std::vector<std::string> levels;
	get_files_in_dir(path() + "/data/level", &levels, nullptr, true);
	std::sort(levels.begin(), levels.end());
	GTEST_ASSERT_GE(levels.size(), 8u);
	for (const std::string& saved : levels) {
		SCOPED_TRACE("saving " + saved);
		std::map<std::string, std::string> before;
		for (const std::string& f : levels) {
			before[f] = level_text(f);
		}
		const std::string contents = level_contents(saved);
		editor& e = open(saved);
		const std::string previous = e.get_level().previous_level(), next = e.get_level().next_level();
		testing::internal::CaptureStderr();
		EXPECT_TRUE(e.save_level());
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(level_contents(saved), contents);
		for (const std::string& f : levels) {
			if (f == saved) {
				continue;
			}
			SCOPED_TRACE(f);
			const zml::node_ptr was = zml::parse_zml(before[f]), now = level_doc(f);
			// The one attribute a save may change: the neighbour's link back.
			for (const char* link : {"previous_level", "next_level"}) {
				const bool back = (f == previous && std::string(link) == "next_level") ||
				                  (f == next && std::string(link) == "previous_level");
				if (now->attr(link).str() != was->attr(link).str()) {
					EXPECT_TRUE(back) << link << " changed";
					EXPECT_EQ(now->attr(link).str(), saved);
					EXPECT_NE(err.find("Changed data/level/" + f), std::string::npos) << err;
					EXPECT_NE(err.find("/" + f + ": " + link), std::string::npos) << err;
				}
				now->erase_attr(link);
				was->erase_attr(link);
			}
			EXPECT_EQ(zml::output(now), zml::output(was));
		}
		e.get_level().set_as_current_level();
		editor_.reset();
	}
}

TEST_F(editor_level_file, a_segmented_neighbour_keeps_the_objects_of_its_segments)
{
	write("data/level/edit-a.cfg", small_level("id=\"edit-a.cfg\"\nnext_level=\"edit-b.cfg\""));
	write("data/level/edit-b.cfg",
	      "[level]\nid=\"edit-b.cfg\"\nsegment_width=\"64\"\ndimensions=\"0,0,127,95\"\n"
	      "[character]\ntype=\"crate\"\nx=\"70\"\ny=\"0\"\n[/character]\n[/level]\n");
	const std::string contents = level_contents("edit-b.cfg");
	GTEST_ASSERT_NE(contents.find("1 objects\ncrate 70,0"), std::string::npos) << contents;
	editor& e = open("edit-a.cfg");
	// Shown to a designer, who does not play in debug mode.
	preferences::parse_arg("--no-debug");
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e.save_level());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(level_contents("edit-b.cfg"), contents);
	EXPECT_EQ(level_doc("edit-b.cfg")->attr("previous_level").str(), "edit-a.cfg");
	EXPECT_EQ(level_doc("edit-b.cfg")->attr("segment_width").str(), "64");
	// Which file changed, and how.
	const std::string told = "Changed data/level/edit-b.cfg: previous_level \"\" is now \"edit-a.cfg\"";
	EXPECT_NE(err.find(told + "\n"), std::string::npos) << err;
	EXPECT_NE(err.find("Saved the level edit-a.cfg\n"), std::string::npos) << err;
	for (const std::string& text : {std::string("Saved the level edit-a.cfg"), std::string("Changed ")}) {
		EXPECT_TRUE(shown(text)) << text;
	}
	// The markup the cache holds for the neighbour is the file's: opened next, it leads back.
	EXPECT_EQ(load_level_zml("edit-b.cfg")->attr("previous_level").str(), "edit-a.cfg");
	e.get_level().set_as_current_level();
}

// The lines of a text, each with its line break.
std::vector<std::string> lines_of(const std::string& text)
{
	std::vector<std::string> lines;
	for (std::string::size_type start = 0; start < text.size();) {
		const std::string::size_type end = std::min(text.find('\n', start), text.size() - 1) + 1;
		lines.push_back(text.substr(start, end - start));
		start = end;
	}
	return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
	std::string text;
	for (const std::string& line : lines) {
		text += line;
	}
	return text;
}

// Sets one of the level's links as the level properties do: one command.
void set_link(editor& e, bool previous, const std::string& name)
{
	level* const lvl = &e.get_level();
	const auto set = [lvl, previous](const std::string& to) {
		if (previous) {
			lvl->set_previous_level(to);
		} else {
			lvl->set_next_level(to);
		}
	};
	const std::string old = previous ? lvl->previous_level() : lvl->next_level();
	e.execute_command([set, name] { set(name); }, [set, old] { set(old); });
}

TEST_F(editor_level_file,
       a_back_link_changes_only_its_own_line_in_each_sample_level_and_goes_again_with_the_link)
{
	const std::vector<std::string> samples = level_files_in_dir(path() + "/data/level");
	GTEST_ASSERT_GE(samples.size(), 8u);
	for (const bool previous : {true, false}) {
		const std::string link = previous ? "previous_level" : "next_level";
		const std::string back = previous ? "next_level" : "previous_level";
		for (const std::string& neighbour : samples) {
			SCOPED_TRACE(link + " " + neighbour);
			const std::string before = level_text(neighbour);
			write("data/level/edit-a.cfg",
			      small_level("id=\"edit-a.cfg\"\n" + link + "=\"" + neighbour + "\""));
			// The cache holds the last round's file.
			clear_level_zml_cache();
			editor& e = open("edit-a.cfg");
			testing::internal::CaptureStderr();
			EXPECT_TRUE(e.save_level());
			const std::string after = level_text(neighbour);

			// Every line as it was but the back link's: its value replaced where it
			// stands, or one line for it where there was none.
			const std::vector<std::string> was = lines_of(before);
			std::vector<std::string> now = lines_of(after);
			const auto written = std::find(now.begin(), now.end(), back + "=\"edit-a.cfg\"\n");
			EXPECT_NE(written, now.end()) << after;
			if (written != now.end()) {
				const std::size_t at = std::size_t(written - now.begin());
				if (zml::parse_zml(before)->has_attr(back)) {
					EXPECT_EQ(now.size(), was.size());
					now[at] = at < was.size() ? was[at] : std::string();
				} else {
					now.erase(written);
				}
				EXPECT_EQ(joined(now), before);
			}

			// The link removed, the next save gives the neighbour's file back as it was.
			set_link(e, previous, "");
			EXPECT_TRUE(e.save_level());
			const std::string err = testing::internal::GetCapturedStderr();
			EXPECT_EQ(level_text(neighbour), before) << err;
			e.get_level().set_as_current_level();
			editor_.reset();
		}
	}
}

// A back link added to a neighbour the editor saved stands where the neighbour's own next save writes
// it: saved untouched afterwards, the neighbour's file stays as it is.
TEST_F(editor_level_file, a_back_link_is_written_where_the_neighbour_s_next_save_puts_it)
{
	const std::vector<std::string> samples = level_files_in_dir(path() + "/data/level");
	GTEST_ASSERT_GE(samples.size(), 8u);
	for (const bool previous : {true, false}) {
		const std::string link = previous ? "previous_level" : "next_level";
		for (const std::string& neighbour : samples) {
			SCOPED_TRACE(link + " " + neighbour);
			// The neighbour as the editor writes it.
			clear_level_zml_cache();
			testing::internal::CaptureStderr();
			EXPECT_TRUE(open(neighbour).save_level());
			editor_->get_level().set_as_current_level();
			editor_.reset();
			write("data/level/edit-a.cfg",
			      small_level("id=\"edit-a.cfg\"\n" + link + "=\"" + neighbour + "\""));
			clear_level_zml_cache();
			EXPECT_TRUE(open("edit-a.cfg").save_level());
			editor_->get_level().set_as_current_level();
			editor_.reset();
			const std::string linked = level_text(neighbour);
			clear_level_zml_cache();
			EXPECT_TRUE(open(neighbour).save_level());
			const std::string err = testing::internal::GetCapturedStderr();
			EXPECT_EQ(level_text(neighbour), linked) << err;
			editor_->get_level().set_as_current_level();
			editor_.reset();
		}
	}
}

// The designer's case: the garden's previous level set to the cottage (whose own right edge leads
// nowhere) and saved, then undone and saved.
TEST_F(editor_level_file, an_undone_link_gives_the_neighbour_back_its_own_at_the_next_save)
{
	const std::string cottage = level_text("to-the-cottage.cfg");
	const std::string pond = level_text("pond.cfg");
	editor& e = open("lantern-garden.cfg");
	set_link(e, true, "to-the-cottage.cfg");
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e.save_level());
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(level_doc("to-the-cottage.cfg")->attr("next_level").str(), "lantern-garden.cfg");
	const std::string told = "Changed data/level/to-the-cottage.cfg: next_level ";
	EXPECT_NE(err.find(told + "\"\" is now \"lantern-garden.cfg\"\n"), std::string::npos) << err;
	EXPECT_TRUE(shown(told + "\"\" is now"));

	e.undo();
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e.save_level());
	err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(level_doc("lantern-garden.cfg")->has_attr("previous_level"));
	EXPECT_EQ(level_text("to-the-cottage.cfg"), cottage);
	EXPECT_NE(err.find(told + "\"lantern-garden.cfg\" is now \"\"\n"), std::string::npos) << err;
	EXPECT_TRUE(shown(told + "\"lantern-garden.cfg\" is now"));
	EXPECT_EQ(e.unsaved_changes(), 0);

	testing::internal::CaptureStderr();
	// From one neighbour to another: the first gets its own link back, the second leads to the garden.
	set_link(e, true, "to-the-cottage.cfg");
	EXPECT_TRUE(e.save_level());
	set_link(e, true, "pond.cfg");
	EXPECT_TRUE(e.save_level());
	EXPECT_EQ(level_text("to-the-cottage.cfg"), cottage);
	EXPECT_EQ(level_doc("pond.cfg")->attr("next_level").str(), "lantern-garden.cfg");

	// A back link changed since by another hand is left as that hand made it.
	std::string by_hand = level_text("pond.cfg");
	const std::string::size_type at = by_hand.find("next_level=\"lantern-garden.cfg\"");
	EXPECT_NE(at, std::string::npos);
	by_hand.replace(std::min(at, by_hand.size()), 31, "next_level=\"long-meadow.cfg\"");
	write("data/level/pond.cfg", by_hand);
	e.undo();
	e.undo();
	EXPECT_TRUE(e.save_level());
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(level_doc("lantern-garden.cfg")->has_attr("previous_level"));
	EXPECT_EQ(level_text("pond.cfg"), by_hand);
	EXPECT_EQ(level_text("to-the-cottage.cfg"), cottage);
	EXPECT_NE(pond, by_hand);
}

// An editor open on the neighbour holds its level in memory, and its own next save writes it.
TEST_F(editor_level_file, an_editor_open_on_the_neighbour_takes_the_new_link_as_saved)
{
	write("data/level/edit-a.cfg", small_level("id=\"edit-a.cfg\"\nprevious_level=\"edit-p.cfg\""));
	write("data/level/edit-p.cfg", small_level("id=\"edit-p.cfg\"\nnext_level=\"edit-z.cfg\""));
	write("data/level/edit-z.cfg", small_level("id=\"edit-z.cfg\""));
	std::unique_ptr<editor> other(new editor("edit-p.cfg"));
	editor& e = open("edit-a.cfg");
	editor::cache()["edit-a.cfg"] = &e;
	editor::cache()["edit-p.cfg"] = other.get();
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e.save_level());
	EXPECT_EQ(other->get_level().next_level(), "edit-a.cfg");
	EXPECT_EQ(other->get_level().right_portal().dest_str, "left");
	EXPECT_EQ(other->unsaved_changes(), 0) << "its file holds the link it shows";
	EXPECT_TRUE(other->save_level());
	EXPECT_EQ(level_doc("edit-p.cfg")->attr("next_level").str(), "edit-a.cfg")
	    << "the old link is not written back";

	// The link removed: the neighbour's file and its editor lead where they led before.
	set_link(e, true, "");
	EXPECT_TRUE(e.save_level());
	EXPECT_EQ(level_doc("edit-p.cfg")->attr("next_level").str(), "edit-z.cfg");
	EXPECT_EQ(other->get_level().next_level(), "edit-z.cfg");
	EXPECT_EQ(other->unsaved_changes(), 0);

	// An editor with work of its own takes the link and still counts its work.
	other->add_tile_rect(0, "g", 0, 0, 0, 0);
	e.undo();
	EXPECT_TRUE(e.save_level());
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(other->get_level().next_level(), "edit-a.cfg");
	EXPECT_EQ(other->unsaved_changes(), 1);
	editor::cache().clear();
	other.reset();
	e.get_level().set_as_current_level();
}

TEST_F(editor_level_file, the_cached_markup_of_a_rewritten_neighbour_is_its_new_file_without_a_reload)
{
	write("data/level/edit-a.cfg", small_level("id=\"edit-a.cfg\"\nnext_level=\"edit-b.cfg\""));
	write("data/level/edit-b.cfg", small_level("id=\"edit-b.cfg\""));
	// Loaded once, as a preload of the game or an editor would.
	EXPECT_FALSE(load_level_zml("edit-b.cfg")->has_attr("previous_level"));
	editor& e = open("edit-a.cfg");
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e.save_level());
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(load_level_zml("edit-b.cfg")->attr("previous_level").str(), "edit-a.cfg");
	level b("edit-b.cfg");
	EXPECT_EQ(b.previous_level(), "edit-a.cfg");
	e.get_level().set_as_current_level();
}

TEST_F(editor_level_file, a_missing_neighbour_is_told_and_left_missing)
{
	write("data/level/edit-a.cfg",
	      small_level("id=\"edit-a.cfg\"\nprevious_level=\"edit-gone.cfg\"\nnext_level=\"edit-n.cfg\""));
	write("data/level/edit-n.cfg", small_level("id=\"edit-n.cfg\""));
	preferences::parse_arg("--no-debug");
	editor& e = open("edit-a.cfg");
	testing::internal::CaptureStderr();
	e.report_missing_neighbours();
	std::string err = testing::internal::GetCapturedStderr();
	const std::string missing = "edit-a.cfg: the previous_level edit-gone.cfg does not exist";
	EXPECT_NE(err.find("ERROR: " + missing + "\n"), std::string::npos) << err;
	EXPECT_EQ(err.find("edit-n.cfg"), std::string::npos) << "the next level is there";
	EXPECT_TRUE(shown(missing));

	e.add_tile_rect(0, "g", 0, 0, 0, 0);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e.save_level());
	err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(std::filesystem::exists(path() + "/data/level/edit-gone.cfg")) << "no file is made for it";
	const std::string left = "the previous_level edit-gone.cfg does not exist: it is left alone";
	EXPECT_NE(err.find("ERROR: " + left), std::string::npos) << err;
	EXPECT_TRUE(shown(left));
	EXPECT_EQ(level_doc("edit-a.cfg")->attr("previous_level").str(), "edit-gone.cfg") << "the link stays";
	EXPECT_EQ(level_doc("edit-n.cfg")->attr("previous_level").str(), "edit-a.cfg");
	EXPECT_EQ(e.unsaved_changes(), 0);
}

TEST_F(editor_level_file, a_failed_save_is_reported_and_keeps_the_old_file_and_the_count)
{
	write("data/level/edit-a.cfg", small_level("id=\"edit-a.cfg\""));
	const std::string before = level_text("edit-a.cfg");
	editor& e = open("edit-a.cfg");
	e.add_tile_rect(0, "g", 0, 0, 63, 0);
	preferences::parse_arg("--no-debug");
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
	// With the system's reason, on screen too: a folder without write permission (or, for root, no file
	// that can be opened).
	const std::string reason = std::strerror(geteuid() == 0 ? EMFILE : EACCES);
	EXPECT_TRUE(shown("could not save the level edit-a.cfg: " + reason + " (data/level/edit-a.cfg)")) << reason;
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
