// Commands that reach beyond the object: ending the game, unlocking an achievement, and the wall clock.
#include <ctime>

#include "core/random.hpp"
#include "game/achievements.hpp"
#include "game/scene_overlays.hpp"
#include "game/sound.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;

namespace
{

// The level runner checks the flag every frame.
class end_game_command : public custom_object_command_callable
{
  public:
	void execute(level& lvl, custom_object&) const override { lvl.set_end_game(); }
};

// Only a newly attained, defined achievement plays its sound and shows its banner.
class achievement_command : public entity_command_callable
{
  public:
	explicit achievement_command(const std::string& id) : id_(id) {}
	void execute(level&, entity&) const override
	{
		if (!achievement::attain(id_)) {
			return;
		}
		const achievement_ptr a = achievement::get(id_);
		if (a) {
			sound::play("achievement-attained.wav");
			set_displayed_achievement(a);
		}
	}

  private:
	std::string id_;
};

} // namespace

variant end_game_function::execute(const formula_callable&) const
{
	return variant(new end_game_command);
}

variant achievement_function::execute(const formula_callable& variables) const
{
	return variant(new achievement_command(eval(args()[0], variables).as_string()));
}

// The random step also keeps the call from being folded into a constant.
variant time_function::execute(const formula_callable&) const
{
	rng::generate();
	return variant(static_cast<int>(std::time(nullptr)));
}
