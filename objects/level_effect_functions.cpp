// Commands and values that reach the level's effects and structure: distortions, lights, particle
// systems, movement scripts and level modules.
#include "graphics/raster_distortion.hpp"
#include "level/circle_light.hpp"
#include "objects/custom_object.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;
using object_functions::int_value;

namespace
{

class add_particles_command : public custom_object_command_callable
{
  public:
	add_particles_command(const std::string& id, const std::string& type) : id_(id), type_(type) {}
	void execute(level&, custom_object& ob) const override { ob.add_particle_system(id_, type_); }

  private:
	std::string id_;
	std::string type_;
};

class begin_script_command : public entity_command_callable
{
  public:
	explicit begin_script_command(const std::string& id) : id_(id) {}
	void execute(level& lvl, entity& ob) const override { lvl.begin_movement_script(id_, ob); }

  private:
	std::string id_;
};

class end_script_command : public entity_command_callable
{
  public:
	void execute(level& lvl, entity&) const override { lvl.end_movement_script(); }
};

class add_level_module_command : public entity_command_callable
{
  public:
	add_level_module_command(const std::string& module, int x_offset, int y_offset)
	    : module_(module), x_offset_(x_offset), y_offset_(y_offset)
	{
	}
	void execute(level& lvl, entity&) const override
	{
		lvl.add_sub_level(module_, x_offset_, y_offset_, true);
	}

  private:
	std::string module_;
	int x_offset_, y_offset_;
};

class remove_level_module_command : public entity_command_callable
{
  public:
	explicit remove_level_module_command(const std::string& module) : module_(module) {}
	void execute(level& lvl, entity&) const override { lvl.remove_sub_level(module_); }

  private:
	std::string module_;
};

// The fixed intensity of script distortions.
const int distortion_intensity = 5;

} // namespace

variant distortion_function::execute(const formula_callable& variables) const
{
	const int x = int_value(eval(args()[0], variables));
	const int y = int_value(eval(args()[1], variables));
	const int radius = int_value(eval(args()[2], variables));
	return variant(new graphics::radial_distortion(x, y, radius, distortion_intensity));
}

variant circle_light_function::execute(const formula_callable& variables) const
{
	const variant owner = eval(args()[0], variables);
	owner.must_be(variant::TYPE_OBJECT);
	const custom_object* o = dynamic_cast<const custom_object*>(owner.as_callable());
	if (!o) {
		throw type_error("could not convert type");
	}
	return variant(new circle_light(*o, int_value(eval(args()[1], variables))));
}

// With one argument the id is evaluated again as the factory name.
variant add_particles_function::execute(const formula_callable& variables) const
{
	const std::string id = eval(args()[0], variables).as_string();
	const std::string type = eval(args().back(), variables).as_string();
	return variant(new add_particles_command(id, type));
}

variant begin_script_function::execute(const formula_callable& variables) const
{
	return variant(new begin_script_command(eval(args()[0], variables).as_string()));
}

variant end_script_function::execute(const formula_callable&) const
{
	return variant(new end_script_command);
}

variant add_level_module_function::execute(const formula_callable& variables) const
{
	const std::string module = eval(args()[0], variables).string_cast();
	const int x = int_value(eval(args()[1], variables));
	const int y = int_value(eval(args()[2], variables));
	return variant(new add_level_module_command(module, x, y));
}

variant remove_level_module_function::execute(const formula_callable& variables) const
{
	return variant(new remove_level_module_command(eval(args()[0], variables).string_cast()));
}
