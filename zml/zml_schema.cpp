// The schema checker: reading the schema document, testing attributes and
// elements against their declarations, converting attribute texts to values.
#include "zml/zml_schema.hpp"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace zml {

namespace {

// Never destroyed: nodes keep pointers to schemas until the very end.
std::map<std::string, schema>& schema_registry()
{
	static std::map<std::string, schema>* registry = new std::map<std::string, schema>;
	return *registry;
}

// Type name -> its text, with the source position of the declaring attribute.
std::map<std::string, value>& named_types()
{
	static std::map<std::string, value>* types = new std::map<std::string, value>;
	return *types;
}

const boost::regex& re_pattern()
{
	static const boost::regex r("re +(.*)");
	return r;
}
const boost::regex& counted_list_pattern()
{
	static const boost::regex r("list *\\[([0-9]+)\\] *(.*)");
	return r;
}
const boost::regex& list_pattern()
{
	static const boost::regex r("list +(.*)");
	return r;
}
const boost::regex& declaration_pattern()
{
	static const boost::regex r("(required|optional) +(.*)");
	return r;
}
const boost::regex& element_pattern()
{
	static const boost::regex r("(optional|required|repeated) ([a-z_]+)");
	return r;
}
const boost::regex& integer_pattern()
{
	static const boost::regex r("-?[0-9]+");
	return r;
}
const boost::regex& boolean_pattern()
{
	static const boost::regex r("(true|false|yes|no)");
	return r;
}
const std::string& default_name()
{
	static const std::string name("default");
	return name;
}

// Named types resolve through at most this many names in a row.
const int max_named_type_depth = 10;
// Any type text nests (through lists and names together) at most this deep,
// so a type that reaches itself through a list item still ends.
const int max_type_nesting = 100;

// Callers count on this not returning: after a bad pattern the next statement would mark the
// declaration ATTR_RE with no new regex in re_, and the attribute_info constructor would go on to
// read groups of a failed match.
void schema_file_error(const std::string& line) { assert_internal::exit_with_report(line); }

// Shared by validate and to_variant, so the items that are counted and checked are the same ones
// that get converted.
std::vector<std::string> list_items(const std::string& text)
{
	return split(text, ',', DROP_EMPTY_PIECES | STRIP_PIECES);
}

std::string where(const value& v)
{
	if (!v.filename()) {
		return std::string();
	}
	std::ostringstream s;
	s << " (" << *v.filename() << (v.filename()->empty() ? "" : " ") << "line " << v.line() << ")";
	return s.str();
}

} // namespace

// Resolves type texts into declarations; friend of attribute_info.
struct type_parser {
	// Names being resolved, outermost first, across list items too.
	std::vector<std::string> path;

	// Fills info from a type text, calling itself for list items and named types. depth counts the
	// names followed in a row and restarts at 0 for a list item; nesting grows on each call and
	// never restarts. On failure it reports and returns with that info's type_ still ATTR_UNTYPED:
	// loading goes on, and validate throws for a text checked against it.
	void parse_attribute_type(const std::string& text, schema::attribute_info& info, int depth, int nesting)
	{
		if (depth == max_named_type_depth || nesting == max_type_nesting) {
			std::cerr << "SCHEMA ERROR: self-referent types recurse too deeply in schema!\n";
			return;
		}
		// -1 means a list of any length; only the counted form sets another number.
		info.list_num_items_ = -1;
		boost::smatch m;
		// Built-in forms are tested before named types, so a named type called "integer" would
		// never be looked up.
		if (text == "integer") {
			info.type_ = schema::ATTR_INTEGER;
		} else if (text == "boolean") {
			info.type_ = schema::ATTR_BOOLEAN;
		} else if (text == "string") {
			info.type_ = schema::ATTR_STRING;
		} else if (text == "formula") {
			info.type_ = schema::ATTR_FORMULA;
		} else if (boost::regex_match(text, m, re_pattern())) {
			const std::string pattern = m[1];
			try {
				info.re_.reset(new boost::regex(pattern));
			} catch (const boost::regex_error& e) {
				std::cerr << "ILLEGAL SCHEMA TYPE: '" << text << "'\n";
				schema_file_error("SCHEMA ERROR: bad regular expression '" + pattern + "': " + e.what() + "\n");
			}
			// Reached only once the pattern has compiled, so re_ is set for an ATTR_RE declaration
			// when validate dereferences it.
			info.type_ = schema::ATTR_RE;
		} else if (boost::regex_match(text, m, counted_list_pattern())) {
			info.type_ = schema::ATTR_LIST;
			info.list_num_items_ = std::atoi(std::string(m[1]).c_str());
			info.list_element_.reset(new schema::attribute_info);
			parse_attribute_type(m[2], *info.list_element_, 0, nesting + 1);
		} else if (boost::regex_match(text, m, list_pattern())) {
			info.type_ = schema::ATTR_LIST;
			info.list_element_.reset(new schema::attribute_info);
			parse_attribute_type(m[1], *info.list_element_, 0, nesting + 1);
		} else {
			const std::map<std::string, value>::const_iterator named = named_types().find(text);
			if (named == named_types().end()) {
				std::cerr << "ILLEGAL SCHEMA TYPE: '" << text << "'\n";
				return;
			}
			// Only a list item's type starts again at depth 0; a name met there
			// that is already being resolved would loop for ever. A plain loop of
			// names is stopped by the depth limit instead.
			for (const std::string& p : depth == 0 ? path : std::vector<std::string>()) {
				// Example: with a = "list a", resolving "a" puts it on path, and the list item "a"
				// arrives at depth 0 and is found there. The item's declaration then stays
				// untyped.
				if (p == text) {
					std::cerr << "SCHEMA ERROR: self-referent types recurse too deeply in schema!\n"
					          << "SCHEMA ERROR: type '" << text << "' refers to itself" << where(named->second)
					          << "\n";
					return;
				}
			}
			path.push_back(text);
			// The same info is passed on, so the name leaves no trace in the result: the
			// declaration becomes whatever the name stands for. With a = "b" and b = "a", depth
			// climbs to max_named_type_depth and the parse stops.
			parse_attribute_type(named->second.str(), info, depth + 1, nesting + 1);
			path.pop_back();
		}
	}
};

schema::attribute_info::attribute_info() : optional_(false), type_(ATTR_UNTYPED), list_num_items_(-1) {}

// Example: "optional list[2] integer" sets optional_ to true and hands "list[2] integer" to the
// type parser, giving ATTR_LIST with two items, each an integer. Named types are resolved here, so
// they must be registered before the declaration is built.
schema::attribute_info::attribute_info(const std::string& text)
    : optional_(false), type_(ATTR_UNTYPED), list_num_items_(-1)
{
	boost::smatch m;
	if (!boost::regex_match(text, m, declaration_pattern())) {
		schema_file_error("ILLEGAL SCHEMA ATTR: '" + text + "'\n");
	}
	optional_ = m[1] == "optional";
	type_parser().parse_attribute_type(m[2], *this, 0, 0);
}

// Returns quietly when the text fits and throws schema_error otherwise. Lists check the item count
// first and then each item against list_element_, under the attribute's own name.
void schema::attribute_info::validate(const std::string& name, const std::string& text) const
{
	switch (type_) {
	case ATTR_INTEGER:
		if (!boost::regex_match(text, integer_pattern())) {
			throw schema_error("Value for attribute " + name + " is " + text + " which is not an integer");
		}
		break;
	case ATTR_BOOLEAN:
		if (!boost::regex_match(text, boolean_pattern())) {
			throw schema_error("Value for attribute " + name + " is " + text + " which is not a boolean.");
		}
		break;
	case ATTR_STRING:
	case ATTR_FORMULA:
		break;
	case ATTR_LIST: {
		const std::vector<std::string> items = list_items(text);
		if (list_num_items_ != -1 && static_cast<std::size_t>(list_num_items_) != items.size()) {
			std::ostringstream msg;
			msg << "Expected " << list_num_items_ << " items in list, but found " << items.size();
			throw schema_error(msg.str());
		}
		for (const std::string& item : items) {
			list_element_->validate(name, item);
		}
		break;
	}
	case ATTR_RE:
		// regex_match demands that the whole text fit the pattern; a match somewhere inside it
		// isn't enough.
		if (!boost::regex_match(text, *re_)) {
			throw schema_error("Value for attribute " + name + " is " + text +
			                   " which is not in the correct format");
		}
		break;
	case ATTR_UNTYPED:
		throw schema_error("Value for attribute " + name + " is " + text +
		                   " which cannot be checked: the schema declares no valid type for it");
	}
}

// Does no checking of its own, so the text should have passed validate: an integer declaration
// turns "abc" into 0 here, where validate would throw.
variant schema::attribute_info::to_variant(const std::string& text) const
{
	switch (type_) {
	case ATTR_INTEGER:
		return variant(std::atoi(text.c_str()));
	case ATTR_BOOLEAN:
		return variant(text == "yes" || text == "true" ? 1 : 0);
	case ATTR_LIST: {
		std::vector<variant> items;
		for (const std::string& item : list_items(text)) {
			items.push_back(list_element_->to_variant(item));
		}
		return variant(&items);
	}
	case ATTR_STRING:
	case ATTR_FORMULA:
	case ATTR_RE:
	case ATTR_UNTYPED:
		break;
	}
	return variant(text);
}

void schema::init(const const_node_ptr& root)
{
	// Named types go in before any definition is read, because building a schema resolves its type
	// names at once. A later call may replace a named type, but declarations already built keep
	// the old meaning.
	for (node::const_attr_iterator i = root->begin_attr(); i != root->end_attr(); ++i) {
		named_types()[i->first] = i->second;
	}
	for (const node_ptr& definition : root->children()) {
		// Built even when the id is taken, so its declarations are still checked.
		schema s(definition);
		// insert leaves an existing entry alone, so the first definition of an id wins and
		// pointers handed out by get still see the same schema.
		schema_registry().insert(std::make_pair(definition->name(), s));
	}
}

const schema* schema::get(const std::string& id)
{
	// The pointer stays valid as more schemas are added, since std::map doesn't move its elements.
	// An unknown id gives nullptr.
	const std::map<std::string, schema>::const_iterator i = schema_registry().find(id);
	return i == schema_registry().end() ? nullptr : &i->second;
}

schema::schema(const const_node_ptr& definition)
    : id_(definition->name()), default_prefix_(definition->attr("default_prefix").str())
{
	for (node::const_attr_iterator i = definition->begin_attr(); i != definition->end_attr(); ++i) {
		const std::string& name = i->first;
		const std::string& text = i->second.str();
		// A leading underscore declares a child element: _item = "repeated thing" allows any
		// number of "item" children, described by the schema "thing". Other names, except
		// default_prefix, declare attributes.
		if (!name.empty() && name[0] == '_') {
			boost::smatch m;
			if (!boost::regex_match(text, m, element_pattern())) {
				schema_file_error("ILLEGAL SCHEMA ELEMENT: '" + text + "'\n");
			}
			const element_rule rule =
			    m[1] == "optional" ? ELEMENT_OPTIONAL : m[1] == "required" ? ELEMENT_REQUIRED : ELEMENT_REPEATED;
			elements_[name.substr(1)] = std::make_pair(std::string(m[2]), rule);
		} else if (name != "default_prefix") {
			// insert wouldn't replace an entry of the same name, so the old one is removed first.
			attributes_.erase(name);
			attributes_.insert(std::make_pair(name, attribute_info(text)));
		}
	}
}

const schema* schema::get_element_schema(const std::string& name) const
{
	const std::map<std::string, std::pair<std::string, element_rule> >::const_iterator i = elements_.find(name);
	if (i == elements_.end()) {
		throw schema_error("Unrecognized element: " + name);
	}
	// The id is looked up on use, not when the definition is read, so schemas may refer to
	// themselves or to ones registered later. The result is nullptr if no schema has that id.
	return get(i->second.first);
}

void schema::validate_attribute(const std::string& name, const std::string& text) const
{
	std::map<std::string, attribute_info>::const_iterator i = attributes_.find(name);
	// An attribute's own declaration takes precedence. Otherwise, with default_prefix "on_" and
	// default = "optional formula", a name such as "on_hit" is checked as a formula; if the schema
	// declares no "default", it is unknown.
	if (i == attributes_.end() && string_starts_with(name, default_prefix_)) {
		i = attributes_.find(default_name());
	}
	if (i == attributes_.end()) {
		throw schema_error("Unknown attribute: " + name);
	}
	i->second.validate(name, text);
}

void schema::validate_node(const const_node_ptr& n) const
{
	// Missing required attributes are reported before bad values, and with no place set here,
	// since there is no value to point to.
	for (const std::map<std::string, attribute_info>::value_type& a : attributes_) {
		if (!a.second.optional() && !n->has_attr(a.first)) {
			throw schema_error("Required attribute " + a.first + " not found");
		}
	}
	for (node::const_attr_iterator i = n->begin_attr(); i != n->end_attr(); ++i) {
		try {
			validate_attribute(i->first, i->second.str());
		} catch (schema_error& e) {
			// Only an empty place is filled in, so a more exact one set earlier is kept. The error
			// is caught by reference, so the bare throw passes on the changed object.
			if (e.place.empty()) {
				e.place = value_place(i->second, std::string());
			}
			throw;
		}
	}
	// Checks only the counts of declared children. Undeclared names aren't noticed here;
	// get_element_schema throws for those.
	for (const std::map<std::string, std::pair<std::string, element_rule> >::value_type& e : elements_) {
		switch (e.second.second) {
		case ELEMENT_REQUIRED:
			if (!n->get_child(e.first)) {
				throw schema_error("Required element " + e.first + " not found");
			}
			break;
		case ELEMENT_OPTIONAL: {
			const_child_range r = get_child_range(n, e.first);
			// The empty test must come first, because std::next on an empty range would step past
			// its end.
			if (!child_range_empty(r) && std::next(r.first) != r.second) {
				throw schema_error("Element " + e.first +
				                   " appears too many times; it should appear at most once.");
			}
			break;
		}
		case ELEMENT_REPEATED:
			break;
		}
	}
}

bool schema::has_attribute(const std::string& name) const { return attributes_.count(name) != 0; }

bool schema::element_may_repeat(const std::string& name) const
{
	const std::map<std::string, std::pair<std::string, element_rule> >::const_iterator i = elements_.find(name);
	// An undeclared name counts as repeatable, so this doesn't tell whether the schema allows the
	// element.
	return i == elements_.end() || i->second.second == ELEMENT_REPEATED;
}

variant schema::attribute_to_variant(const std::string& name, const std::string& text) const
{
	const std::map<std::string, attribute_info>::const_iterator i = attributes_.find(name);
	// Looks only at the attribute's own declaration; a name that validate_attribute accepts
	// through "default" stays plain text.
	return i == attributes_.end() ? variant(text) : i->second.to_variant(text);
}

} // namespace zml
