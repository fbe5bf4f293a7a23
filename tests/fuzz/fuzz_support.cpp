// The fuzz targets' shared pieces: data errors unwinding to the target, findings, and the level round trip
// over a scratch copy of the sample game.
#include "tests/fuzz/fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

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
#include "level/level.hpp"
#include "level/level_object.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object_type.hpp"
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

// Object identities are addresses, which differ from one reading to the next.
std::string without_addresses(const std::string& text)
{
	std::istringstream in(text);
	std::string line, out;
	while (std::getline(in, line)) {
		if (line.find("_addr=") == std::string::npos) {
			out += line + "\n";
		}
	}
	return out;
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

std::string directory_of(level_form form)
{
	return form == level_form::source ? preferences::level_path() : "data/compiled/level/";
}

std::string name_of(level_form form)
{
	return form == level_form::saved_game ? "save.cfg" : "fuzz-input.cfg";
}

// The level of that text read as the form, finished; its text as written.
std::string read_and_write(const std::string& text, level_form form)
{
	clear_level_zml_cache();
	if (!write_file(directory_of(form) + name_of(form), text)) {
		finding("could not write the input to " + directory_of(form) + name_of(form));
	}
	level_ptr lvl(new level(name_of(form)));
	// The neighbours are not read: their own errors would end the program on
	// the loader thread that preloads them, and they are not the input.
	for (const std::string& neighbour : {lvl->previous_level(), lvl->next_level()}) {
		if (!neighbour.empty()) {
			load_level_internal::set_empty_zml_entry(neighbour);
		}
	}
	lvl->finish_loading();
	return zml::output(lvl->write());
}

struct round_trip {
	std::string input;
	level_form form;
	std::string first;
};

void first_reading(void* context)
{
	round_trip& r = *static_cast<round_trip*>(context);
	r.first = read_and_write(r.input, r.form);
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
	} catch (const data_error_end&) {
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

void level_round_trip(const std::uint8_t* data, std::size_t size, level_form form)
{
	round_trip r{text_of(data, size), form, ""};
	if (!runs_through(first_reading, &r)) {
		return;
	}
	std::string second;
	try {
		second = read_and_write(r.first, form);
	} catch (...) {
		finding("the level's own text does not read back", r.first);
	}
	if (without_addresses(r.first) != without_addresses(second)) {
		finding("the level read back writes another text", r.first, second);
	}
}

} // namespace fuzz
