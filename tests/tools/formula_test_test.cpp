// The formula self-test: it passes through the registry, and a formula error makes it fail instead of pass.
#include <gtest/gtest.h>

#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "tools/formula_checks.hpp"

namespace
{

TEST(formula_self_test, passes_through_the_registry)
{
	const std::vector<std::string> names{"formula", "zml_parser"};
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	const bool passed = test::run_tests(&names);
	const std::string out = testing::internal::GetCapturedStdout();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(passed) << out << err;
	EXPECT_EQ(err.find("parse error"), std::string::npos) << err;
}

TEST(formula_self_test, a_formula_that_does_not_parse_fails_the_checks)
{
	testing::internal::CaptureStderr();
	EXPECT_THROW(formula_checks::run([] { game_logic::formula f{zml::value("1 +")}; }),
	             test::failure_exception);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("parse error\n"), std::string::npos);
}

TEST(formula_self_test, checks_that_pass_stay_quiet)
{
	testing::internal::CaptureStderr();
	EXPECT_NO_THROW(formula_checks::run([] { game_logic::formula f{zml::value("1 + 2")}; }));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
