// How the formula self-test treats formula errors: as failures of the test, never as a quiet pass.
#pragma once

#include <iostream>

#include "core/unit_test.hpp"
#include "formula/formula_fwd.hpp"

namespace formula_checks
{

// Runs the checks; a formula_error out of them writes "parse error" and fails the test.
template <typename Checks> void run(Checks checks)
{
	try {
		checks();
	} catch (game_logic::formula_error&) {
		std::cerr << "parse error\n";
		throw test::failure_exception();
	}
}

} // namespace formula_checks
