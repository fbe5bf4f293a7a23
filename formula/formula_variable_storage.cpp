// Variables by name and by slot, with their markup form.
#include "formula/formula_variable_storage.hpp"

#include <iostream>
#include <set>

#include "core/string_utils.hpp"
#include "formula/formula.hpp"

#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace game_logic {

void read_stored_value(variant& v, const zml::value& text, const std::string& name)
{
	const reading_place_scope reading(text, name);
	if (!v.serialize_from_string(text.str())) {
		std::cerr << zml::value_place(text, "a stored value") << ": the value of '" << name
		          << "' nests lists or maps more than " << max_value_depth << " deep: kept as its text\n";
	}
}

bool is_stored_name(const std::string& name)
{
	bool fits = !name.empty();
	for (const char c : name) {
		fits =
		    fits && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
	}
	return fits;
}

namespace
{
// Per thread: each thread that writes markup has its own.
thread_local std::string first_unstored_value;
// Per thread: the owner, kind and name of each value already told as left
// out of a save or written null() for what it holds.
thread_local std::set<std::string> told_unsaved;

// The value's formula text under the name; one writing more than
// max_stored_value_text is null(), said and kept for unstored_value.
std::string stored_value_text(const variant& v, const std::string& name)
{
	std::string text;
	if (v.serialize_to_string_within(text, max_stored_value_text)) {
		return text;
	}
	std::cerr << "ERROR: the value of '" << name << "' writes more than " << max_stored_value_text
	          << " characters: null() is written for it\n";
	if (first_unstored_value.empty()) {
		first_unstored_value = name;
	}
	return "null()";
}

// Whether the owner's value of the name has not been told yet; it is from now.
// A save made every minute says each once: what is kept grows with the names
// held, never with the saves.
bool first_told(const std::string& owner, const char* what, const std::string& name)
{
	return told_unsaved.insert(owner + '\n' + what + '\n' + name).second;
}
} // namespace

void set_stored_value(zml::node& node, const std::string& owner, const char* what, const std::string& name,
                      const variant& v)
{
	const std::string whose = owner.empty() ? std::string() : owner + ": ";
	if (!is_stored_name(name)) {
		if (first_told(owner, what, name)) {
			std::cerr << "ERROR: " << whose << "the " << what << " name '" << message_quote(name)
			          << "' is not one a save can hold (letters, digits and '_' only): it is left out\n";
		}
		return;
	}
	unwritable_object_scope unwritable;
	std::string text = stored_value_text(v, name);
	if (unwritable.count() != 0) {
		if (first_told(owner, what, name)) {
			std::cerr << "ERROR: " << whose << "the " << what << " '" << name
			          << "' holds an object a save cannot write: null() is written for it\n";
		}
		text = "null()";
	}
	node.set_attr(name, zml::value(text, nullptr, -1));
}

std::string unstored_value()
{
	std::string name;
	name.swap(first_unstored_value);
	return name;
}

formula_variable_storage::formula_variable_storage() : formula_callable(true) {}

formula_variable_storage::formula_variable_storage(const std::map<std::string, variant>& m)
    : formula_callable(true) {
	for(const auto& entry : m) {
		add(entry.first, entry.second);
	}
}

void formula_variable_storage::add(const std::string& key, const variant& value) {
	const auto i = slots_.find(key);
	if(i != slots_.end()) {
		values_[i->second] = value;
		return;
	}
	slots_.insert(std::make_pair(key, static_cast<int>(values_.size())));
	values_.push_back(value);
}

void formula_variable_storage::add(const formula_variable_storage& other) {
	if(&other == this) {
		return;
	}
	for(const auto& entry : other.slots_) {
		add(entry.first, other.values_[entry.second]);
	}
}

bool formula_variable_storage::equal_to(const std::map<std::string, variant>& m) const {
	if(m.size() != slots_.size()) {
		return false;
	}
	auto j = m.begin();
	for(auto i = slots_.begin(); i != slots_.end(); ++i, ++j) {
		if(i->first != j->first || values_[i->second] != j->second) {
			return false;
		}
	}
	return true;
}

void formula_variable_storage::write(const zml::node_ptr& node, const std::string& owner) const
{
	for(const auto& entry : slots_) {
		set_stored_value(*node, owner, "variable", entry.first, values_[entry.second]);
	}
}

void formula_variable_storage::read(const zml::const_node_ptr& node) {
	if(!node) {
		return;
	}
	for(zml::node::const_attr_iterator i = node->begin_attr(); i != node->end_attr(); ++i) {
		variant v;
		read_stored_value(v, i->second, i->first);
		add(i->first, v);
	}
}

bool formula_variable_storage::remove_newest(const std::string& key) {
	const auto i = slots_.find(key);
	if(i == slots_.end() || i->second + 1 != static_cast<int>(values_.size())) {
		return false;
	}
	slots_.erase(i);
	values_.pop_back();
	return true;
}

int formula_variable_storage::get_slot(const std::string& key) const {
	const auto i = slots_.find(key);
	return i == slots_.end() ? -1 : i->second;
}

void formula_variable_storage::get_inputs(std::vector<formula_input>* inputs) const {
	for(const auto& entry : slots_) {
		inputs->push_back(formula_input(entry.first, FORMULA_READ_WRITE));
	}
}

void formula_variable_storage::set_value(const std::string& key, const variant& value)
{
	add(key, value);
}

// Callers only pass slots they were given; a slot the storage lacks is
// reported and ignored rather than written outside the values.
void formula_variable_storage::set_value_by_slot(int slot, const variant& value) {
	if(slot < 0 || slot >= static_cast<int>(values_.size())) {
		std::cerr << "ERROR: variable slot " << slot << " out of range (" << values_.size() << " variables)\n";
		return;
	}
	values_[slot] = value;
}

variant formula_variable_storage::get_value(const std::string& key) const {
	const auto i = slots_.find(key);
	return i == slots_.end() ? variant() : values_[i->second];
}

variant formula_variable_storage::get_value_by_slot(int slot) const {
	if(slot < 0 || slot >= static_cast<int>(values_.size())) {
		std::cerr << "ERROR: variable slot " << slot << " out of range (" << values_.size() << " variables)\n";
		return variant();
	}
	return values_[slot];
}

}  // namespace game_logic
