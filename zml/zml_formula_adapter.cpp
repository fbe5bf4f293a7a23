// Node views for formulas: attribute reads converted by the node's schema, children as further views.
#include "zml/zml_formula_adapter.hpp"

#include <vector>

#include "core/asserts.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_schema.hpp"

namespace zml {

namespace {

// Views of children are made over changeable nodes, so that formulas (and
// the modifier) can write through them; the tree below a view is only ever
// reached through nodes that some owner holds as changeable.
variant node_view(const const_node_ptr& n) {
	return variant(new node_callable(boost::const_pointer_cast<node>(n)));
}

}  // namespace

node_elements_callable::node_elements_callable(const const_node_ptr& n) : formula_callable(true), node_(n) {}

variant node_elements_callable::get_value(const std::string& key) const {
	ASSERT_LOG(node_.get() != nullptr, "node view over a null node");
	if(key == "_all") {
		std::vector<variant> items;
		items.reserve(node_->children().size());
		for(const node_ptr& child : node_->children()) {
			items.push_back(node_view(child));
		}
		return variant(&items);
	}
	const schema* s = node_->get_schema();
	if(s == nullptr || s->element_may_repeat(key)) {
		std::vector<variant> items;
		for(auto range = node_->child_equal_range(key); range.first != range.second; ++range.first) {
			items.push_back(node_view(range.first->second));
		}
		// Children are kept by name in insertion order, which is document order.
		if(items.empty() && s == nullptr) {
			return variant();
		}
		return variant(&items);
	}
	const const_node_ptr child = node_->get_child(key);
	return child ? node_view(child) : variant();
}

node_callable::node_callable(const node_ptr& n)
    : formula_callable(true), mutable_node_(n.get()), node_(n), elements_(n) {
	// Never handed out by count: this reference keeps it alive while the view lives.
	elements_.add_ref();
}

node_callable::~node_callable() {}

variant node_callable::get_value(const std::string& key) const {
	ASSERT_LOG(node_.get() != nullptr, "node view over a null node");
	const schema* s = node_->get_schema();
	if(key == "_type") {
		return s ? variant(s->id()) : variant();
	}
	if(key == "elements") {
		if(elements_value_.is_null()) {
			elements_value_ = variant(new node_elements_callable(node_));
		}
		return elements_value_;
	}
	if(key == "node") {
		return variant(this);
	}
	if(s == nullptr || s->has_attribute(key)) {
		const value& v = node_->attr(key);
		if(s) {
			return s->attribute_to_variant(key, v.str());
		}
		return v.str().empty() ? variant() : variant(v.str());
	}
	// "self" here would hand out the embedded view, which no count may own;
	// the separately owned elements view stands in for it.
	if(key == "self") {
		return get_value("elements");
	}
	return elements_.get_value(key);
}

void node_callable::set_value(const std::string& key, const variant& v) {
	ASSERT_LOG(mutable_node_ != nullptr, "mutable_node_");
	mutable_node_->set_attr(key, value(v.string_cast(), nullptr, -1));
}

}  // namespace zml
