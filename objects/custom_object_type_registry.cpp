// The object type registry: object and prototype files found by name, types loaded, merged with their
// prototypes, checked and cached by id; the benchmarks and the utility that prints merged definitions.
#include <algorithm>
#include <iostream>
#include <map>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "core/unit_test.hpp"
#include "game/preferences.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/custom_object_type_internal.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace {

const std::string prototype_directory = "data/object_prototypes";
// In an attribute of the object, this marks the place where merge_into_prototype inserts the
// prototype's own text for the same attribute.
const std::string proto_marker = "%PROTO%";

// All of it is guarded by the construction lock. Never destroyed: types
// still cached at exit would otherwise outlive what their destructors reach.
struct registry_state {
	registry_state() : schema_looked_up(false), schema(nullptr), requests(0) {}
	std::map<std::string, std::string> object_files;
	std::map<std::string, std::string> prototype_files;
	std::map<std::string, const_custom_object_type_ptr> cache;
	// Tells "not looked up yet" from "looked up and there is none": schema is null in both cases,
	// and the lookup must not be repeated for each type. clear_cache leaves both fields as they
	// are.
	bool schema_looked_up;
	const zml::schema* schema;
	// Counts calls of get, not types: a dotted id counts twice, since get calls itself for the
	// part before the dot.
	int requests;
};

registry_state& state()
{
	static registry_state* const s = new registry_state;
	return *s;
}

// Only the object map is tested: the prototype map is never filled alone.
void fill_file_maps()
{
	registry_state& s = state();
	// An empty map doubles as the mark for "not scanned yet", which is how clear_cache makes the
	// next lookup scan again. A change of object_directory alone has no effect while the map is
	// filled.
	if (!s.object_files.empty()) {
		return;
	}
	get_unique_filenames_under_dir(custom_object_type::object_directory(), &s.object_files);
	get_unique_filenames_under_dir(prototype_directory, &s.prototype_files);
}

// Prototypes merged through one another's prototypes. Each costs a merge's and
// a file's parse frames of the stack, so a chain of thousands would exhaust
// it; real types stand on two or three.
const std::size_t max_prototype_depth = 64;

// The prototypes being merged, outermost first: a chain that comes back to one
// of them would merge for ever.
std::vector<std::string>& merge_chain()
{
	// One chain per thread, living as long as the thread. Each push in merge_prototype must
	// therefore be matched by a pop, or a later, unrelated merge would start with stale entries.
	thread_local std::vector<std::string> chain;
	return chain;
}

} // namespace

std::string custom_object_type::object_directory()
{
	return preferences::load_compiled() ? "data/compiled/objects/" : "data/objects/";
}

const_custom_object_type_ptr custom_object_type::get(const std::string& id)
{
	std::lock_guard<std::recursive_mutex> l(custom_object_type_internal::construction_mutex());
	registry_state& s = state();
	++s.requests;
	const std::string::size_type dot = id.find('.');
	// Only the first dot splits the id: "a.b.c" asks type a for its sub-object "b.c". Sub-types
	// get no cache entry of their own here; they are reached through the parent each time.
	if (dot != std::string::npos) {
		const const_custom_object_type_ptr parent = get(id.substr(0, dot));
		if (!parent) {
			return parent;
		}
		return parent->find_sub_object(id.substr(dot + 1));
	}
	const auto it = s.cache.find(id);
	if (it != s.cache.end()) {
		return it->second;
	}
	// The entry is written only after load has returned, so a load that throws leaves no null
	// behind and the next get tries again.
	const const_custom_object_type_ptr result = load(id);
	s.cache[id] = result;
	return result;
}

int custom_object_type::num_requests()
{
	std::lock_guard<std::recursive_mutex> l(custom_object_type_internal::construction_mutex());
	return state().requests;
}

const_custom_object_type_ptr custom_object_type::load(const std::string& id)
{
	std::lock_guard<std::recursive_mutex> l(custom_object_type_internal::construction_mutex());
	registry_state& s = state();
	fill_file_maps();
	const auto file = s.object_files.find(id + ".cfg");
	DATA_ASSERT_LOG(file != s.object_files.end(),
	                "Could not find file for object '" << message_quote(id) << "'");
	// A copy, because the handlers below still need the path for their messages and must not
	// depend on a map entry that clear_cache would destroy.
	const std::string path = file->second;

	try {
		zml::node_ptr node = zml::parse_zml_from_file(path, nullptr, true);
		// Merging comes before the checks, so the id test and the schema see the complete
		// definition: an attribute the schema asks for may come from a prototype. For crate.cfg
		// the merged id must be "crate"; an id inherited from a prototype would normally fail
		// here.
		node = merge_prototype(node);
		DATA_ASSERT_LOG(node->attr("id").str() == id, "IN " << path << " OBJECT ID DOES NOT MATCH FILENAME");
		if (!s.schema_looked_up) {
			s.schema = zml::schema::get("custom_object");
			s.schema_looked_up = true;
		}
		// Without a schema the validation is skipped and the type is built all the same.
		if (s.schema != nullptr) {
			s.schema->validate_node(node);
		}
		// The shared pointer owns the type before load_variations runs, so a variation that throws
		// does not leak it. The type is not in the cache yet at this point; get stores it after
		// load returns.
		const const_custom_object_type_ptr result(new custom_object_type(node));
		result->load_variations();
		return result;
	} catch (const zml::parse_error& e) {
		DATA_ASSERT_LOG(false, "Error parsing ZML for custom object in " << path << ": " << e.message);
	} catch (const zml::schema_error& e) {
		DATA_ASSERT_LOG(false, "Error loading object '" << message_quote(id) << "': " << e.message
		                                                << (e.place.empty() ? "" : " (" + e.place + ")"));
	} catch (const load_error& e) {
		DATA_ASSERT_LOG(false, e.message);
	} catch (const std::bad_alloc& e) {
		// A formula evaluated while the type is built, say, or a prototype's file being read.
		const bool named = dynamic_cast<const out_of_memory*>(&e) != nullptr;
		// The exception's own text is added only when it is an out_of_memory; for a plain
		// bad_alloc the path has to do.
		DATA_ASSERT_LOG(false, "Out of memory loading custom object in "
		                           << path << (named ? std::string(" (") + e.what() + ")" : std::string()));
	} catch (const data_error&) {
		// Said already, with its place, to a caller that goes back to what it was doing.
		throw;
	} catch (const game_logic::formula_error&) {
		// The formula has told where it does not parse and why.
		assert_internal::exit_after_own_report(QUILLBY_DATA_ERROR_PREFIX + path +
		                                       ": a formula of the object does not parse\n");
	} catch (...) {
		// Must stay last: the data_error handler above rethrows a failure already reported, which
		// would otherwise be told a second time as an unknown one.
		DATA_ASSERT_LOG(false, "Unknown error loading custom object in " << path);
	}
	return const_custom_object_type_ptr();
}

std::vector<const_custom_object_type_ptr> custom_object_type::get_all()
{
	std::lock_guard<std::recursive_mutex> l(custom_object_type_internal::construction_mutex());
	std::map<std::string, std::string> files;
	// Scans into a map of its own, whose sorted keys give the order of the result. The types
	// themselves still come through get, so they are cached and count as requests.
	get_unique_filenames_under_dir(object_directory(), &files);
	std::vector<const_custom_object_type_ptr> result;
	for (const auto& f : files) {
		const std::string& name = f.first;
		// The length test keeps the subtraction from wrapping round for names shorter than the
		// suffix. For "crate.cfg", 9 characters, the comparison starts at 5 and the id is the
		// first 5.
		if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".cfg") == 0) {
			result.push_back(get(name.substr(0, name.size() - 4)));
		}
	}
	return result;
}

const std::string* custom_object_type::get_object_path(const std::string& file_name)
{
	std::lock_guard<std::recursive_mutex> l(custom_object_type_internal::construction_mutex());
	fill_file_maps();
	const auto& files = state().object_files;
	const auto it = files.find(file_name);
	return it == files.end() ? nullptr : &it->second;
}

bool custom_object_type::has_type(const std::string& id)
{
	std::lock_guard<std::recursive_mutex> l(custom_object_type_internal::construction_mutex());
	// Without a dot, find gives npos and substr keeps the whole id. For "a.b" only a is looked
	// for, so true does not promise that a has a sub-object b.
	const std::string base = id.substr(0, id.find('.'));
	return state().cache.count(base) != 0 || get_object_path(base + ".cfg") != nullptr;
}

void custom_object_type::clear_cache()
{
	std::lock_guard<std::recursive_mutex> l(custom_object_type_internal::construction_mutex());
	registry_state& s = state();
	// Drops only the registry's hold: a type that someone else still points to lives on, and a
	// later get builds a second, separate one.
	s.cache.clear();
	s.object_files.clear();
	s.prototype_files.clear();
}

custom_object_type::source_files_scope::source_files_scope() : compiled_(preferences::load_compiled())
{
	// The preference has to change before anything fills the file maps again, since
	// object_directory is read at that moment and the paths found then are kept.
	preferences::set_load_compiled(false);
	clear_cache();
}

custom_object_type::source_files_scope::~source_files_scope()
{
	// Puts back the value found at the start rather than true, so scopes may nest: an inner one
	// saves and restores false, and the outer one brings back the original choice.
	preferences::set_load_compiled(compiled_);
	clear_cache();
}

void custom_object_type::remove_from_cache(const std::string& id)
{
	std::lock_guard<std::recursive_mutex> l(custom_object_type_internal::construction_mutex());
	// The file maps stay, so the next get reads the file again by its known path. Give the
	// parent's id: "a.b" is never a key, and an unknown id changes nothing.
	state().cache.erase(id);
}

zml::node_ptr custom_object_type::merge_prototype(zml::node_ptr node)
{
	if (!node->has_attr("prototype")) {
		return node;
	}
	std::lock_guard<std::recursive_mutex> l(custom_object_type_internal::construction_mutex());
	// A caller may merge a file it read itself before anything looked a type up.
	fill_file_maps();
	// Read before the loop, which replaces node with the merged tree on each pass.
	const std::string list = node->attr("prototype").str();
	const std::vector<std::string> ids = split(list, ',', DROP_EMPTY_PIECES | STRIP_PIECES);
	std::vector<std::string>& chain = merge_chain();
	// Earlier names win over later ones. With "a, b" the node is laid over a, and that result over
	// b, so a value comes from the node if it has one, then from a, then from b. A list of nothing
	// but commas and blanks returns the node unchanged.
	for (const std::string& id : ids) {
		const auto file = state().prototype_files.find(id + ".cfg");
		DATA_ASSERT_LOG(file != state().prototype_files.end(),
		                "Could not find file for prototype '" << message_quote(list) << "'");
		// Only prototypes still being merged count, so two prototypes in one list may share a
		// third. If a names b and b names a, the chain is a, b when a turns up again, and the
		// message reads "a -> b -> a".
		if (std::find(chain.begin(), chain.end(), id) != chain.end()) {
			std::string text;
			for (const std::string& link : chain) {
				text += message_quote(link) + " -> ";
			}
			DATA_ASSERT_LOG(false, "PROTOTYPE CHAIN REACHES ITSELF: " << text << message_quote(id));
		}
		// A chain of 64 is still merged; the prototype that would be the 65th is refused before
		// its file is parsed.
		if (chain.size() >= max_prototype_depth) {
			const std::string place = zml::value_place(node->attr("prototype"), std::string());
			DATA_ASSERT_LOG(false, (place.empty() ? std::string() : place + ": ")
			                           << "PROTOTYPES NESTED MORE THAN " << max_prototype_depth
			                           << " DEEP AT '" << message_quote(id) << "' (" << file->second << ")");
		}
		zml::node_ptr prototype = zml::parse_zml_from_file(file->second, nullptr, true);
		chain.push_back(id);
		try {
			prototype = merge_prototype(prototype);
		} catch (...) {
			// Needed because a caller may catch the exception and go on in the same thread, where
			// the chain is still alive.
			chain.pop_back();
			throw;
		}
		chain.pop_back();
		// The node is written into the prototype's tree, which then takes its place. The object's
		// "prototype" attribute is carried over too, so passing the result to merge_prototype
		// again would merge a second time.
		merge_into_prototype(prototype, node);
		node = prototype;
	}
	return node;
}

void custom_object_type::merge_into_prototype(zml::node_ptr prototype, zml::const_node_ptr node)
{
	for (const auto& base : node->base_elements()) {
		prototype->set_base_element(base.first, base.second);
	}

	for (auto i = node->begin_attr(); i != node->end_attr(); ++i) {
		const std::string& text = i->second.str();
		const std::string::size_type marker = text.find(proto_marker);
		// An attribute without the marker replaces the prototype's outright.
		if (marker == std::string::npos) {
			prototype->set_attr(i->first, i->second);
			continue;
		}
		std::string inserted = prototype->attr(i->first).str();
		// Keeps the surrounding formula parsable when the prototype has no text to insert. With
		// "[%PROTO%, die()]", a prototype's "set(x,1)" gives "[set(x,1), die()]", and none gives
		// "[null(), die()]". Only the first marker in a text is replaced.
		if (inserted.empty()) {
			inserted = "null()";
		}
		const std::string merged =
		    text.substr(0, marker) + inserted + text.substr(marker + proto_marker.size());
		// The merged text keeps the file and line of the object's attribute, so a later error
		// points there and not at the prototype.
		const std::string* file = i->second.filename();
		prototype->set_attr(i->first, file != nullptr ? zml::value(merged, file, i->second.line()) : zml::value(merged));
	}

	// The object's animations first, each over the prototype's of the same
	// id, then the prototype's that the object leaves alone.
	std::vector<zml::node_ptr> animations;
	const zml::const_node_ptr proto_const = prototype;
	for (const zml::const_node_ptr& anim : zml::get_children(node, "animation")) {
		const zml::node_ptr base = zml::find_child_with_attr(proto_const, "animation", "id", anim->attr("id").str());
		if (base) {
			// Merged into a copy, so the prototype's animation stays as it was: a second animation
			// of the object with the same id starts from the same base, not from the first one's
			// result.
			const zml::node_ptr merged = zml::deep_copy(base);
			zml::merge_over(anim, merged);
			animations.push_back(merged);
		} else {
			animations.push_back(zml::deep_copy(anim));
		}
	}
	for (const zml::const_node_ptr& anim : zml::get_children(proto_const, "animation")) {
		// Tested against the object's own animations, so once the object defines an id, every
		// animation of the prototype with that id is left out here.
		if (!zml::find_child_with_attr(node, "animation", "id", anim->attr("id").str())) {
			animations.push_back(zml::deep_copy(anim));
		}
	}
	// Safe to clear only now: the list holds deep copies, and both loops above still had to read
	// the prototype's animations.
	prototype->clear_children("animation");
	for (const zml::node_ptr& anim : animations) {
		prototype->add_child(anim);
	}

	for (const zml::node_ptr& child : node->children()) {
		const std::string& name = child->name();
		if (name == "animation") {
			continue;
		}
		// These are merged key by key into the prototype's element, so the object can change one
		// variable and inherit the rest. If the prototype has no such element, the child is added
		// whole below.
		if (name == "tmp" || name == "vars" || name == "consts" || name == "editor_info") {
			if (const zml::node_ptr target = prototype->get_child(name)) {
				zml::merge_over(child, target);
				continue;
			}
		}
		// Other children are added beside the prototype's, even under the same name. Unlike the
		// animations they are passed on without a deep copy.
		prototype->add_child(child);
	}
}

namespace {

// The benchmark's own scan, made once per run and kept until exit.
std::map<std::string, std::string>& benchmark_files()
{
	static std::map<std::string, std::string>* const files = new std::map<std::string, std::string>;
	return *files;
}

} // namespace

BENCHMARK(custom_object_type_load)
{
	std::map<std::string, std::string>& files = benchmark_files();
	if (files.empty()) {
		get_unique_filenames_under_dir("data/objects", &files);
	}
	for (int n = 0; n < benchmark_iterations; ++n) {
		for (const auto& f : files) {
			const std::string& name = f.first;
			if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0) {
				// Calls load and not get, so that each round builds the types anew instead of
				// finding them cached.
				custom_object_type::load(name.substr(0, name.size() - 4));
			}
		}
		surface_cache::invalidate_cache();
		graphics::texture::walk_cache();
	}
}

BENCHMARK(custom_object_type_quillby_load)
{
	for (int n = 0; n < benchmark_iterations; ++n) {
		// Unless the file maps are already filled, the first round also pays for scanning the
		// directories.
		custom_object_type::load("quillby_playable");
		graphics::texture::walk_cache();
		surface_cache::invalidate_cache();
	}
}

UTILITY_TAKING(object_definition,
               (test::utility_arguments{0, -1, "ID... (ids of object types, such as ant_black)"}))
{
	for (const std::string& id : args) {
		// Told with the id as given: a path or a dotted name reads as a sub-object of some other id.
		DATA_ASSERT_LOG(custom_object_type::has_type(id), "Could not find file for object '" << id << "'");
		// The type itself is not printed; getting it runs load's checks on the definition first,
		// unless it is cached already.
		const const_custom_object_type_ptr type = custom_object_type::get(id);
		DATA_ASSERT_LOG(type, "NO OBJECT FOUND: " << message_quote(id));
		// A dotted id such as "a.b" can pass both tests above but has no file of its own, so it
		// ends here.
		const std::string* const path = custom_object_type::get_object_path(id + ".cfg");
		DATA_ASSERT_LOG(path != nullptr, "NO OBJECT FILE FOUND: " << message_quote(id));
		zml::node_ptr node;
		try {
			// Read and merged again from the file, since a type keeps its node only when it has
			// variations.
			node = custom_object_type::merge_prototype(zml::parse_zml_from_file(*path, nullptr, true));
		} catch (const zml::parse_error& e) {
			DATA_ASSERT_LOG(false, "Error parsing ZML for custom object in " << *path << ": " << e.message);
		}
		std::cout << "OBJECT " << id << "\n---\n" << zml::output(node) << "\n---\n";
	}
}
