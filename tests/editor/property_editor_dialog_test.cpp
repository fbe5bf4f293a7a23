// The property panel's difficulty texts, which need no display.
#include <gtest/gtest.h>

#include "editor/property_editor_dialog.hpp"

namespace
{

TEST(property_editor_dialog, difficulty_texts_line_up_in_two_characters)
{
	const struct {
		int difficulty;
		const char* text;
	} cases[] = {
	    {-1, " -"}, {0, " 0"}, {5, " 5"}, {7, " 7"}, {12, "12"}, {100, "100"}, {-5, "-5"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(editor_dialogs::difficulty_text(c.difficulty), c.text) << c.difficulty;
	}
}

} // namespace
