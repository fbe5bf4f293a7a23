// Reading and writing the editor information of object types.
#include "objects/editor_entity_info.hpp"

#include <boost/make_shared.hpp>

#include "formula/formula.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace {

// Converts the editor's description of an object type between markup nodes and objects. The entity
// constructor builds one variable record from each "var" child, and its write method nests the
// nodes those records write under "editor_info". Both directions of a variable's type go through
// one table of texts, so an entry added there is both read and written.
struct type_name {
	const char* text;
	editor_variable_info::variable_type type;
};

// In the order the texts are tried.
const type_name type_names[] = {
    {"x", editor_variable_info::type_x},         {"y", editor_variable_info::type_y},
    {"level", editor_variable_info::type_level}, {"label", editor_variable_info::type_label},
    {"text", editor_variable_info::type_text},   {"boolean", editor_variable_info::type_boolean},
};

} // namespace

editor_variable_info::editor_variable_info(const zml::const_node_ptr& node)
    : name_(node->attr("name").str()), type_(type_number), info_(node->attr("info").str()),
      help_(node->attr("help").str()), value_(game_logic::formula::create_optional_formula(node->attr("value")))
{
	const std::string& type_text = node->attr("type").str();
	// A missing or unlisted text matches nothing and leaves the type at type_number, set in the
	// initializer list; "label" gives type_label.
	for (const type_name& t : type_names) {
		if (type_text == t.text) {
			type_ = t.type;
			break;
		}
	}
}

zml::node_ptr editor_variable_info::write() const
{
	zml::node_ptr node(new zml::node("var"));
	node->set_attr("name", zml::value(name_));
	if (!info_.empty()) {
		node->set_attr("info", zml::value(info_));
	}
	// type_number has no table entry, so no "type" attribute is written for it, and reading the
	// node back yields type_number again.
	for (const type_name& t : type_names) {
		if (t.type == type_) {
			node->set_attr("type", zml::value(t.text));
		}
	}
	return node;
}

editor_entity_info::editor_entity_info(const zml::const_node_ptr& node)
    : category_(node->attr("category").str()), help_(node->attr("help").str())
{
	for (zml::const_child_range r = zml::get_child_range(node, "var"); !zml::child_range_empty(r);
	     zml::child_range_advance(r)) {
		vars_.push_back(editor_variable_info(r.first->second));
	}
}

zml::node_ptr editor_entity_info::write() const
{
	zml::node_ptr node(new zml::node("editor_info"));
	node->set_attr("category", zml::value(category_));
	for (const editor_variable_info& v : vars_) {
		node->add_child(v.write());
	}
	return node;
}

// Linear search: with duplicate names the first one read wins, and an unknown name gives null. The
// pointer refers into vars_, so it must not outlive this object.
const editor_variable_info* editor_entity_info::get_var_info(const std::string& var_name) const
{
	for (const editor_variable_info& v : vars_) {
		if (v.variable_name() == var_name) {
			return &v;
		}
	}
	return nullptr;
}
