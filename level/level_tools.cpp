// The level benchmarks and utilities, registered by name at start-up, and the level model's place as the
// builder of level loading.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/compile_stop.hpp"
#include "core/file_set.hpp"
#include "core/filesystem.hpp"
#include "core/platform.hpp"
#include "core/random.hpp"
#include "core/unit_test.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "level/level.hpp"
#include "objects/collision_utils.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_writer.hpp"

namespace
{

std::vector<std::string> level_files()
{
	return level_files_in_dir(preferences::level_path());
}

level_ptr make_finished_level(const std::string& name)
{
	level_ptr lvl(new level(name));
	lvl->finish_loading();
	return lvl;
}

// Writes a level's text; a failure is reported with the path and counted.
bool write_level(const std::string& path, const zml::node_ptr& node, int& failures)
{
	std::string text;
	zml::write(node, text);
	if (!write_file(path, text)) {
		std::cerr << "COULD NOT WRITE LEVEL FILE " << path << "\n";
		++failures;
		return false;
	}
	return true;
}

void end_failing_if(int failures, const char* tool, const char* outcome = "")
{
	DATA_ASSERT_LOG(failures == 0, tool << ": " << failures << " FILE(S) COULD NOT BE WRITTEN" << outcome);
}

void stage_level(file_set& outputs, const std::string& path, const zml::node_ptr& node, int& failures)
{
	std::string text;
	zml::write(node, text);
	// stage names the file and the reason when it fails.
	failures += !outputs.stage(path, text);
}

bool is_tile_sheet_name(const std::string& name)
{
	return is_numbered_file_name(name, "tiles-compiled-", ".png");
}

bool is_tile_file_name(const std::string& name)
{
	return is_numbered_file_name(name, "", ".cfg");
}

bool any_name(const std::string&)
{
	return true;
}

// The folders of the level compiler's outputs, and which names there are its own.
const std::vector<file_set::output_folder>& output_folders()
{
	static const std::vector<file_set::output_folder> folders = {
	    {"data/compiled/level", any_name},
	    {"data/compiled/tiles", is_tile_file_name},
	    {"images", is_tile_sheet_name},
	};
	return folders;
}

// The files the last compile of the levels wrote, so that the next removes only what a compile made.
const char* const list_of_outputs = "data/compiled/compile_levels-outputs.txt";

// What killed compiles left: their temporaries of the files a compile writes.
void remove_stale_temporaries_of_outputs()
{
	remove_stale_temporaries_in(output_folders());
	remove_stale_temporaries_in("data/compiled", [](const std::string& name) {
		return name == "level_index.cfg" || "data/compiled/" + name == list_of_outputs;
	});
}

void load_all_levels(int n)
{
	const std::vector<std::string> files = level_files();
	for (int i = 0; i < n; ++i) {
		for (const std::string& f : files) {
			const level_ptr lvl(new level(f));
		}
	}
}

void load_cottage(int n)
{
	for (int i = 0; i < n; ++i) {
		level lvl("to-the-cottage.cfg");
	}
}

void level_solid(int n)
{
	static level* const lvl = [] {
		level* l = new level("stairway-to-the-sky.cfg");
		l->add_ref();
		return l;
	}();
	for (int i = 0; i < n; ++i) {
		const int x = rng::generate() % 1000;
		const int y = rng::generate() % 1000;
		lvl->solid(x, y);
	}
}

// Each level is written as a save writes it, to a temporary file beside it, which is then removed: the
// write is measured and the level files (the game's own, a designer's comments in them) stay as they are.
void load_and_save_all_levels(int n)
{
	int failures = 0;
	for (int i = 0; i < n; ++i) {
		for (const std::string& f : level_files()) {
			const level_ptr lvl = make_finished_level(f);
			std::string text;
			zml::write(lvl->write(), text);
			const std::string path = preferences::level_path() + f;
			std::string why;
			const std::string temp = write_temporary_file(platform::native_path(path), text, &why);
			if (temp.empty()) {
				std::cerr << "COULD NOT WRITE A COPY OF LEVEL FILE " << path << ": " << why << "\n";
				++failures;
				continue;
			}
			std::error_code ignored;
			std::filesystem::remove(temp, ignored);
		}
	}
	end_failing_if(failures, "load_and_save_all_levels");
}

void compile_levels(const std::vector<std::string>&)
{
	// Ctrl+C and SIGTERM end the compile within moments, leaving the compiled data as it was.
	const compile_stopper stopper("compile_levels");
	// A level that is there but cannot be read (a FIFO, a device, a link that leads nowhere) is refused, not
	// left out: its compiled file would go as one whose source is gone. So is a level folder that cannot be
	// opened (a disk not mounted), which would take every compiled level with it.
	if (!sources_in_dir_can_be_read(preferences::level_path(), false)) {
		end_compile_not_begun("compile_levels", "NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS");
	}
	preferences::set_compiling_tiles(true);
	int failures = 0;
	const zml::node_ptr index(new zml::node("level_index"));
	// Every level is built and turned into its compiled markup before any file
	// is written: a level that fails ends the run with nothing written, not with
	// the compiled levels before it next to an older run's after it.
	std::vector<std::pair<std::string, zml::node_ptr>> compiled;
	for (const std::string& f : level_files()) {
		const level_ptr lvl = make_finished_level(f);
		lvl->record_zorders();
		zml::node_ptr node;
		try {
			node = lvl->write();
		} catch (const tile_data_error& e) {
			DATA_ASSERT_LOG(false, e.what());
		}
		compiled.emplace_back("data/compiled/level/" + f, node);
		zml::node_ptr entry(new zml::node("level"));
		entry->set_attr("level", lvl->id());
		entry->set_attr("title", lvl->title());
		entry->set_attr("music", lvl->music());
		index->add_child(entry);
	}
	// Another compile into the compiled data is waited for, none goes on while a game plays from it, and
	// one stopped half-way through replacing it is undone first.
	const compile_session session("data/compiled", "compile_levels", output_folders());
	if (!session.ready()) {
		end_compile_not_begun("compile_levels", session.outcome());
	}
	std::error_code ignored;
	std::filesystem::create_directories("data/compiled/level", ignored);
	// Every file goes to its temporary first, and only when all are there do they replace the old
	// compiled data, all together (file_set): a compile that fails or is stopped leaves the old data whole.
	file_set outputs("data/compiled");
	for (const auto& level_node : compiled) {
		stage_level(outputs, level_node.first, level_node.second, failures);
	}
	stage_level(outputs, "data/compiled/level_index.cfg", index, failures);
	level_object::compiled_files tiles;
	std::vector<std::string> removed;
	if (failures == 0 && !level_object::write_compiled(&tiles, &outputs)) {
		if (compile_stop_signal() == 0) {
			std::cerr << "COULD NOT WRITE THE COMPILED TILES\n";
		}
		++failures;
	}
	if (failures == 0) {
		// What an earlier compile wrote that this one does not (a level whose source is gone, a tile file
		// or a sheet past the last one) goes with the commit; a file no compile wrote stays.
		failures += !outputs.replace_list_of_outputs(list_of_outputs, output_folders(), &removed);
		failures += failures == 0 && !outputs.commit();
	}
	if (failures != 0) {
		outputs.abandon();
		if (compile_stop_signal() != 0) {
			end_stopped_compile(outputs.failed_commit_outcome());
		}
	}
	end_failing_if(failures, "compile_levels", ("; " + std::string(outputs.failed_commit_outcome())).c_str());
	remove_stale_temporaries_of_outputs();
	tell_removed("compile_levels", removed);
	std::cerr << "compile_levels: wrote " << counted(index->children().size(), "level")
	          << " in data/compiled/level/ with their index data/compiled/level_index.cfg, "
	          << counted(std::size_t(tiles.definition_files), "tile definition file")
	          << " in data/compiled/tiles/ and " << counted(std::size_t(tiles.sheets), "tile sheet")
	          << listed_sheets("images/tiles-compiled-", tiles.sheets) << "\n";
}

void correct_solidity(const std::vector<std::string>&)
{
	int failures = 0;
	for (const std::string& f : level_files()) {
		if (f.size() <= 4 || f.compare(f.size() - 4, 4, ".cfg") != 0) {
			continue;
		}
		const level_ptr lvl = make_finished_level(f);
		lvl->set_as_current_level();
		for (const entity_ptr& c : lvl->get_chars()) {
			if (entity_collides_with_level(*lvl, *c, MOVE_NONE)) {
				place_entity_in_level(*lvl, *c);
			}
			c->handle_event("editor_removed");
			c->handle_event("editor_added");
		}
		// Rewriting the designer's files is what it is for: each one is told.
		const std::string path = preferences::level_path() + f;
		if (write_level(path, lvl->write(), failures)) {
			std::cerr << "correct_solidity: wrote " << path << "\n";
		}
	}
	end_failing_if(failures, "correct_solidity");
}

[[maybe_unused]] const int registered = [] {
	test::register_utility("correct_solidity", correct_solidity, test::ignored_arguments);
	test::register_windowless_utility("compile_levels", compile_levels, test::ignored_arguments);
	test::register_benchmark("level_solid", level_solid);
	test::register_benchmark("load_cottage", load_cottage);
	test::register_benchmark("load_all_levels", load_all_levels);
	test::register_benchmark("load_and_save_all_levels", load_and_save_all_levels);
	level::install_level_builder();
	return 0;
}();

} // namespace
