// Applying modifier rules: each rule's target formula picks node views, then the rule changes them.
#include "zml/zml_modifier.hpp"

#include "core/string_utils.hpp"
#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "zml/zml_formula_adapter.hpp"
#include "zml/zml_node.hpp"

namespace zml {

namespace {

// An absent attribute reads as the empty value, so a rule may leave out any of its lists.
std::vector<std::string> name_list(const node& n, const std::string& attr) {
	return split(n.attr(attr).str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES);
}

// The attributes of a "set" or "set_str" element, "_target" left out.
template <typename MakeFormula>
modifier::rule attribute_rule(const node& n, MakeFormula make) {
	// The caller's make turns each attribute value into a formula, which is all that differs
	// between "set" and "set_str". The formulas land in a map, so they later run in name order.
	modifier::rule r;
	r.target_formula.reset(new game_logic::formula(n.attr("_target")));
	for(node::const_attr_iterator i = n.begin_attr(); i != n.end_attr(); ++i) {
		if(i->first != "_target") {
			r.attribute_formulas[i->first] = make(i->second);
		}
	}
	return r;
}

// Lists are walked recursively, so a target formula may return nested lists. A result that is
// neither a list nor a callable is skipped without an error.
void apply_rule(const variant& target, const modifier::rule& r) {
	if(target.is_list()) {
		// A copy of the list: formulas below may change what the value shares.
		const std::vector<variant> items = target.as_list();
		for(const variant& item : items) {
			apply_rule(item, r);
		}
		return;
	}
	if(!target.is_callable()) {
		return;
	}
	game_logic::formula_callable* obj = target.mutable_callable();
	// Only a view of a node can gain or lose children; other callables just have their attributes
	// set below.
	if(const node_callable* view = dynamic_cast<const node_callable*>(obj)) {
		node* n = view->mutable_node();
		for(const std::string& name : r.children_to_add) {
			n->add_child(node_ptr(new node(name)));
		}
		for(const std::string& name : r.children_to_add_once) {
			// Looked up again for each name, so a name listed twice is still added once.
			if(!n->get_child(name)) {
				n->add_child(node_ptr(new node(name)));
			}
		}
		for(const std::string& name : r.children_to_remove) {
			// get_child finds one child at a time, so this repeats until none of that name is
			// left. Removal comes after both kinds of adding: a name in "add" and "remove" ends up
			// absent.
			while(node_ptr child = n->get_child(name)) {
				n->erase_child(child);
			}
		}
	}
	for(const auto& entry : r.attribute_formulas) {
		// Each formula runs with the target itself as its context, after the previous result was
		// set: with attributes a and b, b is computed once a has been assigned.
		obj->set_value(entry.first, entry.second->execute(*obj));
	}
}

}  // namespace

// The element must not be null. Within one kind the rules keep their document order, since equal
// names do in the child index.
modifier::modifier(const const_node_ptr& n) {
	for(auto i = n->child_lower_bound("children"); i != n->child_upper_bound("children"); ++i) {
		const node& child = *i->second;
		rule r;
		r.target_formula.reset(new game_logic::formula(child.attr("_target")));
		r.children_to_add = name_list(child, "add");
		r.children_to_add_once = name_list(child, "add_if_not_present");
		r.children_to_remove = name_list(child, "remove");
		rules_.push_back(r);
	}
	for(auto i = n->child_lower_bound("set"); i != n->child_upper_bound("set"); ++i) {
		rules_.push_back(attribute_rule(*i->second, [](const value& v) {
			return game_logic::formula_ptr(new game_logic::formula(v));
		}));
	}
	for(auto i = n->child_lower_bound("set_str"); i != n->child_upper_bound("set_str"); ++i) {
		rules_.push_back(attribute_rule(
		    *i->second, [](const value& v) { return game_logic::formula::create_string_formula(v.str()); }));
	}
}

void modifier::modify(const node_ptr& root) const {
	// Held here so that the view outlives all the rules, which share it.
	const boost::intrusive_ptr<node_callable> view(new node_callable(root));
	for(const rule& r : rules_) {
		// Each target is evaluated just before its rule is applied, so a later rule can select
		// children that an earlier one added.
		apply_rule(r.target_formula->execute(*view), r);
	}
}

}  // namespace zml
