// The object palette's setters without input: an unknown category, an index outside the palette and an
// empty palette.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/character_editor_dialog.hpp"
#include "editor/editor.hpp"
#include "gui/grid_widget.hpp"
#include "tests/editor/support/editor_fixture.hpp"

namespace
{

class object_palette_setters : public editor_test::fixture
{
};

int palette_size(const editor_dialogs::character_editor_dialog& d)
{
	const gui::grid& g = dynamic_cast<const gui::grid&>(*d.widgets().at(1));
	return int(g.visible_cells().size()) - [&] {
		int blanks = 0;
		for (const gui::widget_ptr& c : g.visible_cells()) {
			blanks += c ? 0 : 1;
		}
		return blanks;
	}();
}

TEST_F(object_palette_setters, an_unknown_category_shows_an_empty_palette_and_keeps_the_object)
{
	editor& e = open("test.cfg");
	e.change_tool(TOOL_ADD_OBJECT);
	editor_dialogs::character_editor_dialog& d = *e.character_dialog();
	d.set_character(2);
	d.set_category("no such category");
	EXPECT_EQ(d.category(), "no such category");
	EXPECT_EQ(d.first_index(), -1);
	EXPECT_EQ(palette_size(d), 0);
	EXPECT_EQ(e.get_object(), 2);
}

TEST_F(object_palette_setters, an_index_outside_the_palette_changes_nothing)
{
	editor& e = open("test.cfg");
	e.change_tool(TOOL_ADD_OBJECT);
	editor_dialogs::character_editor_dialog& d = *e.character_dialog();
	d.set_character(1);
	const std::string category = d.category();
	for (int index : {-1, int(editor::all_characters().size())}) {
		d.set_character(index);
		EXPECT_EQ(e.get_object(), 1) << index;
		EXPECT_EQ(d.category(), category) << index;
	}
}

TEST_F(object_palette_setters, without_object_types_the_palette_is_empty_and_setters_are_ignored)
{
	// No type with editor information: the palette has no entry.
	for (const auto& entry : std::filesystem::recursive_directory_iterator(path() + "/data/objects")) {
		if (entry.is_regular_file()) {
			const std::string name = entry.path().string().substr(path().size() + 1);
			std::string text = read(name);
			for (std::size_t at; (at = text.find("[editor_info]")) != std::string::npos;) {
				text.erase(at, text.find("[/editor_info]") + 14 - at);
			}
			write(name, text);
		}
	}
	editor& e = open("test.cfg");
	ASSERT_TRUE(editor::all_characters().empty());
	e.change_tool(TOOL_ADD_OBJECT);
	editor_dialogs::character_editor_dialog& d = *e.character_dialog();
	EXPECT_EQ(d.category(), "");
	EXPECT_EQ(palette_size(d), 0);
	d.set_character(0);
	d.set_character(5);
	d.show_category_menu();
	EXPECT_EQ(dynamic_cast<const gui::grid&>(*d.context_menu()).nrows(), 0);
	EXPECT_EQ(e.get_object(), 0);
}

} // namespace
