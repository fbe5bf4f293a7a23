// What a level costs in memory: small files whose tiles, rectangles or segments lie far from 0,0, or whose
// segments are many, are built, finished and prepared for the editor within a bounded heap. The heap of this
// test program is counted, and past the bound a request is refused (as a machine without the memory would
// refuse it), so that a level that would take gigabytes fails here at once instead of taking them.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "game/load_level.hpp"
#include "level/level.hpp"
#include "level/simple_particle_system.hpp"
#include "level/weather_particle_system.hpp"
#include "objects/blur_info.hpp"
#include "core/asserts.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "tests/objects/support/objects_test_support.hpp"

namespace
{

// Bytes asked for and not yet given back, by the operators below; and the most
// the bounded part of a test may hold (0: no bound). The operators serve every
// test of this program, the threaded ones among them: both are atomic.
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> bound_bytes{0};

// Each block carries its size in front, kept at the alignment operator new gives.
constexpr std::size_t header = 16;

void* counted_alloc(std::size_t size)
{
	const std::size_t bound = bound_bytes;
	if (bound != 0 && live_bytes + size > bound) {
		throw std::bad_alloc();
	}
	char* p = static_cast<char*>(std::malloc(size + header));
	if (!p) {
		throw std::bad_alloc();
	}
	*reinterpret_cast<std::size_t*>(p) = size;
	live_bytes += size;
	return p + header;
}

void counted_free(void* block)
{
	if (!block) {
		return;
	}
	char* p = static_cast<char*>(block) - header;
	live_bytes -= *reinterpret_cast<std::size_t*>(p);
	std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	try {
		return counted_alloc(size);
	} catch (...) {
		return nullptr;
	}
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace
{

// While one lives, the heap may hold at most that many bytes more than when it was made.
class heap_bound
{
  public:
	explicit heap_bound(std::size_t bytes) : was_(bound_bytes) { bound_bytes = live_bytes + bytes; }
	~heap_bound() { bound_bytes = was_; }
	heap_bound(const heap_bound&) = delete;
	heap_bound& operator=(const heap_bound&) = delete;

  private:
	std::size_t was_;
};

// A scratch game with one wholly solid tile, "x" in layers and "solid_x" for "tile" children.
class level_memory : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		level_test::reset_level_caches();
		dir_.make_dir("data/level");
		level_test::write_cell_sheet("sheet.png", 64, 64);
		dir_.write_tile_file("t.cfg", "[tile_pattern]\nid=\"solid_x\"\nimage=\"sheet.png\"\ntiles=\"00\"\n"
		                              "solid=\"yes\"\npattern=\"x\"\n[/tile_pattern]\n");
		dir_.set_index("x=\"t.cfg\"");
		tile_map::load("t.cfg");
	}
	void TearDown() override { level_test::release_levels(); }

	void level_file(const std::string& attributes, const std::string& children)
	{
		dir_.write("data/level/far.cfg", "[level]\n" + attributes + "\n" + children + "[/level]\n");
	}

	// Loading far.cfg within a heap of that many bytes more is refused with the message, said once on
	// standard error as a data error.
	void expect_refused(const std::string& expected, std::size_t bytes)
	{
		testing::internal::CaptureStderr();
		std::string message;
		{
			const heap_bound bound(bytes);
			try {
				level_ptr lvl(new level("far.cfg"));
				lvl->finish_loading();
			} catch (const level_load_error& e) {
				message = e.what();
			} catch (const std::bad_alloc&) {
				message = "more than " + std::to_string(bytes >> 20) + " MB";
			}
		}
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_EQ(message, expected);
		EXPECT_EQ(said, "DATA ERROR: " + expected + "\n");
	}

	level_test::tile_dir dir_;
};

std::string layer(int x, int y, const std::string& tiles)
{
	return "[tile_map]\nx=\"" + std::to_string(x) + "\"\ny=\"" + std::to_string(y) +
	       "\"\nunique_tiles=\"x\"\ntiles=\"" + tiles + "\"\n[/tile_map]\n";
}

std::string tile(int x, int y)
{
	return "[tile]\nx=\"" + std::to_string(x) + "\"\ny=\"" + std::to_string(y) +
	       "\"\nzorder=\"0\"\ntile=\"solid_x\"\n[/tile]\n";
}

// The solid map and the layers' drawing grids grow with the cells a level
// holds, not with how far from 0,0 they lie: a level of a few tiles or one
// rectangle anywhere, played or in the editor, stays within a few megabytes.
TEST_F(level_memory, far_tiles_and_rectangles_cost_what_they_hold)
{
	const int far = 1 << 29;
	const struct {
		const char* name;
		std::string attributes, children;
		bool editor;
		// Solid pixels the level must have.
		std::vector<point> solid;
	} cases[] = {
	    {"one tile far above", "", layer(0, -far, "x"), false, {point(0, -far), point(31, -far + 31)}},
	    {"one tile far right", "", layer(far - 64, 0, "x"), false, {point(far - 64, 0)}},
	    {"a row of tiles far left and far right", "", layer(-far, 0, "x") + layer(far - 64, 0, "x"), false,
	     {point(-far, 0), point(far - 33, 31)}},
	    {"a block far up and left in the editor, a tile at the origin", "",
	     tile(0, 0) + tile(-far, -far) + tile(-far + 32, -far) + tile(-far, -far + 32) + tile(-far + 32, -far + 32),
	     true, {point(0, 0), point(-far, -far), point(-far + 63, -far + 63)}},
	    {"huge dimensions and one far rectangle", "dimensions=\"0,0,536870000,536870000\"",
	     "[solid_rect]\nrect=\"536860000,536860000,536860063,536860063\"\n[/solid_rect]\n", false,
	     {point(536860000, 536860000), point(536860063, 536860063)}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		clear_level_zml_cache();
		level_file(c.attributes, c.children);
		level_ptr lvl;
		{
			const heap_bound bound(32 << 20);
			try {
				lvl.reset(new level("far.cfg"));
				lvl->finish_loading();
				if (c.editor) {
					lvl->set_editor();
					lvl->prepare_tiles_for_drawing();
				}
			} catch (const std::bad_alloc&) {
				ADD_FAILURE() << "the level takes more than 32 MB";
				continue;
			}
		}
		for (const point& p : c.solid) {
			EXPECT_TRUE(lvl->solid(p.x, p.y)) << p.x << "," << p.y;
		}
		EXPECT_FALSE(lvl->solid(-1, -1));
	}
}

// A segment is a level holding its own tiles, not a copy of the whole level:
// many segments of a level of many tiles cost their tiles once.
TEST_F(level_memory, segments_cost_what_they_hold)
{
	std::string row;
	for (int n = 0; n < 4096; ++n) {
		row += n == 0 ? "x" : n < 1000 ? ",x" : ",";
	}
	// 4096 segments of 32 pixels, the first 1000 holding a tile each, of a
	// level with a long title and a layer of 4096 cells: what the level holds
	// beside its tiles is not the segments'.
	level_file("dimensions=\"0,0,131071,599\"\nsegment_width=\"32\"\ntitle=\"" + std::string(16384, 't') + "\"",
	           layer(0, 0, row));
	level_ptr lvl;
	{
		const heap_bound bound(48 << 20);
		try {
			lvl.reset(new level("far.cfg"));
			lvl->finish_loading();
		} catch (const std::bad_alloc&) {
			FAIL() << "the segments take more than 48 MB";
		}
	}
	GTEST_ASSERT_EQ(lvl->sub_levels().size(), 4096u);
	EXPECT_EQ(lvl->sub_levels().at("999").lvl->tiles().size(), 1u);
	EXPECT_EQ(lvl->sub_levels().at("1000").lvl->tiles().size(), 0u);
	EXPECT_TRUE(lvl->sub_levels().at("999").lvl->solid(999 * 32, 0));
	EXPECT_FALSE(lvl->sub_levels().at("998").lvl->solid(999 * 32, 0));
}

// More segments than memory could hold is a data error naming the file and
// the line of the segment size, before any segment is made.
TEST_F(level_memory, a_segment_count_past_the_bound_is_a_data_error)
{
	const struct {
		std::string attributes, message;
	} cases[] = {
	    {"dimensions=\"0,0,536870911,599\"\nsegment_width=\"32\"",
	     "data/level/far.cfg line 3: segment_width=\"32\" cuts the level's 536870912 by 600 pixels into "
	     "16777216 segments, more than the 16384 a level may have"},
	    {"dimensions=\"0,0,799,524319\"\nsegment_height=\"32\"",
	     "data/level/far.cfg line 3: segment_height=\"32\" cuts the level's 800 by 524320 pixels into "
	     "16385 segments, more than the 16384 a level may have"},
	};
	for (const auto& c : cases) {
		clear_level_zml_cache();
		level_file(c.attributes, "");
		expect_refused(c.message, 32 << 20);
	}
}

// The bound itself is allowed: a level cut into exactly as many segments as a
// level may have loads, each segment its own level.
TEST_F(level_memory, a_level_of_as_many_segments_as_the_bound_loads)
{
	clear_level_zml_cache();
	level_file("dimensions=\"0,0," + std::to_string(level::max_segments * 32 - 1) +
	               ",599\"\nsegment_width=\"32\"",
	           "");
	level_ptr lvl;
	testing::internal::CaptureStderr();
	try {
		lvl.reset(new level("far.cfg"));
		lvl->finish_loading();
	} catch (const level_load_error& e) {
		ADD_FAILURE() << e.what();
	}
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(lvl);
	EXPECT_EQ(lvl->segment_count(), level::max_segments);
	EXPECT_EQ(lvl->sub_levels().size(), std::size_t(level::max_segments));
}

// Running out of memory while a level file is read names the file: the
// level's own, or the sub-level's that it names.
TEST_F(level_memory, running_out_of_memory_while_reading_a_level_names_its_file)
{
	std::string rows;
	for (int n = 0; n < 64; ++n) {
		rows += std::string(n ? "\n" : "") + "x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x";
	}
	dir_.write("data/level/big.cfg", "[level]\n" + layer(0, 0, rows) + "[/level]\n");
	dir_.write("data/level/outer.cfg", "[level]\nsub_levels=\"big\"\n[/level]\n");
	const struct {
		const char* name;
		const char* file;
	} cases[] = {
	    {"big.cfg", "data/level/big.cfg"},
	    {"outer.cfg", "data/level/big.cfg"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		clear_level_zml_cache();
		// The document is read first, so that what runs out is the level's own building.
		load_level_zml(c.name);
		load_level_zml("big.cfg");
		std::string what;
		{
			const heap_bound bound(256 << 10);
			try {
				level lvl(c.name);
			} catch (const std::bad_alloc& e) {
				what = e.what();
			}
		}
		EXPECT_EQ(what, std::string("out of memory while reading ") + c.file);
	}
}

// A tiles text of that many rows, each the row given.
std::string rows_of(const std::string& row, int rows)
{
	std::string res = row;
	for (int r = 1; r < rows; ++r) {
		res += "\n" + row;
	}
	return res;
}

// The cells of a row of n tiles "x", or of rows of them.
std::string cells(int columns, int rows = 1)
{
	std::string row = "x";
	for (int c = 1; c < columns; ++c) {
		row += ",x";
	}
	return rows_of(row, rows);
}

// A level asking for more tiles than a level may hold is refused, naming the file and the line that
// passes the bound, before the tiles are made: a few megabytes of cells never take gigabytes.
TEST_F(level_memory, tiles_past_the_bound_are_refused_with_their_place)
{
	const std::string bound = std::to_string(level::max_tiles);
	const struct {
		const char* name;
		std::string attributes, children, message;
	} cases[] = {
	    {"a layer of 4000 by 4000 cells", "", layer(0, 0, cells(4000, 4000)),
	     "data/level/far.cfg line 7: tile_map's 16000000 tiles bring the level to 16000000 tiles, more than "
	     "the " +
	         bound + " a level may have"},
	    {"two layers past the bound together", "",
	     layer(0, 0, cells(1024, 1000)) + "[tile_map]\nzorder=\"1\"\nunique_tiles=\"x\"\ntiles=\"" +
	         cells(1024, 25) + "\"\n[/tile_map]\n",
	     "data/level/far.cfg line 1011: tile_map's 25600 tiles bring the level to 1049600 tiles, more than "
	     "the " +
	         bound + " a level may have"},
	    {"a compiled count past the bound", "num_compiled_tiles=\"2000000000\"", "",
	     "data/level/far.cfg line 2: num_compiled_tiles=\"2000000000\" brings the level to 2000000000 tiles, "
	     "more than the " +
	         bound + " a level may have"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		clear_level_zml_cache();
		level_file(c.attributes, c.children);
		// The document is read first: what is bounded is the level's own building.
		load_level_zml("far.cfg");
		expect_refused(c.message, 192 << 20);
	}
}

// A row of empty cells and then a tile "x", as the editor writes a tile painted far right of a layer's
// left edge: the editor lengthens the row with empty cells up to it.
std::string far_right_tiles(int empty_cells, int rows)
{
	return rows_of(std::string(std::size_t(empty_cells), ',') + "x", rows);
}

// A level is held to the tiles it costs, not to the empty cells a row names before its last tile: a
// level 73,535 pixels wide with tiles painted along its right edge loads as the editor saved it, its
// empty cells costing their indexes in the grid and no tile each.
TEST_F(level_memory, empty_cells_before_a_rows_last_tile_are_no_tiles)
{
	clear_level_zml_cache();
	level_file("dimensions=\"0,0,73534,40990\"", layer(0, 0, far_right_tiles(2290, 672)));
	load_level_zml("far.cfg");
	level_ptr lvl;
	{
		const heap_bound bound(64 << 20);
		try {
			lvl.reset(new level("far.cfg"));
			lvl->finish_loading();
		} catch (const level_load_error& e) {
			FAIL() << e.what();
		} catch (const std::bad_alloc&) {
			FAIL() << "the level takes more than 64 MB";
		}
	}
	EXPECT_EQ(lvl->tiles().size(), 672u);
	EXPECT_TRUE(lvl->solid(2290 * 32, 671 * 32 + 31));
	EXPECT_FALSE(lvl->solid(2289 * 32, 0));
	EXPECT_FALSE(lvl->solid(2290 * 32, 672 * 32));
}

// The bounds themselves are allowed and one past each is refused: the tiles of [tile] elements and of
// layers together, the tiles a layer's patterns add around its painted cells, and the cells of the
// layers' grids, rows by longest row, empty ones included.
TEST_F(level_memory, a_level_at_its_bounds_loads_and_one_past_is_refused)
{
	// "y" is painted with a pattern that makes no tile: the tile bound is counted on painted cells
	// without a million tiles to build. "after_x" puts a tile right of each "x" as well.
	dir_.write_tile_file("t.cfg",
	                     "[tile_pattern]\nid=\"solid_x\"\nimage=\"sheet.png\"\ntiles=\"00\"\nsolid=\"yes\"\n"
	                     "pattern=\"x\"\n[/tile_pattern]\n"
	                     "[tile_pattern]\nid=\"after_x\"\nimage=\"sheet.png\"\ntiles=\"01\"\nreverse=\"no\"\n"
	                     "pattern=\".*,.*,.*,x,,.*,.*,.*,.*\"\n[/tile_pattern]\n"
	                     "[tile_pattern]\nid=\"nothing\"\nimage=\"sheet.png\"\ntiles=\"00\"\nempty=\"yes\"\n"
	                     "pattern=\"y\"\n[/tile_pattern]\n");
	dir_.set_index("x=\"t.cfg\"\ny=\"t.cfg\"");
	tile_map::load("t.cfg");
	const std::size_t max = level::max_tiles;
	const std::string bound = std::to_string(max);
	const std::string cell_bound = std::to_string(level::max_tile_map_cells);
	// A layer of n cells "y" painted in rows of 1024.
	const auto painted = [](std::size_t n) {
		std::string tiles;
		for (std::size_t c = 0; c < n; ++c) {
			tiles += c == 0 ? "y" : c % 1024 == 0 ? "\ny" : ",y";
		}
		return "[tile_map]\nunique_tiles=\"y\"\ntiles=\"" + tiles + "\"\n[/tile_map]\n";
	};
	// A layer of n tiles "x" in rows of 512, each followed by an empty cell.
	const auto spaced = [](std::size_t n) {
		std::string tiles;
		for (std::size_t c = 0; c < n; ++c) {
			tiles += c == 0 ? "x," : c % 512 == 0 ? "\nx," : ",x,";
		}
		return "[tile_map]\nunique_tiles=\"x\"\ntiles=\"" + tiles + "\"\n[/tile_map]\n";
	};
	// A grid of rows by columns cells at a zorder (a first row of two empty cells, since the markup
	// trims the line breaks a value begins with), empty but for what ends its last row.
	const auto grid = [](int zorder, std::size_t rows, std::size_t columns, const std::string& last) {
		return "[tile_map]\nzorder=\"" + std::to_string(zorder) + "\"\nunique_tiles=\"x\"\ntiles=\"," +
		       std::string(rows - 1, '\n') + std::string(columns - 1, ',') + last + "\"\n[/tile_map]\n";
	};
	const struct {
		const char* name;
		std::string children;
		// Empty: the level loads, with that many tiles.
		std::string refused;
		std::size_t tiles;
	} cases[] = {
	    {"a layer painted to the bound", painted(max), "", 0},
	    {"a layer painted one past the bound", painted(max + 1),
	     "data/level/far.cfg line 5: tile_map's " + std::to_string(max + 1) + " tiles bring the level to " +
	         std::to_string(max + 1) + " tiles, more than the " + bound + " a level may have",
	     0},
	    {"a [tile] and a layer to the bound together", tile(0, 0) + painted(max - 1), "", 1},
	    {"a [tile] and a layer one past the bound", tile(0, 0) + painted(max),
	     "data/level/far.cfg line 11: tile_map's " + bound + " tiles bring the level to " +
	         std::to_string(max + 1) + " tiles, more than the " + bound + " a level may have",
	     0},
	    // Each "x" and the tile after it: twice the painted cells.
	    {"tiles added beside painted cells, to the bound", spaced(max / 2), "", max},
	    {"tiles added beside painted cells, past the bound", tile(0, -64) + spaced(max / 2),
	     "data/level/far.cfg line 11: tile_map's " + bound + " tiles bring the level to " +
	         std::to_string(max + 1) + " tiles, more than the " + bound + " a level may have",
	     0},
	    {"grids of as many cells as the bound", grid(1, 8192, 4096, "x") + grid(2, 8192, 4096, ""), "", 2},
	    {"grids of one row more than the bound", grid(1, 8192, 4096, "x") + grid(2, 8193, 4096, ""),
	     "data/level/far.cfg line 8202: tile_map's 8193 rows of 4096 cells bring the level's tile layers "
	     "to " +
	         std::to_string(level::max_tile_map_cells + 4096) + " cells, more than the " + cell_bound +
	         " they may have",
	     0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		clear_level_zml_cache();
		level_file("", c.children);
		load_level_zml("far.cfg");
		if (!c.refused.empty()) {
			expect_refused(c.refused, 192 << 20);
			continue;
		}
		testing::internal::CaptureStderr();
		try {
			level lvl("far.cfg");
			lvl.finish_loading();
			EXPECT_EQ(lvl.tiles().size(), c.tiles);
		} catch (const level_load_error& e) {
			ADD_FAILURE() << e.what();
		}
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	}
}

// A count in a small object file or a formula costs what can be shown of it: a blur of any granularity,
// a weather system of any number of particles, a simple system of any rate, each within a few
// megabytes however many cycles it runs.
TEST(effect_memory, counts_in_small_files_cost_what_they_show)
{
	const objects_test::test_object_ptr owner(new objects_test::test_object(
	    objects_test::make_frame({{"image", "no-such-image.png"}, {"w", "32"}, {"h", "16"}}), 0, 0));
	const auto system = [](objects_test::attributes attrs, bool animated) {
		zml::node_ptr n = objects_test::make_node("particle_system", attrs);
		if (animated) {
			n->add_child(objects_test::make_node(
			    "animation", {{"image", "no-such-image.png"}, {"w", "4"}, {"h", "4"}}));
		}
		return particle_system_factory::create_factory(n);
	};
	const struct {
		const char* name;
		std::function<void()> run;
	} cases[] = {
	    {"blur(1000, 10, 100000000)",
	     [&] {
		     blur_info blur(1000, 10, 100000000);
		     for (int i = 0; i != 3; ++i) {
			     blur.next_frame(0, 0, 100, 100, &owner->current_frame(), nullptr, 0, true, false, 0);
		     }
		     EXPECT_EQ(blur.frames().size(), std::size_t(blur_info::max_frames));
		     // The trail ends where the object is, as a fine one always did.
		     EXPECT_EQ(blur.frames().back().x, (1 * 100 + 99999999 * 0) / 100000000);
	     }},
	    {"weather number_of_particles=\"100000000\"",
	     [&] {
		     testing::internal::CaptureStderr();
		     const const_particle_system_factory_ptr f =
		         system({{"type", "weather"}, {"number_of_particles", "100000000"}}, false);
		     EXPECT_EQ(testing::internal::GetCapturedStderr(),
		               "a particle system: number_of_particles=\"100000000\" lies outside 0 to 100000, the "
		               "particles one system holds: read as 100000\n");
		     const particle_system_ptr s = f->create(*owner);
		     s->process(*owner);
		     EXPECT_EQ(static_cast<const weather_particle_system&>(*s).particles().size(),
		               std::size_t(drifting_particle_info::max_particles));
	     }},
	    {"simple spawn_rate=\"100000000\"",
	     [&] {
		     const particle_system_ptr s =
		         system({{"type", "simple"}, {"spawn_rate", "100000000"}, {"time_to_live", "0"}}, true)
		             ->create(*owner);
		     for (int i = 0; i != 20; ++i) {
			     s->process(*owner);
		     }
		     EXPECT_EQ(static_cast<const simple_particle_system&>(*s).particles().size(),
		               std::size_t(simple_particle_system::max_particles));
	     }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const heap_bound bound(16 << 20);
		try {
			c.run();
		} catch (const std::bad_alloc&) {
			ADD_FAILURE() << "more than 16 MB";
		}
	}
}

} // namespace


// One element of a million short attributes (12 MB of text) is refused at the first attribute past the
// bound, naming its file and line, within a heap of a few times its text: read whole, each attribute
// would cost the parser and the tree some hundreds of bytes, half a gigabyte in all.
TEST_F(level_memory, an_element_of_too_many_attributes_is_refused_with_its_place)
{
	const int count = 1000000;
	std::string attributes;
	attributes.reserve(static_cast<std::size_t>(count) * 12);
	char line[16];
	for (int n = 0; n != count; ++n) {
		std::snprintf(line, sizeof line, "a%06d=\"1\"\n", n);
		attributes += line;
	}
	clear_level_zml_cache();
	level_file(attributes, "");
	attributes = std::string();
	testing::internal::CaptureStderr();
	std::string message;
	{
		const data_errors_unwind_scope unwind;
		const heap_bound bound(96 << 20);
		try {
			load_level_zml("far.cfg");
		} catch (const data_error& e) {
			message = e.what();
		} catch (const std::bad_alloc&) {
			message = "more than 96 MB";
		}
	}
	testing::internal::GetCapturedStderr();
	// The level's own line is 1: the first attribute is on line 2.
	EXPECT_EQ(message, "DATA ERROR: ERROR PARSING LEVEL ZML: data/level/far.cfg line 65538: more than 65536 "
	                   "attributes in one element");
}
