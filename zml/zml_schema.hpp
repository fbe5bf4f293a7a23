// Schemas of markup elements: which attributes and children an element may
// carry, typed attribute checks, and the conversion of attribute texts to values.
#pragma once

#include <boost/regex.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/variant.hpp"
#include "zml/zml_fwd.hpp"

namespace zml {

struct schema_error {
	explicit schema_error(const std::string& msg) : message(msg) {}
	std::string message;
	// Where the attribute at fault was read ("data/objects/a.cfg line 4"); empty when no attribute is
	// at fault or it was not read from a file.
	std::string place;
};

class schema {
public:
	enum element_rule { ELEMENT_OPTIONAL = 0, ELEMENT_REQUIRED = 1, ELEMENT_REPEATED = 2 };

	// ATTR_UNTYPED marks a declaration whose type text was illegal or looped:
	// the schema file's error was reported when it was read, and every value
	// is refused rather than silently accepted.
	enum attribute_type {
		ATTR_INTEGER = 0,
		ATTR_BOOLEAN = 1,
		ATTR_STRING = 2,
		ATTR_LIST = 3,
		ATTR_FORMULA = 4,
		ATTR_RE = 5,
		ATTR_UNTYPED = 6
	};

	class attribute_info {
	public:
		// Declaration text: "required" or "optional", blanks, a type text.
		explicit attribute_info(const std::string& text);

		void validate(const std::string& name, const std::string& text) const;
		variant to_variant(const std::string& text) const;

		bool optional() const { return optional_; }
		attribute_type type() const { return type_; }
		int list_num_items() const { return list_num_items_; }
		const boost::shared_ptr<attribute_info>& list_element() const { return list_element_; }

	private:
		attribute_info();
		friend struct type_parser;

		bool optional_;
		attribute_type type_;
		boost::shared_ptr<boost::regex> re_;
		boost::shared_ptr<attribute_info> list_element_;
		int list_num_items_;
	};

	// Fills the registries from the schema document's root: its attributes are
	// named types, each child element defines the schema of its name.
	static void init(const const_node_ptr& root);
	// Null when no schema has that id.
	static const schema* get(const std::string& id);

	explicit schema(const const_node_ptr& definition);

	const std::string& id() const { return id_; }

	// Null when the child's declared schema id is not defined; throws
	// schema_error when the child is not declared.
	const schema* get_element_schema(const std::string& name) const;
	void validate_attribute(const std::string& name, const std::string& text) const;
	void validate_node(const const_node_ptr& n) const;
	bool has_attribute(const std::string& name) const;
	bool element_may_repeat(const std::string& name) const;
	variant attribute_to_variant(const std::string& name, const std::string& text) const;

private:
	std::string id_;
	std::string default_prefix_;
	std::map<std::string, attribute_info> attributes_;
	std::map<std::string, std::pair<std::string, element_rule> > elements_;
};

} // namespace zml
