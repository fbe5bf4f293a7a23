// Formula views of markup nodes: attributes, type and child elements, readable with the dot operator.
#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

namespace zml {

// The child elements of a node: "_all" in document order, or those of one name.
class node_elements_callable : public game_logic::formula_callable {
public:
	explicit node_elements_callable(const const_node_ptr& node);
	variant get_value(const std::string& key) const override;

private:
	const_node_ptr node_;
};

// One node: "_type" (its schema's id), "elements", "node", its attributes
// (converted by its schema when it has one), and otherwise its children by
// name. Setting a name writes the value's plain text as an attribute.
class node_callable : public game_logic::formula_callable {
public:
	explicit node_callable(const node_ptr& node);
	~node_callable() override;

	variant get_value(const std::string& key) const override;
	void set_value(const std::string& key, const variant& value) override;

	// The node this view shows, for callers that change its children.
	node* mutable_node() const { return mutable_node_; }

private:
	node* mutable_node_;
	const_node_ptr node_;
	mutable variant elements_value_;
	// Asked for names the schema does not declare as attributes; never
	// handed out in a counted value.
	node_elements_callable elements_;
};

typedef boost::intrusive_ptr<node_callable> node_callable_ptr;
typedef boost::intrusive_ptr<node_elements_callable> node_elements_callable_ptr;

}  // namespace zml
