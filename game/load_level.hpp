// Level loading: levels built ahead of time on loader threads, the cache of parsed level files, level
// paths and the list of known levels.
#pragma once

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

#include "zml/zml_fwd.hpp"

class level;
typedef boost::intrusive_ptr<level> level_ptr;

// How a level is made from its name, in the two stages loading needs. The
// level model installs its own (construction reads the level's document
// through load_level_zml); tests install fakes.
struct level_builder {
	// Builds the level without finishing it. May run on a loader thread and
	// may throw; a level needing new texture names off the main thread throws
	// graphics::texture::worker_thread_error.
	boost::function<level*(const std::string& name)> construct;
	// Completes a constructed level; always on the main thread.
	boost::function<void(level& lvl)> finish;
};

// Replaces the builder; call before any level is loaded or preloaded.
void set_level_builder(const level_builder& builder);
const level_builder& get_level_builder();

// Starts constructing the level on a loader thread, unless it is already
// being (or has been) preloaded. An empty name is a programming error. Bad
// data the loader meets ends nothing there: it is kept for load_level.
void preload_level(const std::string& name);

// The finished level, newly made: the preloaded one (its loader joined) or,
// when there is none or its loader gave up, one built here. Main thread only.
// Bad data in the level, met here or kept by its loader, ends the program
// with its report, or throws data_error inside a data_errors_unwind_scope.
level_ptr load_level(const std::string& name);

// Lives on main's stack; its destructor joins every level loader and every
// markup loader still registered and throws away levels never asked for.
class level_loader_manager
{
  public:
	level_loader_manager();
	~level_loader_manager();
	level_loader_manager(const level_loader_manager&) = delete;
	level_loader_manager& operator=(const level_loader_manager&) = delete;
};

// The file a level name stands for: a name of one piece lies in the level
// directory (the compiled one when compiled data was on at the first call of
// the run), "package/file" in that package's "level" directory. Any other
// form, and a "." or ".." piece, ends the program with "UNRECOGNIZED LEVEL
// PATH FORMAT: " and the name.
std::string level_zml_path(const std::string& name);

// The text of a level file at the path, parsed as the level loader parses the file (preprocessed):
// throws zml::parse_error naming the path and the line.
zml::node_ptr parse_level_text(const std::string& path, const std::string& text);
// Starts parsing a level file on a markup loader thread unless the cache has
// it already; never for the saved games "save.cfg" and "autosave.cfg".
void preload_level_zml(const std::string& name);
// The parsed document of a level, from the cache when it is there. The saved
// games are read from their files every time, never cached, and their parse
// errors reach the caller as zml::parse_error.
zml::node_ptr load_level_zml(const std::string& name);
// Parses the level's file into the cache. A level file that does not parse,
// or cannot be read, ends the program.
void parse_level_zml(const std::string& name);
// Parses the level's file again into the cache (the editor has just written
// it). False, with the reason in error and the cache untouched, when the file
// cannot be read or does not parse.
bool reload_level_zml(const std::string& name, std::string* error);
// Empties the cache of parsed level files.
void clear_level_zml_cache();

// Whether a file found in a level directory is a level: not hidden, and not the
// temporary file of a save that has not finished (or was killed while writing).
bool is_level_file_name(const std::string& name);
// The names of the directory's level files (is_level_file_name), sorted. Whatever
// lists levels (the Open list, the compilers, the benchmarks) lists them so.
std::vector<std::string> level_files_in_dir(const std::string& dir);

// The level files of the level directory and of every package, sorted.
std::vector<std::string> get_known_levels();
