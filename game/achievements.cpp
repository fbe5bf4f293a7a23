// The achievement catalogue, read once from "data/achievements.cfg", and attaining achievements.
#include "game/achievements.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

#include "core/filesystem.hpp"
#include "core/i18n.hpp"
#include "core/string_utils.hpp"
#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "game/achievements_internal.hpp"
#include "game/preferences.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

namespace {

// Looks achievements up in a catalogue read on first use, and records attained ids in the registry
// of the preferences. Each half has its own function-local cache: get fills the catalogue map,
// while attain loads the id list from the registry's comma-separated text and stores the whole
// list again after a new id. The two halves do not consult each other. After reset_caches the next
// get or attain goes back to its source.
const char* const catalogue_file = "data/achievements.cfg";
const char* const registry_key = "achievements";

std::map<std::string, achievement_ptr>& cache()
{
	static std::map<std::string, achievement_ptr> c;
	return c;
}

struct attained_list {
	attained_list() : loaded(false) {}
	bool loaded;
	std::vector<std::string> ids;
};

attained_list& attained()
{
	static attained_list a;
	return a;
}

// A missing file gives an empty catalogue quietly; a malformed one is
// reported once. Either way an entry under the empty id marks it as read.
zml::node_ptr read_catalogue()
{
	if (!file_exists(catalogue_file)) {
		return zml::node_ptr();
	}
	try {
		return zml::parse_zml_from_file(catalogue_file);
	} catch (const zml::parse_error& e) {
		std::cerr << "ERROR: COULD NOT READ ACHIEVEMENTS: " << e.message << "\n";
		return zml::node_ptr();
	}
}

void load_catalogue()
{
	const zml::node_ptr doc = read_catalogue();
	if (!doc) {
		cache()[std::string()] = achievement_ptr();
		return;
	}
	for (zml::child_range r = zml::get_child_range(doc, "achievement"); !zml::child_range_empty(r);
	     zml::child_range_advance(r)) {
		achievement_ptr a(new achievement(r.first->second));
		// A later element with the same id replaces the earlier one.
		cache()[a->id()] = a;
	}
}

void load_attained()
{
	attained_list& list = attained();
	// Set whatever the registry holds, so a value that is absent or no string counts as an empty
	// list and is not asked for again.
	list.loaded = true;
	list.ids.clear();
	const variant value = preferences::registry()->query_value(registry_key);
	if (value.is_string()) {
		list.ids = split(value.as_string(), ',', DROP_EMPTY_PIECES | STRIP_PIECES);
		// attain finds ids by binary search, which needs them sorted, and the stored text may have
		// any order.
		std::sort(list.ids.begin(), list.ids.end());
	}
}

// Text that does not start with a number gives 0.
int read_int(const zml::const_node_ptr& node, const char* key) { return std::atoi(node->attr(key).str().c_str()); }

} // namespace

namespace achievements_internal {

void reset_caches()
{
	cache().clear();
	attained() = attained_list();
}

} // namespace achievements_internal

achievement::achievement(const zml::const_node_ptr& node)
    : id_(node->attr("id").str()), name_(i18n::translate(node->attr("name").str())),
      description_(i18n::translate(node->attr("description").str())), points_(read_int(node, "points")),
      of_id_(read_int(node, "of_id"))
{
}

achievement_ptr achievement::get(const std::string& id)
{
	// An empty map means "not read yet". A document without achievements leaves it empty too, but
	// the lookup below then adds the id asked for, so the next call does not read again.
	if (cache().empty()) {
		load_catalogue();
	}
	// An id the catalogue lacks gets an empty entry of its own.
	return cache()[id];
}

bool achievement::attain(const std::string& id)
{
	attained_list& list = attained();
	if (!list.loaded) {
		load_attained();
	}
	if (std::binary_search(list.ids.begin(), list.ids.end(), id)) {
		return false;
	}
	list.ids.push_back(id);
	std::sort(list.ids.begin(), list.ids.end());
	// With "a" and "c" attained, "b" makes the stored text "a,b,c".
	preferences::registry()->set_value(registry_key, variant(join(list.ids, ',')));
	return true;
}
