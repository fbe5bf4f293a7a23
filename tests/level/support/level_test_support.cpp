// The object tests' fixtures, built into the level tests as well (each test program links its own copy).
#include "tests/objects/support/objects_test_support.cpp"
