// The GUI draw functions of "on_draw" formulas, the commands they make, and the small cache that lets a
// number that stays the same reuse its laid-out digits.
#include "gui/gui_formula_functions.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <iostream>

#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "formula/formula_expression.hpp"
#include "game/draw_tile.hpp"
#include "gui/gui_algorithm.hpp"
#include "objects/frame.hpp"

using game_logic::expression_ptr;
using game_logic::formula_callable;
using game_logic::function_expression;

variant gui_command::get_value(const std::string&) const
{
	return variant();
}

void draw_text_command::execute(const gui_algorithm&) const
{
	if (font_) {
		font_->draw(x_, y_, text_, 2);
	}
}

void blit_command::execute(const gui_algorithm&) const
{
	blit_.do_blit();
}

void draw_animation_area_command::execute(const gui_algorithm&) const
{
	frame_->draw(x_, y_, area_, true, false, 0, 0.0f);
}

void color_command::execute(const gui_algorithm&) const
{
	const GLfloat scale = 1.0f / 255.0f;
	glColor4f(GLfloat(r_) * scale, GLfloat(g_) * scale, GLfloat(b_) * scale, GLfloat(a_) * scale);
}

namespace
{

// The last four numbers drawn, shared by every script: a status value that
// does not change between evaluations keeps its command and its quads.
class draw_number_cache
{
  public:
	variant get(int number, int places, int x, int y)
	{
		for (entry& e : entries_) {
			if (e.number == number && e.places == places && e.x == x && e.y == y) {
				return e.value;
			}
		}
		// Replaced in the order they were filled, used since or not.
		entry& e = entries_[replacements_++ % num_entries];
		e.number = number;
		e.places = places;
		e.x = x;
		e.y = y;
		draw_number_command* cmd = new draw_number_command;
		e.value = variant(cmd);
		draw_number(cmd->queue(), number, places, x, y);
		return e.value;
	}

  private:
	static const int num_entries = 4;
	struct entry {
		int number = 0, places = 0, x = -1, y = -1;
		variant value;
	};
	entry entries_[num_entries];
	unsigned replacements_ = 0;
};

draw_number_cache& number_cache()
{
	static draw_number_cache cache;
	return cache;
}

class gui_function : public function_expression
{
  public:
	gui_function(const char* name, const args_list& args, int min_args, int max_args)
	    : function_expression(name, args, min_args, max_args)
	{
	}

  protected:
	// A GUI draws on the screen: a position or size this far off it shows
	// nothing, and held to it the drawing, scaled and shifted, stays inside int.
	static constexpr int max_screen_pixels = 1 << 20;

	int int_arg(std::size_t n, const formula_callable& variables) const
	{
		return args()[n]->evaluate(variables).as_int();
	}
	// A position or size on the screen, held to -max_screen_pixels..max_screen_pixels.
	int screen_arg(std::size_t n, const formula_callable& variables) const
	{
		return std::clamp(int_arg(n, variables), -max_screen_pixels, max_screen_pixels);
	}
	std::string string_arg(std::size_t n, const formula_callable& variables) const
	{
		return args()[n]->evaluate(variables).as_string();
	}
};

class draw_text_function : public gui_function
{
  public:
	explicit draw_text_function(const args_list& args) : gui_function("draw_text", args, 3, 4) {}

  private:
	variant execute(const formula_callable& variables) const override
	{
		std::string font = "default";
		std::size_t n = 0;
		if (args().size() == 4) {
			font = string_arg(n++, variables);
		}
		const std::string text = string_arg(n, variables);
		const int x = screen_arg(n + 1, variables);
		const int y = screen_arg(n + 2, variables);
		return variant(new draw_text_command(graphical_font::get(font), text, x, y));
	}
};

class draw_number_function : public gui_function
{
  public:
	static const int max_places = 256;
	explicit draw_number_function(const args_list& args) : gui_function("draw_number", args, 4, 4) {}

  private:
	variant execute(const formula_callable& variables) const override
	{
		const int number = int_arg(0, variables);
		const int places = int_arg(1, variables);
		// Each place is a string character and a quad, twice; no screen is
		// that wide (18 pixels a place).
		game_logic::check_count_within(places, max_places, "draw_number()", "places",
		                               "places a number is drawn with");
		const int x = screen_arg(2, variables);
		const int y = screen_arg(3, variables);
		return number_cache().get(number, places, x, y);
	}
};

class animation_function : public gui_function
{
  public:
	animation_function(const char* name, const args_list& args, int min_args, int max_args,
	                   const gui_algorithm* algorithm)
	    : gui_function(name, args, min_args, max_args), algorithm_(algorithm)
	{
	}

  protected:
	// The script's own animation named by the first argument, and the
	// position the next two give; false, with the position not evaluated,
	// when the script has no such animation.
	bool frame_at(const formula_callable& variables, boost::shared_ptr<frame>& f, int& x, int& y) const
	{
		f = algorithm_->get_frame(string_arg(0, variables));
		if (!f) {
			return false;
		}
		x = screen_arg(1, variables);
		y = screen_arg(2, variables);
		return true;
	}

  private:
	const gui_algorithm* algorithm_;
};

class draw_animation_function : public animation_function
{
  public:
	draw_animation_function(const args_list& args, const gui_algorithm* algorithm)
	    : animation_function("draw_animation", args, 3, 3, algorithm)
	{
	}

  private:
	variant execute(const formula_callable& variables) const override
	{
		boost::shared_ptr<frame> f;
		int x = 0, y = 0;
		if (!frame_at(variables, f, x, y)) {
			return variant();
		}
		draw_animation_command* cmd = new draw_animation_command;
		const variant result(cmd);
		f->draw_into_blit_queue(cmd->queue(), x, y, true, false, 0);
		return result;
	}
};

class draw_animation_area_function : public animation_function
{
  public:
	draw_animation_area_function(const args_list& args, const gui_algorithm* algorithm)
	    : animation_function("draw_animation_area", args, 4, 7, algorithm)
	{
		// Six arguments fit the count but no form of the call: an area is
		// (w), (w, h) or (x, y, w, h). Refused here so that no script can
		// reach a command with an undefined area.
		if (args.size() == 6) {
			std::cerr
			    << "ERROR: incorrect number of arguments to function 'draw_animation_area': expected 4, "
			       "5 or 7, found 6\n";
			throw game_logic::formula_error();
		}
	}

  private:
	variant execute(const formula_callable& variables) const override
	{
		boost::shared_ptr<frame> f;
		int x = 0, y = 0;
		if (!frame_at(variables, f, x, y)) {
			return variant();
		}
		std::vector<int> rest;
		for (std::size_t n = 3; n < args().size(); ++n) {
			rest.push_back(screen_arg(n, variables));
		}
		rect area;
		switch (rest.size()) {
		case 1:
			area = rect(0, 0, rest[0], f->area().h() * f->scale() / 2);
			break;
		case 2:
			area = rect(0, 0, rest[0], rest[1]);
			break;
		default:
			area = rect(rest[0], rest[1], rest[2], rest[3]);
			break;
		}
		return variant(new draw_animation_area_command(f, x, y, area));
	}
};

class color_function : public gui_function
{
  public:
	explicit color_function(const args_list& args) : gui_function("color", args, 4, 4) {}

  private:
	variant execute(const formula_callable& variables) const override
	{
		std::uint8_t c[4];
		for (std::size_t n = 0; n < 4; ++n) {
			// The low eight bits: 256 gives 0, -1 gives 255.
			c[n] = static_cast<std::uint8_t>(static_cast<unsigned>(int_arg(n, variables)) & 0xFF);
		}
		return variant(new color_command(c[0], c[1], c[2], c[3]));
	}
};

} // namespace

expression_ptr gui_command_function_symbol_table::create_function(
    const std::string& fn, const std::vector<expression_ptr>& args,
    const game_logic::formula_callable_definition* callable_def) const
{
	if (fn == "draw_text") {
		return expression_ptr(new draw_text_function(args));
	}
	if (fn == "draw_number") {
		return expression_ptr(new draw_number_function(args));
	}
	if (fn == "draw_animation") {
		return expression_ptr(new draw_animation_function(args, algorithm_));
	}
	if (fn == "draw_animation_area") {
		return expression_ptr(new draw_animation_area_function(args, algorithm_));
	}
	if (fn == "color") {
		return expression_ptr(new color_function(args));
	}
	return function_symbol_table::create_function(fn, args, callable_def);
}
