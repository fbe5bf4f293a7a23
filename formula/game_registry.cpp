// Game-wide variables that scripts of every object share and the preferences file keeps.
#include "formula/game_registry.hpp"

#include <boost/intrusive_ptr.hpp>

#include "zml/zml_node.hpp"

game_registry::game_registry()
    : game_logic::formula_callable(true), values_(new game_logic::map_formula_callable) {}

game_registry& game_registry::instance() {
	// Function-local static: the first call is guarded, so two threads get
	// the same registry. The reference is the program's, dropped at exit.
	static const boost::intrusive_ptr<game_registry> registry(new game_registry);
	return *registry;
}

void game_registry::write_contents(const zml::node_ptr& node) const
{
	values_->write(node, "the registry", "variable");
}

void game_registry::set_contents(const zml::const_node_ptr& node) {
	// Every attribute is read before anything is replaced.
	values_.reset(new game_logic::map_formula_callable(node));
}

variant game_registry::get_value(const std::string& key) const { return values_->get_value(key); }

void game_registry::set_value(const std::string& key, const variant& value) { values_->add(key, value); }
