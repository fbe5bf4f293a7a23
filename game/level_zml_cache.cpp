// The cache of parsed level files with its markup loader threads, level paths and the known levels.
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/preprocessor.hpp"
#include "core/string_utils.hpp"
#include "core/thread.hpp"
#include "game/package.hpp"
#include "game/preferences.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

namespace
{

// One mutex guards the documents and the loader threads alike. It may be
// taken while the level registry's mutex is held, never the other way round,
// and no thread is joined while it is held: the loaders need it to store
// their documents.
struct level_zml_cache {
	threading::mutex mutex;
	std::map<std::string, zml::node_ptr> documents;
	std::map<std::string, std::unique_ptr<threading::thread>> loaders;

	void set(const std::string& name, const zml::node_ptr& doc)
	{
		threading::lock l(mutex);
		documents[name] = doc;
	}
};

level_zml_cache& cache()
{
	static level_zml_cache c;
	return c;
}

std::atomic<int> parses(0);

// Chosen by the first resolution after a reset and kept.
std::string& level_directory()
{
	static std::string dir;
	return dir;
}

threading::mutex& level_directory_mutex()
{
	static threading::mutex m;
	return m;
}

// Chosen and read under one lock: a reset between the two would leave a
// loader thread with no folder in front of the name.
std::string in_level_directory(const std::string& name)
{
	threading::lock l(level_directory_mutex());
	if (level_directory().empty()) {
		level_directory() = preferences::load_compiled() ? "data/compiled/level/" : preferences::level_path();
	}
	return level_directory() + name;
}

bool is_saved_game(const std::string& name)
{
	return name == "save.cfg" || name == "autosave.cfg";
}

// The preprocessed markup of a level or saved-game file.
zml::node_ptr parse_markup_file(const std::string& path)
{
	return parse_level_text(path, read_file(path));
}

zml::node_ptr parse_saved_game(const std::string& path)
{
	if (!file_exists(path)) {
		throw zml::parse_error("could not read the saved game " + path);
	}
	return parse_markup_file(path);
}

// Parses a level file ahead of time, for a neighbour of the level being played. A file that cannot be
// read or does not parse must not end that level: its entry stays empty, so that the fault waits for the
// player to go there, when load_level_zml parses it again on the main thread and reports it as any load
// does, naming the file and the line.
class zml_loader
{
  public:
	explicit zml_loader(const std::string& name) : name_(name) {}
	void operator()() const
	{
		++parses;
		try {
			// A name the level directories cannot hold waits the same way.
			const data_errors_unwind_scope unwind;
			const std::string path = level_zml_path(name_);
			if (file_exists(path)) {
				cache().set(name_, parse_markup_file(path));
			}
		} catch (const zml::parse_error&) {
		} catch (const data_error&) {
		}
	}

  private:
	std::string name_;
};

// The document under the name, null when there is none.
zml::node_ptr cached_document(const std::string& name)
{
	threading::lock l(cache().mutex);
	const auto it = cache().documents.find(name);
	return it == cache().documents.end() ? zml::node_ptr() : it->second;
}

} // namespace

std::string level_zml_path(const std::string& name)
{
	const std::vector<std::string> pieces = split(name, '/', DROP_EMPTY_PIECES | STRIP_PIECES);
	// "." and ".." would lead out of the level folders. The system calls end a name at a NUL byte,
	// so that another file (or the folder itself) would be read in its place; no file a level names
	// holds a control byte.
	const bool escapes = std::any_of(pieces.begin(), pieces.end(),
	                                 [](const std::string& piece) { return piece == "." || piece == ".."; });
	const bool control = std::any_of(
	    name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
	DATA_ASSERT_LOG(!escapes && !control && (pieces.size() == 1 || pieces.size() == 2),
	                "UNRECOGNIZED LEVEL PATH FORMAT: " << file_name_quote(name));
	if (pieces.size() == 1) {
		return in_level_directory(name);
	}
	return std::string(preferences::user_data_path()) + "/packages/" + pieces[0] + "/level/" + pieces[1];
}

void parse_level_zml(const std::string& name)
{
	const std::string path = level_zml_path(name);
	++parses;
	try {
		if (!file_exists(path)) {
			throw std::runtime_error("cannot read the file");
		}
		cache().set(name, parse_markup_file(path));
	} catch (const zml::parse_error& e) {
		DATA_ASSERT_LOG(false, "ERROR PARSING LEVEL ZML: " << e.message);
	} catch (...) {
		DATA_ASSERT_LOG(false, "FAILED TO LOAD " << file_name_quote(path));
	}
}

zml::node_ptr parse_level_text(const std::string& path, const std::string& text)
{
	return zml::parse_zml_of_file(path, preprocess(text), true);
}

bool reload_level_zml(const std::string& name, std::string* error)
{
	const std::string path = level_zml_path(name);
	try {
		if (!file_exists(path)) {
			throw std::runtime_error("cannot read " + path);
		}
		const zml::node_ptr doc = parse_markup_file(path);
		cache().set(name, doc);
		return true;
	} catch (const zml::parse_error& e) {
		*error = e.message;
	} catch (const std::exception& e) {
		*error = e.what();
	}
	return false;
}

void preload_level_zml(const std::string& name)
{
	if (is_saved_game(name)) {
		return;
	}
	{
		threading::lock l(cache().mutex);
		if (cache().documents.count(name)) {
			return;
		}
	}
	// The entry marks the level as being parsed.
	cache().set(name, zml::node_ptr());
	std::unique_ptr<threading::thread> loader(new threading::thread(zml_loader(name)));
	{
		threading::lock l(cache().mutex);
		// A loader left from before the cache was cleared comes out, to be
		// joined once the lock is released.
		loader.swap(cache().loaders[name]);
	}
}

zml::node_ptr load_level_zml(const std::string& name)
{
	if (name == "save.cfg") {
		return parse_saved_game(preferences::save_file_path());
	}
	if (name == "autosave.cfg") {
		return parse_saved_game(preferences::auto_save_file_path());
	}
	bool present = false;
	std::unique_ptr<threading::thread> loader;
	{
		threading::lock l(cache().mutex);
		present = cache().documents.count(name) != 0;
		const auto it = cache().loaders.find(name);
		if (present && it != cache().loaders.end()) {
			loader = std::move(it->second);
			cache().loaders.erase(it);
		}
	}
	// Joined outside the lock: the loader stores its document under it.
	loader.reset();
	zml::node_ptr doc = cached_document(name);
	// Not preloaded, or its entry is still empty: another caller is waiting
	// for the same loader, or the cache was cleared meanwhile. Either way the
	// document is parsed here rather than handed out as nothing.
	if (!doc) {
		parse_level_zml(name);
		doc = cached_document(name);
	}
	return doc;
}

void clear_level_zml_cache()
{
	std::map<std::string, zml::node_ptr> old;
	{
		threading::lock l(cache().mutex);
		old.swap(cache().documents);
	}
}

bool is_level_file_name(const std::string& name)
{
	return !name.empty() && name[0] != '.' && !is_temporary_file_name(name);
}

std::vector<std::string> level_files_in_dir(const std::string& dir)
{
	std::vector<std::string> files;
	get_files_in_dir(dir, &files, nullptr, true);
	files.erase(std::remove_if(files.begin(), files.end(),
	                           [](const std::string& f) { return !is_level_file_name(f); }),
	            files.end());
	return files;
}

std::vector<std::string> get_known_levels()
{
	std::vector<std::string> files = level_files_in_dir(preferences::level_path());
	for (const std::string& pkg : package::list_packages()) {
		const std::vector<std::string> levels = package::list_package_levels(pkg);
		files.insert(files.end(), levels.begin(), levels.end());
	}
	std::sort(files.begin(), files.end());
	return files;
}

namespace load_level_internal
{

bool has_zml_entry(const std::string& name)
{
	threading::lock l(cache().mutex);
	return cache().documents.count(name) != 0;
}

bool has_zml_loader(const std::string& name)
{
	threading::lock l(cache().mutex);
	return cache().loaders.count(name) != 0;
}

void set_empty_zml_entry(const std::string& name)
{
	cache().set(name, zml::node_ptr());
}

int num_zml_parses()
{
	return parses;
}

// At shut-down, so that no loader can store into the cache after it is gone.
void join_level_zml_loaders()
{
	std::map<std::string, std::unique_ptr<threading::thread>> loaders;
	{
		threading::lock l(cache().mutex);
		loaders.swap(cache().loaders);
	}
	loaders.clear();
}

void reset_level_directory()
{
	threading::lock l(level_directory_mutex());
	level_directory().clear();
}

} // namespace load_level_internal
