// Debugging aids for object scripts: messages on screen in debug mode, with nothing evaluated outside it.
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;

namespace
{

class debug_command : public entity_command_callable
{
  public:
	explicit debug_command(const std::string& text) : text_(text) {}
	void execute(level&, entity&) const override { add_debug_message(text_); }

  private:
	std::string text_;
};

} // namespace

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

variant debug_fn_function::execute(const formula_callable& variables) const
{
	const variant value = eval(args()[1], variables);
	if (preferences::debug()) {
		add_debug_message(eval(args()[0], variables).to_debug_string());
	}
	return value;
}
