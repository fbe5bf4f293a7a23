// Commands that change what the player sees: a screen flash, the level title, a camera shake, a camera
// pan of its own frames, text attached to an object and its motion-blur trail.
#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <climits>

#include "core/asserts.hpp"
#include "game/draw_scene.hpp"
#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "graphics/color_utils.hpp"
#include "objects/blur_info.hpp"
#include "objects/custom_object.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;
using object_functions::int_value;

namespace
{

// The camera pan: frames drawn without input or level processing.
const int scroll_frames = 50;
const int scroll_frame_delay_ms = 20;

class screen_flash_command : public entity_command_callable
{
  public:
	screen_flash_command(const graphics::color_transform& color, const graphics::color_transform& delta,
	                     int duration)
	    : color_(color), delta_(delta), duration_(duration)
	{
	}
	void execute(level&, entity&) const override { add_screen_flash(color_, delta_, duration_); }

  private:
	graphics::color_transform color_;
	graphics::color_transform delta_;
	int duration_;
};

class title_command : public entity_command_callable
{
  public:
	title_command(const std::string& title, int duration) : title_(title), duration_(duration) {}
	void execute(level&, entity&) const override { set_scene_title(title_, duration_); }

  private:
	std::string title_;
	int duration_;
};

class shake_screen_command : public entity_command_callable
{
  public:
	shake_screen_command(int x_offset, int y_offset, int x_velocity, int y_velocity)
	    : x_offset_(x_offset), y_offset_(y_offset), x_velocity_(x_velocity), y_velocity_(y_velocity)
	{
	}
	void execute(level&, entity& e) const override
	{
		// The camera adds the offset to its position (hundredths of a pixel)
		// every frame and the velocity to the offset; damped, they swing to
		// at most a few times where they start. Held here, they stay far
		// within int, whatever the formula gave.
		const int max = 1000000;
		const char* const what = "the hundredths of a pixel the camera shakes by";
		const auto held = [&](int v, const char* key) {
			return custom_object::held_setting(e.type_id(), v, -max, max, key, what);
		};
		screen_position& pos = last_draw_position();
		pos.shake_x_offset = held(x_offset_, "shake_screen x_offset");
		pos.shake_y_offset = held(y_offset_, "shake_screen y_offset");
		pos.shake_x_velocity = held(x_velocity_, "shake_screen x_velocity");
		pos.shake_y_velocity = held(y_velocity_, "shake_screen y_velocity");
	}

  private:
	int x_offset_, y_offset_, x_velocity_, y_velocity_;
};

class scroll_to_command : public custom_object_command_callable
{
  public:
	explicit scroll_to_command(const entity_ptr& focus) : focus_(focus) {}
	// Scene drawing copies the record it is given into the global camera, so
	// the next regular frame goes on from the panned view.
	void execute(level& lvl, custom_object&) const override
	{
		screen_position pos = last_draw_position();
		for (int i = 0; i < scroll_frames; ++i) {
			draw_scene(lvl, pos, focus_.get(), true);
			glFlush();
			SDL_GL_SwapBuffers();
			SDL_Delay(scroll_frame_delay_ms);
		}
	}

  private:
	entity_ptr focus_;
};

class text_command : public custom_object_command_callable
{
  public:
	text_command(const std::string& text, const std::string& font, int size, bool centered)
	    : text_(text), font_(font), size_(size), centered_(centered)
	{
	}
	void execute(level&, custom_object& ob) const override
	{
		// A formula asks for half the size the text is drawn at: held in its own numbers, so that what is
		// told is the number it wrote.
		const int size = custom_object::held_setting(ob.type_id(), size_, 0, custom_object::max_text_size / 2,
		                                             "size", "half the times a text's font is drawn larger");
		ob.set_text(text_, font_, 2 * size, centered_);
	}

  private:
	std::string text_;
	std::string font_;
	int size_;
	bool centered_;
};

class blur_command : public custom_object_command_callable
{
  public:
	blur_command(int alpha, int fade, int granularity) : alpha_(alpha), fade_(fade), granularity_(granularity)
	{
	}
	void execute(level&, custom_object& ob) const override
	{
		if (alpha_ == 0) {
			ob.set_blur(nullptr);
			return;
		}
		const blur_info blur(alpha_ / 1000.0, fade_ / 1000.0, granularity_);
		ob.set_blur(&blur);
	}

  private:
	int alpha_, fade_, granularity_;
};

bool is_list_of_four(const variant& v)
{
	return v.is_list() && v.num_elements() == 4;
}

graphics::color_transform transform_of(const variant& v)
{
	return graphics::color_transform(int_value(v[0]), int_value(v[1]), int_value(v[2]), int_value(v[3]));
}

} // namespace

variant screen_flash_function::execute(const formula_callable& variables) const
{
	const variant color = eval(args()[0], variables);
	const variant delta = args().size() == 3 ? eval(args()[1], variables) : variant();
	const variant duration = eval(args().back(), variables);
	DATA_ASSERT_LOG(is_list_of_four(color) && (delta.is_null() || is_list_of_four(delta)) &&
	                    duration.is_int(),
	                "BAD ARGUMENT TO screen_flash() FUNCTION: ARGUMENT FORMAT IS screen_flash([r,g,b,a], "
	                "(optional)[dr,dg,db,da], duration)");
	const graphics::color_transform d =
	    delta.is_null() ? graphics::color_transform(0, 0, 0, 0) : transform_of(delta);
	return variant(new screen_flash_command(transform_of(color), d, duration.as_int()));
}

variant title_function::execute(const formula_callable& variables) const
{
	const std::string text = eval(args()[0], variables).as_string();
	const int duration = args().size() > 1 ? int_value(eval(args()[1], variables)) : 50;
	return variant(new title_command(text, duration));
}

variant shake_screen_function::execute(const formula_callable& variables) const
{
	int v[4];
	for (int i = 0; i < 4; ++i) {
		v[i] = int_value(eval(args()[i], variables));
	}
	return variant(new shake_screen_command(v[0], v[1], v[2], v[3]));
}

variant scroll_to_function::execute(const formula_callable& variables) const
{
	return variant(new scroll_to_command(object_functions::entity_or_null(eval(args()[0], variables))));
}

variant text_function::execute(const formula_callable& variables) const
{
	const std::string text = eval(args()[0], variables).as_string();
	const std::string font = args().size() > 1 ? eval(args()[1], variables).as_string() : "default";
	const int size = args().size() > 2 ? int_value(eval(args()[2], variables)) : 1;
	const bool centered = args().size() > 3 && eval(args()[3], variables).as_bool();
	return variant(new text_command(text, font, size, centered));
}

variant blur_function::execute(const formula_callable& variables) const
{
	int v[3] = {0, 10, 1};
	for (std::size_t i = 0; i < args().size(); ++i) {
		v[i] = int_value(eval(args()[i], variables));
	}
	return variant(new blur_command(v[0], v[1], v[2]));
}
