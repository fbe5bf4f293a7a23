// The built-in formula constants and the per-thread stack of constants loaded from markup.
#include "formula/formula_constants.hpp"

#include <cctype>
#include <map>
#include <vector>

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "formula/constant_sources.hpp"
#include "formula/formula_variable_storage.hpp"
#include "zml/zml_node.hpp"

namespace game_logic {

namespace {

typedef std::map<std::string, variant> constants_map;

// Loaders on a level loader thread must not show their constants to the
// main thread's formulas (nor the other way round): one stack per thread.
std::vector<constants_map>& this_thread_constants() {
	thread_local std::vector<constants_map> stack;
	return stack;
}

variant key_name(int control) {
	const constant_sources& s = get_constant_sources();
	return variant(s.get_key_name(s.get_keycode(control)));
}

variant low_end_system() { return variant(0); }

struct builtin_constant {
	const char* name;
	variant (*value)();
};

// Checked in this order; the first exact match answers.
const builtin_constant builtin_constants[] = {
    {"DOUBLE_SCALE", [] { return variant(get_constant_sources().double_scale()); }},
    {"SCREEN_WIDTH", [] { return variant(get_constant_sources().screen_width()); }},
    {"SCREEN_HEIGHT", [] { return variant(get_constant_sources().screen_height()); }},
    {"LOW_END_SYSTEM", low_end_system},
    {"IPHONE_SYSTEM", [] { return variant(get_constant_sources().iphone_system() ? 1 : 0); }},
    {"HIGH_END_SYSTEM", [] { return variant(get_constant("LOW_END_SYSTEM").as_bool() ? 0 : 1); }},
    {"UP_KEY", [] { return key_name(0); }},
    {"DOWN_KEY", [] { return key_name(1); }},
    {"LEFT_KEY", [] { return key_name(2); }},
    {"RIGHT_KEY", [] { return key_name(3); }},
    {"JUMP_KEY", [] { return key_name(5); }},
    {"TONGUE_KEY", [] { return key_name(6); }},
    {"ATTACK_KEY", [] { return key_name(4); }},
    {"LOCALE", [] { return variant(i18n::get_locale()); }},
};

bool has_lower_case(const std::string& name) {
	for(char c : name) {
		if(std::islower(static_cast<unsigned char>(c))) {
			return true;
		}
	}
	return false;
}

bool same_constants(const constants_map& a, const constants_map& b) {
	if(a.size() != b.size()) {
		return false;
	}
	for(auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
		if(i->first != j->first || !(i->second == j->second)) {
			return false;
		}
	}
	return true;
}

}  // namespace

variant get_constant(const std::string& id) {
	for(const builtin_constant& c : builtin_constants) {
		if(id == c.name) {
			return c.value();
		}
	}
	const std::vector<constants_map>& stack = this_thread_constants();
	if(stack.empty()) {
		return variant();
	}
	const constants_map::const_iterator i = stack.back().find(id);
	return i == stack.back().end() ? variant() : i->second;
}

constants_loader::constants_loader(const zml::const_node_ptr& node) : same_as_base_(false) {
	// Values are computed before the new map is pushed, so a constant's text
	// sees the constants of the loader below, not its own siblings.
	constants_map m;
	if(node) {
		for(zml::node::const_attr_iterator i = node->begin_attr(); i != node->end_attr(); ++i) {
			if(has_lower_case(i->first)) {
				continue;
			}
			variant v;
			read_stored_value(v, i->second, i->first);
			m[i->first] = v;
		}
	}
	std::vector<constants_map>& stack = this_thread_constants();
	if(!stack.empty() && same_constants(m, stack.back())) {
		same_as_base_ = true;
	}
	stack.push_back(m);
}

constants_loader::~constants_loader() {
	std::vector<constants_map>& constants_stack = this_thread_constants();
	ASSERT_EQ(constants_stack.empty(), false);
	constants_stack.pop_back();
}

}  // namespace game_logic
