// Pixel-art doubling of 32-bit surfaces, and its benchmark.
#include "graphics/surface_scaling.hpp"

#include "core/asserts.hpp"
#include "core/unit_test.hpp"
#include "graphics/surface_cache.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

typedef std::uint32_t pixel;

// The bytewise minimum of two pixel words. Each of the four bytes is treated
// alike, so the result does not depend on which byte holds which channel.
pixel min_pixel(pixel p, pixel q)
{
	pixel result = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		const pixel a = (p >> shift) & 0xFF;
		const pixel b = (q >> shift) & 0xFF;
		result |= (a < b ? a : b) << shift;
	}
	return result;
}

} // namespace

surface scale_surface(surface source)
{
	const int w = source->w;
	const int h = source->h;
	surface result = graphics::create_surface(w * 2, h * 2);
	if (!result) {
		return result;
	}

	// Whole words are compared and copied, never split into channels, so reading
	// them straight from memory keeps the source's byte order in the result.
	std::vector<pixel> src(std::size_t(w) * h);
	std::vector<pixel> dst(std::size_t(w) * h * 4);
	for (int y = 0; y < h; ++y) {
		std::memcpy(&src[std::size_t(y) * w], static_cast<const char*>(source->pixels) + y * source->pitch,
		            std::size_t(w) * 4);
	}

	auto at = [&](int x, int y) { return src[std::size_t(y) * w + x]; };
	const int ow = w * 2;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			const pixel A = at(x, y);
			pixel tr = A, bl = A, br = A;
			if (y != 0 && y < h - 2 && x != 0 && x < w - 2) {
				const pixel I = at(x - 1, y - 1), E = at(x, y - 1), F = at(x + 1, y - 1), J = at(x + 2, y - 1);
				const pixel G = at(x - 1, y), B = at(x + 1, y);
				const pixel H = at(x - 1, y + 1), C = at(x, y + 1), D = at(x + 1, y + 1), L = at(x + 2, y + 1);
				const pixel M = at(x - 1, y + 2), O = at(x + 1, y + 2);
				if (A == D && B != C) {
					if ((A == E && B == L) || (A == C && A == F && B != E && B == J)) {
						tr = A;
					} else if (E != D) {
						tr = min_pixel(A, B);
					}
					if ((A == G && C == O) || (A == B && A == H && G != C && C == M)) {
						bl = A;
					} else if (G != A) {
						bl = min_pixel(A, C);
					}
				} else if (A != D && B == C) {
					tr = ((B == F && A == H) || (B == E && B == D && B != F && A == I)) ? B : min_pixel(A, B);
					bl = ((C == H && A == F) || (C == G && C == D && A != H && A == I)) ? C : min_pixel(A, C);
					br = B;
				}
			}
			pixel* out = &dst[std::size_t(y) * 2 * ow + std::size_t(x) * 2];
			out[0] = A;
			out[1] = tr;
			out[ow] = bl;
			out[ow + 1] = br;
		}
	}

	SDL_Surface* r = result.get();
	for (int y = 0; y < h * 2; ++y) {
		std::memcpy(static_cast<char*>(r->pixels) + y * r->pitch, &dst[std::size_t(y) * ow], std::size_t(ow) * 4);
	}
	return result;
}

BENCHMARK(surface_scaling)
{
	surface s = surface_cache::get("characters/quillby-spritesheet1.png");
	ASSERT_LOG(s.get(), "s.get()");
	surface target = graphics::create_engine_surface(s->w, s->h);
	SDL_BlitSurface(s.get(), nullptr, target.get(), nullptr);
	for (int i = 0; i < benchmark_iterations; ++i) {
		scale_surface(target);
	}
}
