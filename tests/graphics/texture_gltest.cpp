// Tests of textures in a real OpenGL context: upload bytes, padding, alpha maps, naming, queued uploads, caches.
#include "graphics/texture.hpp"
#include "graphics/texture_internal.hpp"

#include "graphics/graphics_prefs.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "core/unit_test.hpp"

#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

using graphics::texture;
using graphics_test::make_filled;
using graphics_test::make_surface;
using graphics_test::scratch_dir;

namespace {

// Builds small textures from known pixels, lets OpenGL take them and compares the bytes it holds
// with the ones expected. On the main thread get_id both names and uploads a texture;
// uploaded_bytes then fetches level 0 and word_at picks one pixel from it. Names come from a free
// list and a current block shared by the whole program, so the naming tests first bring these to a
// known state. A name taken on a loader thread only queues its upload, and
// build_textures_from_worker_threads carries it out on the main thread.
class texture_test : public graphics_test::gl_test
{
protected:
	void TearDown() override
	{
		// padding_to_powers_of_two ends with this answer still false and relies on the reset here.
		// A failed ASSERT leaves a test body early, so resets at the end of a body are not enough.
		graphics::texture_internal::set_npot_answer_for_testing(true);
		graphics::prefs::set_use_pixel_scaling(false);
		graphics::prefs::set_use_16bpp_textures_for_testing(false);
		graphics::prefs::set_tile_compile_mode(false);
	}
};

// The bytes OpenGL holds for the texture's level 0, and its size there.
std::vector<GLubyte> uploaded_bytes(GLuint name, int* w = nullptr, int* h = nullptr)
{
	// The size and pixel queries below act on the bound texture. This binds it directly, without
	// the module's record of the current texture knowing.
	glBindTexture(GL_TEXTURE_2D, name);
	GLint tw = 0, th = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
	// The size is the padded one, which can be larger than the picture: 128 by 64 takes 32768
	// bytes for a picture of 100 by 50.
	std::vector<GLubyte> bytes(std::size_t(tw) * th * 4);
	// Rows must follow each other without gaps, as word_at's index assumes. The value put back
	// below, 4, is OpenGL's default.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	// Leave the binding as the module remembers it.
	glBindTexture(GL_TEXTURE_2D, graphics::texture_internal::remembered_current_name());
	if (w) {
		*w = tw;
	}
	if (h) {
		*h = th;
	}
	return bytes;
}

// w is the uploaded width, not the picture's: at w = 128, pixel (100, 0) starts at byte 400 and
// (0, 1) at byte 512. Nothing checks the range, so x and y must lie inside the level.
std::uint32_t word_at(const std::vector<GLubyte>& bytes, int w, int x, int y)
{
	const GLubyte* p = &bytes[(std::size_t(y) * w + x) * 4];
	return graphics::pack_rgba(p[0], p[1], p[2], p[3]);
}

// Holds textures named from the free list until it is empty, so the next name
// comes from the current block.
std::vector<texture> drain_free_names()
{
	std::vector<texture> held;
	// Each get_id takes one name off the list. The textures have to stay alive in held, and then
	// with the caller, because destroying one puts its name back.
	while (graphics::texture_internal::free_name_count() > 0) {
		held.push_back(texture::get_no_cache(make_filled(2, 2, 0x010203FF)));
		held.back().get_id();
	}
	return held;
}

} // namespace

TEST_F(texture_test, upload_hands_rgba_bytes_to_opengl)
{
	// The first pixel has four different bytes, so swapped channels would show, and its partial
	// alpha shows that the colour is not scaled by it.
	const texture t = texture::get_no_cache(make_surface(2, 2, {0x11223344, 0xFF000080, 0x00FF00FF, 0x0000FFFF}));
	ASSERT_TRUE(t.valid());
	const GLuint name = t.get_id();
	// An empty texture answers 0, which OpenGL takes as its default texture, so reading on would
	// inspect the wrong one.
	ASSERT_NE(name, 0u);
	int w = 0, h = 0;
	const std::vector<GLubyte> bytes = uploaded_bytes(name, &w, &h);
	ASSERT_EQ(w, 2);
	ASSERT_EQ(h, 2);
	EXPECT_EQ(word_at(bytes, 2, 0, 0), 0x11223344u);
	EXPECT_EQ(word_at(bytes, 2, 1, 0), 0xFF000080u);
	EXPECT_EQ(word_at(bytes, 2, 0, 1), 0x00FF00FFu);
	EXPECT_EQ(word_at(bytes, 2, 1, 1), 0x0000FFFFu);
	EXPECT_EQ(t.color_at(0, 0), nullptr); // the surface is dropped after upload
}

TEST_F(texture_test, missing_image_gives_an_empty_texture_and_is_tried_again)
{
	scratch_dir dir;
	// Making an empty texture current must leave the binding as it was, so the binding is noted
	// beforehand.
	const GLint before = graphics_test::bound_texture();
	texture t = texture::get("not-yet.png");
	EXPECT_FALSE(t.valid());
	EXPECT_EQ(t.get_id(), 0u);
	EXPECT_EQ(t.width(), 0);
	EXPECT_EQ(t.height(), 0);
	t.set_as_current_texture();
	EXPECT_EQ(graphics_test::bound_texture(), before);
	// The failed request above must not have been cached, or this image would not be found under
	// the same path.
	scratch_dir::write_image("not-yet.png", make_filled(4, 2, 0x336699FF));
	t = texture::get("not-yet.png");
	EXPECT_TRUE(t.valid());
	EXPECT_EQ(t.width(), 4);
	EXPECT_TRUE(texture::get("not-yet.png").same_picture(t));
	// The path cache outlives the test, so the entry for this scratch image is dropped.
	texture::clear_textures();
}

TEST_F(texture_test, padding_to_powers_of_two)
{
	// With npot false each side grows to the next power of two: 100 by 50 becomes 128 by 64, and
	// 100 / 128 = 50 / 64 = 0.78125. Sides that are powers already, 1 included, stay as they are.
	// coord_1 is where the picture's right edge falls in the upload.
	const struct {
		bool npot;
		int w, h;
		int padded_w, padded_h;
		float ratio_w, ratio_h;
		float coord_1;
	} cases[] = {
	    {false, 100, 50, 128, 64, 0.78125f, 0.78125f, 0.78125f},
	    {true, 100, 50, 100, 50, 1.0f, 1.0f, 1.0f},
	    {false, 1, 1, 1, 1, 1.0f, 1.0f, 1.0f},
	    {false, 64, 64, 64, 64, 1.0f, 1.0f, 1.0f},
	    {false, 65, 3, 128, 4, 65.0f / 128, 0.75f, 65.0f / 128},
	};
	for (const auto& c : cases) {
		// Set before the texture is made, because the ratios are read below before get_id has
		// uploaded anything.
		graphics::texture_internal::set_npot_answer_for_testing(c.npot);
		const texture t = texture::get_no_cache(make_filled(c.w, c.h, 0x808080FF));
		EXPECT_EQ(t.width(), c.w);
		EXPECT_EQ(t.height(), c.h);
		EXPECT_FLOAT_EQ(t.ratio_w(), c.ratio_w) << c.w;
		EXPECT_FLOAT_EQ(t.ratio_h(), c.ratio_h) << c.h;
		EXPECT_FLOAT_EQ(t.translate_coord_x(1.0f), c.coord_1) << c.w;
		int w = 0, h = 0;
		const std::vector<GLubyte> bytes = uploaded_bytes(t.get_id(), &w, &h);
		EXPECT_EQ(w, c.padded_w);
		EXPECT_EQ(h, c.padded_h);
		// The padding is transparent black and not part of the alpha map.
		EXPECT_EQ(word_at(bytes, w, c.w - 1, c.h - 1), 0x808080FFu);
		// Column c.w exists only if the width was padded; for a width of 100 it is the first of 28
		// added columns.
		if (c.padded_w > c.w) {
			EXPECT_EQ(word_at(bytes, w, c.w, 0), 0u);
		}
		EXPECT_FALSE(t.is_alpha(c.w - 1, c.h - 1));
	}
	graphics::texture_internal::set_npot_answer_for_testing(false);
	const texture t = texture::get_no_cache(make_filled(100, 50, 0x808080FF));
	// The static getters below use the current texture's ratios. The height ratio is 50 / 64, so
	// 0.5 becomes 0.390625.
	t.set_as_current_texture();
	EXPECT_FLOAT_EQ(texture::get_coord_x(1.0f), 0.78125f);
	EXPECT_FLOAT_EQ(texture::get_coord_y(0.5f), 0.390625f);
}

TEST_F(texture_test, key_colours_become_transparent)
{
	// 0x6F6D52 is one step of blue away from the first key colour and must stay opaque. The last
	// pixel is no key colour but has alpha 0 from the start, which counts as transparent too.
	const texture t = texture::get_no_cache(make_surface(4, 1, {0x6F6D51FF, 0x6F6D52FF, 0xF9303DFF, 0x12345600}));
	EXPECT_TRUE(t.is_alpha(0, 0));
	EXPECT_FALSE(t.is_alpha(1, 0));
	EXPECT_TRUE(t.is_alpha(2, 0));
	EXPECT_TRUE(t.is_alpha(3, 0));
	int w = 0;
	const std::vector<GLubyte> bytes = uploaded_bytes(t.get_id(), &w);
	// Only the alpha byte is cleared; the colour bytes are uploaded unchanged.
	EXPECT_EQ(word_at(bytes, w, 0, 0), 0x6F6D5100u);
	EXPECT_EQ(word_at(bytes, w, 1, 0), 0x6F6D52FFu);
	EXPECT_EQ(word_at(bytes, w, 2, 0), 0xF9303D00u);
}

TEST_F(texture_test, several_surfaces_are_composited)
{
	surface first = make_surface(2, 1, {0xFF000080, 0xFF0000FF});
	surface second = make_surface(4, 4, std::vector<std::uint32_t>(16, 0x0000FF80));
	const texture t = texture::get_no_cache(std::vector<surface>{first, second});
	EXPECT_EQ(t.width(), 2);
	EXPECT_EQ(t.height(), 1);
	int w = 0, h = 0;
	const std::vector<GLubyte> bytes = uploaded_bytes(t.get_id(), &w, &h);
	EXPECT_EQ(w, 2); // the second surface is clipped to the first one's size
	EXPECT_EQ(h, 1);
	// The first is copied with its alpha, the second blended over it by its own.
	const GLubyte* p = &bytes[0];
	// Blue at alpha 128 over red leaves red at 255 * 127 / 255 = 127 and blue at 128, with one
	// step allowed for rounding. The first pixel's own alpha of 128 does not weaken its red, so
	// both pixels come out alike.
	EXPECT_NEAR(p[0], 127, 1);
	EXPECT_EQ(p[1], 0);
	EXPECT_NEAR(p[2], 128, 1);
	const GLubyte* q = &bytes[4];
	EXPECT_NEAR(q[0], 127, 1);
	EXPECT_NEAR(q[2], 128, 1);
	EXPECT_EQ(q[3], 255);
}

TEST_F(texture_test, names_come_in_blocks_of_128_and_are_reused)
{
	// Names on the free list are used before the current block, so with any left there the block's
	// count would not go down as expected.
	std::vector<texture> held = drain_free_names();
	// This may be 0. The loop is then skipped, and the next texture still has to start a block.
	const int left = graphics::texture_internal::names_left_in_block();
	std::set<GLuint> names;
	for (int i = 0; i < left; ++i) {
		held.push_back(texture::get_no_cache(make_filled(2, 2, 0x010203FF)));
		names.insert(held.back().get_id());
	}
	EXPECT_EQ(graphics::texture_internal::names_left_in_block(), 0);
	// List and block are both used up, so this name comes from a new block: one of 128 is taken
	// and 127 remain.
	held.push_back(texture::get_no_cache(make_filled(2, 2, 0x010203FF)));
	const GLuint fresh = held.back().get_id();
	EXPECT_EQ(graphics::texture_internal::names_left_in_block(), 127);
	EXPECT_EQ(names.count(fresh), 0u);

	// A texture destroyed after it was named gives its name to the next one.
	GLuint released;
	{
		const texture t = texture::get_no_cache(make_filled(2, 2, 0x040506FF));
		released = t.get_id();
	}
	// held keeps all the earlier names in use, so the released one is alone on the list.
	EXPECT_EQ(graphics::texture_internal::free_name_count(), 1u);
	const texture next = texture::get_no_cache(make_filled(2, 2, 0x070809FF));
	EXPECT_EQ(next.get_id(), released);
	// The reused name must show the new picture, not the bytes uploaded under it before.
	EXPECT_EQ(word_at(uploaded_bytes(released), 2, 0, 0), 0x070809FFu);
}

TEST_F(texture_test, loader_thread_cannot_start_a_new_block)
{
	std::vector<texture> held = drain_free_names();
	// With the block used up as well as the list, the next name needs a new block, which a loader
	// thread may not fetch.
	while (graphics::texture_internal::names_left_in_block() > 0) {
		held.push_back(texture::get_no_cache(make_filled(2, 2, 0x010203FF)));
		held.back().get_id();
	}
	const texture t = texture::get_no_cache(make_filled(2, 2, 0x0A0B0CFF));
	bool thrown = false;
	::testing::internal::CaptureStderr();
	// The exception is caught inside the thread, since one that escapes a thread's function ends
	// the program. join makes the write to thrown visible here, so a plain bool will do.
	std::thread loader([&] {
		try {
			t.get_id();
		} catch (const texture::worker_thread_error&) {
			thrown = true;
		}
	});
	loader.join();
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "CANNOT ALLOCATE TEXTURE ID's in WORKER THREAD\n");
	EXPECT_TRUE(thrown);
	// The failed attempt must not leave an entry in the queue, as there is no name to upload it
	// under.
	EXPECT_EQ(graphics::texture_internal::pending_upload_count(), 0u);
	// The main thread names and uploads it later.
	const GLuint name = t.get_id();
	EXPECT_NE(name, 0u);
	EXPECT_EQ(word_at(uploaded_bytes(name), 2, 0, 0), 0x0A0B0CFFu);
}

TEST_F(texture_test, uploads_named_on_a_loader_thread_wait_for_the_drain)
{
	std::vector<texture> held = drain_free_names();
	// The loader cannot start a block itself, so if the current one is used up the main thread
	// starts the next by naming one more texture.
	if (graphics::texture_internal::names_left_in_block() == 0) {
		held.push_back(texture::get_no_cache(make_filled(2, 2, 0x010203FF)));
		held.back().get_id();
	}
	GLuint name = 0;
	{
		texture t = texture::get_no_cache(make_filled(2, 2, 0x0D0E0FFF));
		std::thread loader([&] { name = t.get_id(); });
		loader.join();
		ASSERT_NE(name, 0u);
		// Asking again on the main thread returns the same name and does not upload early: the
		// entry stays queued.
		EXPECT_EQ(t.get_id(), name);
		EXPECT_EQ(graphics::texture_internal::pending_upload_count(), 1u);
		// t goes here: the queue keeps its picture alive.
	}
	// Counted after t is gone but before the drain. The queue holds the last reference, so
	// draining uploads the picture and then frees its name, which adds one to the list.
	const std::size_t free_before = graphics::texture_internal::free_name_count();
	texture::build_textures_from_worker_threads();
	EXPECT_EQ(graphics::texture_internal::pending_upload_count(), 0u);
	EXPECT_EQ(graphics::texture_internal::free_name_count(), free_before + 1);
	// A freed name keeps its pixels in OpenGL until it is used again, so the upload can still be
	// read.
	EXPECT_EQ(word_at(uploaded_bytes(name), 2, 0, 0), 0x0D0E0FFFu);
}

TEST_F(texture_test, loader_threads_build_and_name_textures_at_once)
{
	// Give the free list enough names for every loader, so none needs a block.
	const int threads = 4, per_thread = 40;
	{
		// These textures are destroyed at the closing brace, which puts their 4 * 40 = 160 names
		// on the free list.
		std::vector<texture> named;
		for (int i = 0; i < threads * per_thread; ++i) {
			named.push_back(texture::get_no_cache(make_filled(2, 2, 0x010203FF)));
			named.back().get_id();
		}
	}
	// Stop here if names are short: a loader needing a block would throw inside its thread and end
	// the whole program.
	ASSERT_GE(graphics::texture_internal::free_name_count(), std::size_t(threads * per_thread));

	// Sized before the threads start, so each loader appends to its own inner vector and no lock
	// is needed.
	std::vector<std::vector<texture>> built(threads);
	std::vector<std::thread> loaders;
	for (int t = 0; t < threads; ++t) {
		// t is captured by value because the loop changes it while the threads run.
		loaders.emplace_back([&, t] {
			for (int i = 0; i < per_thread; ++i) {
				// Thread and index become red and green, so each picture has its own colour and a
				// mixed-up upload would show.
				built[t].push_back(texture::get_no_cache(make_filled(2, 2, graphics::pack_rgba(Uint8(t), Uint8(i), 7, 255))));
				built[t].back().get_id();
			}
		});
	}
	for (std::thread& l : loaders) {
		l.join();
	}
	std::set<GLuint> names;
	for (const auto& list : built) {
		for (const texture& t : list) {
			names.insert(t.get_id());
		}
	}
	// The set would be smaller if two loaders had been given the same name.
	EXPECT_EQ(names.size(), std::size_t(threads * per_thread));
	EXPECT_EQ(graphics::texture_internal::pending_upload_count(), std::size_t(threads * per_thread));
	texture::build_textures_from_worker_threads();
	EXPECT_EQ(graphics::texture_internal::pending_upload_count(), 0u);
	for (int t = 0; t < threads; ++t) {
		// Samples 0, 13, 26 and 39, so the first and last textures of each loader are covered.
		for (int i = 0; i < per_thread; i += 13) {
			EXPECT_EQ(word_at(uploaded_bytes(built[t][i].get_id()), 2, 1, 1), graphics::pack_rgba(Uint8(t), Uint8(i), 7, 255));
		}
	}
}

TEST_F(texture_test, two_loaders_naming_one_texture_agree_on_its_name)
{
	const int count = 200;
	{
		// Enough names on the free list that neither loader needs a new block.
		std::vector<texture> named;
		for (int i = 0; i < count; ++i) {
			named.push_back(texture::get_no_cache(make_filled(2, 2, 0x010203FF)));
			named.back().get_id();
		}
	}
	// One name per texture is enough for both loaders, since they share the textures.
	ASSERT_GE(graphics::texture_internal::free_name_count(), std::size_t(count));
	std::vector<texture> shared;
	for (int i = 0; i < count; ++i) {
		// i stays below 256, so the cast keeps each red value distinct.
		shared.push_back(texture::get_no_cache(make_filled(2, 2, graphics::pack_rgba(Uint8(i), 1, 2, 255))));
	}
	// Both loaders start together and name the same textures in the same order,
	// so most names are asked for by both at nearly the same moment.
	std::vector<GLuint> seen[2];
	// Each loader counts itself in and spins until both have arrived. The counter must be atomic,
	// or the spinning thread might not see the other's change.
	std::atomic<int> ready(0);
	std::vector<std::thread> loaders;
	for (int t = 0; t < 2; ++t) {
		loaders.emplace_back([&, t] {
			++ready;
			while (ready < 2) {
			}
			for (const texture& tex : shared) {
				// get_id names a texture on its first call even through a const reference, so this
				// is where the loaders meet. Each writes only to its own list.
				seen[t].push_back(tex.get_id());
			}
		});
	}
	for (std::thread& l : loaders) {
		l.join();
	}
	EXPECT_EQ(seen[0], seen[1]);
	for (int i = 0; i < count; ++i) {
		EXPECT_EQ(shared[i].get_id(), seen[0][i]) << i;
	}
	// One name per texture, each queued once, by the loader that named it.
	EXPECT_EQ(std::set<GLuint>(seen[0].begin(), seen[0].end()).size(), std::size_t(count));
	EXPECT_EQ(graphics::texture_internal::pending_upload_count(), std::size_t(count));
	texture::build_textures_from_worker_threads();
	for (int i = 0; i < count; i += 17) {
		EXPECT_EQ(word_at(uploaded_bytes(shared[i].get_id()), 2, 0, 0), graphics::pack_rgba(Uint8(i), 1, 2, 255)) << i;
	}
}

TEST_F(texture_test, draining_off_the_main_thread_is_fatal)
{
	// The statement runs in a child process, so the fatal exit does not end the test run, and the
	// text is matched against the child's standard error. Without the join, destroying the running
	// thread would end the child by itself, perhaps before the message is written.
	EXPECT_DEATH(
	    {
		    std::thread t([] { texture::build_textures_from_worker_threads(); });
		    t.join();
	    },
	    "CALLED build_textures_from_worker_threads from thread other than the main one");
}

TEST_F(texture_test, caches_by_path_palette_and_formula)
{
	scratch_dir dir;
	scratch_dir::write_image("c.png", make_filled(2, 2, 0x102030FF));
	const texture a = texture::get("c.png");
	EXPECT_TRUE(texture::get("c.png").same_picture(a));
	EXPECT_TRUE(texture::get_with_formula("c.png", "").same_picture(a));
	const GLuint name = a.get_id();
	// Clearing drops the caches' references only. a still holds its picture, so the next request
	// for the path loads a second one.
	texture::clear_textures();
	const texture b = texture::get("c.png");
	EXPECT_FALSE(b.same_picture(a));
	EXPECT_EQ(a.get_id(), name); // the old texture keeps working
	EXPECT_EQ(word_at(uploaded_bytes(name), 2, 0, 0), 0x102030FFu);

	const texture f = texture::get_with_formula("c.png", "rgba(b,r,g,a)");
	EXPECT_TRUE(texture::get_with_formula("c.png", "rgba(b,r,g,a)").same_picture(f));
	EXPECT_FALSE(f.same_picture(b));
	// Red takes blue's 0x30, green takes red's 0x10 and blue takes green's 0x20.
	EXPECT_EQ(word_at(uploaded_bytes(f.get_id()), 2, 1, 1), 0x301020FFu);

	// An odd width is reported on standard error, but the texture still loads at its real width.
	scratch_dir::write_image("odd.png", make_filled(3, 2, 0x102030FF));
	::testing::internal::CaptureStderr();
	const texture odd = texture::get("odd.png");
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\nIMAGE WIDTH IS NOT AN EVEN NUMBER OF PIXELS: odd.png\n");
	EXPECT_EQ(odd.width(), 3);

	::testing::internal::CaptureStderr();
	const texture missing = texture::get_palette_mapped("absent.png", 0);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "COULD NOT FIND IMAGE FOR PALETTE MAPPING: 'absent.png'\n");
	EXPECT_FALSE(missing.valid());
	texture::clear_textures();
}

TEST_F(texture_test, palette_mapped_textures)
{
	scratch_dir dir;
	// The palette picture pairs a colour with its replacement: 0x102030 turns into 0xA0B0C0. The
	// second pixel of p.png, 0x405060, is not listed and passes through.
	scratch_dir::write_image("palette/tex-test-pal.png", make_surface(2, 1, {0x102030FF, 0xA0B0C0FF}));
	scratch_dir::write_image("p.png", make_surface(2, 1, {0x102030FF, 0x405060FF}));
	const int id = get_palette_id("tex-test-pal");
	const texture t = texture::get_palette_mapped("p.png", id);
	EXPECT_TRUE(texture::get_palette_mapped("p.png", id).same_picture(t));
	// The palette id is part of the cache key, so the same path with another id is another
	// picture.
	EXPECT_FALSE(texture::get_palette_mapped("p.png", -1).same_picture(t));
	const std::vector<GLubyte> bytes = uploaded_bytes(t.get_id());
	EXPECT_EQ(word_at(bytes, 2, 0, 0), 0xA0B0C0FFu);
	EXPECT_EQ(word_at(bytes, 2, 1, 0), 0x405060FFu);
}

TEST_F(texture_test, settings_that_change_the_upload)
{
	// With this setting on the surface stays in memory after the upload, so color_at still has
	// pixels to point at. With it off, the same call gives null.
	graphics::prefs::set_tile_compile_mode(true);
	const texture kept = texture::get_no_cache(make_surface(2, 1, {0x01020304, 0x05060708}));
	kept.get_id();
	const unsigned char* p = kept.color_at(1, 0);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(graphics::read_rgba(p), 0x05060708u);
	graphics::prefs::set_tile_compile_mode(false);

	// OpenGL gets the picture at twice its size, 8 by 4, while width() still gives the picture's
	// own 4. The ratio stays 1 because the enlarged picture fills the upload.
	graphics::prefs::set_use_pixel_scaling(true);
	const texture scaled = texture::get_no_cache(make_filled(4, 2, 0x11223344));
	int w = 0, h = 0;
	uploaded_bytes(scaled.get_id(), &w, &h);
	EXPECT_EQ(w, 8);
	EXPECT_EQ(h, 4);
	EXPECT_EQ(scaled.width(), 4);
	EXPECT_FLOAT_EQ(scaled.ratio_w(), 1.0f);
	graphics::prefs::set_use_pixel_scaling(false);

	graphics::prefs::set_use_16bpp_textures_for_testing(true);
	const texture coarse = texture::get_no_cache(make_surface(2, 1, {0x7F808182, 0xF6F7F8F9}));
	const std::vector<GLubyte> bytes = uploaded_bytes(coarse.get_id());
	// The expected words come from the rounding function itself, so this checks only that the
	// upload applies it: 0x7F808182 arrives as 0x77888888.
	EXPECT_EQ(word_at(bytes, 2, 0, 0), graphics::round_color_to_16bit(0x7F808182));
	EXPECT_EQ(word_at(bytes, 2, 1, 0), graphics::round_color_to_16bit(0xF6F7F8F9));
	graphics::prefs::set_use_16bpp_textures_for_testing(false);
}

TEST_F(texture_test, video_mode_change_uploads_retained_surfaces_again)
{
	// The texture is made and named while the setting is on, so its surface is retained. Turning
	// the setting off afterwards does not discard it.
	graphics::prefs::set_tile_compile_mode(true);
	const texture t = texture::get_no_cache(make_filled(2, 2, 0x22446688));
	const GLuint name = t.get_id();
	graphics::prefs::set_tile_compile_mode(false);
	// Setting a video mode can cost the OpenGL context its textures. The retained surface is
	// uploaded again under the old name, so a name noted earlier still works.
	ASSERT_TRUE(graphics::set_video_mode(graphics_test::window_w, graphics_test::window_h));
	EXPECT_EQ(word_at(uploaded_bytes(name), 2, 1, 1), 0x22446688u);
	EXPECT_EQ(t.get_id(), name);
}

TEST_F(texture_test, copy_benchmark_runs_by_name)
{
	const auto& benchmarks = test::benchmark_registry();
	// The lookup below throws for an unknown name, so its presence is asserted first.
	ASSERT_TRUE(benchmarks.count("texture_copy_ctor"));
	benchmarks.at("texture_copy_ctor")(100);
	// This loads a real image, so the test depends on the program's image files being found.
	const texture sheet = texture::get("characters/quillby-spritesheet1.png");
	ASSERT_TRUE(sheet.valid());
	EXPECT_EQ(sheet.width(), 256);
	EXPECT_TRUE(sheet.is_alpha(0, 0)); // the key-colour background
}
