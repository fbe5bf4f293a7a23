// Helpers shared by the level effects: reading and writing markup attributes, narrowing floats without
// overflow and drawing without texture.
#pragma once

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zml/zml_node.hpp"

namespace effects_internal
{

// atoi of the attribute when it is present and not empty; otherwise the default.
inline int read_int(const zml::node& n, const std::string& key, int def)
{
	const std::string& s = n.attr(key).str();
	return s.empty() ? def : std::atoi(s.c_str());
}

// Writes the attribute as text.
inline void set(zml::node& n, const std::string& key, const std::string& v)
{
	n.set_attr(key, zml::value(v));
}

inline void set(zml::node& n, const std::string& key, int v)
{
	set(n, key, std::to_string(v));
}

// True for "yes" and "true".
inline bool read_bool(const zml::node& n, const std::string& key)
{
	const std::string& s = n.attr(key).str();
	return s == "yes" || s == "true";
}

// The value truncated toward zero, held to the range of an int (NaN gives 0),
// so that no float outside the range is ever converted.
inline int trunc_to_int(double v)
{
	if (!(v == v)) {
		return 0;
	}
	if (v >= 2147483647.0) {
		return INT_MAX;
	}
	if (v <= -2147483648.0) {
		return INT_MIN;
	}
	return static_cast<int>(v);
}

// The low 16 bits of the truncated value, as the 16-bit fields keep it.
inline std::int16_t trunc_to_int16(double v)
{
	return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(trunc_to_int(v))));
}

inline std::int16_t low16(long long v)
{
	return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long long>(v)));
}

// Drawing without texture for the scope's lifetime: texturing and the
// texture-coordinate array are off, and at the end they come back on with the
// colour white, the state the rest of the drawing expects.
class untextured_scope
{
  public:
	untextured_scope()
	{
		glDisable(GL_TEXTURE_2D);
		glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	}
	~untextured_scope()
	{
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glEnable(GL_TEXTURE_2D);
		glColor4f(1, 1, 1, 1);
	}
	untextured_scope(const untextured_scope&) = delete;
	untextured_scope& operator=(const untextured_scope&) = delete;
};

// The vertex pairs the dot effects draw from, in level pixels wherever the level reaches; shared by all
// of them, main thread only, valid during one draw.
inline std::vector<GLint>& int_vertex_array()
{
	static std::vector<GLint>* v = new std::vector<GLint>;
	return *v;
}

} // namespace effects_internal
