// Fuzz target: a text found as the journal of a stopped compile and as a compiler's list of outputs, in a
// scratch game folder: the journal is put back or told and left, the next commit removes only outputs the
// list may name, and no file outside the compiled data and the compilers' sheets changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/file_set.hpp"
#include "core/filesystem.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace
{

// The user's files around the compiled data, with what they hold.
const std::vector<std::pair<std::string, std::string>> users_files = {
    {"../outside.txt", "outside the game"},
    {"data/level/a.cfg", "a source level"},
    {"images/mine.png", "a picture of the user's"},
};

std::string& scratch_folder()
{
	static std::string* const folder = new std::string;
	return *folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	char scratch[] = "/tmp/quillby-fuzz-journal-XXXXXX";
	if (mkdtemp(scratch) == nullptr) {
		fuzz::finding("could not make a scratch folder");
	}
	scratch_folder() = scratch;
	std::atexit([] {
		std::error_code ignored;
		std::filesystem::remove_all(scratch_folder(), ignored);
	});
	const std::string game = std::string(scratch) + "/game";
	std::filesystem::create_directories(game);
	if (chdir(game.c_str()) != 0) {
		fuzz::finding("could not enter the scratch folder");
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	std::filesystem::remove_all("data");
	std::filesystem::remove_all("images");
	for (const auto& f : users_files) {
		std::filesystem::create_directories(std::filesystem::path(f.first).parent_path());
		write_file(f.first, f.second);
	}
	std::filesystem::create_directories("data/compiled/level");
	write_file("data/compiled/level/old.cfg", "an earlier compile's");
	write_file("data/compiled/level/NOTES.txt", "the designer's notes");
	write_file("data/compiled/.commit-1", text);
	write_file("data/compiled/outputs.txt", text);
	recover_interrupted_commits("data/compiled");
	std::filesystem::remove("data/compiled/.commit-1");
	// What the list names is outside input too: the designer's notes are no output of the folder.
	write_file("data/compiled/level/NOTES.txt", "the designer's notes");
	{
		file_set outputs("data/compiled");
		outputs.stage("data/compiled/level/new.cfg", "this compile's");
		std::vector<std::string> removed;
		const std::vector<file_set::output_folder> folders = {
		    {"data/compiled/level", [](const std::string& name) { return name != "NOTES.txt"; }}};
		if (outputs.replace_list_of_outputs("data/compiled/outputs.txt", folders, &removed)) {
			outputs.commit();
		}
	}
	if (read_file("data/compiled/level/NOTES.txt") != "the designer's notes") {
		fuzz::finding("a commit removed a file that is no output", text);
	}
	for (const auto& f : users_files) {
		if (read_file(f.first) != f.second) {
			fuzz::finding("the user's file " + f.first + " changed", text);
		}
	}
	return 0;
}
