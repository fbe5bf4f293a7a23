// The engine's 32-bit pixel layouts, with SDL masks chosen for this machine's byte order.
#pragma once

// Every texture is built on surfaces whose bytes in memory are R, G, B, A, because
// the upload hands those bytes to OpenGL as GL_RGBA / GL_UNSIGNED_BYTE. SDL masks
// describe a pixel as a native 32-bit word, so the masks that give that memory
// order differ between big- and little-endian machines; they are chosen here once.
// Packed colour words (0xRRGGBBAA: palette keys, colour values) are always built
// from the bytes, never by reading a pixel's memory as a word.

#include <SDL_endian.h>
#include <SDL_types.h>

#include <cstdint>

namespace graphics {

#if SDL_BYTEORDER == SDL_BIG_ENDIAN
// Engine layout: bytes R, G, B, A.
constexpr Uint32 engine_rmask = 0xFF000000;
constexpr Uint32 engine_gmask = 0x00FF0000;
constexpr Uint32 engine_bmask = 0x0000FF00;
constexpr Uint32 engine_amask = 0x000000FF;
// Scratch layout of new work surfaces: bytes A, R, G, B.
constexpr Uint32 scratch_rmask = 0x00FF0000;
constexpr Uint32 scratch_gmask = 0x0000FF00;
constexpr Uint32 scratch_bmask = 0x000000FF;
constexpr Uint32 scratch_amask = 0xFF000000;
// 24-bit layout: bytes R, G, B (screenshots, PNG rows without alpha).
constexpr Uint32 rgb24_rmask = 0x00FF0000;
constexpr Uint32 rgb24_gmask = 0x0000FF00;
constexpr Uint32 rgb24_bmask = 0x000000FF;
#else
constexpr Uint32 engine_rmask = 0x000000FF;
constexpr Uint32 engine_gmask = 0x0000FF00;
constexpr Uint32 engine_bmask = 0x00FF0000;
constexpr Uint32 engine_amask = 0xFF000000;
constexpr Uint32 scratch_rmask = 0x0000FF00;
constexpr Uint32 scratch_gmask = 0x00FF0000;
constexpr Uint32 scratch_bmask = 0xFF000000;
constexpr Uint32 scratch_amask = 0x000000FF;
constexpr Uint32 rgb24_rmask = 0x000000FF;
constexpr Uint32 rgb24_gmask = 0x0000FF00;
constexpr Uint32 rgb24_bmask = 0x00FF0000;
#endif

// 0xRRGGBBAA from four channel bytes.
constexpr std::uint32_t pack_rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
	return (std::uint32_t(r) << 24) | (std::uint32_t(g) << 16) | (std::uint32_t(b) << 8) | std::uint32_t(a);
}

// The packed word of an engine-layout pixel (bytes R, G, B, A at p).
inline std::uint32_t read_rgba(const void* p)
{
	const std::uint8_t* b = static_cast<const std::uint8_t*>(p);
	return pack_rgba(b[0], b[1], b[2], b[3]);
}

// Stores a packed word as an engine-layout pixel (bytes R, G, B, A at p).
inline void write_rgba(void* p, std::uint32_t rgba)
{
	std::uint8_t* b = static_cast<std::uint8_t*>(p);
	b[0] = std::uint8_t(rgba >> 24);
	b[1] = std::uint8_t(rgba >> 16);
	b[2] = std::uint8_t(rgba >> 8);
	b[3] = std::uint8_t(rgba);
}

} // namespace graphics
