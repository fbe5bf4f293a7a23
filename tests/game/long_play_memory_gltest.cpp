// A long play of each sample level, standing still: the real level runner drawing every frame in a window,
// on a clock that never waits for a frame, so that minutes of play run in seconds. After the first cycles
// (its caches filled, its particles at their numbers) a level holds no more blocks of memory than it did,
// and no more bytes than the control history, which by design keeps one byte a cycle for lockstep play;
// and nothing is written to standard error while it plays but the line a fan writes for each push.
#include "../graphics/support/gl_window.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "formula/game_registry.hpp"
#include "game/controls.hpp"
#include "game/controls_internal.hpp"
#include "game/level_runner.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "level/level.hpp"
#include "objects/custom_object_type.hpp"
#include "tests/game/support/runner_test_support.hpp"
#include "zml/zml_node.hpp"

namespace
{

// The blocks and bytes operator new has given out and not yet had back, in
// every test of this program (the loader threads among them: atomic).
std::atomic<long long> live_blocks{0};
std::atomic<long long> live_bytes{0};

// Each block carries its size in front, kept at the alignment operator new gives.
constexpr std::size_t header = 16;

void* counted_alloc(std::size_t size)
{
	char* p = static_cast<char*>(std::malloc(size + header));
	if (!p) {
		throw std::bad_alloc();
	}
	*reinterpret_cast<std::size_t*>(p) = size;
	++live_blocks;
	live_bytes += static_cast<long long>(size);
	return p + header;
}

void counted_free(void* block)
{
	if (!block) {
		return;
	}
	char* p = static_cast<char*>(block) - header;
	--live_blocks;
	live_bytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(p));
	std::free(p);
}

} // namespace

void* operator new(std::size_t size)
{
	return counted_alloc(size);
}
void* operator new[](std::size_t size)
{
	return counted_alloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	try {
		return counted_alloc(size);
	} catch (...) {
		return nullptr;
	}
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept
{
	return operator new(size, t);
}
void operator delete(void* p) noexcept
{
	counted_free(p);
}
void operator delete[](void* p) noexcept
{
	counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
	counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
	counted_free(p);
}

namespace
{

// Cycles to settle in (half a minute of play at 50 a second), then the cycles watched (100 seconds).
const int settling_cycles = 1500;
const int watched_cycles = 5000;
// What a level may hold more or less from one moment to the next without growing: a container's
// storage moved to a bigger block, a particle system between two spawns, a sound started.
const long long spare_blocks = 32;
const long long spare_bytes = 16 * 1024;

// What the heap holds at a moment, the control history's storage apart.
struct held {
	long long blocks;
	long long bytes;
};

held held_now()
{
	long long history = 0;
	for (const std::vector<unsigned char>& h : controls::internal::get_state().history) {
		history += static_cast<long long>(h.capacity());
	}
	return held{live_blocks.load(), live_bytes.load() - history};
}

class long_play : public graphics_test::gl_test, public ::testing::WithParamInterface<std::string>
{
  protected:
	void SetUp() override
	{
		gl_test::SetUp();
		// The game's own view, whatever the test window's size: what is on screen is active.
		graphics::prefs::set_view_size(800, 600);
		graphics::prepare_raster();
		saved_backend_ = runner_backend();
		// Each level from a fresh program's controls, whatever the tests before it played.
		controls::internal::reset_state();
		char pattern[] = "/tmp/quillby-long-play-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		user_dir_ = pattern;
		preferences::set_config_path(user_dir_);
		runner_test::load_game_data();
		game_registry::instance().set_contents(zml::node_ptr(new zml::node("registry")));
		scene_overlays::reset();
		// Drawn for real; only the clock is the test's, and it never waits.
		runner_backend().ticks = [this] { return now_; };
		runner_backend().delay = [this](Uint32 ms) { now_ += ms; };
	}
	void TearDown() override
	{
		set_runner_backend(saved_backend_);
		controls::internal::reset_state();
		graphics::prefs::set_view_size(graphics_test::window_w, graphics_test::window_h);
		scene_overlays::reset();
		level idle;
		idle.set_as_current_level();
		custom_object_type::clear_cache();
		std::filesystem::remove_all(user_dir_);
	}

	// One cycle of play with no key held, a frame's time later.
	bool cycle(level_runner& runner)
	{
		now_ += 20;
		controls::local_controls_lock nothing_held(0);
		return runner.play_cycle();
	}

	level_runner_backend saved_backend_;
	std::string user_dir_;
	Uint32 now_ = 1000;
};

// The text without the "DO_CURRENT: " lines a fan writes for every push it gives: the one line a
// level standing still writes by design.
static std::string without_current_lines(const std::string& text)
{
	std::string rest;
	std::size_t at = 0;
	while (at < text.size()) {
		const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
		if (text.compare(at, 12, "DO_CURRENT: ") != 0) {
			rest.append(text, at, end - at);
		}
		at = end;
	}
	return rest;
}

TEST_P(long_play, holds_memory_flat_and_writes_nothing_while_standing_still)
{
	std::string level_cfg = GetParam(), start_cfg = "titlescreen.cfg";
	level_ptr lvl = load_level(level_cfg);
	lvl->set_as_current_level();
	level_runner runner(lvl, level_cfg, start_cfg);
	for (int i = 0; i != settling_cycles; ++i) {
		GTEST_ASSERT_TRUE(cycle(runner)) << "the runner stopped at cycle " << i;
	}
	const held before = held_now();
	testing::internal::CaptureStderr();
	bool played = true;
	for (int i = 0; i != watched_cycles && played; ++i) {
		played = cycle(runner);
	}
	// Measured before the captured text is read into memory here.
	const held after = held_now();
	const std::string written = without_current_lines(testing::internal::GetCapturedStderr());
	ASSERT_TRUE(played) << "the runner stopped";
	EXPECT_EQ(lvl->id(), GetParam()) << "it stayed in the level";
	EXPECT_LE(after.blocks - before.blocks, spare_blocks)
	    << after.blocks - before.blocks << " blocks more after " << watched_cycles << " cycles";
	EXPECT_LE(after.bytes - before.bytes, spare_bytes)
	    << after.bytes - before.bytes << " bytes more after " << watched_cycles << " cycles";
	EXPECT_EQ(written.substr(0, 1000), "") << written.size() << " bytes written";
}

// Every level of the sample, the title and the cellar among them, so that a new one is watched too; not the
// test ground, whose hedgehog falls into a pit on purpose and ends the game at once.
std::vector<std::string> sample_levels()
{
	std::vector<std::string> names;
	for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator("data/level")) {
		if (e.path().extension() == ".cfg" && e.path().filename() != "test.cfg") {
			names.push_back(e.path().filename().string());
		}
	}
	std::sort(names.begin(), names.end());
	return names;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info)
{
	std::string name = info.param.substr(0, info.param.size() - 4);
	for (char& c : name) {
		c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
	}
	return name;
}

INSTANTIATE_TEST_SUITE_P(sample, long_play, ::testing::ValuesIn(sample_levels()), test_name);

} // namespace
