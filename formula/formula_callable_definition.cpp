// The simple slot table and the process-wide registry of callable definitions.
#include "formula/formula_callable_definition.hpp"

#include <map>

#include "core/thread.hpp"

namespace game_logic
{

formula_callable_definition::~formula_callable_definition() {}

formula_callable_definition::entry* formula_callable_definition::get_modifiable_entry(int)
{
	return nullptr;
}

namespace
{

class simple_definition : public formula_callable_definition
{
  public:
	int get_slot(const std::string& name) const override
	{
		for (size_t n = 0; n != entries_.size(); ++n) {
			if (entries_[n].id == name) {
				return static_cast<int>(n);
			}
		}
		return -1;
	}
	const entry* get_entry(int slot) const override
	{
		if (slot < 0 || static_cast<size_t>(slot) >= entries_.size()) {
			return nullptr;
		}
		return &entries_[slot];
	}
	entry* get_modifiable_entry(int slot) override
	{
		if (slot < 0 || static_cast<size_t>(slot) >= entries_.size()) {
			return nullptr;
		}
		return &entries_[slot];
	}
	int num_slots() const override { return static_cast<int>(entries_.size()); }

	void add(const std::string& id) { entries_.push_back(entry(id)); }

  private:
	std::vector<entry> entries_;
};

// Object types register their definitions on level loader threads as well as
// on the main thread, while formulas are parsed on both: one lock guards the
// map and the count.
struct definition_registry {
	threading::mutex mutex;
	std::map<std::string, const formula_callable_definition*> defs;
	int registrations = 0;
};

// Never destroyed: object types held by other statics (the GUI script cache's
// dummy object, the type cache) withdraw their registration when those go at
// exit, whatever order the statics are torn down in.
definition_registry& registry()
{
	static definition_registry* const r = new definition_registry;
	return *r;
}

} // namespace

formula_callable_definition_ptr create_formula_callable_definition(const std::string* first,
                                                                   const std::string* last)
{
	simple_definition* def = new simple_definition;
	formula_callable_definition_ptr result(def);
	for (; first != last; ++first) {
		def->add(*first);
	}
	return result;
}

formula_callable_definition_ptr create_formula_callable_definition(const std::vector<std::string>& names)
{
	return create_formula_callable_definition(names.data(), names.data() + names.size());
}

int register_formula_callable_definition(const std::string& type_name, const formula_callable_definition* def)
{
	definition_registry& r = registry();
	threading::lock l(r.mutex);
	r.defs[type_name] = def;
	return ++r.registrations;
}

bool unregister_formula_callable_definition(const std::string& type_name, const formula_callable_definition* def)
{
	definition_registry& r = registry();
	threading::lock l(r.mutex);
	auto i = r.defs.find(type_name);
	if (i == r.defs.end() || i->second != def) {
		return false;
	}
	r.defs.erase(i);
	return true;
}

const formula_callable_definition* get_formula_callable_definition(const std::string& type_name)
{
	definition_registry& r = registry();
	threading::lock l(r.mutex);
	auto i = r.defs.find(type_name);
	return i == r.defs.end() ? nullptr : i->second;
}

} // namespace game_logic
