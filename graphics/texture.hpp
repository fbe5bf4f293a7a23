// OpenGL textures made from images: shared handles, path/palette/formula caches, deferred upload.
#pragma once

#include "graphics/surface.hpp"

#include <GL/gl.h>

#include <memory>
#include <string>
#include <vector>

namespace graphics {

// A cheap, copyable handle to one picture held as an OpenGL texture. Textures are
// built on any thread (decoding, compositing, key colours, alpha map); the OpenGL
// name is taken and the image uploaded the first time somebody asks for the name,
// at once on the main thread, or queued until the main thread drains the queue
// with build_textures_from_worker_threads.
class texture
{
public:
	// Marks the period in which textures may be built and records the main
	// thread. One object, created after the OpenGL window exists.
	class manager
	{
	public:
		manager();
		~manager();
		manager(const manager&) = delete;
		manager& operator=(const manager&) = delete;
		// Whether a manager exists now.
		static bool active();
		// Makes one for the rest of the run unless one exists: for benchmarks,
		// which run without the program's start-up and keep what they load.
		static void ensure_for_run();
	};

	// Thrown by get_id on a loader thread when a new block of names is needed.
	struct worker_thread_error
	{
	};

	struct ID;

	// The image "./images/" + path, shared through the path cache; empty when it
	// does not load.
	static texture get(const std::string& path);
	// The image mapped through a palette id, cached by (path, palette).
	static texture get_palette_mapped(const std::string& path, int palette);
	// The image passed through a surface formula, cached by (path, formula); an
	// empty formula gives get(path).
	static texture get_with_formula(const std::string& path, const std::string& formula);
	// New uncached textures from one surface, or composited from several.
	static texture get_no_cache(const surface& s);
	static texture get_no_cache(const std::vector<surface>& s);

	// Empties the path cache (the palette and formula caches are never emptied).
	static void clear_textures();
	// Visits the path cache under its lock without changing anything.
	static void walk_cache();

	// Binds name unless it is 0 or already the remembered current name.
	static void set_current_texture(GLuint name);
	// Image fractions scaled by the ratios of the texture last made current
	// (unchanged when textures need no power-of-two padding).
	static GLfloat get_coord_x(GLfloat x);
	static GLfloat get_coord_y(GLfloat y);

	// Around a video mode change.
	static void unbuild_all();
	static void rebuild_all();
	// Uploads every texture named on another thread; main thread only.
	static void build_textures_from_worker_threads();

	texture();
	explicit texture(const std::vector<surface>& surfaces);

	bool valid() const { return id_ != nullptr; }
	int width() const { return width_; }
	int height() const { return height_; }
	float ratio_w() const { return ratio_w_; }
	float ratio_h() const { return ratio_h_; }

	// The OpenGL name, taken and uploaded on first call; 0 for an empty texture.
	GLuint get_id() const;
	// Makes this texture's ratios current and binds it.
	void set_as_current_texture() const;

	GLfloat translate_coord_x(GLfloat x) const;
	GLfloat translate_coord_y(GLfloat y) const;

	// Whether pixel (x, y) of the picture is fully transparent. The texture must
	// not be empty and (x, y) must lie inside the picture.
	bool is_alpha(int x, int y) const;

	// The bytes R, G, B, A of pixel (x, y) while the texture still holds its
	// surface (before upload, or always in tile-compile mode); null otherwise.
	const unsigned char* color_at(int x, int y) const;

	// True when both handles share one picture.
	bool same_picture(const texture& o) const { return id_ == o.id_; }

private:
	void initialize(const std::vector<surface>& surfaces);

	// Destroyed in reverse order: the alpha map goes before the ID.
	std::shared_ptr<ID> id_;
	int width_;
	int height_;
	float ratio_w_;
	float ratio_h_;
	std::shared_ptr<std::vector<bool>> alpha_map_;
};

// A 32-bit colour word 0xRRGGBBAA as a texture with 4 bits per channel shows it.
unsigned round_color_to_16bit(unsigned color);

// Gives alpha 0 to every pixel of an engine-layout surface whose R, G and B match
// one of the two key colours, (111, 109, 81) and (249, 48, 61).
void apply_transparent_key_colors(const surface& s);

} // namespace graphics
