// Tests that the engine layouts put the bytes R, G, B, A in memory on this machine.
#include "graphics/pixel_layout.hpp"
#include "graphics/surface.hpp"

#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Compares raw memory bytes with packed words, so that a layout that is right on one byte order
// and wrong on another would show. Pixels are stored through SDL_MapRGBA, which follows the
// surface's masks, then read back byte by byte or through pixel_at.
std::vector<int> memory_bytes(const surface& s)
{
	const Uint8* p = static_cast<const Uint8*>(s->pixels);
	return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(pixel_layout, engine_masks_give_rgba_memory_order)
{
	surface s = graphics::create_engine_surface(1, 1);
	*static_cast<Uint32*>(s->pixels) = SDL_MapRGBA(s->format, 10, 20, 30, 40);
	EXPECT_EQ(memory_bytes(s), (std::vector<int>{10, 20, 30, 40}));
	// The same pixel as one word, red in the top byte: 10, 20, 30, 40 are 0A, 14, 1E, 28.
	EXPECT_EQ(graphics_test::pixel_at(s, 0, 0), 0x0A141E28u);
}

TEST(pixel_layout, scratch_masks_give_argb_memory_order)
{
	surface s = graphics::create_surface(1, 1);
	ASSERT_TRUE(s);
	const std::vector<int> zero{0, 0, 0, 0};
	// A new scratch surface starts fully zeroed.
	EXPECT_EQ(memory_bytes(s), zero);
	*static_cast<Uint32*>(s->pixels) = SDL_MapRGBA(s->format, 10, 20, 30, 40);
	// Alpha comes first in this layout, so its bytes can't be passed off as engine pixels without
	// conversion.
	EXPECT_EQ(memory_bytes(s), (std::vector<int>{40, 10, 20, 30}));
}

TEST(pixel_layout, packed_words_round_trip_through_bytes)
{
	Uint8 buf[4];
	// Red is written first, from the word's top byte, on any byte order.
	graphics::write_rgba(buf, 0x11223344u);
	EXPECT_EQ((std::vector<int>{buf[0], buf[1], buf[2], buf[3]}), (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
	EXPECT_EQ(graphics::read_rgba(buf), 0x11223344u);
	EXPECT_EQ(graphics::pack_rgba(1, 2, 3, 4), 0x01020304u);
}

TEST(pixel_layout, conversion_to_engine_format_reorders_bytes)
{
	surface scratch = graphics::create_surface(2, 1);
	Uint32* p = static_cast<Uint32*>(scratch->pixels);
	p[0] = SDL_MapRGBA(scratch->format, 1, 2, 3, 4);
	// Distinct values per channel, so a swapped pair would show: 250, 0, 128, 255 must read
	// FA0080FF.
	p[1] = SDL_MapRGBA(scratch->format, 250, 0, 128, 255);
	surface engine = graphics::convert_to_engine_format(scratch);
	ASSERT_TRUE(engine);
	EXPECT_EQ(graphics_test::pixel_at(engine, 0, 0), 0x01020304u);
	EXPECT_EQ(graphics_test::pixel_at(engine, 1, 0), 0xFA0080FFu);
	// A null surface converts to null.
	EXPECT_FALSE(graphics::convert_to_engine_format(surface()));
}
