// The editor fixture in the program's 800 by 600 window under XTest input: the view is the window, the
// pointer waits in the window's far corner between tests and the events it made are taken, so that no
// test sees another's pointer or buttons.
#pragma once

#include <memory>
#include <string>

#include "game/preferences.hpp"
#include "graphics/graphics_prefs.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "tests/gui/support/gui_window.hpp"

namespace editor_test
{

class xtest_fixture : public fixture
{
  protected:
	const std::string& open_window() override { return gui_test::open_gui_window(); }

	void SetUp() override
	{
		fixture::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		input_.reset(new gui_test::xtest_input);
		if (!input_->ok()) {
			FAIL() << "cannot reach the X server or SDL's window for XTest input";
		}
		preferences::set_view_width(gui_test::window_w);
		preferences::set_view_height(gui_test::window_h);
		graphics::prefs::set_double_scale_flag_for_testing(-1);
		park_pointer();
	}

	void TearDown() override
	{
		park_pointer();
		fixture::TearDown();
	}

	void park_pointer()
	{
		if (input_ && input_->ok()) {
			input_->move(gui_test::window_w - 1, gui_test::window_h - 1);
		}
		gui_test::take_events(100);
	}

	std::unique_ptr<gui_test::xtest_input> input_;
};

} // namespace editor_test
