// A fixture for the sound tests: a scratch directory with generated sounds and music, and an open dummy audio device.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/sound.hpp"
#include "tests/game/support/services_test_support.hpp"

namespace services_test {

class SoundFixture : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	// Opens the device (the manager); tests that check the closed state skip this.
	void open();

	// The working directory the test started in (ctest starts it in sample/).
	std::string start_dir_;
	std::unique_ptr<scratch_cwd> dir_;
	std::unique_ptr<sound::manager> manager_;
};

} // namespace services_test
