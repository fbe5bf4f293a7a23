// Commands that pass commands or events elsewhere: execute on another object, fire an event, schedule for
// a later cycle, and the swallow marker that stops an event.
#include "core/utils.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::entity_value;
using object_functions::eval;

namespace
{

class execute_on_command : public entity_command_callable
{
  public:
	execute_on_command(const entity_ptr& context, const variant& command)
	    : context_(context), command_(command)
	{
	}
	// A swallow inside the commands stops nothing here: the result is dropped.
	void execute(level&, entity&) const override { context_->execute_command(command_); }

  private:
	entity_ptr context_;
	variant command_;
};

class fire_event_command : public entity_command_callable
{
  public:
	fire_event_command(const entity_ptr& target, const std::string& event, const formula_callable* arg)
	    : target_(target), event_(event), arg_(arg)
	{
	}
	void execute(level&, entity& ob) const override
	{
		// Held for the event: its handlers may drop the last other reference.
		const entity_ptr target(target_ ? target_.get() : &ob);
		target->handle_event(event_, arg_.get());
	}

  private:
	entity_ptr target_;
	std::string event_;
	boost::intrusive_ptr<const formula_callable> arg_;
};

class schedule_command : public entity_command_callable
{
  public:
	schedule_command(int cycles, const variant& command) : cycles_(cycles), command_(command) {}
	void execute(level& lvl, entity& ob) const override
	{
		// Summed wide: a delay past the end of int is due at its end, which no
		// level reaches (its cycle count stops far below), not at a wrapped cycle.
		ob.add_scheduled_command(held_to_int(static_cast<long long>(lvl.cycle()) + cycles_), command_);
	}

  private:
	int cycles_;
	variant command_;
};

} // namespace

variant execute_function::execute(const formula_callable& variables) const
{
	const entity_ptr context = entity_value(eval(args()[0], variables));
	const variant command = eval(args()[1], variables);
	return variant(new execute_on_command(context, command));
}

variant fire_event_function::execute(const formula_callable& variables) const
{
	entity_ptr target;
	std::string event;
	const formula_callable* arg = nullptr;
	const variant first = eval(args()[0], variables);
	if (args().size() == 1) {
		event = first.as_string();
		return variant(new fire_event_command(target, event, arg));
	}
	if (first.is_null()) {
		return variant();
	}
	if (args().size() == 2) {
		// Both are evaluated before the first decides what the second is.
		const variant second = eval(args()[1], variables);
		if (first.is_string()) {
			event = first.as_string();
			arg = second.as_callable();
		} else {
			target = entity_value(first);
			event = second.as_string();
		}
		return variant(new fire_event_command(target, event, arg));
	}
	target = entity_value(first);
	event = eval(args()[1], variables).as_string();
	const variant a = eval(args()[2], variables);
	arg = a.as_callable();
	return variant(new fire_event_command(target, event, arg));
}

variant schedule_function::execute(const formula_callable& variables) const
{
	const int cycles = object_functions::int_value(eval(args()[0], variables));
	const variant command = eval(args()[1], variables);
	return variant(new schedule_command(cycles, command));
}

variant swallow_event_function::execute(const formula_callable&) const
{
	return variant(new swallow_object_command_callable);
}
