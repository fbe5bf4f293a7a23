// Textures: building on any thread, naming from a pooled block, lazy upload, the three caches.
#include "graphics/texture.hpp"

#include <memory>

#include "core/asserts.hpp"
#include "core/thread.hpp"
#include "core/unit_test.hpp"
#include "graphics/graphics_prefs.hpp"
#include "graphics/pixel_layout.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_formula.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/surface_scaling.hpp"
#include "graphics/texture_internal.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <utility>

namespace graphics {

namespace {

const GLuint no_name = 0xFFFFFFFF;
const int names_per_block = 128;

// State shared by every thread that names, creates or destroys textures. The
// name pool and the registry are used by the loader threads as well as the main
// thread, so they sit under one lock of their own; it is held only for one step
// and never together with another lock. Allocated once and never destroyed, so
// textures released during program exit still find it.
struct module_state
{
	threading::mutex mutex;
	std::set<texture::ID*> registry;
	std::vector<GLuint> free_names;
	GLuint block[names_per_block] = {};
	int block_index = names_per_block;

	threading::mutex pending_mutex;
	std::vector<std::shared_ptr<texture::ID>> pending;
};

module_state& state()
{
	static module_state* s = new module_state;
	return *s;
}

// Words read by the main thread's drawing. The manager's three are written only
// before any loader thread starts, and the ratios only by the main thread; the
// other words are also written by every thread that builds a texture, so they
// are atomic (each is one word on its own; nothing orders them together).
bool graphics_initialized = false;
bool main_thread_known = false;
pthread_t main_thread;
std::atomic<GLuint> current_name(0);
float current_ratio_w = -1.0f;
float current_ratio_h = -1.0f;
std::atomic<bool> npot_flag(true);
std::atomic<bool> npot_computed(false);
std::atomic<bool> npot_answer(false);

bool on_main_thread()
{
	return main_thread_known && pthread_equal(main_thread, pthread_self());
}

bool allows_npot()
{
	if (!npot_computed) {
		npot_answer = !prefs::force_no_npot_textures() &&
		              texture_internal::npot_allowed(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
		                                             reinterpret_cast<const char*>(glGetString(GL_VERSION)),
		                                             reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
		npot_computed = true;
	}
	return npot_answer;
}

int next_power_of_two(int n)
{
	int p = 1;
	while (p < n) {
		p *= 2;
	}
	return p;
}

// The nearest of the 16 levels a 4-bit channel can show, as 0..15.
unsigned four_bit_level(unsigned byte)
{
	return (byte + 8) / 17;
}

template <typename Key> struct texture_cache
{
	threading::mutex mutex;
	std::map<Key, texture> entries;

	texture find(const Key& key)
	{
		threading::lock l(mutex);
		auto it = entries.find(key);
		return it == entries.end() ? texture() : it->second;
	}
	void store(const Key& key, const texture& t)
	{
		// The texture this replaces is let go after the lock: if it was the last
		// holder of its ID, the ID gives its name back under the module lock,
		// which is never taken while a cache lock is held.
		texture replaced = t;
		threading::lock l(mutex);
		std::swap(entries[key], replaced);
	}
};

texture_cache<std::string>& path_cache()
{
	static auto* c = new texture_cache<std::string>;
	return *c;
}

texture_cache<std::pair<std::string, int>>& palette_cache()
{
	static auto* c = new texture_cache<std::pair<std::string, int>>;
	return *c;
}

texture_cache<std::pair<std::string, std::string>>& formula_cache()
{
	static auto* c = new texture_cache<std::pair<std::string, std::string>>;
	return *c;
}

texture build_from(const surface& s)
{
	std::vector<surface> v;
	if (s) {
		v.push_back(s);
	}
	return texture(v);
}

} // namespace

namespace texture_internal {

bool npot_allowed(const char* extensions, const char* version, const char* vendor)
{
	// A driver that answers nothing is treated as one that supports nothing.
	if (!extensions || !version || !vendor) {
		return false;
	}
	const bool has_npot_extension = std::strstr(extensions, "GL_ARB_texture_non_power_of_two") != nullptr;
	bool answer = version[0] > '1';
	if (has_npot_extension) {
		answer = true;
	} else if (!answer) {
		return false;
	}
	if (std::strstr(vendor, "NVIDIA Corporation")) {
		answer = answer && std::strstr(extensions, "NV_fragment_program2") && std::strstr(extensions, "NV_vertex_program3");
	} else if (std::strstr(vendor, "ATI Technologies")) {
		answer = false;
	} else if (std::strstr(vendor, "Apple Computer") || std::strstr(vendor, "Imagination Technologies")) {
		answer = answer && has_npot_extension;
	}
	return answer;
}

void set_npot_answer_for_testing(bool allowed)
{
	npot_answer = allowed;
	npot_computed = true;
}

std::size_t free_name_count()
{
	threading::lock l(state().mutex);
	return state().free_names.size();
}

int names_left_in_block()
{
	threading::lock l(state().mutex);
	return names_per_block - state().block_index;
}

GLuint remembered_current_name()
{
	return current_name;
}

std::size_t pending_upload_count()
{
	threading::lock l(state().pending_mutex);
	return state().pending.size();
}

} // namespace texture_internal

texture::ID::ID() : id(no_name), width(0), height(0)
{
	threading::lock l(state().mutex);
	state().registry.insert(this);
}

texture::ID::~ID()
{
	release();
	threading::lock l(state().mutex);
	state().registry.erase(this);
}

void texture::ID::release()
{
	if (graphics_initialized && id != no_name) {
		threading::lock l(state().mutex);
		state().free_names.push_back(id);
	}
	id = no_name;
	s = surface();
}

void texture::ID::build()
{
	if (!s) {
		return;
	}
	glBindTexture(GL_TEXTURE_2D, id);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	const int w = s->w;
	const int h = s->h;
	if (prefs::use_16bpp_textures()) {
		std::vector<GLushort> buffer(std::size_t(w) * h);
		for (int y = 0; y < h; ++y) {
			const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
			for (int x = 0; x < w; ++x) {
				const Uint8* p = row + x * 4;
				buffer[std::size_t(y) * w + x] = GLushort((four_bit_level(p[0]) << 12) | (four_bit_level(p[1]) << 8) |
				                                          (four_bit_level(p[2]) << 4) | four_bit_level(p[3]));
			}
		}
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, buffer.data());
	} else {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, s->pixels);
	}
	if (!prefs::tile_compile_mode()) {
		width = w;
		height = h;
		s = surface();
	}
}

texture::manager::manager()
{
	ASSERT_LOG(!graphics_initialized, "!graphics_initialized");
	current_ratio_w = 1.0f;
	current_ratio_h = 1.0f;
	graphics_initialized = true;
	main_thread = pthread_self();
	main_thread_known = true;
}

texture::manager::~manager()
{
	graphics_initialized = false;
}

texture::texture() : width_(0), height_(0), ratio_w_(1.0f), ratio_h_(1.0f) {}

texture::texture(const std::vector<surface>& surfaces) : width_(0), height_(0), ratio_w_(1.0f), ratio_h_(1.0f)
{
	initialize(surfaces);
}

void texture::initialize(const std::vector<surface>& surfaces)
{
	ASSERT_LOG(graphics_initialized, "graphics_initialized");
	if (surfaces.empty()) {
		return;
	}
	for (const surface& s : surfaces) {
		if (!s) {
			return;
		}
	}

	npot_flag = allows_npot();
	const SDL_Surface* first = surfaces.front().get();
	int padded_w = first->w;
	int padded_h = first->h;
	if (!npot_flag) {
		padded_w = next_power_of_two(first->w);
		padded_h = next_power_of_two(first->h);
	}

	surface composite = create_engine_surface(padded_w, padded_h);
	if (!composite) {
		// Without memory for the picture the texture stays empty.
		return;
	}

	width_ = first->w;
	height_ = first->h;
	alpha_map_ = std::make_shared<std::vector<bool>>(std::size_t(width_) * height_, false);
	if (!npot_flag) {
		ratio_w_ = float(width_) / float(padded_w);
		ratio_h_ = float(height_) / float(padded_h);
	}

	const SDL_PixelFormat* f = first->format;
	if (surfaces.size() == 1 && f->BytesPerPixel == 3 && f->Rmask == rgb24_rmask && f->Gmask == rgb24_gmask &&
	    f->Bmask == rgb24_bmask) {
		const int dst_w = composite->w;
		const int src_w = first->w;
		ASSERT_GE(dst_w, src_w);
		for (int y = 0; y < first->h; ++y) {
			const Uint8* src = static_cast<const Uint8*>(first->pixels) + y * first->pitch;
			Uint8* dst = static_cast<Uint8*>(composite->pixels) + y * dst_w * 4;
			for (int x = 0; x < src_w; ++x) {
				dst[x * 4 + 0] = src[x * 3 + 0];
				dst[x * 4 + 1] = src[x * 3 + 1];
				dst[x * 4 + 2] = src[x * 3 + 2];
				dst[x * 4 + 3] = 255;
			}
		}
	} else {
		for (std::size_t i = 0; i < surfaces.size(); ++i) {
			SDL_Surface* src = surfaces[i].get();
			if (i == 0) {
				SDL_SetAlpha(src, 0, 255);
			} else {
				SDL_SetAlpha(src, SDL_SRCALPHA, 255);
			}
			SDL_BlitSurface(src, nullptr, composite.get(), nullptr);
		}
	}

	apply_transparent_key_colors(composite);

	std::vector<bool>& alpha = *alpha_map_;
	for (int y = 0; y < height_ && y < composite->h; ++y) {
		const Uint8* row = static_cast<const Uint8*>(composite->pixels) + y * composite->pitch;
		for (int x = 0; x < width_ && x < composite->w; ++x) {
			if (row[x * 4 + 3] == 0) {
				alpha[std::size_t(y) * width_ + x] = true;
			}
		}
	}

	id_ = std::make_shared<ID>();
	id_->s = composite;
	current_name = 0;
}

void apply_transparent_key_colors(const surface& s)
{
	static const Uint8 keys[][3] = {{111, 109, 81}, {249, 48, 61}};
	if (!s) {
		return;
	}
	for (int y = 0; y < s->h; ++y) {
		Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
		for (int x = 0; x < s->w; ++x) {
			Uint8* p = row + x * 4;
			for (const auto& key : keys) {
				if (p[0] == key[0] && p[1] == key[1] && p[2] == key[2]) {
					p[3] = 0;
				}
			}
		}
	}
}

unsigned round_color_to_16bit(unsigned color)
{
	unsigned result = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		result |= (four_bit_level((color >> shift) & 0xFF) * 17) << shift;
	}
	return result;
}

GLuint texture::get_id() const
{
	if (!id_) {
		return 0;
	}
	const GLuint known = id_->id;
	if (known != no_name) {
		return known;
	}

	GLuint name;
	{
		module_state& st = state();
		threading::lock l(st.mutex);
		// Two threads asking at once: the first names it, the other finds the name.
		const GLuint named = id_->id;
		if (named != no_name) {
			return named;
		}
		if (!st.free_names.empty()) {
			name = st.free_names.back();
			st.free_names.pop_back();
		} else {
			if (st.block_index == names_per_block) {
				if (!on_main_thread()) {
					std::cerr << "CANNOT ALLOCATE TEXTURE ID's in WORKER THREAD\n";
					throw worker_thread_error();
				}
				// Without a context GL names nothing: 0, the name of no texture, rather than what the
				// block held before.
				std::fill(st.block, st.block + names_per_block, 0u);
				glGenTextures(names_per_block, st.block);
				st.block_index = 0;
			}
			name = st.block[st.block_index++];
		}
		id_->id = name;
	}

	if (prefs::use_pixel_scaling() && id_->s) {
		id_->s = scale_surface(id_->s);
	}

	if (on_main_thread()) {
		id_->build();
	} else {
		threading::lock l(state().pending_mutex);
		state().pending.push_back(id_);
	}
	return name;
}

void texture::set_as_current_texture() const
{
	current_ratio_w = ratio_w_;
	current_ratio_h = ratio_h_;
	const GLuint name = get_id();
	if (name == 0 || name == current_name) {
		return;
	}
	current_name = name;
	glBindTexture(GL_TEXTURE_2D, name);
}

void texture::set_current_texture(GLuint name)
{
	if (name == 0 || name == current_name) {
		return;
	}
	glBindTexture(GL_TEXTURE_2D, name);
	current_name = name;
}

GLfloat texture::translate_coord_x(GLfloat x) const
{
	return npot_flag ? x : x * ratio_w_;
}

GLfloat texture::translate_coord_y(GLfloat y) const
{
	return npot_flag ? y : y * ratio_h_;
}

GLfloat texture::get_coord_x(GLfloat x)
{
	return npot_flag ? x : x * current_ratio_w;
}

GLfloat texture::get_coord_y(GLfloat y)
{
	return npot_flag ? y : y * current_ratio_h;
}

bool texture::is_alpha(int x, int y) const
{
	ASSERT_LOG(alpha_map_, "is_alpha of an empty texture");
	ASSERT_LOG(x >= 0 && x < width_ && y >= 0 && y < height_,
	           "is_alpha outside the picture: " << x << "," << y << " in " << width_ << "x" << height_);
	return (*alpha_map_)[std::size_t(y) * width_ + x];
}

const unsigned char* texture::color_at(int x, int y) const
{
	if (!id_ || !id_->s) {
		return nullptr;
	}
	const SDL_Surface* s = id_->s.get();
	return static_cast<const unsigned char*>(s->pixels) + s->format->BytesPerPixel * (x + y * s->w);
}

texture texture::get(const std::string& path)
{
	texture t = path_cache().find(path);
	if (!t.valid()) {
		surface s = surface_cache::get_no_cache(path);
		if (s && s->w % 2 != 0) {
			// The game's shared images are meant to have even widths: an odd one
			// is a fault in the data, reported here and then used as it is.
			std::cerr << "\nIMAGE WIDTH IS NOT AN EVEN NUMBER OF PIXELS: " << path << "\n";
		}
		t = build_from(s);
		path_cache().store(path, t);
	}
	return t;
}

texture texture::get_palette_mapped(const std::string& path, int palette)
{
	const std::pair<std::string, int> key(path, palette);
	texture t = palette_cache().find(key);
	if (!t.valid()) {
		surface s = surface_cache::get_no_cache(path);
		if (!s) {
			std::cerr << "COULD NOT FIND IMAGE FOR PALETTE MAPPING: '" << path << "'\n";
			t = texture();
		} else {
			t = build_from(map_palette(s, palette));
		}
		palette_cache().store(key, t);
	}
	return t;
}

texture texture::get_with_formula(const std::string& path, const std::string& formula)
{
	if (formula.empty()) {
		return get(path);
	}
	const std::pair<std::string, std::string> key(path, formula);
	texture t = formula_cache().find(key);
	if (!t.valid()) {
		t = build_from(run_formula(surface_cache::get_no_cache(path), formula));
		formula_cache().store(key, t);
	}
	return t;
}

texture texture::get_no_cache(const surface& s)
{
	return build_from(s);
}

texture texture::get_no_cache(const std::vector<surface>& s)
{
	return texture(s);
}

void texture::clear_textures()
{
	// Moved out under the lock and released after it, so that IDs freed here
	// take the module lock without another one held.
	std::map<std::string, texture> old;
	{
		threading::lock l(path_cache().mutex);
		old.swap(path_cache().entries);
	}
}

void texture::walk_cache()
{
	// Visits every entry and changes nothing; kept for the callers that use it
	// to wait until no other thread is storing into the cache.
	threading::lock l(path_cache().mutex);
	for (const auto& entry : path_cache().entries) {
		(void)entry;
	}
}

void texture::unbuild_all()
{
	threading::lock l(state().mutex);
	for (ID* id : state().registry) {
		(void)id;
	}
}

void texture::rebuild_all()
{
	threading::lock l(state().mutex);
	for (ID* id : state().registry) {
		if (id->id != no_name && id->s) {
			id->build();
		}
	}
}

void texture::build_textures_from_worker_threads()
{
	ASSERT_LOG(on_main_thread(), "CALLED build_textures_from_worker_threads from thread other than the main one");
	std::vector<std::shared_ptr<ID>> drained;
	{
		threading::lock l(state().pending_mutex);
		for (const auto& id : state().pending) {
			id->build();
		}
		drained.swap(state().pending);
	}
	// The queue's references go here, after its lock: an ID whose textures are
	// all gone is destroyed now and gives its name back under the module lock.
}

} // namespace graphics

bool graphics::texture::manager::active()
{
	return graphics_initialized;
}

void graphics::texture::manager::ensure_for_run()
{
	static std::unique_ptr<manager> kept;
	if (!active()) {
		kept.reset(new manager);
	}
}

BENCHMARK(texture_copy_ctor)
{
	// The benchmark runner may run without the program's start-up; building a
	// texture needs the manager, so hold one for the run when nobody else does.
	std::unique_ptr<graphics::texture::manager> scope;
	if (!graphics::graphics_initialized) {
		scope.reset(new graphics::texture::manager);
	}
	graphics::texture t = graphics::texture::get("characters/quillby-spritesheet1.png");
	for (int i = 0; i < benchmark_iterations; ++i) {
		graphics::texture copy(t);
		(void)copy;
	}
}
