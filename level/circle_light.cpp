// Circle lights: following the owner without holding it, the "light" node, and the disc and soft ring
// drawing.
#include "level/circle_light.hpp"

#include <GL/gl.h>

#include <cmath>
#include <map>
#include <vector>

#include "core/thread.hpp"
#include "level/effects_internal.hpp"
#include "objects/entity.hpp"
#include "zml/zml_node.hpp"

namespace
{

// Draws lights that follow an entity, as a solid disc inside a ring that fades to transparent.
// Each light enters itself in a table keyed by its owner's address; light::owner_destroyed uses
// the table to clear the lights' owner pointers, and a light that dies first removes its own
// entry. One mutex guards both the table and those pointers. process copies the owner's midpoint,
// and draw works from that stored position, so it needs no owner.
int fade_length = 64;

// The circle lights of each object. Objects and their lights are made on
// level-loader threads as well as on the main thread, so the table has a lock.
threading::mutex& owners_mutex()
{
	static threading::mutex* m = new threading::mutex;
	return *m;
}

// A multimap, since one object may carry several lights. The pointers own nothing, so an entry
// must be gone before its light is.
std::multimap<const entity*, circle_light*>& lights_by_owner()
{
	static std::multimap<const entity*, circle_light*>* table =
	    new std::multimap<const entity*, circle_light*>;
	return *table;
}

} // namespace

int light_fade_length()
{
	return fade_length;
}

// Scopes nest: with 64 in force, setters of 100 and then 20 restore 100 and then 64 as they end.
light_fade_length_setter::light_fade_length_setter(int value) : old_(fade_length)
{
	fade_length = value;
}

light_fade_length_setter::~light_fade_length_setter()
{
	fade_length = old_;
}

light_ptr light::create_light(const entity& owner, const zml::const_node_ptr& node)
{
	if (node->attr("type").str() == "circle") {
		return light_ptr(new circle_light(owner, node));
	}
	// Any type other than "circle" gives a null pointer, which the caller has to expect.
	return light_ptr();
}

void light::owner_destroyed(const entity& owner)
{
	// Only the owner's address is used here. Erasing its entries also keeps a later object at the
	// same address from inheriting these lights.
	const threading::lock guard(owners_mutex());
	auto range = lights_by_owner().equal_range(&owner);
	for (auto i = range.first; i != range.second; ++i) {
		i->second->owner_ = nullptr;
	}
	lights_by_owner().erase(range.first, range.second);
}

circle_light::circle_light(const entity& owner, int radius)
    : owner_(&owner), position_(owner.midpoint()), radius_(radius)
{
	// Comes after owner_ is set, because that is the table key. Copying is deleted, so the
	// registered address stays right for the light's lifetime.
	register_with_owner();
}

circle_light::circle_light(const entity& owner, const zml::const_node_ptr& node)
    : owner_(&owner), position_(owner.midpoint()), radius_(effects_internal::read_int(*node, "radius", 0))
{
	register_with_owner();
}

void circle_light::register_with_owner()
{
	const threading::lock guard(owners_mutex());
	lights_by_owner().insert(std::make_pair(owner_, this));
}

circle_light::~circle_light()
{
	const threading::lock guard(owners_mutex());
	// A null owner means owner_destroyed has already erased the entry. The test needs the lock
	// because the pointer changes under it.
	if (!owner_) {
		return;
	}
	auto range = lights_by_owner().equal_range(owner_);
	for (auto i = range.first; i != range.second; ++i) {
		// The range holds all lights of this owner, so the entry is matched by address. The loop
		// must stop after the erase, which invalidates i.
		if (i->second == this) {
			lights_by_owner().erase(i);
			break;
		}
	}
}

const entity* circle_light::owner() const
{
	const threading::lock guard(owners_mutex());
	return owner_;
}

void circle_light::process()
{
	if (const entity* o = owner()) {
		position_ = o->midpoint();
	}
}

// Position and fade length are not saved: on loading, the position comes from the owner's midpoint
// again.
zml::node_ptr circle_light::write() const
{
	zml::node_ptr n(new zml::node("light"));
	n->set_attr("type", zml::value("circle"));
	n->set_attr("radius", zml::value(std::to_string(radius_)));
	return n;
}

bool circle_light::on_screen(const rect& screen_area) const
{
	(void)screen_area;
	// No culling is done, so a light far outside the area still counts as on screen.
	return true;
}

variant circle_light::get_value(const std::string& key) const
{
	(void)key;
	return variant();
}

namespace
{
// 32 steps of 0.2 end at 6.2, just short of the full circle's 6.283; the last, narrower slice
// closes it.
const int light_samples = 32;

// Cosines and sines at 0, 0.2, ... 6.2 radians; computed on the first draw.
struct circle_tables {
	circle_tables()
	{
		float angle = 0;
		for (int i = 0; i != light_samples; ++i) {
			cosines[i] = std::cos(angle);
			sines[i] = std::sin(angle);
			angle = static_cast<float>(angle + 0.2);
		}
	}
	float cosines[light_samples];
	float sines[light_samples];
};

// Main thread only, like all drawing.
std::vector<GLfloat>& light_vertices()
{
	static std::vector<GLfloat>* v = new std::vector<GLfloat>;
	return *v;
}

std::vector<GLubyte>& light_colors()
{
	static std::vector<GLubyte>* v = new std::vector<GLubyte>;
	return *v;
}
} // namespace

void circle_light::draw(const rect& screen_area, const unsigned char color[4]) const
{
	(void)screen_area;
	static const circle_tables* tables = new circle_tables;
	const float px = static_cast<float>(position_.x), py = static_cast<float>(position_.y);
	const float r = static_cast<float>(radius_);
	// The ring lies outside the disc: radius 100 with a fade of 64 reaches 164.
	const float r2 = static_cast<float>(radius_ + fade_length);
	std::vector<GLfloat>& v = light_vertices();
	std::vector<GLubyte>& c = light_colors();

	v.clear();
	v.push_back(px);
	v.push_back(py);
	// One step more than there are samples: index 32 wraps to 0 and repeats the first rim point,
	// which closes the fan. With the centre that makes 34 vertices.
	for (int i = 0; i <= light_samples; ++i) {
		const int k = i % light_samples;
		v.push_back(px + r * tables->cosines[k]);
		v.push_back(py + r * tables->sines[k]);
	}
	// The fourth colour byte is not used; the disc is drawn with full alpha.
	glColor4f(color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, 1.0f);
	glDisable(GL_TEXTURE_2D);
	// No texture coordinates are supplied, so that array must be off while drawing. The vertex
	// array is not switched on here and has to be enabled already.
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, v.data());
	glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(v.size() / 2));

	// OpenGL keeps only the address of the data, so the buffer may be refilled only now that the
	// disc has been drawn.
	v.clear();
	c.clear();
	for (int i = 0; i <= light_samples; ++i) {
		const int k = i % light_samples;
		v.push_back(px + r * tables->cosines[k]);
		v.push_back(py + r * tables->sines[k]);
		v.push_back(px + r2 * tables->cosines[k]);
		v.push_back(py + r2 * tables->sines[k]);
		// Two colours for each pair of vertices: alpha 255 on the inner edge, meeting the disc
		// without a seam, and 0 on the outer one. Smooth shading blends between them.
		c.insert(c.end(), {color[0], color[1], color[2], 255, color[0], color[1], color[2], 0});
	}
	glEnableClientState(GL_COLOR_ARRAY);
	glShadeModel(GL_SMOOTH);
	glVertexPointer(2, GL_FLOAT, 0, v.data());
	glColorPointer(4, GL_UNSIGNED_BYTE, 0, c.data());
	glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(v.size() / 2));

	glDisableClientState(GL_COLOR_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glShadeModel(GL_SMOOTH);
	// Drawing with a colour array leaves the current colour undefined, so white is set again for
	// whatever is drawn next.
	glColor4f(1, 1, 1, 1);
}
