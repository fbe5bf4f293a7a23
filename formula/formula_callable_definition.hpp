// Parse-time descriptions of the named slots a kind of callable answers, and their registry by type name.
#pragma once

#include <string>
#include <vector>

#include "formula/formula_fwd.hpp"

namespace game_logic
{

class formula_callable_definition
{
  public:
	struct entry {
		entry() : type_definition(nullptr) {}
		explicit entry(const std::string& id) : id(id), type_definition(nullptr) {}
		std::string id;
		// Member access on a value of this slot is parsed against it; borrowed.
		const formula_callable_definition* type_definition;
		// Set only when the entry owns its type definition.
		formula_callable_definition_ptr type_definition_holder;
	};

	virtual ~formula_callable_definition();
	virtual int get_slot(const std::string& name) const = 0;
	virtual const entry* get_entry(int slot) const = 0;
	virtual entry* get_modifiable_entry(int slot);
	virtual int num_slots() const = 0;
};

// A definition with one slot per name, in the given order.
formula_callable_definition_ptr create_formula_callable_definition(const std::string* first,
                                                                   const std::string* last);
formula_callable_definition_ptr create_formula_callable_definition(const std::vector<std::string>& names);

// Borrowed definitions by type name; returns the registration count so far.
int register_formula_callable_definition(const std::string& type_name,
                                         const formula_callable_definition* def);
const formula_callable_definition* get_formula_callable_definition(const std::string& type_name);
// Forgets the name's registration when it is still def (a dying owner takes
// back only its own); answers whether it did.
bool unregister_formula_callable_definition(const std::string& type_name, const formula_callable_definition* def);

} // namespace game_logic
