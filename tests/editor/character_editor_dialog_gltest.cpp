// The object palette's setters without input: an unknown category, an index outside the palette and an
// empty palette.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "editor/character_editor_dialog.hpp"
#include "editor/editor.hpp"
#include "gui/grid_widget.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "tools/utility_object_editor.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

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

// The file the object editor writes for a new walker, its first animation laid out as the animation
// dialog's Ok leaves it once frames were picked.
std::string made_creature(const std::string& name)
{
	std::string text =
	    object_editor::new_object_text(name, "walker", "objects/ant-black.png",
	                                   zml::parse_zml_from_file("data/object_prototypes/walker.cfg"));
	const std::string first = "\tid=\"stand\"\n";
	text.insert(text.find(first) + first.size(), "\trect=\"0,0,15,15\"\n");
	return text;
}

// A trigger zone: its one animation has no picture, only an area that collides.
const char* const no_picture_zone =
    "[custom_object]\nid=\"zone\"\n[editor_info]\ncategory=\"triggers\"\n[/editor_info]\n"
    "[animation]\nid=\"normal\"\ncollide=\"0,0,63,63\"\n[/animation]\n[/custom_object]\n";

// A creature the object editor made is offered under its prototype's name; a type that does not load
// (a key the object schema does not know) is said, naming its file, and left out, and the editor opens.
TEST_F(object_palette_setters, a_made_creature_is_offered_and_a_type_that_fails_is_left_out)
{
	write("data/objects/enemies/broken.cfg",
	      "[custom_object]\nid=\"broken\"\nwobble_rate=\"3\"\n[editor_info]\ncategory=\"enemies\"\n"
	      "[/editor_info]\n[animation]\nid=\"normal\"\nimage=\"objects/ant-black.png\"\nrect=\"0,0,15,15\"\n"
	      "[/animation]\n[/custom_object]\n");
	write("data/objects/beetle.cfg", made_creature("beetle"));
	testing::internal::CaptureStderr();
	editor& e = open("test.cfg");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("The object palette leaves out data/objects/enemies/broken.cfg: DATA ERROR: Error loading "
	                   "object 'broken': Unknown attribute: wobble_rate (data/objects/enemies/broken.cfg line 3)"),
	          std::string::npos)
	    << err;
	int beetle = -1;
	for (int i = 0; i != int(editor::all_characters().size()); ++i) {
		const std::string type = editor::all_characters()[i].node->attr("type").str();
		EXPECT_NE(type, "broken");
		if (type == "beetle") {
			beetle = i;
		}
	}
	ASSERT_GE(beetle, 0);
	EXPECT_EQ(editor::all_characters()[beetle].category, "walker");
	// The other types are all there, and the palette shows the new one in its category.
	EXPECT_GT(editor::all_characters().size(), 10u);
	e.change_tool(TOOL_ADD_OBJECT);
	editor_dialogs::character_editor_dialog& d = *e.character_dialog();
	d.set_category("walker");
	EXPECT_EQ(d.first_index(), beetle);
	EXPECT_EQ(dynamic_cast<const gui::grid&>(*d.widgets().at(1)).nrows(), 1);
}

// A type with no picture is offered like any other: a trigger zone of only a collide area, and a new
// object's file as the object editor writes it before its frames are picked (the object compiler names
// that one). Nothing is said of either.
TEST_F(object_palette_setters, a_type_with_no_picture_is_offered)
{
	write("data/objects/stub.cfg",
	      object_editor::new_object_text("stub", "walker", "objects/ant-black.png",
	                                     zml::parse_zml_from_file("data/object_prototypes/walker.cfg")));
	write("data/objects/zone.cfg", no_picture_zone);
	write("data/objects/made.cfg", made_creature("made"));
	testing::internal::CaptureStderr();
	open("test.cfg");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err.find("leaves out"), std::string::npos) << err;
	std::set<std::string> offered;
	for (const editor::enemy_type& t : editor::all_characters()) {
		offered.insert(t.node->attr("type").str());
	}
	EXPECT_EQ(offered.count("stub"), 1u);
	EXPECT_EQ(offered.count("zone"), 1u);
	EXPECT_EQ(offered.count("made"), 1u);
}

} // namespace
