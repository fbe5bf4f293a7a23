// Movement scripts: the "script" node both ways, beginning a script on its targets, and undoing it.
#include "level/movement_script.hpp"

#include "formula/formula.hpp"
#include "formula/formula_callable.hpp"
#include "objects/object_events.hpp"
#include "zml/zml_node.hpp"

// Reads a "script" node into formulas, writes it back, and swaps event handlers on objects while a
// script runs. begin_execution evaluates each modification's target and passes the entities found
// to modify, which saves each handler before replacing it. The saved handlers live in the
// active_movement_script, whose destructor puts them back, so the caller must hold the returned
// pointer for as long as the changes are to last.
movement_script::movement_script(const zml::const_node_ptr& node, game_logic::function_symbol_table* symbols)
    : id_(node->attr("id").str())
{
	for (const zml::node_ptr& child : node->children()) {
		if (child->name() != "modification") {
			continue;
		}
		modification m;
		m.target = game_logic::formula::create_optional_formula(child->attr("target"), symbols);
		for (zml::node::const_attr_iterator a = child->begin_attr(); a != child->end_attr(); ++a) {
			// The length test leaves out an attribute called just "on_", which names no event;
			// "on_jump" is stored under "jump".
			if (a->first.size() > 3 && a->first.compare(0, 3, "on_") == 0) {
				m.handlers[a->first.substr(3)] =
				    game_logic::formula::create_optional_formula(a->second, symbols);
			}
		}
		modifications_.push_back(m);
	}
}

zml::node_ptr movement_script::write() const
{
	zml::node_ptr res(new zml::node("script"));
	res->set_attr("id", zml::value(id_));
	for (const modification& m : modifications_) {
		zml::node_ptr n(new zml::node("modification"));
		n->set_attr("target", zml::value(m.target ? m.target->str() : std::string()));
		// A null handler still gets its attribute, with empty text, because modify replaces the
		// handler of every event in the map, null or not.
		for (const auto& h : m.handlers) {
			n->set_attr("on_" + h.first, zml::value(h.second ? h.second->str() : std::string()));
		}
		res->add_child(n);
	}
	return res;
}

active_movement_script_ptr movement_script::begin_execution(const game_logic::formula_callable& context) const
{
	// Held from the start: an error in a target puts back what was installed.
	active_movement_script_ptr res(new active_movement_script);
	for (const modification& m : modifications_) {
		if (!m.target) {
			continue;
		}
		const variant targets = m.target->execute(context);
		if (targets.is_null()) {
			continue;
		}
		const std::size_t n = targets.num_elements();
		for (std::size_t i = 0; i != n; ++i) {
			const variant& v = targets[i];
			if (!v.is_callable()) {
				continue;
			}
			const entity* e = dynamic_cast<const entity*>(v.as_callable());
			if (e) {
				res->modify(entity_ptr(const_cast<entity*>(e)), m.handlers);
			}
		}
	}
	return res;
}

void active_movement_script::modify(const entity_ptr& object,
                                    const std::map<std::string, game_logic::const_formula_ptr>& handlers)
{
	entity_mod mod;
	mod.object = object;
	for (const auto& h : handlers) {
		const int id = get_object_event_id(h.first);
		// Must be read before the replacement. If two modifications take an object from h0 to h1
		// to h2, the entries save h0 and h1, and undoing them backwards ends at h0.
		mod.handlers_backup[h.first] = object->get_event_handler(id);
		object->set_event_handler(id, h.second);
	}
	mods_.push_back(mod);
}

active_movement_script::~active_movement_script()
{
	for (auto m = mods_.rbegin(); m != mods_.rend(); ++m) {
		for (const auto& saved : m->handlers_backup) {
			m->object->set_event_handler(get_object_event_id(saved.first), saved.second);
		}
	}
}

void end_movement_scripts(std::vector<active_movement_script_ptr>& stack)
{
	// Popped one by one because a vector's own clearing promises no newest-first order. A script
	// also held elsewhere is undone only when its last holder lets go.
	while (!stack.empty()) {
		stack.pop_back();
	}
}
