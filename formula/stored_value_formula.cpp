// Stored values that are whole formulas: compiled and executed once, any failure but running out of memory
// reported as "no value".
#include <new>

#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "zml/zml_value.hpp"

namespace game_logic {

bool evaluate_stored_formula(const std::string& text, variant& result) {
	try {
		// A text that is no formula is kept as it is, saying nothing.
		const quiet_parse_scope quiet;
		const formula f(zml::value(text, nullptr, -1));
		result = f.execute();
		return true;
	} catch (const std::bad_alloc&) {
		// No sign of a text that is not a formula: the reader, who knows what it read, tells it.
		throw;
	} catch (...) {
		return false;
	}
}

}  // namespace game_logic
