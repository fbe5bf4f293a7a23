// The editor tests' set-up: a real window, a scratch copy of the sample game with small levels of its own,
// the caches and palettes emptied, and helpers that open an editor and read a level's tiles.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor.hpp"
#include "gui/dialog.hpp"
#include "tests/core/support/scratch_cwd.hpp"

namespace editor_test
{

// A level file of the scratch copy: "edit-NAME.cfg" holding the attributes
// given and a ground layer 4 cells wide whose last of 3 rows is "g".
std::string small_level(const std::string& attributes);

// The "tiles" rows of a layer 32 cells wide: empty above the given row, "g" from it down.
std::string ground_rows(int rows, int first_ground_row);

// The middle of the answer's button in a prompt of editor::make_prompt (window pixels).
point answer_button_centre(const gui::dialog& prompt, int answer);

// Whether one of the messages on screen (the debug message list) holds the text.
bool shown(const std::string& text);

// Whether leaving the editor asks about saving first; the question is answered 2 without a cancel, and
// leaving must then be refused.
bool quit_asks_to_save(editor& e);

// Every tile layer's codes over the rectangle, by zorder, for comparing cell by cell.
std::map<int, std::vector<std::string>> all_tiles(const level& lvl, int x1, int y1, int x2, int y2);

class fixture : public ::testing::Test
{
  protected:
	void SetUp() override;
	// Opens the window the tests draw in; an empty text means success.
	virtual const std::string& open_window();
	void TearDown() override;

	// Opens an editor on a level of the scratch copy's level directory.
	editor& open(const std::string& level_cfg);
	void write(const std::string& name, const std::string& content) { dir_->write(name, content); }
	std::string read(const std::string& name) const { return dir_->read(name); }
	const std::string& path() const { return dir_->path(); }

	std::unique_ptr<test_support::scratch_cwd> dir_;
	std::unique_ptr<editor> editor_;
	editor::save_prompt saved_prompt_;
	editor::overwrite_prompt saved_overwrite_prompt_;
};

} // namespace editor_test
