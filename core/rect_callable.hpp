// The formula view of a rectangle: its edges and size readable by name.
#pragma once

#include "core/geometry.hpp"
#include "formula/formula_callable.hpp"

class rect_callable : public game_logic::formula_callable {
public:
	explicit rect_callable(const rect& r) : game_logic::formula_callable(true), rect_(r) {}

	const rect& get_rect() const { return rect_; }

	// "x", "y", "x2", "y2", "w" and "h" as ints; any other key is null.
	variant get_value(const std::string& key) const override;

private:
	rect rect_;
};
