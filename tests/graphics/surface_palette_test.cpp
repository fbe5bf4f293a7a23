// Tests of the palette registry and of mapping surfaces and colours through palettes.
#include "graphics/surface_palette.hpp"

#include "graphics/surface_cache.hpp"

#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using graphics_test::make_surface;
using graphics_test::pixel_at;
using graphics_test::scratch_dir;

namespace {

// Palette names must be new to the process-wide registry in every test.
std::string fresh_name(const char* base)
{
	// One counter serves all bases, so names run on as pal-1, pal-2, missing-3 and a palette
	// registered by an earlier test is not met again.
	static int counter = 0;
	return std::string(base) + "-" + std::to_string(++counter);
}

// The caller must keep a scratch_dir alive, since the file goes below its "images/palette/".
// Nothing is registered here: the returned name, without folder or extension, is what
// get_palette_id takes, and the image is read on that first request.
std::string write_palette(int w, int h, const std::vector<std::uint32_t>& pixels)
{
	const std::string name = fresh_name("pal");
	scratch_dir::write_image("palette/" + name + ".png", make_surface(w, h, pixels));
	return name;
}

} // namespace

TEST(palette, ids_in_order_of_first_request)
{
	scratch_dir dir;
	EXPECT_EQ(get_palette_id(""), -1);
	const std::string a = write_palette(2, 1, {0x010203FF, 0x040506FF});
	const std::string b = write_palette(2, 1, {0x010203FF, 0x070809FF});
	const int ia = get_palette_id(a);
	const int ib = get_palette_id(b);
	EXPECT_GE(ia, 0);
	// Ids are compared with each other and not with fixed numbers, because earlier tests may
	// already have registered palettes in the same process.
	EXPECT_EQ(ib, ia + 1);
	EXPECT_EQ(get_palette_id(a), ia);
	EXPECT_EQ(get_palette_name(ia), a);
	EXPECT_EQ(get_palette_name(ib), b);
	EXPECT_EQ(get_palette_name(-1), "");
	EXPECT_EQ(get_palette_name(ib + 1000), "");
}

TEST(palette, file_is_read_once)
{
	scratch_dir dir;
	const std::string name = write_palette(2, 1, {0x010203FF, 0x040506FF});
	const int id = get_palette_id(name);
	// Replacing the file changes nothing: the palette was read on first request.
	scratch_dir::write_image("palette/" + name + ".png", make_surface(2, 1, {0x010203FF, 0x999999FF}));
	EXPECT_EQ(get_palette_id(name), id);
	// 040506 comes from the first file; reading the replacement would give 999999.
	EXPECT_EQ(map_palette(graphics::color(0x010203FFu), id).rgba(), 0x040506FFu);
}

TEST(palette, pairs_in_memory_order)
{
	scratch_dir dir;
	const std::uint32_t p = 0x112233FF;
	// Pixels are read as pairs of source and target colour, running on over row ends. In the 3 by
	// 2 case p is pixel 2, the last of the top row, and its target CCCCCC is pixel 3, the first of
	// the next. A last pixel without a partner makes no entry, and a lookup compares all four
	// channels.
	const struct {
		const char* name;
		int w, h;
		std::vector<std::uint32_t> pixels;
		std::uint32_t in, out;
	} cases[] = {
	    {"first pair for a colour wins", 4, 1, {p, 0xAAAAAAFF, p, 0xBBBBBBFF}, p, 0xAAAAAAFF},
	    {"three pixels: the third is unused", 3, 1, {0x000001FF, 0x000002FF, p}, p, p},
	    {"pairs run across rows", 3, 2, {0x000001FF, 0x000002FF, p, 0xCCCCCCFF, 0x000003FF, 0x000004FF}, p, 0xCCCCCCFF},
	    {"alpha takes part in the match", 2, 1, {0x11223380, 0xDDDDDDFF}, p, p},
	    {"alpha entry matches its own alpha", 2, 1, {0x11223380, 0xDDDDDDFF}, 0x11223380, 0xDDDDDDFF},
	    {"one pixel: no entries", 1, 1, {p}, p, p},
	};
	for (const auto& c : cases) {
		const int id = get_palette_id(write_palette(c.w, c.h, c.pixels));
		EXPECT_EQ(map_palette(graphics::color(c.in), id).rgba(), c.out) << c.name;
	}
}

TEST(palette, mapping_surfaces)
{
	scratch_dir dir;
	// Two pairs, one per row: red becomes green, and blue becomes 123456.
	const int id = get_palette_id(write_palette(2, 2, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x123456FF}));
	// The third pixel is red with alpha 80; the palette only has red with alpha FF, so it must
	// stay as it is.
	surface s = make_surface(3, 1, {0xFF0000FF, 0x0000FFFF, 0xFF000080});
	surface mapped = map_palette(s, id);
	ASSERT_TRUE(mapped);
	EXPECT_NE(mapped.get(), s.get());
	EXPECT_EQ(pixel_at(mapped, 0, 0), 0x00FF00FFu);
	EXPECT_EQ(pixel_at(mapped, 1, 0), 0x123456FFu);
	EXPECT_EQ(pixel_at(mapped, 2, 0), 0xFF000080u);
	EXPECT_EQ(pixel_at(s, 0, 0), 0xFF0000FFu); // the caller's surface is not touched

	// With nothing to apply, map_palette returns the caller's own surface and not a copy. This
	// holds for an id below the range, an id above it, and a registered palette that has no pairs.
	EXPECT_EQ(map_palette(s, -1).get(), s.get());
	EXPECT_EQ(map_palette(s, id + 1000).get(), s.get());
	const int empty = get_palette_id(write_palette(1, 1, {0xFF0000FF}));
	EXPECT_EQ(map_palette(s, empty).get(), s.get());

	// Once a palette has a pair, the result is a new surface even if no pixel matches, so a
	// different pointer does not mean that a colour changed.
	const int unrelated = get_palette_id(write_palette(2, 1, {0x010101FF, 0x020202FF}));
	surface same = map_palette(s, unrelated);
	EXPECT_NE(same.get(), s.get());
	for (int x = 0; x < 3; ++x) {
		EXPECT_EQ(pixel_at(same, x, 0), pixel_at(s, x, 0));
	}
}

TEST(palette, mapping_surfaces_of_other_layouts)
{
	scratch_dir dir;
	const int id = get_palette_id(write_palette(2, 1, {0xFF0000FF, 0x00FF00FF}));
	// Red is stored in this surface's own channel order, but pixel_at below reads R, G, B, A
	// bytes, so the result has to be in the engine layout as well as mapped.
	surface scratch = graphics::create_surface(1, 1);
	*static_cast<Uint32*>(scratch->pixels) = SDL_MapRGBA(scratch->format, 255, 0, 0, 255);
	surface mapped = map_palette(scratch, id);
	EXPECT_EQ(pixel_at(mapped, 0, 0), 0x00FF00FFu);
}

TEST(palette, sdl_colors_are_opaque)
{
	scratch_dir dir;
	const int id = get_palette_id(write_palette(4, 1, {0x102030FF, 0x405060FF, 0x708090FF, 0xA0B0C011}));
	// The fourth byte of an SDL_Color plays no part in the lookup: alpha 7 still finds the entry
	// 102030FF.
	const SDL_Color in = {0x10, 0x20, 0x30, 7};
	const SDL_Color out = map_palette(in, id);
	EXPECT_EQ((std::vector<int>{out.r, out.g, out.b, out.unused}), (std::vector<int>{0x40, 0x50, 0x60, 255}));
	// The target A0B0C011 has alpha 11, yet the result is given 255.
	const SDL_Color in2 = {0x70, 0x80, 0x90, 0};
	const SDL_Color out2 = map_palette(in2, id);
	EXPECT_EQ((std::vector<int>{out2.r, out2.g, out2.b, out2.unused}), (std::vector<int>{0xA0, 0xB0, 0xC0, 255}));
	// A colour without an entry keeps its channels but also comes back with 255 in place of its 4.
	const SDL_Color unmapped = map_palette(SDL_Color{1, 2, 3, 4}, id);
	EXPECT_EQ((std::vector<int>{unmapped.r, unmapped.g, unmapped.b, unmapped.unused}), (std::vector<int>{1, 2, 3, 255}));
}

TEST(palette, missing_file_is_reported_and_registered_empty)
{
	scratch_dir dir;
	const std::string name = fresh_name("missing");
	::testing::internal::CaptureStderr();
	const int id = get_palette_id(name);
	const std::string err = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("DATA ERROR: COULD NOT LOAD PALETTE IMAGE " + name + "\n"), std::string::npos) << err;
	EXPECT_EQ(err.find("ASSERTION"), std::string::npos) << err;
	// A name whose file is missing still gets an id and keeps its name. Its palette has no
	// entries, so the mapping below returns the same surface.
	EXPECT_GE(id, 0);
	EXPECT_EQ(get_palette_name(id), name);
	surface s = make_surface(1, 1, {0x01020304});
	EXPECT_EQ(map_palette(s, id).get(), s.get());
}

TEST(palette, registry_is_safe_across_threads)
{
	scratch_dir dir;
	std::vector<std::string> names;
	for (int i = 0; i < 8; ++i) {
		// Each palette sends black to a blue of its own, i + 1, so an id tied to the wrong palette
		// shows up in the last loop: for i = 0 the target is 000001FF.
		names.push_back(write_palette(2, 1, {0x000000FF, std::uint32_t(i + 1) << 8 | 0xFF}));
	}
	// Each thread fills its own vector, which leaves the registry as the only thing both of them
	// change.
	std::vector<int> ids_a(8), ids_b(8);
	std::thread a([&] {
		for (int i = 0; i < 8; ++i) {
			ids_a[i] = get_palette_id(names[i]);
		}
	});
	// This thread asks in the opposite order, so either one may be first to register a name. The
	// numbering then depends on timing, but both threads must be given the same id for the same
	// name.
	std::thread b([&] {
		for (int i = 7; i >= 0; --i) {
			ids_b[i] = get_palette_id(names[i]);
		}
	});
	// The ids may be read only after both joins, when the threads have finished writing them.
	a.join();
	b.join();
	EXPECT_EQ(ids_a, ids_b);
	for (int i = 0; i < 8; ++i) {
		EXPECT_EQ(get_palette_name(ids_a[i]), names[i]);
		EXPECT_EQ(map_palette(graphics::color(0x000000FFu), ids_a[i]).rgba(), std::uint32_t(i + 1) << 8 | 0xFF);
	}
}

TEST(palette, sample_game_palettes_recolour_the_character)
{
	// The tests run in the sample game's directory.
	const int blue = get_palette_id("quillby-blue");
	surface sheet = surface_cache::get_no_cache("characters/quillby-spritesheet1.png");
	ASSERT_TRUE(sheet);
	// The sheet's own layout depends on the file, so the unmapped pixels are converted too, and
	// pixel_at can then read both pictures.
	surface engine = graphics::convert_to_engine_format(sheet);
	surface mapped = map_palette(sheet, blue);
	// A palette that failed to load would return the sheet itself; stopping here avoids one
	// failure for each recoloured pixel.
	ASSERT_NE(mapped.get(), sheet.get());
	int spines = 0;
	for (int y = 0; y < engine->h; ++y) {
		for (int x = 0; x < engine->w; ++x) {
			if (pixel_at(engine, x, y) == 0x7A4E2CFFu) { // the spine colour
				++spines;
				EXPECT_EQ(pixel_at(mapped, x, y), 0x3054AAFFu);
			} else {
				// Three more colours have targets: 4A2E1C becomes 1C285C, C49660 becomes 82AAF0
				// and A03C28 becomes 283CA0. All other pixels must come through unchanged.
				EXPECT_EQ(pixel_at(mapped, x, y), pixel_at(engine, x, y) == 0x4A2E1CFFu ? 0x1C285CFFu
				                                  : pixel_at(engine, x, y) == 0xC49660FFu ? 0x82AAF0FFu
				                                  : pixel_at(engine, x, y) == 0xA03C28FFu ? 0x283CA0FFu
				                                                                         : pixel_at(engine, x, y));
			}
		}
	}
	// Without this, a sheet that lacks the spine colour would pass with its main mapping untested.
	EXPECT_GT(spines, 0);
}
