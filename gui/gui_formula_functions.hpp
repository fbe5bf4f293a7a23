// The draw functions of a GUI script's "on_draw" formula ("draw_text", "draw_number", "draw_animation",
// "draw_animation_area", "color") and the draw commands their calls give: every argument is fixed when a
// command is made, and executing one only draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_function.hpp"
#include "graphics/blit_queue.hpp"
#include "gui/graphical_font.hpp"

class frame;
class gui_algorithm;

class gui_command : public game_logic::formula_callable
{
  public:
	gui_command() : formula_callable(true) {}
	// A command has no readable keys.
	variant get_value(const std::string& key) const override;
	virtual void execute(const gui_algorithm& algo) const = 0;
};

class draw_text_command : public gui_command
{
  public:
	draw_text_command(const const_graphical_font_ptr& font, const std::string& text, int x, int y)
	    : font_(font), text_(text), x_(x), y_(y)
	{
	}
	// Without a font (its name names none) nothing is drawn.
	void execute(const gui_algorithm& algo) const override;

	const const_graphical_font_ptr& font() const { return font_; }
	const std::string& text() const { return text_; }
	int x() const { return x_; }
	int y() const { return y_; }

  private:
	const_graphical_font_ptr font_;
	std::string text_;
	int x_, y_;
};

// The digits or the animation picture, laid out into a queue when made.
class blit_command : public gui_command
{
  public:
	void execute(const gui_algorithm& algo) const override;
	graphics::blit_queue& queue() { return blit_; }
	const graphics::blit_queue& queue() const { return blit_; }

  private:
	graphics::blit_queue blit_;
};

class draw_number_command : public blit_command
{
};

class draw_animation_command : public blit_command
{
};

class draw_animation_area_command : public gui_command
{
  public:
	draw_animation_area_command(const boost::shared_ptr<frame>& f, int x, int y, const rect& area)
	    : frame_(f), x_(x), y_(y), area_(area)
	{
	}
	void execute(const gui_algorithm& algo) const override;

	int x() const { return x_; }
	int y() const { return y_; }
	const rect& area() const { return area_; }

  private:
	boost::shared_ptr<frame> frame_;
	int x_, y_;
	rect area_;
};

class color_command : public gui_command
{
  public:
	color_command(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) : r_(r), g_(g), b_(b), a_(a)
	{
	}
	void execute(const gui_algorithm& algo) const override;

	int r() const { return r_; }
	int g() const { return g_; }
	int b() const { return b_; }
	int a() const { return a_; }

  private:
	std::uint8_t r_, g_, b_, a_;
};

// The table an "on_draw" formula is compiled with: the five draw functions,
// then the formula's own "def" functions, then the built-ins; never the
// object script functions.
class gui_command_function_symbol_table : public game_logic::function_symbol_table
{
  public:
	explicit gui_command_function_symbol_table(const gui_algorithm* algorithm) : algorithm_(algorithm) {}
	game_logic::expression_ptr
	create_function(const std::string& fn, const std::vector<game_logic::expression_ptr>& args,
	                const game_logic::formula_callable_definition* callable_def) const override;

  private:
	const gui_algorithm* algorithm_;
};
