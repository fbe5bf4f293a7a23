// Scopes layered over a caller's callable: chained lookup, a value's members, and user-function arguments by
// slot.
#include "formula/formula_callable_utils.hpp"

#include <iostream>

#include "core/asserts.hpp"
#include "formula/formula_fwd.hpp"

namespace game_logic
{

formula_callable_with_backup::~formula_callable_with_backup() {}

void formula_callable_with_backup::get_inputs(std::vector<formula_input>* inputs) const
{
	main_.get_inputs(inputs);
	backup_.get_inputs(inputs);
}

variant formula_callable_with_backup::get_value(const std::string& key) const
{
	variant result = main_.query_value(key);
	if (result.is_null()) {
		return backup_.query_value(key);
	}
	return result;
}

formula_variant_callable_with_backup::~formula_variant_callable_with_backup() {}

void formula_variant_callable_with_backup::get_inputs(std::vector<formula_input>* inputs) const
{
	backup_.get_inputs(inputs);
}

variant formula_variant_callable_with_backup::get_value(const std::string& key) const
{
	variant result = var_.get_member(key);
	if (result.is_null()) {
		return backup_.query_value(key);
	}
	return result;
}

slot_formula_callable::~slot_formula_callable() {}

variant slot_formula_callable::get_value(const std::string& key) const
{
	if (names_ != nullptr) {
		for (size_t k = 0; k != names_->size() && k != values_.size(); ++k) {
			if ((*names_)[k] == key) {
				return values_[k];
			}
		}
	}
	if (!fallback_) {
		// A body read a name it was not given: a mistake in a data file, so it
		// fails the formula rather than the program, told where the body is.
		const std::string place = last_executed_formula_place();
		std::cerr << "ERROR: " << (place.empty() ? std::string() : place + ": ") << "GET VALUE " << key
		          << " FROM SLOT CALLABLE\n";
		throw formula_error();
	}
	return fallback_->query_value(key);
}

variant slot_formula_callable::get_value_by_slot(int slot) const
{
	ASSERT_INDEX_INTO_VECTOR(slot, values_);
	return values_[slot];
}

} // namespace game_logic
