// The fuzz targets' shared pieces: data errors unwinding to the target, findings, and the level round trip
// over a scratch copy of the sample game.
#include "tests/fuzz/fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <vector>

#include <SDL.h>
#include <unistd.h>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/unit_test.hpp"
#include "core/variant.hpp"
#include "formula/formula_fwd.hpp"
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "graphics/texture.hpp"
#include "gui/graphical_font.hpp"
#include "level/level.hpp"
#include "level/level_object.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object_type.hpp"
#include "tests/level/support/without_addresses.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace fuzz
{

namespace
{

// What the installed handler throws; nothing in the engine catches it by type.
struct data_error_end {
	std::string line;
};

[[noreturn]] void unwind_data_error(const std::string& line)
{
	throw data_error_end{line};
}

std::string& scratch_directory()
{
	static std::string dir;
	return dir;
}

void remove_scratch_directory()
{
	std::error_code ignored;
	std::filesystem::remove_all(scratch_directory(), ignored);
}

void enter_sample_copy()
{
	char pattern[] = "/tmp/quillby-fuzz-XXXXXX";
	if (mkdtemp(pattern) == nullptr) {
		finding("could not make a scratch directory");
	}
	scratch_directory() = pattern;
	std::atexit(remove_scratch_directory);
	for (const char* part : {"data", "images"}) {
		std::filesystem::copy(std::filesystem::path(QUILLBY_SAMPLE_DIR) / part,
		                      scratch_directory() + "/" + part, std::filesystem::copy_options::recursive);
	}
	std::filesystem::create_directories(scratch_directory() + "/" + preferences::user_data_path());
	if (chdir(scratch_directory().c_str()) != 0) {
		finding("could not enter " + scratch_directory());
	}
}

// The levels are forgotten and read afresh from the working directory.
void forget_levels()
{
	custom_object_type::clear_cache();
	clear_level_zml_cache();
	load_level_internal::reset_level_directory();
}

std::string name_of(level_form form)
{
	return form == level_form::saved_game ? "save.cfg" : "fuzz-input.cfg";
}

// Where the level of that name is read from.
std::string path_of(level_form form)
{
	switch (form) {
	case level_form::saved_game:
		return preferences::save_file_path();
	case level_form::compiled:
		return "data/compiled/level/" + name_of(form);
	default:
		return preferences::level_path() + name_of(form);
	}
}

// The level of that text read as the form, finished; its text as written.
// With neighbours, the levels it names on either side are then loaded as the
// game loads the one the player walks to.
std::string read_and_write(const std::string& text, level_form form, bool with_neighbours)
{
	clear_level_zml_cache();
	if (!write_file(path_of(form), text)) {
		finding("could not write the input to " + path_of(form));
	}
	level_ptr lvl(new level(name_of(form)));
	const std::string neighbours[] = {lvl->previous_level(), lvl->next_level()};
	for (const std::string& neighbour : neighbours) {
		if (neighbour.empty()) {
			continue;
		}
		if (with_neighbours) {
			// Read here on the main thread, where a data error ends this input
			// alone; finishing the level then starts no loader thread for it.
			load_level_zml(neighbour);
		} else {
			load_level_internal::set_empty_zml_entry(neighbour);
		}
	}
	lvl->finish_loading();
	const std::string written = zml::output(lvl->write());
	if (with_neighbours) {
		for (const std::string& neighbour : neighbours) {
			if (!neighbour.empty()) {
				load_level(neighbour);
			}
		}
	}
	return written;
}

struct round_trip {
	std::string input;
	level_form form;
	std::string first;
};

void first_reading(void* context)
{
	round_trip& r = *static_cast<round_trip*>(context);
	r.first = read_and_write(r.input, r.form, true);
}

} // namespace

std::string text_of(const std::uint8_t* data, std::size_t size)
{
	return std::string(reinterpret_cast<const char*>(data), size);
}

void end_data_errors_by_unwinding()
{
	assert_internal::set_data_error_handler(unwind_data_error);
}

bool runs_through(void (*body)(void* context), void* context)
{
	try {
		body(context);
		return true;
	} catch (const data_error_end& e) {
		// Handed over unsaid: the input ends with its report, as a run would.
		std::cerr << e.line;
	} catch (const zml::parse_error&) {
	} catch (const game_logic::formula_error&) {
	} catch (const level_load_error&) {
	} catch (const tile_data_error&) {
	}
	return false;
}

void finding(const std::string& what, const std::string& first, const std::string& second)
{
	std::cerr << "FUZZ FINDING: " << what << "\n";
	if (!first.empty() || !second.empty()) {
		std::cerr << "--- first:\n" << first << "\n--- second:\n" << second << "\n";
	}
	std::cerr.flush();
	std::abort();
}

void prepare_level_game(level_form form)
{
	end_data_errors_by_unwinding();
	static graphics::texture::manager textures;
	enter_sample_copy();
	forget_levels();
	preferences::set_load_compiled(false);
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
	// The title's captions name their fonts.
	graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
	if (form == level_form::source) {
		return;
	}
	// Compiled data as a player's copy of the game has it: the compiled
	// levels and tiles, and the object files where compiled objects are read.
	test::run_utility("compile_levels", std::vector<std::string>());
	preferences::set_compiling_tiles(false);
	std::filesystem::copy("data/objects", "data/compiled/objects", std::filesystem::copy_options::recursive);
	forget_levels();
	preferences::set_load_compiled(true);
}

namespace
{

// The markup loaders a level started for its neighbours end with the input that made them, as the
// game's loader manager ends them at shut-down: one still at work when the replay ends would read the
// level folder's name, and store its document, while the static teardown frees them.
struct loaders_joined_at_the_end {
	~loaders_joined_at_the_end() { load_level_internal::join_level_zml_loaders(); }
};

} // namespace

void level_round_trip(const std::uint8_t* data, std::size_t size, level_form form)
{
	const loaders_joined_at_the_end joined;
	round_trip r{text_of(data, size), form, ""};
	if (!runs_through(first_reading, &r)) {
		return;
	}
	std::string second;
	try {
		second = read_and_write(r.first, form, false);
	} catch (...) {
		finding("the level's own text does not read back", r.first);
	}
	if (level_test::without_addresses(r.first) != level_test::without_addresses(second)) {
		finding("the level read back writes another text", r.first, second);
	}
}

} // namespace fuzz

// The tile builds pause between layers to leave the processor to other
// threads building levels (SDL_Delay); a fuzz target builds nothing else, and
// those pauses would be most of its time. Defined here, this one is what the
// engine calls in the fuzz and replay programs, and only there.
extern "C" void SDL_Delay(Uint32) {}
