// Tests of level loading: loader threads and their failures, the markup cache, level paths and known levels.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/asserts.hpp"
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "graphics/texture.hpp"
#include "objects/level_interface.hpp"
#include "tests/game/support/services_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_value.hpp"

namespace
{

std::string level_file(const std::string& title)
{
	return "[level]\ntitle=\"" + title + "\"\n[/level]\n";
}

// What the fake builder made: the name, the threads of the two stages, and
// the title its document had, when it read one.
class fake_level : public level
{
  public:
	fake_level(const std::string& name, int* destroyed) : name(name), destroyed_(destroyed) {}
	~fake_level() { ++*destroyed_; }

	std::string name;
	Uint32 built_on = 0;
	Uint32 finished_on = 0;
	int finishes = 0;
	std::string title;

  private:
	int* destroyed_;
};

// The fake level model: counts constructions, can hold a loader at a gate
// and can fail off the main thread in several ways.
struct fake_builder {
	std::mutex m;
	std::condition_variable cv;
	bool gate_open = true;
	int waiting = 0;
	std::map<std::string, int> constructions;
	// name -> how construction fails on a loader thread
	std::map<std::string, std::string> fail_off_main;
	// name -> fails everywhere
	std::set<std::string> always_fail;
	// name -> meets bad data, as a level file cut short does, on a loader thread
	std::set<std::string> bad_data_off_main;
	bool read_markup = false;
	int destroyed = 0;
	Uint32 main_thread = SDL_ThreadID();

	level* construct(const std::string& name)
	{
		std::unique_lock<std::mutex> l(m);
		++constructions[name];
		++waiting;
		cv.notify_all();
		cv.wait(l, [this] { return gate_open; });
		--waiting;
		const bool on_main = SDL_ThreadID() == main_thread;
		if (always_fail.count(name)) {
			throw std::runtime_error("broken level " + name);
		}
		DATA_ASSERT_LOG(on_main || !bad_data_off_main.count(name),
		                "data/level/" << name << " line 2: unexpected end of zml document");
		const auto fail = fail_off_main.find(name);
		if (!on_main && fail != fail_off_main.end()) {
			if (fail->second == "texture") {
				throw graphics::texture::worker_thread_error();
			}
			if (fail->second == "std") {
				throw std::runtime_error("out of luck");
			}
			throw 7;
		}
		fake_level* lvl = new fake_level(name, &destroyed);
		lvl->built_on = SDL_ThreadID();
		if (read_markup) {
			l.unlock();
			lvl->title = load_level_zml(name)->attr("title").str();
		}
		return lvl;
	}
	void finish(level& lvl)
	{
		fake_level& f = static_cast<fake_level&>(lvl);
		f.finished_on = SDL_ThreadID();
		++f.finishes;
	}
	void open_gate()
	{
		std::lock_guard<std::mutex> l(m);
		gate_open = true;
		cv.notify_all();
	}
	void wait_until_blocked(int n)
	{
		std::unique_lock<std::mutex> l(m);
		cv.wait(l, [this, n] { return waiting >= n; });
	}
	int constructed(const std::string& name)
	{
		std::lock_guard<std::mutex> l(m);
		return constructions[name];
	}
};

class load_level_test : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		preferences::reset_to_defaults();
		dir_.reset(new services_test::scratch_cwd);
		load_level_internal::reset_level_directory();
		clear_level_zml_cache();
		builder_.reset(new fake_builder);
		level_builder b;
		fake_builder* f = builder_.get();
		b.construct = [f](const std::string& name) { return f->construct(name); };
		b.finish = [f](level& lvl) { f->finish(lvl); };
		set_level_builder(b);
		manager_.reset(new level_loader_manager);
	}
	void TearDown() override
	{
		builder_->open_gate();
		manager_.reset();
		clear_level_zml_cache();
		set_level_builder(level_builder());
		builder_.reset();
		load_level_internal::reset_level_directory();
		dir_.reset();
		preferences::reset_to_defaults();
	}

	static fake_level& as_fake(const level_ptr& lvl) { return static_cast<fake_level&>(*lvl); }

	std::unique_ptr<services_test::scratch_cwd> dir_;
	std::unique_ptr<fake_builder> builder_;
	std::unique_ptr<level_loader_manager> manager_;
};

TEST_F(load_level_test, two_preloads_start_one_loader_and_give_one_level)
{
	preload_level("a.cfg");
	preload_level("a.cfg");
	EXPECT_TRUE(load_level_internal::has_loading_record("a.cfg"));
	const level_ptr lvl = load_level("a.cfg");
	ASSERT_TRUE(lvl);
	EXPECT_EQ(builder_->constructed("a.cfg"), 1);
	EXPECT_EQ(as_fake(lvl).name, "a.cfg");
	EXPECT_NE(as_fake(lvl).built_on, builder_->main_thread) << "built on a loader thread";
	EXPECT_EQ(as_fake(lvl).finished_on, builder_->main_thread);
	EXPECT_EQ(as_fake(lvl).finishes, 1);
	EXPECT_FALSE(load_level_internal::has_loading_record("a.cfg"));

	// Taken once: the next preload of the name starts a new loader.
	preload_level("a.cfg");
	const level_ptr again = load_level("a.cfg");
	EXPECT_EQ(builder_->constructed("a.cfg"), 2);
	EXPECT_NE(again.get(), lvl.get());
}

TEST_F(load_level_test, a_level_never_preloaded_is_built_on_the_calling_thread)
{
	const level_ptr lvl = load_level("b.cfg");
	EXPECT_EQ(as_fake(lvl).built_on, builder_->main_thread);
	EXPECT_EQ(as_fake(lvl).finishes, 1);
	EXPECT_EQ(load_level_internal::num_loading_records(), 0);
}

TEST_F(load_level_test, loading_waits_for_a_loader_still_running)
{
	builder_->gate_open = false;
	preload_level("slow.cfg");
	builder_->wait_until_blocked(1);
	// Let it go only once the main thread is about to wait for it.
	std::thread opener([this] { builder_->open_gate(); });
	const level_ptr lvl = load_level("slow.cfg");
	opener.join();
	EXPECT_NE(as_fake(lvl).built_on, builder_->main_thread);
	EXPECT_EQ(as_fake(lvl).finished_on, builder_->main_thread);
	EXPECT_EQ(builder_->constructed("slow.cfg"), 1);
}

TEST_F(load_level_test, a_failing_loader_is_reported_and_the_level_built_on_the_main_thread)
{
	struct failure_case {
		const char* kind;
		const char* reason;
	};
	const failure_case cases[] = {
	    {"texture", "it needs new texture names"}, {"std", "out of luck"}, {"other", "an error was raised"}};
	for (const failure_case& c : cases) {
		const std::string name = std::string(c.kind) + ".cfg";
		builder_->fail_off_main[name] = c.kind;
		testing::internal::CaptureStderr();
		preload_level(name);
		const level_ptr lvl = load_level(name);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          "LOAD LEVEL FAILURE: " + name + ": " + c.reason + " -- MUST LOAD IN MAIN THREAD\n");
		ASSERT_TRUE(lvl) << c.kind;
		EXPECT_EQ(as_fake(lvl).built_on, builder_->main_thread) << c.kind;
		EXPECT_EQ(as_fake(lvl).finishes, 1) << c.kind;
		EXPECT_EQ(builder_->constructed(name), 2) << c.kind;
		EXPECT_FALSE(load_level_internal::has_loading_record(name)) << c.kind;
	}
}

TEST_F(load_level_test, a_level_that_cannot_be_built_anywhere_reaches_the_caller_and_leaves_no_record)
{
	builder_->always_fail.insert("bad.cfg");
	testing::internal::CaptureStderr();
	preload_level("bad.cfg");
	EXPECT_THROW(load_level("bad.cfg"), std::runtime_error);
	EXPECT_NE(
	    testing::internal::GetCapturedStderr().find("LOAD LEVEL FAILURE: bad.cfg: broken level bad.cfg"),
	    std::string::npos);
	EXPECT_FALSE(load_level_internal::has_loading_record("bad.cfg"));
	EXPECT_THROW(load_level("bad.cfg"), std::runtime_error);
	EXPECT_EQ(load_level_internal::num_loading_records(), 0);
}

// Preloading a level that cannot be read ends nothing: the level being played goes on, and the fault
// is met when the level is asked for, on the asking thread, which ends the program unless it unwinds
// data errors. The loader's report is not said before then, and the level is not built again.
TEST_F(load_level_test, bad_data_met_by_a_loader_waits_for_the_level_to_be_asked_for)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const std::string report = "DATA ERROR: data/level/cut.cfg line 2: unexpected end of zml document";
	builder_->bad_data_off_main.insert("cut.cfg");
	testing::internal::CaptureStderr();
	preload_level("cut.cfg");
	std::string caught;
	try {
		const data_errors_unwind_scope unwind;
		load_level("cut.cfg");
	} catch (const data_error& e) {
		caught = e.what();
	}
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(caught, report);
	EXPECT_EQ(builder_->constructed("cut.cfg"), 1);
	EXPECT_FALSE(load_level_internal::has_loading_record("cut.cfg"));

	EXPECT_EXIT(
	    {
		    preload_level("cut.cfg");
		    load_level("cut.cfg");
	    },
	    testing::ExitedWithCode(1), "^" + report + "\n$");
}

TEST_F(load_level_test, shut_down_joins_loaders_and_throws_away_unclaimed_levels)
{
	builder_->gate_open = false;
	preload_level("x.cfg");
	preload_level("y.cfg");
	builder_->wait_until_blocked(2);
	std::thread opener([this] { builder_->open_gate(); });
	manager_.reset();
	opener.join();
	EXPECT_EQ(load_level_internal::num_loading_records(), 0);
	EXPECT_EQ(builder_->destroyed, 2);
}

TEST_F(load_level_test, preloaded_levels_read_their_markup_through_the_cache)
{
	builder_->read_markup = true;
	dir_->write("data/level/one.cfg", level_file("One"));
	preload_level_zml("one.cfg");
	preload_level("one.cfg");
	const level_ptr lvl = load_level("one.cfg");
	EXPECT_EQ(as_fake(lvl).title, "One");
	const int parses = load_level_internal::num_zml_parses();
	EXPECT_EQ(as_fake(load_level("one.cfg")).title, "One");
	EXPECT_EQ(load_level_internal::num_zml_parses(), parses) << "parsed once for the run";
}

TEST_F(load_level_test, no_builder_is_a_programming_error)
{
	set_level_builder(level_builder());
	EXPECT_DEATH(load_level("a.cfg"), "no level builder is installed to construct a.cfg");
	EXPECT_DEATH(preload_level(""), "ASSERTION FAILED: !lvl.empty\\(\\)");
}

class level_zml_test : public load_level_test
{
};

TEST_F(level_zml_test, saved_games_are_never_preloaded_or_cached)
{
	dir_->write("userdata/save.cfg", level_file("Saved"));
	dir_->write("userdata/autosave.cfg", level_file("Auto"));
	preload_level_zml("save.cfg");
	preload_level_zml("autosave.cfg");
	EXPECT_FALSE(load_level_internal::has_zml_entry("save.cfg"));
	EXPECT_FALSE(load_level_internal::has_zml_loader("autosave.cfg"));
	const int parses = load_level_internal::num_zml_parses();
	EXPECT_EQ(load_level_zml("save.cfg")->attr("title").str(), "Saved");
	EXPECT_EQ(load_level_zml("autosave.cfg")->attr("title").str(), "Auto");
	EXPECT_FALSE(load_level_internal::has_zml_entry("save.cfg"));
	EXPECT_EQ(load_level_internal::num_zml_parses(), parses);

	// A saved game read again sees the file as it is now.
	dir_->write("userdata/save.cfg", level_file("Later"));
	EXPECT_EQ(load_level_zml("save.cfg")->attr("title").str(), "Later");
	// Broken or missing saves reach the caller.
	dir_->write("userdata/save.cfg", "[level]\n[oops\n");
	EXPECT_THROW(load_level_zml("save.cfg"), zml::parse_error);
	std::remove((dir_->path() + "/userdata/autosave.cfg").c_str());
	EXPECT_THROW(load_level_zml("autosave.cfg"), zml::parse_error);
}

TEST_F(level_zml_test, a_preloaded_document_is_parsed_once_and_shared)
{
	dir_->write("data/level/a.cfg", level_file("A"));
	const int parses = load_level_internal::num_zml_parses();
	preload_level_zml("a.cfg");
	preload_level_zml("a.cfg");
	EXPECT_TRUE(load_level_internal::has_zml_entry("a.cfg"));
	const zml::node_ptr doc = load_level_zml("a.cfg");
	ASSERT_TRUE(doc);
	EXPECT_EQ(doc->attr("title").str(), "A");
	EXPECT_FALSE(load_level_internal::has_zml_loader("a.cfg")) << "joined by the first load";
	EXPECT_EQ(load_level_zml("a.cfg").get(), doc.get());
	preload_level_zml("a.cfg");
	EXPECT_FALSE(load_level_internal::has_zml_loader("a.cfg"));
	EXPECT_EQ(load_level_internal::num_zml_parses(), parses + 1);
}

TEST_F(level_zml_test, loading_parses_on_the_calling_thread_and_clearing_forgets)
{
	dir_->write("data/level/b.cfg", level_file("B"));
	const int parses = load_level_internal::num_zml_parses();
	const zml::node_ptr doc = load_level_zml("b.cfg");
	EXPECT_EQ(doc->attr("title").str(), "B");
	EXPECT_TRUE(load_level_internal::has_zml_entry("b.cfg"));
	EXPECT_EQ(load_level_zml("b.cfg").get(), doc.get());
	EXPECT_EQ(load_level_internal::num_zml_parses(), parses + 1);

	dir_->write("data/level/b.cfg", level_file("B2"));
	clear_level_zml_cache();
	EXPECT_FALSE(load_level_internal::has_zml_entry("b.cfg"));
	EXPECT_EQ(load_level_zml("b.cfg")->attr("title").str(), "B2");
	EXPECT_EQ(load_level_internal::num_zml_parses(), parses + 2);
}

TEST_F(level_zml_test, an_entry_still_empty_is_parsed_at_once)
{
	dir_->write("data/level/c.cfg", level_file("C"));
	load_level_internal::set_empty_zml_entry("c.cfg");
	const zml::node_ptr doc = load_level_zml("c.cfg");
	ASSERT_TRUE(doc);
	EXPECT_EQ(doc->attr("title").str(), "C");
}

TEST_F(level_zml_test, shut_down_joins_markup_loaders)
{
	dir_->write("data/level/d.cfg", level_file("D"));
	preload_level_zml("d.cfg");
	EXPECT_TRUE(load_level_internal::has_zml_loader("d.cfg"));
	manager_.reset();
	EXPECT_FALSE(load_level_internal::has_zml_loader("d.cfg"));
	// The loader finished before the join returned.
	const int parses = load_level_internal::num_zml_parses();
	EXPECT_EQ(load_level_zml("d.cfg")->attr("title").str(), "D");
	EXPECT_EQ(load_level_internal::num_zml_parses(), parses);
}

TEST_F(level_zml_test, level_names_and_their_files)
{
	struct path_case {
		const char* name;
		const char* path;
	};
	const path_case cases[] = {
	    {"titlescreen.cfg", "data/level/titlescreen.cfg"},
	    // Only the pieces are stripped, not the name used in the path.
	    {" a.cfg ", "data/level/ a.cfg "},
	    {"pkg/x.cfg", "userdata//packages/pkg/level/x.cfg"},
	    {" pkg / x.cfg ", "userdata//packages/pkg/level/x.cfg"},
	    {"/pkg//x.cfg/", "userdata//packages/pkg/level/x.cfg"},
	    {"..cfg", "data/level/..cfg"},
	};
	for (const path_case& c : cases) {
		EXPECT_EQ(level_zml_path(c.name), c.path) << c.name;
	}
}

TEST_F(level_zml_test, the_level_directory_is_chosen_once)
{
	preferences::set_load_compiled(true);
	EXPECT_EQ(level_zml_path("x.cfg"), "data/compiled/level/x.cfg");
	preferences::set_load_compiled(false);
	EXPECT_EQ(level_zml_path("x.cfg"), "data/compiled/level/x.cfg");

	load_level_internal::reset_level_directory();
	ASSERT_TRUE(preferences::parse_arg("--level-path=mylevels"));
	EXPECT_EQ(level_zml_path("x.cfg"), "mylevels/x.cfg");
}

// A loader thread resolves its path while the main thread may reset the
// directory; it must get the folder, never the bare name.
TEST_F(level_zml_test, a_reset_during_a_resolution_still_gives_the_folder)
{
	std::atomic<bool> done(false);
	std::atomic<int> bare(0);
	std::thread resolver([&] {
		for (int i = 0; i < 200000; ++i) {
			if (level_zml_path("x.cfg") != "data/level/x.cfg") {
				++bare;
			}
		}
		done = true;
	});
	while (!done) {
		load_level_internal::reset_level_directory();
	}
	resolver.join();
	EXPECT_EQ(bare.load(), 0);
}

TEST_F(level_zml_test, names_of_other_forms_end_the_program)
{
	const char* const names[] = {"", "///", " / ", "a/b/c", "../x.cfg", "pkg/..", ".", " .. ", "./x.cfg"};
	for (const char* name : names) {
		EXPECT_EXIT(level_zml_path(name), testing::ExitedWithCode(1),
		            std::string("DATA ERROR: UNRECOGNIZED LEVEL PATH FORMAT: ") + name)
		    << name;
	}
	// A NUL would end the name for the system calls (the folder, or another level, read in its
	// place); any control byte is refused and quoted, so that none reaches the terminal.
	const struct {
		std::string name;
		const char* quoted;
	} control_names[] = {
	    {std::string("\0\0\x1b[2Jx", 7), "\\\\x00\\\\x00\\\\x1b\\[2Jx"},
	    {std::string("hx-sub.cfg\0x", 12), "hx-sub\\.cfg\\\\x00x"},
	    {"a\nb.cfg", "a\\\\nb\\.cfg"},
	    {"pkg/x\x7f.cfg", "pkg/x\\\\x7f\\.cfg"},
	    {"tab\t.cfg", "tab\t\\.cfg"},
	};
	for (const auto& c : control_names) {
		EXPECT_EXIT(level_zml_path(c.name), testing::ExitedWithCode(1),
		            std::string("^DATA ERROR: UNRECOGNIZED LEVEL PATH FORMAT: ") + c.quoted + "\n$")
		    << c.quoted;
	}
}

TEST_F(level_zml_test, broken_and_missing_level_files_end_the_program)
{
	// The loader thread's exit races the forked child's other thread otherwise.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const std::string rows(1400, '7');
	dir_->write("data/level/broken.cfg", "[level]\n[unclosed]\n");
	dir_->write("data/level/cut.cfg", "[level]\ntitle=\"Cut\"\ntiles=\"\n" + rows);
	dir_->write("data/level/empty.cfg", "");
	// Each names the file and the line, quotes no more than the start of a long value, and reads as
	// bad data, not as a fault at a line of the program.
	const struct {
		const char* name;
		std::string report;
	} cases[] = {
	    {"broken.cfg",
	     "^DATA ERROR: ERROR PARSING LEVEL ZML: data/level/broken\\.cfg line 3: unexpected end of zml "
	     "document\n$"},
	    {"cut.cfg",
	     "^DATA ERROR: ERROR PARSING LEVEL ZML: data/level/cut\\.cfg line 3: unexpected end of zml "
	     "document while parsing value '\"\\\\n" +
	         rows.substr(0, 38) + "\\.\\.\\.'\n$"},
	    {"empty.cfg",
	     "^DATA ERROR: ERROR PARSING LEVEL ZML: data/level/empty\\.cfg line 1: empty zml document for "
	     "filename 'data/level/empty\\.cfg'\n$"},
	    // Said once.
	    {"none.cfg", "^DATA ERROR: FAILED TO LOAD data/level/none\\.cfg\n$"},
	    {"a/b/c", "^DATA ERROR: UNRECOGNIZED LEVEL PATH FORMAT: a/b/c\n$"},
	};
	for (const auto& c : cases) {
		EXPECT_EXIT(load_level_zml(c.name), testing::ExitedWithCode(1), c.report) << c.name;
	}
	// Preloaded, the same fault ends the program when the level is asked for, with the same report.
	EXPECT_EXIT(
	    {
		    preload_level_zml("broken.cfg");
		    load_level_zml("broken.cfg");
	    },
	    testing::ExitedWithCode(1), cases[0].report);
	// A broken or missing neighbour, or a name no level directory holds, preloaded while another level
	// plays ends nothing: play goes on past the loader's end, and only going there reports it, naming
	// the neighbour and its line.
	dir_->write("data/level/playing.cfg", level_file("Playing"));
	for (const auto& c : {cases[1], cases[3], cases[4]}) {
		EXPECT_EXIT(
		    {
			    load_level_zml("playing.cfg");
			    preload_level_zml(c.name);
			    load_level_internal::join_level_zml_loaders();
			    std::cerr << "STILL PLAYING\n";
			    load_level_zml(c.name);
			    std::exit(0);
		    },
		    testing::ExitedWithCode(1), "^STILL PLAYING\n" + c.report.substr(1))
		    << c.name;
	}
}

TEST_F(level_zml_test, known_levels_are_the_level_files_and_the_package_levels_sorted_without_temporaries)
{
	dir_->write("data/level/b.cfg", "");
	dir_->write("data/level/a.cfg", "");
	dir_->write("data/level/Z.cfg", "");
	dir_->write("data/level/.hidden.cfg", "");
	// A save killed while writing leaves its temporary file beside the level.
	dir_->write("data/level/b.cfg.tmp-4242-0", "[level]\n[tile_map]\n");
	dir_->write("userdata/packages/pkg/level/z.cfg.tmp-17-3", "[level]\n");
	dir_->make_dir("data/level/subdir");
	dir_->write("userdata/packages/pkg/level/z.cfg", "");
	dir_->write("userdata/packages/pkg/level/.x", "");
	dir_->write("userdata/packages/alpha/level/m.cfg", "");
	// The source directory, also while compiled data is in use.
	dir_->write("data/compiled/level/compiled-only.cfg", "");
	preferences::set_load_compiled(true);
	const std::vector<std::string> expected = {"Z.cfg", "a.cfg", "alpha/m.cfg", "b.cfg", "pkg/z.cfg"};
	EXPECT_EQ(get_known_levels(), expected);
}

} // namespace
