// Commands that add and remove the level's water areas and waves, and the current generators objects carry.
#include "core/asserts.hpp"
#include "level/current_generator.hpp"
#include "level/water.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;
using object_functions::int_value;

namespace
{

// The corners as the script gave them: the level holds the area to itself.
struct corners {
	int c[4];
};

class add_water_command : public entity_command_callable
{
  public:
	add_water_command(const corners& area, const unsigned char color[4]) : area_(area)
	{
		std::copy(color, color + 4, color_);
	}
	// Every execution appends an area, owned by the executing object, held to
	// the level as the level's own areas are: its surface is looked at pixel
	// by pixel across its width.
	void execute(level& lvl, entity& ob) const override
	{
		const int* c = area_.c;
		lvl.get_or_create_water().add_area(lvl.held_to_level(c[0], c[1], c[2], c[3]), color_, variant(&ob));
	}

  private:
	corners area_;
	unsigned char color_[4];
};

class remove_water_command : public entity_command_callable
{
  public:
	explicit remove_water_command(const corners& area) : area_(area) {}
	// The area as add_water held it.
	void execute(level& lvl, entity&) const override
	{
		const int* c = area_.c;
		lvl.get_or_create_water().delete_area(lvl.held_to_level(c[0], c[1], c[2], c[3]));
	}

  private:
	corners area_;
};

// Thousandths, except the point.
class add_wave_command : public entity_command_callable
{
  public:
	add_wave_command(const int v[7])
	    : x_(v[0]), y_(v[1]), xvelocity_(v[2]), height_(v[3]), length_(v[4]), delta_height_(v[5]),
	      delta_length_(v[6])
	{
	}
	// A level without water gets none.
	void execute(level& lvl, entity&) const override
	{
		if (!lvl.get_water()) {
			return;
		}
		lvl.get_water()->add_wave(point(x_, y_), xvelocity_ / 1000.0, height_ / 1000.0, length_ / 1000.0,
		                          delta_height_ / 1000.0, delta_length_ / 1000.0);
	}

  private:
	int x_, y_, xvelocity_, height_, length_, delta_height_, delta_length_;
};

corners corners_of(const game_logic::function_expression::args_list& args, const formula_callable& variables)
{
	corners out;
	for (int i = 0; i < 4; ++i) {
		out.c[i] = int_value(eval(args[i], variables));
	}
	return out;
}

} // namespace

// The colour is evaluated before the corners.
variant add_water_function::execute(const formula_callable& variables) const
{
	unsigned char color[4] = {70, 0, 0, 50};
	if (args().size() > 4) {
		const variant list = eval(args()[4], variables);
		DATA_ASSERT_LOG(list.is_list(), "MUST PROVIDE COLOR LIST AS FOURTH ARGUMENT TO add_water(), found: "
		                                    << list.to_debug_string());
		for (std::size_t i = 0; i < 4 && i < list.num_elements(); ++i) {
			color[i] = static_cast<unsigned char>(int_value(list[i]) & 0xff);
		}
	}
	return variant(new add_water_command(corners_of(args(), variables), color));
}

variant remove_water_function::execute(const formula_callable& variables) const
{
	return variant(new remove_water_command(corners_of(args(), variables)));
}

variant add_wave_function::execute(const formula_callable& variables) const
{
	int v[7];
	for (int i = 0; i < 7; ++i) {
		v[i] = int_value(eval(args()[i], variables));
	}
	return variant(new add_wave_command(v));
}

variant rect_current_function::execute(const formula_callable& variables) const
{
	int v[7];
	for (int i = 0; i < 7; ++i) {
		v[i] = int_value(eval(args()[i], variables));
	}
	return variant(new rect_current_generator(rect(v[0], v[1], v[2], v[3]), v[4], v[5], v[6]));
}

variant radial_current_function::execute(const formula_callable& variables) const
{
	const int intensity = int_value(eval(args()[0], variables));
	const int radius = int_value(eval(args()[1], variables));
	return variant(new radial_current_generator(intensity, radius));
}
