// Tests of the surface handle and the surface cache below "./images/".
#include "graphics/surface_cache.hpp"

#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using graphics_test::scratch_dir;

// Checks that surface handles count their references in SDL's own refcount, and that the cache
// shares one decoded image per path until it is invalidated. The cache tests write PNGs through
// scratch_dir, whose working directory makes "./images/" a fresh folder, and load them with get or
// get_no_cache. The cache outlives that folder, so tests that got a surface from get finish with
// invalidate_cache.
TEST(surface, copies_share_sdl_reference_count)
{
	surface a = graphics_test::make_filled(2, 2, 0x01020304u);
	EXPECT_EQ(a->refcount, 1);
	{
		surface b = a;
		EXPECT_EQ(a->refcount, 2);
		EXPECT_EQ(a, b);
		surface c;
		c = b;
		EXPECT_EQ(a->refcount, 3);
	}
	EXPECT_EQ(a->refcount, 1);
	// A move hands over the reference: the count stays 1 instead of rising to 2, and the source
	// becomes null.
	surface moved = std::move(a);
	EXPECT_FALSE(a);
	EXPECT_EQ(moved->refcount, 1);
}

TEST(surface_cache, shares_decoded_surfaces)
{
	scratch_dir dir;
	scratch_dir::write_image("one.png", graphics_test::make_filled(4, 2, 0xFF0000FFu));
	surface a = surface_cache::get("one.png");
	surface b = surface_cache::get("one.png");
	ASSERT_TRUE(a);
	EXPECT_EQ(a.get(), b.get());
	EXPECT_EQ(a->refcount, 3); // the cache and the two handles

	surface c = surface_cache::get_no_cache("one.png");
	surface d = surface_cache::get_no_cache("one.png");
	ASSERT_TRUE(c && d);
	// get_no_cache decodes on each call, even for a path the cache already holds, and a count of 1
	// shows that nothing else keeps the result.
	EXPECT_NE(c.get(), d.get());
	EXPECT_NE(c.get(), a.get());
	EXPECT_EQ(c->refcount, 1);
	EXPECT_EQ(d->refcount, 1);
	surface_cache::invalidate_cache();
}

TEST(surface_cache, missing_file_is_tried_again)
{
	scratch_dir dir;
	// A failed load must not be remembered, or the file written next would not be found.
	EXPECT_FALSE(surface_cache::get("later.png"));
	scratch_dir::write_image("later.png", graphics_test::make_filled(2, 2, 0x00FF00FFu));
	surface s = surface_cache::get("later.png");
	ASSERT_TRUE(s);
	EXPECT_EQ(s->w, 2);
	surface_cache::invalidate_cache();
}

TEST(surface_cache, invalidate_keeps_handles_and_decodes_again)
{
	scratch_dir dir;
	scratch_dir::write_image("x.png", graphics_test::make_filled(2, 2, 0x0000FFFFu));
	surface before = surface_cache::get("x.png");
	ASSERT_TRUE(before);
	surface_cache::invalidate_cache();
	// The cache has dropped its reference, so this handle alone keeps the pixels alive.
	EXPECT_EQ(before->refcount, 1);
	EXPECT_EQ(before->w, 2);
	surface after = surface_cache::get("x.png");
	ASSERT_TRUE(after);
	// The old surface is still held, so its address cannot be reused and a different pointer
	// proves a second decode.
	EXPECT_NE(before.get(), after.get());
	surface_cache::invalidate_cache();
}

TEST(surface_cache, path_is_appended_to_the_prefix_unchanged)
{
	scratch_dir dir;
	scratch_dir::write_image("sub/y.png", graphics_test::make_filled(2, 2, 0x0000FFFFu));
	EXPECT_TRUE(surface_cache::get_no_cache("sub/y.png"));
	// "./images/" + "/sub/y.png" has two slashes, which the file system accepts.
	EXPECT_TRUE(surface_cache::get_no_cache("/sub/y.png"));
	EXPECT_FALSE(surface_cache::get_no_cache("y.png"));
	EXPECT_FALSE(surface_cache::get_no_cache("../images/sub/missing.png"));
}

TEST(surface_cache, undecodable_file_is_null)
{
	scratch_dir dir;
	FILE* f = std::fopen("images/bad.png", "wb");
	ASSERT_TRUE(f);
	std::fputs("not a picture", f);
	// Closing flushes the text to disk before the loader opens the file.
	std::fclose(f);
	EXPECT_FALSE(surface_cache::get_no_cache("bad.png"));
	EXPECT_FALSE(surface_cache::get("bad.png"));
}

TEST(surface_cache, sample_game_images_load)
{
	// The tests run in the sample game's directory.
	surface sheet = surface_cache::get_no_cache("characters/quillby-spritesheet1.png");
	ASSERT_TRUE(sheet);
	EXPECT_EQ(sheet->w % 2, 0);
	EXPECT_TRUE(surface_cache::get_no_cache("window-icon.png"));
}
