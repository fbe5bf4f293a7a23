// Saving and loading the game from scripts: the player's save point, the saved-game file, the way back
// into it, and whether there is one.
#include "core/filesystem.hpp"
#include "formula/formula.hpp"
#include "game/preferences.hpp"
#include "game/saved_game.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;

namespace
{

// checkpoint_game makes only the save point; save_game also writes the file.
class save_game_command : public entity_command_callable
{
  public:
	explicit save_game_command(bool write) : write_(write) {}

	// A player without hit points left (dying beside a save stone) is saved
	// neither way: the last save point and the saved game stay those of a
	// live player. Nor is a level that is no place to go on from (the title),
	// nor one without a player to go on with: the player's game stays saved
	// as it was. A save that fails is told on screen and still makes the save
	// point: while saves fail (a full disk), a death comes back to the stone
	// passed last, not to the start of the level. One that is written
	// fires "game_saved" on the object that saved, which tells the player as
	// the game's own data likes (the sample's stone shows "Game saved").
	void execute(level& lvl, entity& saver) const override
	{
		if (unsaved_sign(lvl)) {
			return;
		}
		if (write_ && write_saved_game_and_tell(lvl, false)) {
			saver.handle_event("game_saved");
			return;
		}
		make_save_point(lvl);
	}

  private:
	bool write_;
};

// The level runner leaves through the portal into the saved game, which
// keeps its own saved player.
class load_game_command : public entity_command_callable
{
  public:
	void execute(level& lvl, entity&) const override
	{
		level::portal p;
		p.area = rect(0, 0, 0, 0);
		p.level_dest = "save.cfg";
		p.dest = point(0, 0);
		p.dest_starting_pos = true;
		p.automatic = false;
		p.saved_game = true;
		lvl.force_enter_portal(p);
	}
};

} // namespace

variant checkpoint_game_function::execute(const formula_callable&) const
{
	return variant(new save_game_command(false));
}

variant save_game_function::execute(const formula_callable&) const
{
	return variant(new save_game_command(true));
}

variant load_game_function::execute(const formula_callable&) const
{
	return variant(new load_game_command);
}

// Only the save file counts, never the automatic save; asked anew each time. A save that cannot be
// played (cut short, or naming an object type the game no longer has) is not offered: the player is
// told why, with its file and line, and the file stays as it is.
variant can_load_game_function::execute(const formula_callable&) const
{
	game_logic::check_non_static();
	if (!file_exists(preferences::save_file_path())) {
		return variant(0);
	}
	const std::string problem = saved_game_problem("save.cfg");
	if (!problem.empty()) {
		tell_saved_game_problem("save.cfg", problem);
		return variant(0);
	}
	return variant(1);
}
