// The command values handlers return: script functions never change the game while a formula runs, they
// return these, and the object carries them out afterwards in order.
#pragma once

#include "formula/formula_callable.hpp"

class custom_object;
class entity;
class level;

class entity_command_callable : public game_logic::formula_callable
{
  public:
	virtual void execute(level& lvl, entity& ob) const = 0;
	variant get_value(const std::string&) const override { return variant(); }
};

class custom_object_command_callable : public game_logic::formula_callable
{
  public:
	virtual void execute(level& lvl, custom_object& ob) const = 0;
	variant get_value(const std::string&) const override { return variant(); }
};

// Returned by a handler, alone or anywhere in a list, to pass its event no further.
class swallow_object_command_callable : public game_logic::formula_callable
{
  public:
	variant get_value(const std::string&) const override { return variant(); }
};
