// Internals of the texture module that its tests look at: the capability rule and the name pool.
#pragma once

#include "graphics/surface.hpp"

#include <GL/gl.h>

#include <atomic>
#include <cstddef>

namespace graphics {

// One uploaded picture; held only through shared pointers.
struct texture::ID
{
	ID();
	~ID();
	ID(const ID&) = delete;
	ID& operator=(const ID&) = delete;

	// Uploads s under id; main thread only.
	void build();
	// Gives the name back to the free list and drops the surface.
	void release();

	// Read without the module lock by the fast path of get_id, while another
	// thread may be naming the same picture under it.
	std::atomic<GLuint> id;
	surface s;
	int width;
	int height;
};

namespace texture_internal {

// Whether OpenGL takes textures whose sides are not powers of two, judged from
// the three strings glGetString returns (any of them may be null: not supported).
bool npot_allowed(const char* extensions, const char* version, const char* vendor);

// Replaces the cached capability answer (tests only: both answers must be
// exercised on one machine).
void set_npot_answer_for_testing(bool allowed);

// Sizes of the name pool, for tests of the naming rules.
std::size_t free_name_count();
int names_left_in_block();

// The texture name this module bound last (tests restore it after binding
// names of their own).
GLuint remembered_current_name();

// Number of queued uploads.
std::size_t pending_upload_count();

} // namespace texture_internal

} // namespace graphics
