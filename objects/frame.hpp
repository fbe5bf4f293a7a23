// One animation of an object: its pictures on a sprite sheet, timing, areas, solidity, pivots and events.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "core/variant.hpp"
#include "graphics/texture.hpp"
#include "objects/solid_map.hpp"
#include "zml/zml_fwd.hpp"

namespace graphics
{
class blit_queue;
}

// Built once from an animation node and read-only afterwards, except that its
// texture follows the level's palette and its image may become its solid shape.
class frame
{
  public:
	// A picture rectangle outside the image, or a malformed picture or pivot
	// table; the message has been written to standard error too.
	struct error {
		std::string message;
	};

	// One picture: its visible part in the image and the transparent margins
	// trimmed off it, so that area.w() + x_adjust + x2_adjust is the width of
	// the untrimmed picture (likewise for the height).
	struct frame_info {
		frame_info() : x_adjust(0), y_adjust(0), x2_adjust(0), y2_adjust(0) {}
		int x_adjust, y_adjust, x2_adjust, y2_adjust;
		rect area;
	};

	// A named area in object pixels (already scaled), relative to the
	// untrimmed picture; no_alpha_check makes the whole rectangle count.
	struct collision_area {
		std::string name;
		rect area;
		bool no_alpha_check;
		// The event an object hears when this area of its frame collides:
		// "collide_object_" and the name (get_collide_object_event_id).
		int event_id;
	};

	// One position per cycle of the animation.
	struct pivot_info {
		std::string name;
		std::vector<point> points;
	};

	// While one lives on a thread, an animation whose picture does not load is noted in it rather
	// than told: the object compiler tells a sheet it compiles as the data error it is, and only the
	// others as the warning they are, so that each missing picture is said once.
	class missing_pictures_scope
	{
	  public:
		struct missing {
			std::string image;
			std::string line;
		};
		explicit missing_pictures_scope(std::vector<missing>& into);
		~missing_pictures_scope();
		missing_pictures_scope(const missing_pictures_scope&) = delete;
		missing_pictures_scope& operator=(const missing_pictures_scope&) = delete;

	  private:
		std::vector<missing>* outer_;
	};

	// Throws frame::error and boost::bad_lexical_cast ("hit_frames").
	explicit frame(zml::const_node_ptr node);
	~frame();
	frame(const frame&) = delete;
	frame& operator=(const frame&) = delete;

	// Makes the opaque pixels of the first picture the frame's solid shape.
	void set_image_as_solid();

	// Every frame that lists palettes switches to the first palette of the mask
	// it lists (bit i is palette id i), or back to its plain image.
	static void set_color_palette(std::uint32_t palettes);
	void set_palettes(std::uint32_t palettes);

	// Timing.
	int duration() const { return total_duration_; }
	int frame_number(int time) const;
	bool is_hit_frame(int time) const;
	// The event name due at exactly that time, or null. Asked by every
	// object every cycle, and most frames have no events.
	const std::string* get_event(int time) const { return event_frames_.empty() ? nullptr : find_event(time); }

	// The texture rectangle (fractions of the image, inset by 0.1 texel) of a
	// picture, and its entry.
	void get_rect_in_texture(int nframe, GLfloat& x1, GLfloat& y1, GLfloat& x2, GLfloat& y2,
	                         const frame_info*& info) const;
	void get_rect_in_frame_number(int time, GLfloat& x1, GLfloat& y1, GLfloat& x2, GLfloat& y2,
	                              const frame_info*& info) const;

	// Drawing at the top-left corner (x, y) of the untrimmed picture, in
	// screen pixels; every form is on screen when it returns except the queued one.
	void draw(int x, int y, bool face_right = true, bool upside_down = false, int time = 0,
	          GLfloat rotate = 0) const;
	void draw(int x, int y, bool face_right, bool upside_down, int time, GLfloat rotate,
	          GLfloat draw_scale) const;
	// A window of the picture, given in image pixels relative to the picture.
	void draw(int x, int y, const rect& area, bool face_right = true, bool upside_down = false, int time = 0,
	          GLfloat rotate = 0) const;
	void draw_into_blit_queue(graphics::blit_queue& q, int x, int y, bool face_right = true,
	                          bool upside_down = false, int time = 0) const;

	// Whether pixel (x, y) of the untrimmed picture shown at that time, in
	// drawn pixels, is transparent; outside the picture, or without an image, it is.
	bool is_alpha(int x, int y, int time, bool face_right) const;

	// Plays one of the animation's sounds, picked at random, for the owner.
	void play_sound(const void* object = nullptr) const;

	// The named pivot at that time in drawn pixels; the scaled feet point
	// for an unknown name or a negative time.
	point pivot(const std::string& name, int time) const;

	const std::string& id() const { return id_; }
	const std::string& image() const { return image_; }
	const variant& variant_id() const { return variant_id_; }
	int enter_event_id() const { return enter_event_id_; }
	int end_event_id() const { return end_event_id_; }
	int leave_event_id() const { return leave_event_id_; }
	int process_event_id() const { return process_event_id_; }
	const graphics::texture& img() const { return texture_; }
	const_solid_info_ptr solid() const { return solid_; }
	const rect& collide_rect() const { return collide_rect_; }
	const rect& hit_rect() const { return hit_rect_; }
	const rect& area() const { return img_rect_; }
	const rect& platform_rect() const { return platform_rect_; }
	const std::vector<frame_info>& frames() const { return frames_; }
	const std::vector<int>& hit_frames() const { return hit_frames_; }
	int width() const { return img_rect_.w(); }
	int height() const { return img_rect_.h(); }
	int feet_x() const { return feet_x_; }
	int feet_y() const { return feet_y_; }
	int accel_x() const { return accel_x_; }
	int accel_y() const { return accel_y_; }
	int velocity_x() const { return velocity_x_; }
	int velocity_y() const { return velocity_y_; }
	int num_frames() const { return nframes_; }
	int num_frames_per_row() const { return frames_per_row_; }
	int frame_duration() const { return duration_; }
	bool reverse() const { return reverse_; }
	bool play_backwards() const { return play_backwards_; }
	int scale() const { return scale_; }
	// width() * scale() / 2 and height() * scale() / 2, from the frame's
	// midpoint to its corner: the draw order asks it of every object every
	// cycle. The picture and the scale are fixed when the frame is built.
	point scaled_half_size() const { return scaled_half_size_; }
	int pad() const { return pad_; }
	int rotate() const { return rotate_; }
	int blur() const { return blur_; }
	bool rotate_on_slope() const { return rotate_on_slope_; }
	int damage() const { return damage_; }
	const std::vector<int>& event_frames() const { return event_frames_; }
	const std::vector<std::string>& event_names() const { return event_names_; }
	const std::vector<std::string>& sounds() const { return sounds_; }
	const std::vector<collision_area>& collision_areas() const { return collision_areas_; }
	bool has_collision_areas() const { return !collision_areas_.empty(); }
	const std::vector<bool>& alpha() const { return alpha_; }
	bool no_remove_alpha_borders() const { return no_remove_alpha_borders_; }
	const std::vector<int>& palettes() const { return palettes_; }
	int current_palette() const { return current_palette_; }
	const std::vector<pivot_info>& pivots() const { return pivots_; }

	// The frames that list palettes, and the palette mask last set (for tests:
	// the set is only safe to read while no frame is built or destroyed).
	static const std::set<frame*>& registry();
	static std::uint32_t current_palette_mask();

  private:
	// get_event for a frame with events.
	const std::string* find_event(int time) const;
	void read_frame_info(const std::string& text);
	void read_pivots(zml::const_node_ptr node);
	void build_frames_and_alpha();
	void build_alpha_from_frame_info();
	// A mask of every picture that would exhaust memory is a data error.
	void check_mask_size() const;

	std::string id_;
	std::string image_;
	variant variant_id_;
	int enter_event_id_;
	int end_event_id_;
	int leave_event_id_;
	int process_event_id_;
	graphics::texture texture_;
	const_solid_info_ptr solid_;
	rect collide_rect_;
	rect hit_rect_;
	rect img_rect_;
	std::vector<frame_info> frames_;
	rect platform_rect_;
	std::vector<int> hit_frames_;
	int feet_x_, feet_y_;
	int accel_x_, accel_y_;
	int velocity_x_, velocity_y_;
	int nframes_;
	int frames_per_row_;
	int duration_;
	bool reverse_;
	// The whole animation's cycles, read every cycle by every object.
	int total_duration_;
	bool play_backwards_;
	int scale_;
	point scaled_half_size_;
	int pad_;
	int rotate_;
	int blur_;
	bool rotate_on_slope_;
	int damage_;
	std::vector<int> event_frames_;
	std::vector<std::string> event_names_;
	std::vector<std::string> sounds_;
	std::vector<collision_area> collision_areas_;
	std::vector<bool> alpha_;
	bool no_remove_alpha_borders_;
	std::vector<int> palettes_;
	int current_palette_;
	std::vector<pivot_info> pivots_;
};

typedef boost::shared_ptr<frame> frame_ptr;
typedef boost::shared_ptr<const frame> const_frame_ptr;
