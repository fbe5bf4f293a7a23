// Colours: an 8-bit RGBA colour and a signed 16-bit colour transform, both readable by formulas.
#pragma once

#include "formula/formula_callable.hpp"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace graphics {

class color : public game_logic::formula_callable
{
public:
	// Each channel clamped to 0..255.
	color(int r, int g, int b, int a = 255);
	// 0xRRGGBBAA.
	explicit color(std::uint32_t rgba);
	// "r,g,b,a" or "r,g,b" (alpha 255); each piece's low 8 bits; anything else is
	// transparent black.
	explicit color(const std::string& text);
	color(const color& o);
	color& operator=(const color& o);
	~color() override;

	int r() const { return r_; }
	int g() const { return g_; }
	int b() const { return b_; }
	int a() const { return a_; }
	std::uint32_t rgba() const;

	void set_as_current_color() const;
	void add_to_vector(std::vector<GLfloat>& v) const;

	variant get_value(const std::string& key) const override;

private:
	std::uint8_t r_, g_, b_, a_;
};

class color_transform : public game_logic::formula_callable
{
public:
	// Each value kept to its low 16 bits.
	color_transform(int r, int g, int b, int a);
	explicit color_transform(const color& c);
	// Up to four comma-separated values; missing ones are 255.
	explicit color_transform(const std::string& text);
	color_transform(const color_transform& o);
	color_transform& operator=(const color_transform& o);
	~color_transform() override;

	int r() const { return r_; }
	int g() const { return g_; }
	int b() const { return b_; }
	int a() const { return a_; }

	color to_color() const;
	bool fits_in_color() const;
	std::string to_string() const;

	variant get_value(const std::string& key) const override;

private:
	std::int16_t r_, g_, b_, a_;
};

// Sums of r, g and b kept to 16 bits; the larger alpha.
color_transform operator+(const color_transform& x, const color_transform& y);
// x - y per channel where x is larger, else 0; x's alpha, at most 255.
color_transform operator-(const color_transform& x, const color_transform& y);

// Six hexadecimal digits RRGGBB; any other length gives {0, 0, 0, 0}.
SDL_Color parse_hex_rgb(const std::string& text);

} // namespace graphics
