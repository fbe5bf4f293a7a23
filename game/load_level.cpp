// Level loading and preloading: one loader thread per preloaded level, finished on the main thread.
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "core/thread.hpp"
#include "graphics/texture.hpp"
#include "objects/level_interface.hpp"

#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace
{

level_builder& builder()
{
	static level_builder b;
	return b;
}

// A level being preloaded: its loader, then what the loader built (null
// while it runs, and when it gave up), or the data error it met instead.
struct loading_record {
	std::unique_ptr<threading::thread> thread;
	level_ptr lvl;
	std::string data_error_report;
};

// The registry is the only state the main thread shares with the loaders;
// its mutex is taken before the markup cache's, and never held while a
// loader is joined, since the loader needs it to store its level.
std::map<std::string, loading_record>& loading_levels()
{
	static std::map<std::string, loading_record> levels;
	return levels;
}

threading::mutex& loading_levels_mutex()
{
	static threading::mutex m;
	return m;
}

level_ptr construct_level(const std::string& name)
{
	ASSERT_LOG(builder().construct, "no level builder is installed to construct " << name);
	return level_ptr(builder().construct(name));
}

void finish_level(level& lvl)
{
	if (builder().finish) {
		builder().finish(lvl);
	}
}

void report_loader_failure(const std::string& name, const std::string& why)
{
	std::cerr << "LOAD LEVEL FAILURE: " << file_name_quote(name) << ": " << why
	          << " -- MUST LOAD IN MAIN THREAD\n";
}

class level_loader
{
  public:
	explicit level_loader(const std::string& name) : name_(name) {}

	// Bad data in the level (a file cut short, an unknown object type) must
	// not end the level being played, which may never lead there: the report
	// waits, unsaid, for the main thread to ask for the level. Whatever else
	// goes wrong here, the main thread builds the level again when it is
	// asked for and meets the same fault itself, where it can be handled.
	void operator()() const
	{
		level_ptr lvl;
		std::string data_error_report;
		try {
			const data_errors_unwind_scope unwind;
			lvl = construct_level(name_);
		} catch (const data_error& e) {
			data_error_report = std::string(e.what()) + "\n";
		} catch (const graphics::texture::worker_thread_error&) {
			report_loader_failure(name_, "it needs new texture names");
		} catch (const std::exception& e) {
			report_loader_failure(name_, e.what());
		} catch (...) {
			report_loader_failure(name_, "an error was raised");
		}
		threading::lock l(loading_levels_mutex());
		loading_record& record = loading_levels()[name_];
		record.lvl = lvl;
		record.data_error_report = data_error_report;
	}

  private:
	std::string name_;
};

} // namespace

void set_level_builder(const level_builder& b)
{
	builder() = b;
}

const level_builder& get_level_builder()
{
	return builder();
}

void preload_level(const std::string& name)
{
	ASSERT_LOG(!name.empty(), "!lvl.empty()");
	threading::lock l(loading_levels_mutex());
	if (loading_levels().count(name)) {
		return;
	}
	loading_levels()[name].thread.reset(new threading::thread(level_loader(name)));
}

namespace
{

// Finishing builds the objects the file holds: running out of memory there names the file too.
void finish_read_level(level& lvl, const std::string& name)
{
	try {
		finish_level(lvl);
	} catch (const out_of_memory&) {
		// Named where it ran out: the event of an object it holds, say.
		throw;
	} catch (const std::bad_alloc&) {
		throw out_of_memory_reading(level_zml_path(name));
	}
}

} // namespace

level_ptr load_level(const std::string& name)
{
	std::unique_ptr<threading::thread> loader;
	{
		threading::lock l(loading_levels_mutex());
		const auto it = loading_levels().find(name);
		if (it == loading_levels().end()) {
			// A loader finishing meanwhile waits for this to end.
			const level_ptr lvl = construct_level(name);
			finish_read_level(*lvl, name);
			return lvl;
		}
		loader = std::move(it->second.thread);
	}
	loader.reset();

	level_ptr lvl;
	std::string data_error_report;
	{
		// The record goes before anything here can fail, so that a later
		// preload of the name starts afresh.
		threading::lock l(loading_levels_mutex());
		const auto it = loading_levels().find(name);
		if (it != loading_levels().end()) {
			lvl = it->second.lvl;
			data_error_report = it->second.data_error_report;
			loading_levels().erase(it);
		}
	}
	if (!data_error_report.empty()) {
		// Met here, as if the level were built on this thread: the caller's
		// handling of data errors decides whether the program ends.
		assert_internal::exit_with_report(data_error_report);
	}
	if (!lvl) {
		lvl = construct_level(name);
	}
	finish_read_level(*lvl, name);
	return lvl;
}

level_loader_manager::level_loader_manager() {}

level_loader_manager::~level_loader_manager()
{
	std::vector<std::unique_ptr<threading::thread>> loaders;
	{
		threading::lock l(loading_levels_mutex());
		for (auto& record : loading_levels()) {
			loaders.push_back(std::move(record.second.thread));
		}
	}
	// Joined in name order, outside the lock.
	loaders.clear();
	std::map<std::string, loading_record> unclaimed;
	{
		threading::lock l(loading_levels_mutex());
		unclaimed.swap(loading_levels());
	}
	unclaimed.clear();
	load_level_internal::join_level_zml_loaders();
}

namespace load_level_internal
{

bool has_loading_record(const std::string& name)
{
	threading::lock l(loading_levels_mutex());
	return loading_levels().count(name) != 0;
}

int num_loading_records()
{
	threading::lock l(loading_levels_mutex());
	return static_cast<int>(loading_levels().size());
}

} // namespace load_level_internal
