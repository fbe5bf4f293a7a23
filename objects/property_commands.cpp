// The property commands: "set" and "add" by name or by slot, and "set_var" on the executing object's
// variables.
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;

namespace
{

// The callable a named command changes: its target when that is an object,
// else the executing object.
formula_callable& command_target(const variant& target, entity& ob)
{
	if (target.is_callable()) {
		return *target.mutable_callable();
	}
	return ob;
}

class set_command : public entity_command_callable
{
  public:
	set_command(const variant& target, const std::string& key, const variant& value)
	    : target_(target), key_(key), value_(value)
	{
	}
	void execute(level&, entity& ob) const override { command_target(target_, ob).set_value(key_, value_); }

  private:
	variant target_;
	std::string key_;
	variant value_;
};

class add_command : public entity_command_callable
{
  public:
	add_command(const variant& target, const std::string& key, const variant& value)
	    : target_(target), key_(key), value_(value)
	{
	}
	void execute(level&, entity& ob) const override
	{
		formula_callable& c = command_target(target_, ob);
		// "self" reads the object itself where it has one.
		c.set_value(key_, c.query_value(key_) + value_);
	}

  private:
	variant target_;
	std::string key_;
	variant value_;
};

class set_var_command : public custom_object_command_callable
{
  public:
	set_var_command(const std::string& key, const variant& value) : key_(key), value_(value) {}
	void execute(level&, custom_object& ob) const override { ob.vars()->set_value(key_, value_); }

  private:
	std::string key_;
	variant value_;
};

} // namespace

class set_by_slot_command : public slot_command
{
  public:
	using slot_command::slot_command;
	void execute(level&, entity& ob) const override { ob.set_value_by_slot(slot_, value_); }
};

class add_by_slot_command : public slot_command
{
  public:
	using slot_command::slot_command;
	void execute(level&, entity& ob) const override
	{
		ob.set_value_by_slot(slot_, ob.get_value_by_slot(slot_) + value_);
	}
};

property_function::property_function(const char* name, bool add, const args_list& args,
                                     const game_logic::formula_callable_definition* callable_def)
    : function_expression(name, args, 2, 3), add_(add), slot_(-1)
{
	if (args.size() != 2) {
		return;
	}
	// A literal string has been folded into a constant by now; what the
	// parser folds into a string constant is as fixed as a literal.
	variant literal = args[0]->literal_string();
	if (!literal.is_string()) {
		args[0]->get_constant(literal);
	}
	if (literal.is_string()) {
		key_ = literal.as_string();
	} else {
		args[0]->is_identifier(&key_);
	}
	// A slot number means a slot of the object executing the command, so only
	// the objects' own slot table may give one: in a user function's body the
	// definition holds the argument names, whose positions say nothing about
	// the object, and the key names the property instead.
	if (!key_.empty() && dynamic_cast<const custom_object_callable*>(callable_def) != nullptr) {
		slot_ = callable_def->get_slot(key_);
		if (slot_ >= 0) {
			cmd_.reset(add_ ? static_cast<slot_command*>(new add_by_slot_command(slot_, variant()))
			                : new set_by_slot_command(slot_, variant()));
		}
	}
}

property_function::~property_function() {}

variant property_function::make_command(const variant& target, const std::string& key,
                                        const variant& value) const
{
	if (add_) {
		return variant(new add_command(target, key, value));
	}
	return variant(new set_command(target, key, value));
}

slot_command& property_function::held_command(const variant& value) const
{
	if (cmd_->refcount() == 1) {
		cmd_->set_held_value(value);
	} else if (add_) {
		cmd_.reset(new add_by_slot_command(slot_, value));
	} else {
		cmd_.reset(new set_by_slot_command(slot_, value));
	}
	return *cmd_;
}

void property_function::run_as_handler(const game_logic::formula& handler, entity& ob) const
{
	const variant value = handler.execute_part(*args()[1], ob);
	// Numbers hold no references. While the call alone holds its command and
	// the command holds a number, putting this number into it and executing it
	// does what its execute does with the number at once: the number the
	// command keeps is read by nobody before the next execution of the call
	// replaces it, and no lifetime depends on it.
	if (cmd_->refcount() == 1 && value.type() <= variant::TYPE_DECIMAL &&
	    cmd_->value().type() <= variant::TYPE_DECIMAL) {
		// As executing a command asks for the current level, which must exist.
		level::current();
		if (add_) {
			add_number_by_slot(value, ob);
		} else {
			ob.set_value_by_slot(slot_, value);
		}
		return;
	}
	run_command_as_handler(value, ob);
}

// Apart from run_as_handler, whose commonest way, a number set, then needs no
// room for what these hold.
__attribute__((noinline)) void property_function::add_number_by_slot(const variant& value, entity& ob) const
{
	ob.set_value_by_slot(slot_, ob.get_value_by_slot(slot_) + value);
}

__attribute__((noinline)) void property_function::run_command_as_handler(const variant& value,
                                                                         entity& ob) const
{
	const boost::intrusive_ptr<slot_command> command(&held_command(value));
	command->execute(level::current(), ob);
}

variant property_function::execute(const formula_callable& variables) const
{
	if (slot_ >= 0) {
		const variant value = eval(args()[1], variables);
		return variant(&held_command(value));
	}
	if (!key_.empty()) {
		return make_command(variant(), key_, eval(args()[1], variables));
	}
	if (args().size() == 2) {
		// An assignable first argument such as other.x names its owner and
		// member; anything else is read as the general form's key below. An
		// error of either argument is the formula's: it is not read again.
		std::string key;
		variant owner;
		bool member = true;
		try {
			push_call_stack(args()[0]->str().c_str());
			struct pop_on_exit {
				~pop_on_exit() { pop_call_stack(); }
			} pop;
			owner = args()[0]->evaluate_member_owner(variables, key);
		} catch (const game_logic::not_a_member_target&) {
			member = false;
		}
		if (member) {
			return make_command(owner, key, eval(args()[1], variables));
		}
	}
	variant target;
	if (args().size() == 3) {
		target = eval(args()[0], variables);
	}
	const std::string key = eval(args()[args().size() - 2], variables).as_string();
	return make_command(target, key, eval(args().back(), variables));
}

variant set_var_function::execute(const formula_callable& variables) const
{
	const std::string key = eval(args()[0], variables).as_string();
	const variant value = eval(args()[1], variables);
	return variant(new set_var_command(key, value));
}
