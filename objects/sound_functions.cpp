// Commands that play and stop sound effects and music for the object that executes them.
#include <cstdlib>

#include "core/string_utils.hpp"
#include "game/sound.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;

namespace
{

// The sound module tells owners apart by the whole object's address.
sound::owner_id owner_of(const entity& ob)
{
	// A pointer to a base part of an object can differ from the address of the whole, so the cast
	// to void gives one id whichever base the reference came through. Playing and stopping must
	// both take the id from here to match.
	return dynamic_cast<const void*>(&ob);
}

// Music is started without an owner: the executing object is ignored, unlike in the sound effect
// commands below.
class music_command : public entity_command_callable
{
  public:
	music_command(const std::string& name, bool loop) : name_(name), loop_(loop) {}
	void execute(level&, entity&) const override
	{
		if (loop_) {
			sound::play_music(name_);
		} else {
			sound::play_music_once(name_);
		}
	}

  private:
	std::string name_;
	bool loop_;
};

// One of the names, picked anew each time the command runs.
class sound_command : public entity_command_callable
{
  public:
	sound_command(const std::vector<std::string>& names, bool loop) : names_(names), loop_(loop) {}
	void execute(level&, entity& ob) const override
	{
		// An empty list must leave here, since the modulo below would divide by zero.
		if (names_.empty()) {
			return;
		}
		// The remainder keeps the index in range: with three names, a random value of 7 picks
		// index 1.
		const std::string& name = names_[static_cast<unsigned>(std::rand()) % names_.size()];
		if (name.empty()) {
			return;
		}
		if (loop_) {
			sound::play_looped(name, owner_of(ob));
		} else {
			sound::play(name, owner_of(ob));
		}
	}

  private:
	std::vector<std::string> names_;
	bool loop_;
};

class sound_volume_command : public entity_command_callable
{
  public:
	explicit sound_volume_command(int volume) : volume_(volume) {}
	void execute(level&, entity& ob) const override { ob.set_sound_volume(volume_); }

  private:
	int volume_;
};

// The name is used whole, not split at commas: "a,b" offers sound_command two names, but here it
// is one.
class stop_sound_command : public entity_command_callable
{
  public:
	explicit stop_sound_command(const std::string& name) : name_(name) {}
	void execute(level&, entity& ob) const override { sound::stop_sound(name_, owner_of(ob)); }

  private:
	std::string name_;
};

// Spaces around a comma don't become part of a name: "a, b" gives "a" and "b".
std::vector<std::string> sound_names(const variant& v)
{
	return split(v.as_string(), ',', DROP_EMPTY_PIECES | STRIP_PIECES);
}

} // namespace

// The argument is evaluated now, but nothing plays until the returned command is executed.
variant music_function::execute(const formula_callable& variables) const
{
	return variant(new music_command(eval(args()[0], variables).as_string(), true));
}

variant music_onetime_function::execute(const formula_callable& variables) const
{
	return variant(new music_command(eval(args()[0], variables).as_string(), false));
}

variant sound_function::execute(const formula_callable& variables) const
{
	return variant(new sound_command(sound_names(eval(args()[0], variables)), false));
}

// The pick happens once per execution, so the looped sound keeps the name chosen then.
variant sound_loop_function::execute(const formula_callable& variables) const
{
	return variant(new sound_command(sound_names(eval(args()[0], variables)), true));
}

variant sound_volume_function::execute(const formula_callable& variables) const
{
	return variant(new sound_volume_command(object_functions::int_value(eval(args()[0], variables))));
}

variant stop_sound_function::execute(const formula_callable& variables) const
{
	return variant(new stop_sound_command(eval(args()[0], variables).as_string()));
}
