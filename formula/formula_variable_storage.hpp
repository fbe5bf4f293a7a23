// The named variables of an object: a callable that formulas read and assign by name or by slot.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

namespace game_logic {

// The most text a value kept in markup may write (an object's variable or
// tag, a level's variable): a list that holds one list many times over is
// small in memory and writes text doubling with each level.
const std::size_t max_stored_value_text = 16 * 1024 * 1024;

// The value's formula text for markup under the name; one writing more than
// max_stored_value_text is written as null() instead, said on standard error
// and kept for unstored_value.
std::string stored_value_text(const variant& v, const std::string& name);

// The name of the first value written as null() since the last call (empty
// when none), and forgets it: a saved game holding one is no save to go on
// from.
std::string unstored_value();

// A stored value (v, read under the name) whose text nests lists or maps
// deeper than a value may, which no save writes: said on standard error with
// the file and line it was read from. The value is kept as its text.
void tell_stored_value_too_deep(const zml::value& v, const std::string& name);

// Names kept in markup as attribute names (a variable's, a tag's) are one or
// more letters, digits and '_', the names the parser reads back. Any other is
// refused where a formula sets it: "ERROR: ", the formula's place, and what
// the name is (what: "variable", "tag") on standard error, then formula_error.
void check_stored_name(const std::string& name, const char* what);

// Every name keeps the slot it got when it was first added (slots follow the
// order of first addition, without gaps); every walk over the variables
// (writing, comparing, listing, adding another storage) goes in name order.
class formula_variable_storage : public formula_callable {
public:
	formula_variable_storage();
	explicit formula_variable_storage(const std::map<std::string, variant>& m);

	void add(const std::string& key, const variant& value);
	void add(const formula_variable_storage& other);

	// Same number of variables and, in name order, equal names and values.
	bool equal_to(const std::map<std::string, variant>& m) const;

	// One attribute per variable holding the value's formula-syntax text.
	void write(const zml::node_ptr& node) const;
	// Adds every attribute of the node, its text read back as a value.
	void read(const zml::const_node_ptr& node);

	// Takes away the variable added last, when that is the one named: the undo of
	// setting a variable the storage did not have. No other slot moves.
	bool remove_newest(const std::string& key);

	// Slot of a name, -1 when the storage lacks it.
	int get_slot(const std::string& key) const;
	int num_slots() const { return static_cast<int>(values_.size()); }

	void get_inputs(std::vector<formula_input>* inputs) const override;
	void set_value(const std::string& key, const variant& value) override;
	void set_value_by_slot(int slot, const variant& value) override;
	variant get_value(const std::string& key) const override;
	variant get_value_by_slot(int slot) const override;

private:
	std::vector<variant> values_;
	std::map<std::string, int> slots_;
};

typedef boost::intrusive_ptr<formula_variable_storage> formula_variable_storage_ptr;
typedef boost::intrusive_ptr<const formula_variable_storage> const_formula_variable_storage_ptr;

}  // namespace game_logic
