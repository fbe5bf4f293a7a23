// The object palette: a category button over a grid of picture buttons, the current object outlined in
// white, and the category menu opened at the pointer.
#include "editor/character_editor_dialog.hpp"

#include <set>

#include <boost/bind/bind.hpp>

#include "editor/editor.hpp"
#include "editor/palette_menu.hpp"
#include "graphics/raster.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/image_widget.hpp"
#include "gui/label.hpp"
#include "objects/editor_entity_info.hpp"
#include "objects/frame.hpp"
#include "zml/zml_node.hpp"

using namespace boost::placeholders;

namespace editor_dialogs
{

namespace
{

// Shows only the frame's own area of its image, in a square of the given side: 36 for the palette
// buttons, 28 for the category menu.
gui::widget_ptr frame_picture(const frame& f, int size)
{
	gui::image_widget* img = new gui::image_widget(f.img());
	img->set_dim(size, size);
	img->set_area(f.area());
	return gui::widget_ptr(img);
}

} // namespace

character_editor_dialog::character_editor_dialog(editor& e)
    : gui::dialog(graphics::screen_width() - 220, 160, 220, 440), editor_(e), first_index_(-1)
{
	set_bg_alpha(255);
	// The palette opens on the first entry's category; with no entries category_ stays empty and
	// init builds a grid without buttons.
	if (!editor::all_characters().empty()) {
		category_ = editor::all_characters().front().category;
	}
	init();
}

character_editor_dialog::~character_editor_dialog() {}

void character_editor_dialog::init()
{
	// init runs again after a change of category, object or facing, so the widgets of the last
	// build go first; otherwise they would pile up.
	clear();
	set_padding(20);

	gui::button* category_button =
	    new gui::button(gui::widget_ptr(new gui::label(category_, graphics::color_white())),
	                    boost::bind(&character_editor_dialog::show_category_menu, this));
	const gui::widget_ptr category_ptr(category_button);
	add_widget(category_ptr, 10, 10);

	gui::grid* palette = new gui::grid(3);
	palette->set_max_height(height() - 50);
	first_index_ = -1;
	const std::vector<editor::enemy_type>& entries = editor::all_characters();
	for (int i = 0; i != int(entries.size()); ++i) {
		const editor::enemy_type& entry = entries[i];
		if (entry.category != category_) {
			continue;
		}
		if (first_index_ == -1) {
			first_index_ = i;
		}
		// Bound to i, the place in the whole palette rather than within the category, because
		// set_character takes such an index. With categories a, b, a in that order, showing a
		// gives buttons for 0 and 2 and a first_index_ of 0.
		gui::button* b = new gui::button(frame_picture(*entry.preview_frame, 36),
		                                 boost::bind(&character_editor_dialog::set_character, this, i));
		std::string tip = entry.node->attr("type").str();
		const const_editor_entity_info_ptr info = entry.preview->editor_info();
		if (info && !info->help().empty()) {
			tip += "\n" + info->help();
		}
		b->set_tooltip(tip);
		b->set_dim(40, 40);
		palette->add_col(gui::widget_ptr(
		    new gui::border_widget(gui::widget_ptr(b), outline_colour(i == editor_.get_object()))));
	}
	palette->finish_row();
	add_widget(gui::widget_ptr(palette));

	gui::button* facing = new gui::button(
	    gui::widget_ptr(new gui::label(editor_.face_right() ? "right" : "left", graphics::color_white())),
	    boost::bind(&editor::toggle_facing, &editor_));
	facing->set_tooltip("f  Change Facing");
	add_widget(gui::widget_ptr(facing), category_button->x() + category_button->width() + 10, 10);
}

// The category and the current object are both stored before init, which reads them to filter the
// buttons and to pick the outlined one.
void character_editor_dialog::set_character(int index)
{
	const std::vector<editor::enemy_type>& entries = editor::all_characters();
	if (index < 0 || index >= int(entries.size())) {
		// The object tool asks for the editor's current object, which an empty palette lacks.
		return;
	}
	category_ = entries[index].category;
	editor_.set_object(index);
	init();
}

// The first init finds first_index_ for the new category; set_character then builds again so that
// the outline falls on that entry. A category without entries leaves the editor's object as it
// was.
void character_editor_dialog::set_category(const std::string& category)
{
	category_ = category;
	init();
	if (first_index_ >= 0) {
		set_character(first_index_);
	}
}

void character_editor_dialog::show_category_menu()
{
	gui::grid* menu = new gui::grid(2);
	const gui::widget_ptr menu_ptr(menu);
	menu->set_show_background(true);
	menu->set_max_height(height());
	menu->set_hpad(10);
	menu->allow_selection();
	menu->register_selection_callback(boost::bind(&character_editor_dialog::close_context_menu, this, _1));
	// A category is listed once, at its first entry, whose picture stands for it: entries of a, b,
	// a give two rows.
	std::set<std::string> listed;
	for (const editor::enemy_type& entry : editor::all_characters()) {
		if (!listed.insert(entry.category).second) {
			continue;
		}
		menu->add_col(frame_picture(*entry.preview_frame, 28))
		    .add_col(gui::widget_ptr(new gui::label(entry.category, graphics::color_white())));
		// Registered as each row is filled, so callbacks and rows stay in step; bind keeps its own
		// copy of the category name.
		menu->register_row_selection_callback(
		    boost::bind(&character_editor_dialog::set_category, this, entry.category));
	}
	const point at = menu_position(*this, *menu);
	show_menu(*this, context_menu_, menu_ptr, at.x - 20, at.y);
}

void character_editor_dialog::close_context_menu(int)
{
	close_menu(*this, context_menu_);
}

bool character_editor_dialog::handle_event(const SDL_Event& event, bool claimed)
{
	// The menu is asked first: when it takes the event, the short-circuit keeps the dialog from
	// handling it as well.
	return escape_closes_menu(*this, context_menu_, event, claimed) || gui::dialog::handle_event(event, claimed);
}

} // namespace editor_dialogs
