// Shared fixtures of the level tests: the object-test fixtures (markup built in code, a concrete test object).
#pragma once

#include "tests/objects/support/objects_test_support.hpp"
