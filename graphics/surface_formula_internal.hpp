// Internals of surface formulas that their tests look at.
#pragma once

namespace surface_formula_internal {

// How many times the formula was evaluated in the latest run_formula_in_place on
// the calling thread: once per distinct colour that is not the key colour.
int evaluations_in_last_run();

} // namespace surface_formula_internal
