// Reading a rectangle's edges and size from formulas.
#include "core/rect_callable.hpp"

namespace {

const struct {
	const char* key;
	// Points to a member function of rect, so each value is computed by the rect's own accessor.
	int (rect::*read)() const;
} rect_keys[] = {
    {"x", &rect::x}, {"y", &rect::y}, {"x2", &rect::x2}, {"y2", &rect::y2}, {"w", &rect::w}, {"h", &rect::h},
};

} // namespace

variant rect_callable::get_value(const std::string& key) const
{
	// For rect(2, 3, 4, 5), "x2" gives 6 and "w" gives 4.
	for (const auto& entry : rect_keys) {
		if (key == entry.key) {
			return variant((rect_.*entry.read)());
		}
	}
	return variant();
}

rect_callable* rect::callable() const { return new rect_callable(*this); }
