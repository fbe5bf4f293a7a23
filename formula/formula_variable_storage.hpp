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

// The name of the first value written as null() since the last call (empty
// when none), and forgets it: a saved game holding one is no save to go on
// from.
std::string unstored_value();

// Reads a stored value's text (an attribute of the name) into v, as
// variant::serialize_from_string does. A text nesting lists or maps deeper
// than a value may, which no save writes, is said on standard error with the
// file and line it was read from, and kept as its text; a type error met
// evaluating it ends the program naming them too.
void read_stored_value(variant& v, const zml::value& text, const std::string& name);

// Whether the name is one markup reads back as an attribute name: one or more
// letters, digits and '_'.
bool is_stored_name(const std::string& name);

// Sets the attribute of the name on the node to the value's text as the markup
// reads it back. A formula may name a variable or a tag anything and hold any
// value in it; a save must still be made of what it can write, so:
// - a name that is no attribute name is left out;
// - a value holding an object with no text of its own (a command, a
//   mapping()) is written null();
// each said once a run for the owner ("the object of type 'moth'", "the
// level 'pond.cfg'") and name, with what (a "variable", a "tag"), on standard
// error. A value writing more than max_stored_value_text is written null(),
// said on standard error each time and kept for unstored_value.
void set_stored_value(zml::node& node, const std::string& owner, const char* what, const std::string& name,
                      const variant& v);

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

	// One attribute per variable holding the value's formula-syntax text, as
	// set_stored_value writes it for the owner.
	void write(const zml::node_ptr& node, const std::string& owner = std::string()) const;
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
