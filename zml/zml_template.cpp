// Markup templates: the registry shared by all parses and the expansion of calls.
#include "zml/zml_template_internal.hpp"

#include <map>

#include "core/asserts.hpp"
#include "core/thread.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace zml {

namespace {

// Keeps template definitions in a map guarded by one mutex and expands calls by substituting
// argument texts through a definition's node tree. A call passes a count check, then
// expand_template recurses through the children and runs replace_arguments on each attribute text.
// Expansion reads the tree without the lock, and its result can share nodes with the definition,
// so editing a result in place can alter the definition too.
typedef std::map<std::string, zml_template_ptr> template_map;

// Never destroyed: a loader thread may still look a template up while the
// program exits.
template_map& template_registry()
{
	static template_map* registry = new template_map;
	return *registry;
}

threading::mutex& template_registry_mutex()
{
	static threading::mutex* m = new threading::mutex;
	return *m;
}

// Built during static initialisation, before any thread can race for it.
const int force_registry_construction = (template_registry(), template_registry_mutex(), 0);

} // namespace

void store_template(const std::string& name, const zml_template_ptr& t)
{
	threading::lock lck(template_registry_mutex());
	template_registry()[name] = t;
}

zml_template_ptr find_template(const std::string& name)
{
	threading::lock lck(template_registry_mutex());
	const template_map::const_iterator i = template_registry().find(name);
	// The pointer is copied while the lock is held, so a later store_template under this name
	// leaves the caller's definition alive.
	return i == template_registry().end() ? zml_template_ptr() : i->second;
}

node_ptr call_template(const zml_template& t, const std::vector<std::string>& arg_values)
{
	if (arg_values.size() != t.arg_names.size()) {
		throw parse_error("incorrect number of arguments when calling '" + t.node->name() + "'\n");
	}
	return expand_template(t.node, t.arg_names, arg_values);
}

node_ptr expand_template(const node_ptr& source, const std::vector<std::string>& arg_names,
                         const std::vector<std::string>& arg_values)
{
	ASSERT_LOG(arg_names.size() == arg_values.size(), "arg_names.size() == arg_values.size()");

	std::vector<node_ptr> children;
	children.reserve(source->children().size());
	bool changed = false;
	for (const node_ptr& child : source->children()) {
		children.push_back(expand_template(child, arg_names, arg_values));
		// Comparing pointers is enough, because an expansion that replaced nothing returns the
		// very node it was given.
		changed = changed || children.back() != child;
	}

	std::map<std::string, std::string> new_texts;
	std::string replaced;
	for (node::const_attr_iterator i = source->begin_attr(); i != source->end_attr(); ++i) {
		if (replace_arguments(i->second.str(), arg_names, arg_values, replaced)) {
			new_texts[i->first] = replaced;
		}
	}

	if (!changed && new_texts.empty()) {
		return source;
	}

	node_ptr result(new node(source->name()));
	for (node::const_attr_iterator i = source->begin_attr(); i != source->end_attr(); ++i) {
		const std::map<std::string, std::string>::const_iterator n = new_texts.find(i->first);
		// An untouched attribute passes on its existing value object; a replaced one is built from
		// the new text alone.
		result->set_attr(i->first, n == new_texts.end() ? i->second : value(n->second));
	}
	for (const node_ptr& child : children) {
		result->add_child(child);
	}
	return result;
}

bool replace_arguments(const std::string& text, const std::vector<std::string>& arg_names,
                       const std::vector<std::string>& arg_values, std::string& output)
{
	ASSERT_LOG(arg_names.size() == arg_values.size(), "arg_names.size() == arg_values.size()");
	output = text;
	bool replaced = false;
	// Each placeholder is searched in the output of the earlier ones, so order matters: with {a} =
	// "{b}" and {b} = "2", the text "{a}" ends as "2", but a "{a}" brought in by {b} would stay.
	for (std::size_t n = 0; n != arg_names.size(); ++n) {
		const std::string& name = arg_names[n];
		// An empty name matches at every position without moving from forward, so the loop below
		// would never end.
		if (name.empty()) {
			continue;
		}
		std::string::size_type pos = output.find(name);
		if (pos == std::string::npos) {
			continue;
		}
		// Built afresh in one pass; the search resumes after each inserted text,
		// so a value holding its own placeholder cannot make this run forever.
		std::string next;
		std::string::size_type from = 0;
		while (pos != std::string::npos) {
			// For "x{a}y{a}" with the value 7, the matches at 1 and 5 append "x", "7", "y", "7",
			// and from ends at 8, leaving an empty tail.
			next.append(output, from, pos - from);
			next += arg_values[n];
			from = pos + name.size();
			pos = output.find(name, from);
		}
		next.append(output, from, std::string::npos);
		output.swap(next);
		// Set on any match, even when the inserted value equals the placeholder, so the node is
		// still rebuilt.
		replaced = true;
	}
	return replaced;
}

} // namespace zml
