// A callable over a name-to-value map with an optional fallback: the usual way to pass names into a formula.
#pragma once

#include <map>
#include <string>

#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

namespace game_logic
{

class map_formula_callable : public formula_callable
{
  public:
	// The fallback is borrowed, not counted: it must outlive this callable.
	explicit map_formula_callable(const formula_callable* fallback = nullptr);
	explicit map_formula_callable(const std::map<std::string, variant>& values);
	// Every attribute's text read back as a formula value.
	explicit map_formula_callable(const zml::const_node_ptr& node);
	~map_formula_callable() override;

	map_formula_callable& add(const std::string& key, const variant& value);
	// Stays valid while the entry exists, so loops can rebind without a lookup.
	variant& get_or_add(const std::string& key);

	// From now on the fallback lives at least as long as this callable (when
	// counted references own it): for scopes that closures made inside them
	// may carry beyond the life of whoever lent the fallback.
	void keep_fallback_alive();

	// Sets one attribute per entry to the value's formula text, as
	// set_stored_value writes it for the owner, each entry being one of what.
	void write(const zml::node_ptr& node, const std::string& owner = std::string(),
	           const char* what = "variable") const;

	void get_inputs(std::vector<formula_input>* inputs) const override;
	void set_value(const std::string& key, const variant& value) override;
	variant get_value(const std::string& key) const override;

	const std::map<std::string, variant>& values() const { return values_; }

  private:
	std::map<std::string, variant> values_;
	const formula_callable* fallback_;
	const_formula_callable_ptr fallback_holder_;
};

} // namespace game_logic
