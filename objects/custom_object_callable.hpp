// The numbered property slots of custom objects: the definition formulas compile against, so that member
// names become slot numbers.
#pragma once

#include <string>
#include <vector>

#include "formula/formula_callable_definition.hpp"

// Slot n is the n-th name of the property table; the numbers are fixed for the
// whole program. Every object type owns an instance whose "vars" and "tmp"
// entries describe the type's own variables; handlers compile against one
// shared instance.
class custom_object_callable : public game_logic::formula_callable_definition
{
  public:
	enum { NUM_SLOTS = 111 };

	custom_object_callable();

	// The slot of a name (exact, case-sensitive), -1 when it names none.
	static int lookup_slot(const std::string& name);
	// The names in slot order.
	static const std::vector<std::string>& slot_names();

	int get_slot(const std::string& name) const override;
	// Null outside 0 to 110.
	const entry* get_entry(int slot) const override;
	entry* get_modifiable_entry(int slot) override;
	int num_slots() const override;

  private:
	std::vector<entry> entries_;
};
