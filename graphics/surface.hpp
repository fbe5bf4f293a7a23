// A handle to an SDL surface that shares SDL's own reference count.
#pragma once

#include <SDL.h>

#include <functional>
#include <utility>

// Made from a raw pointer, the handle takes over the one reference that pointer
// carries (SDL_CreateRGBSurface, IMG_Load and SDL_ConvertSurface return surfaces
// with a count of 1). Copies add to the count, destruction calls SDL_FreeSurface.
class surface
{
public:
	surface() = default;
	explicit surface(SDL_Surface* s) : surface_(s) {}
	surface(const surface& o) : surface_(o.surface_) { add_ref(); }
	surface(surface&& o) noexcept : surface_(o.surface_) { o.surface_ = nullptr; }
	surface& operator=(surface o) noexcept
	{
		std::swap(surface_, o.surface_);
		return *this;
	}
	~surface() { release(); }

	SDL_Surface* get() const { return surface_; }
	SDL_Surface* operator->() const { return surface_; }
	explicit operator bool() const { return surface_ != nullptr; }
	bool null() const { return surface_ == nullptr; }

	friend bool operator==(const surface& a, const surface& b) { return a.surface_ == b.surface_; }
	friend bool operator!=(const surface& a, const surface& b) { return a.surface_ != b.surface_; }
	friend bool operator<(const surface& a, const surface& b) { return std::less<SDL_Surface*>()(a.surface_, b.surface_); }

private:
	void add_ref()
	{
		if (surface_) {
			++surface_->refcount;
		}
	}
	void release()
	{
		if (surface_) {
			SDL_FreeSurface(surface_);
			surface_ = nullptr;
		}
	}

	SDL_Surface* surface_ = nullptr;
};

namespace graphics {

// A new zero-filled software surface in the scratch layout (bytes A, R, G, B).
surface create_surface(int width, int height);

// A new copy of s in the engine layout (bytes R, G, B, A); null when SDL fails.
surface convert_to_engine_format(const surface& s);

// A new zero-filled software surface in the engine layout.
surface create_engine_surface(int width, int height);

// The engine layout's pixel format, filled on first use.
const SDL_PixelFormat& engine_pixel_format();

} // namespace graphics
