// Markup templates: the process-wide registry of definitions and the expansion of a call.
#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "zml/zml_fwd.hpp"

namespace zml {

struct zml_template {
	node_ptr node;
	// The placeholders in definition order, each the argument name in braces ("{x}").
	std::vector<std::string> arg_names;
};

typedef boost::shared_ptr<zml_template> zml_template_ptr;

// Stores (or replaces) a definition under its template name; takes the
// registry lock for the store only.
void store_template(const std::string& name, const zml_template_ptr& t);
// The definition of that name, or null; the lock is released before returning.
zml_template_ptr find_template(const std::string& name);

// Expands a call: throws parse_error (no location) when the number of values
// differs from the number of placeholders.
node_ptr call_template(const zml_template& t, const std::vector<std::string>& arg_values);
// Unchanged subtrees are shared with the source, not copied; may return the source itself.
node_ptr expand_template(const node_ptr& source, const std::vector<std::string>& arg_names,
                         const std::vector<std::string>& arg_values);
// True when a placeholder was replaced; output holds the new text either way.
bool replace_arguments(const std::string& text, const std::vector<std::string>& arg_names,
                       const std::vector<std::string>& arg_values, std::string& output);

} // namespace zml
