// What the fuzz targets share: data errors the engine reports as a normal end of an input, a finding as an
// abort that keeps the input, and the scratch copy of the sample game the level targets read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{

// The input as text, zero bytes and all.
std::string text_of(const std::uint8_t* data, std::size_t size);

// Makes a data error that would end the program (a failed data assertion, a
// formula type error) unwind to the target instead, which takes it as the
// input's normal end. Call once, before the first input.
void end_data_errors_by_unwinding();

// Runs body. The engine's answers to bad data (markup, formula and level
// load errors, and the data errors above) end it normally: true when it ran
// through, false when it ended on one of those.
bool runs_through(void (*body)(void* context), void* context);

// Writes what went wrong and aborts, so that libFuzzer, or the replay under
// ctest, reports the input.
[[noreturn]] void finding(const std::string& what, const std::string& first = "",
                          const std::string& second = "");

// The forms a level is read in.
enum class level_form {
	// A level file of the level directory.
	source,
	// The save file, against the compiled sample levels it may name.
	saved_game,
	// A level of the compiled level directory, with the sample's compiled tiles.
	compiled,
};

// Makes a scratch copy of the sample game (its data and images) the working
// directory for the rest of the process and prepares it for the form: for
// the saved game and compiled forms the sample levels are compiled into it and
// compiled data is read. Call once.
void prepare_level_game(level_form form);

// The document read as a level of the form, finished and written, and the
// levels it names before and after it loaded as the game loads them; that
// text read back the same way, finished and written again: both texts must
// agree, and the level's own text must read without error.
void level_round_trip(const std::uint8_t* data, std::size_t size, level_form form);

} // namespace fuzz
