// The interface of everything a formula can read or write by name or by slot.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "core/variant.hpp"
#include "formula/formula_fwd.hpp"

namespace game_logic {

enum FORMULA_ACCESS_TYPE { FORMULA_READ_ONLY = 0, FORMULA_WRITE_ONLY = 1, FORMULA_READ_WRITE = 2 };

// One name a callable offers; for display and completion, never for lookup.
struct formula_input {
	std::string name;
	int access;
	explicit formula_input(const std::string& name, int access = FORMULA_READ_WRITE)
	    : name(name), access(access) {}
};

class formula_callable : public reference_counted_object {
public:
	explicit formula_callable(bool has_self = false) : has_self_(has_self) {}
	virtual ~formula_callable() {}

	// How formulas read a name: "self" is the callable itself when it has
	// a self, everything else goes to get_value.
	variant query_value(const std::string& key) const
	{
		if (has_self_ && key == "self") {
			return variant(this);
		}
		return get_value(key);
	}

	bool has_self() const { return has_self_; }

	// The virtual operations, in their slot order. The defaults are defined
	// here so that every layer deriving callables (the markup views among
	// them) links without the formula language itself.
	virtual void get_inputs(std::vector<formula_input>* /*inputs*/) const {}
	virtual void set_value(const std::string& key, const variant& /*value*/)
	{
		std::cerr << "ERROR: cannot set key '" << key << "' on object\n";
	}
	virtual void set_value_by_slot(int slot, const variant& /*value*/)
	{
		std::cerr << "ERROR: cannot set slot '" << slot << "' on object\n";
	}
	// By address: -1, 0 or 1.
	virtual int do_compare(const formula_callable* other) const
	{
		const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(this);
		const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(other);
		return a < b ? -1 : (a == b ? 0 : 1);
	}
	virtual void serialize_to_string(std::string& str) const
	{
		if (unwritable_object_scope::count_one()) {
			str += "null()";
			return;
		}
		std::cerr << "CONTENTS {{{" << str << "}}}\n";
		throw type_error("Tried to serialize type which cannot be serialized");
	}
	virtual variant get_value(const std::string& key) const = 0;
	// Only callables with slot definitions are asked by slot; any other is a
	// broken program, reported and ended with a failure status.
	virtual variant get_value_by_slot(int slot) const
	{
		DATA_ASSERT_LOG(false, "Could not get value by slot from formula callable " << slot);
		return variant();
	}

	// Three-way comparison used when two object values are compared.
	int compare(const formula_callable* other) const { return do_compare(other); }

protected:
	bool has_self_;
};

// A counted reference to the callable when counted references own it, else
// none. Scopes that a function value made inside them may carry past their
// caller keep what they borrow alive this way, without ever releasing a
// callable nobody counts (one that lives on its caller's stack).
inline const_formula_callable_ptr hold_if_counted(const formula_callable& c)
{
	return c.refcount() > 0 ? const_formula_callable_ptr(&c) : const_formula_callable_ptr();
}

}  // namespace game_logic
