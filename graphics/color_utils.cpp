// Colours and colour transforms, the hexadecimal colour parser and the "color" self-test.
#include "graphics/color_utils.hpp"

#include "core/string_utils.hpp"
#include "core/utils.hpp"
#include "core/unit_test.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace graphics {

namespace {

// Holds colours as four bytes and colour transforms as four wider numbers, and converts both from
// and to other forms. Text is cut at commas here for both string constructors, and both get_value
// methods answer scripts through channel_value. Transforms can be added and subtracted beyond the
// byte range and are narrowed only when to_color is called, so fits_in_color tells beforehand
// whether a channel is too large.
std::vector<std::string> split_pieces(const std::string& text)
{
	return split(text, ',', DROP_EMPTY_PIECES | STRIP_PIECES);
}

// Matches the whole key, so "red" finds nothing; an unknown key gives a default-constructed
// variant.
variant channel_value(const std::string& key, int r, int g, int b, int a)
{
	static const struct {
		const char* name;
		int index;
	} channels[] = {{"r", 0}, {"g", 1}, {"b", 2}, {"a", 3}};
	const int values[] = {r, g, b, a};
	for (const auto& c : channels) {
		if (key == c.name) {
			return variant(values[c.index]);
		}
	}
	return variant();
}

} // namespace

color::color(int r, int g, int b, int a)
    : r_(truncate_to_char(r)), g_(truncate_to_char(g)), b_(truncate_to_char(b)), a_(truncate_to_char(a))
{
}

// Red sits in the highest byte and alpha in the lowest: 0xFFFF00FF gives 255, 255, 0, 255.
color::color(std::uint32_t rgba)
    : r_(std::uint8_t(rgba >> 24)), g_(std::uint8_t(rgba >> 16)), b_(std::uint8_t(rgba >> 8)), a_(std::uint8_t(rgba))
{
}

color::color(const std::string& text) : r_(0), g_(0), b_(0), a_(0)
{
	const std::vector<std::string> pieces = split_pieces(text);
	// Three pieces mean an opaque colour. Any other count than three or four leaves all channels
	// at 0, and because empty pieces are dropped, "255,,10" counts as two.
	if (pieces.size() == 4 || pieces.size() == 3) {
		r_ = std::uint8_t(std::atoi(pieces[0].c_str()));
		g_ = std::uint8_t(std::atoi(pieces[1].c_str()));
		b_ = std::uint8_t(std::atoi(pieces[2].c_str()));
		a_ = pieces.size() == 4 ? std::uint8_t(std::atoi(pieces[3].c_str())) : 255;
	}
}

// The base is constructed anew rather than copied, so only the channels pass from one object to
// the other; the assignment below leaves the base alone too.
color::color(const color& o) : formula_callable(false), r_(o.r_), g_(o.g_), b_(o.b_), a_(o.a_) {}

color& color::operator=(const color& o)
{
	r_ = o.r_;
	g_ = o.g_;
	b_ = o.b_;
	a_ = o.a_;
	return *this;
}

color::~color() {}

std::uint32_t color::rgba() const
{
	// Each byte is widened before shifting, since a byte promotes to int and 255 << 24 does not
	// fit in a signed 32-bit int.
	return (std::uint32_t(r_) << 24) | (std::uint32_t(g_) << 16) | (std::uint32_t(b_) << 8) | std::uint32_t(a_);
}

void color::set_as_current_color() const
{
	const float f = 1.0f / 255.0f;
	glColor4f(r_ * f, g_ * f, b_ * f, a_ * f);
}

// Appends four floats from 0 to 1 in the order red, green, blue, alpha, leaving what the vector
// already holds.
void color::add_to_vector(std::vector<GLfloat>& v) const
{
	const double f = 1.0 / 255.0;
	v.push_back(GLfloat(r_ * f));
	v.push_back(GLfloat(g_ * f));
	v.push_back(GLfloat(b_ * f));
	v.push_back(GLfloat(a_ * f));
}

variant color::get_value(const std::string& key) const
{
	return channel_value(key, r_, g_, b_, a_);
}

// Sixteen bits leave room above 255, so sums of transforms are not cut off at the byte limit.
color_transform::color_transform(int r, int g, int b, int a)
    : r_(std::int16_t(r)), g_(std::int16_t(g)), b_(std::int16_t(b)), a_(std::int16_t(a))
{
}

color_transform::color_transform(const color& c)
    : r_(std::int16_t(c.r())), g_(std::int16_t(c.g())), b_(std::int16_t(c.b())), a_(std::int16_t(c.a()))
{
}

color_transform::color_transform(const std::string& text) : r_(255), g_(255), b_(255), a_(255)
{
	std::int16_t* fields[] = {&r_, &g_, &b_, &a_};
	const std::vector<std::string> pieces = split_pieces(text);
	// Missing pieces keep 255 and pieces after the fourth are ignored: "10,20" gives 10, 20, 255,
	// 255.
	for (std::size_t i = 0; i < pieces.size() && i < 4; ++i) {
		*fields[i] = std::int16_t(std::atoi(pieces[i].c_str()));
	}
}

color_transform::color_transform(const color_transform& o)
    : formula_callable(false), r_(o.r_), g_(o.g_), b_(o.b_), a_(o.a_)
{
}

color_transform& color_transform::operator=(const color_transform& o)
{
	r_ = o.r_;
	g_ = o.g_;
	b_ = o.b_;
	a_ = o.a_;
	return *this;
}

color_transform::~color_transform() {}

color color_transform::to_color() const
{
	return color(r_, g_, b_, a_);
}

bool color_transform::fits_in_color() const
{
	return r_ <= 255 && g_ <= 255 && b_ <= 255 && a_ <= 255;
}

// The string constructor reads this form back to the same four values.
std::string color_transform::to_string() const
{
	std::ostringstream s;
	s << r_ << "," << g_ << "," << b_ << "," << a_;
	return s.str();
}

variant color_transform::get_value(const std::string& key) const
{
	return channel_value(key, r_, g_, b_, a_);
}

// Colour channels add without a cap, so 200 + 100 stays 300, while alpha takes the larger of the
// two instead of the sum.
color_transform operator+(const color_transform& x, const color_transform& y)
{
	return color_transform(x.r() + y.r(), x.g() + y.g(), x.b() + y.b(), std::max(x.a(), y.a()));
}

// Colour channels stop at 0, so 100 - 150 gives 0. Alpha is not subtracted: it is that of x, at
// most 255, and y's alpha plays no part.
color_transform operator-(const color_transform& x, const color_transform& y)
{
	auto diff = [](int a, int b) { return a > b ? a - b : 0; };
	return color_transform(diff(x.r(), y.r()), diff(x.g(), y.g()), diff(x.b(), y.b()), std::min(x.a(), 255));
}

// Alpha is 0 in every result, so a caller that needs an opaque colour sets it. Text that is not
// exactly six characters long gives all zeros.
SDL_Color parse_hex_rgb(const std::string& text)
{
	SDL_Color c = {0, 0, 0, 0};
	if (text.size() == 6) {
		const long value = std::strtol(text.c_str(), nullptr, 16);
		// The casts keep the low 8 bits: for "FF8000", value >> 8 is 0xFF80 and leaves 0x80, so
		// the result is 255, 128, 0.
		c.r = Uint8(value >> 16);
		c.g = Uint8(value >> 8);
		c.b = Uint8(value);
	}
	return c;
}

} // namespace graphics

UNIT_TEST(color)
{
	using graphics::color;
	// Comparing packed values checks all four channels at once and covers rgba() together with the
	// constructors.
	CHECK_EQ(color(255, 255, 0, 255).rgba(), color(0xFFFF00FFu).rgba());
	CHECK_EQ(color("255,128,255,128").rgba(), color(255, 128, 255, 128).rgba());
	CHECK_EQ(color("255,128,255").rgba(), color(255, 128, 255, 255).rgba());
	CHECK_EQ(color(255, 128, 64, 0).get_value("g"), variant(128));
}
