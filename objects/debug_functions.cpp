// Debugging aids for object scripts: messages on screen in debug mode, with nothing evaluated outside it.
#include "formula/formula.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;

void debug_command::execute(level&, entity&) const
{
	add_debug_message(text_);
}

variant debug_function::execute(const formula_callable& variables) const
{
	if (!preferences::debug()) {
		return variant();
	}
	std::string text;
	for (std::size_t i = 0; i < args().size(); ++i) {
		if (i > 0) {
			text += " ";
		}
		text += eval(args()[i], variables).to_debug_string();
	}
	return variant(new debug_command(text));
}

// It reports at once, so a call with constant arguments is never folded into
// a value while the formula compiles (the message would show only then).
variant debug_fn_function::execute(const formula_callable& variables) const
{
	game_logic::check_non_static();
	const variant value = eval(args()[1], variables);
	if (preferences::debug()) {
		add_debug_message(eval(args()[0], variables).to_debug_string());
	}
	return value;
}
