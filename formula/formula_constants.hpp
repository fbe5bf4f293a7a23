// Upper-case names in formulas: the built-in constants and the constants loaded from markup.
#pragma once

#include <string>

#include "core/variant.hpp"
#include "zml/zml_fwd.hpp"

namespace game_logic {

// The value of a built-in constant, else of the name in the innermost live
// constants_loader on this thread, else null. Never fails.
variant get_constant(const std::string& id);

// While it lives, formulas parsed on this thread see the upper-case
// attributes of its element as constants (and no outer loader's). Loaders
// must end in the reverse order of their creation, as local objects do.
class constants_loader {
public:
	explicit constants_loader(const zml::const_node_ptr& node);
	~constants_loader();
	constants_loader(const constants_loader&) = delete;
	constants_loader& operator=(const constants_loader&) = delete;

	// True when the loader below held exactly the same constants.
	bool same_as_base() const { return same_as_base_; }

private:
	bool same_as_base_;
};

}  // namespace game_logic
