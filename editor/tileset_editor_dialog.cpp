// The tileset palette: the object palette's scheme with tile previews, a menu that claims its clicks, and
// the "," and "." keys.
#include "editor/tileset_editor_dialog.hpp"

#include <set>

#include <boost/bind/bind.hpp>

#include "core/asserts.hpp"
#include "editor/editor.hpp"
#include "editor/palette_menu.hpp"
#include "graphics/raster.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "gui/preview_tileset_widget.hpp"
#include "level/tile_map.hpp"

using namespace boost::placeholders;

namespace editor_dialogs
{

namespace
{

// A blank of the preview's size stands in for a tileset that has no "preview".
class blank_widget : public gui::widget
{
  public:
	void handle_draw() const override {}
};

gui::widget_ptr tileset_picture(const editor::tileset& t, int size)
{
	gui::widget* w =
	    t.preview ? static_cast<gui::widget*>(new gui::preview_tileset_widget(*t.preview)) : new blank_widget;
	w->set_dim(size, size);
	return gui::widget_ptr(w);
}

} // namespace

tileset_editor_dialog::tileset_editor_dialog(editor& e)
    : gui::dialog(graphics::screen_width() - 220, 160, 220, 440), editor_(e), first_index_(-1)
{
	set_bg_alpha(255);
	// category_ has to be set before init, which shows just the tilesets that match it. An empty
	// list leaves it empty, and the range check in init then fails.
	if (!editor::all_tilesets().empty()) {
		category_ = editor::all_tilesets().front().category;
	}
	init();
}

tileset_editor_dialog::~tileset_editor_dialog() {}

// Rebuilds the whole panel from category_ and the editor's current tileset, setting first_index_
// on the way; select_category relies on that.
void tileset_editor_dialog::init()
{
	clear();
	set_padding(20);
	const std::vector<editor::tileset>& tilesets = editor::all_tilesets();
	ASSERT_LOG(editor_.get_tileset() >= 0 && editor_.get_tileset() < int(tilesets.size()),
	           "editor_.get_tileset() >= 0 && editor_.get_tileset() < editor_.all_tilesets().size()");

	add_widget(
	    gui::widget_ptr(new gui::button(gui::widget_ptr(new gui::label(category_, graphics::color_white())),
	                                    boost::bind(&tileset_editor_dialog::show_category_menu, this))),
	    10, 10);

	gui::grid* palette = new gui::grid(3);
	first_index_ = -1;
	// i counts through the whole list, and the buttons keep that index rather than their place in
	// the palette. With categories a, b, a and a shown, the buttons select 0 and 2, and
	// first_index_ is 0.
	for (int i = 0; i != int(tilesets.size()); ++i) {
		if (tilesets[i].category != category_) {
			continue;
		}
		if (first_index_ == -1) {
			first_index_ = i;
		}
		gui::button* b = new gui::button(tileset_picture(tilesets[i], 40),
		                                 boost::bind(&tileset_editor_dialog::select_tileset, this, i));
		b->set_dim(44, 44);
		palette->add_col(gui::widget_ptr(
		    new gui::border_widget(gui::widget_ptr(b), outline_colour(i == editor_.get_tileset()))));
	}
	palette->finish_row();
	add_widget(gui::widget_ptr(palette));
}

void tileset_editor_dialog::select_tileset(int index)
{
	if (index != editor_.get_tileset()) {
		editor_.set_tileset(index);
		init();
	}
}

void tileset_editor_dialog::select_category(const std::string& category)
{
	category_ = category;
	init();
	// init has just found the first index of the new category, so it must come first. When another
	// tileset was current, select_tileset runs init again to move the outline.
	if (first_index_ != -1) {
		select_tileset(first_index_);
	}
}

void tileset_editor_dialog::show_category_menu()
{
	gui::grid* menu = new gui::grid(2);
	const gui::widget_ptr menu_ptr(menu);
	menu->set_claim_clicks(true);
	menu->set_show_background(true);
	menu->set_hpad(10);
	menu->allow_selection();
	menu->register_selection_callback(boost::bind(&tileset_editor_dialog::close_context_menu, this, _1));
	std::set<std::string> listed;
	for (const editor::tileset& t : editor::all_tilesets()) {
		// insert reports false in second for a category already listed, so each gets one row,
		// pictured by its first tileset.
		if (!listed.insert(t.category).second) {
			continue;
		}
		menu->add_col(tileset_picture(t, 48))
		    .add_col(gui::widget_ptr(new gui::label(t.category, graphics::color_white())));
		// Registered once per row added, in the same order, so that callbacks and rows stay
		// matched; bind keeps its own copy of the category name.
		menu->register_row_selection_callback(
		    boost::bind(&tileset_editor_dialog::select_category, this, t.category));
	}
	const point at = menu_position(*this, *menu);
	show_menu(*this, context_menu_, menu_ptr, at.x, at.y);
}

void tileset_editor_dialog::close_context_menu(int)
{
	close_menu(*this, context_menu_);
}

void tileset_editor_dialog::step(int delta)
{
	const std::vector<editor::tileset>& tilesets = editor::all_tilesets();
	// The shown category always has a tileset, so the walk ends within one turn of the list.
	for (std::size_t n = 0; n != tilesets.size(); ++n) {
		// The index may pass either end here, and the lookup below has no check of its own: it
		// relies on set_tileset leaving a valid one. With categories a, b, a, a step of 1 from 0
		// makes 1 current, then goes on to 2.
		editor_.set_tileset(editor_.get_tileset() + delta);
		if (tilesets[editor_.get_tileset()].category == category_) {
			return;
		}
	}
}

bool tileset_editor_dialog::handle_event(const SDL_Event& event, bool claimed)
{
	if (claimed) {
		return gui::dialog::handle_event(event, true);
	}
	if (escape_closes_menu(*this, context_menu_, event, claimed)) {
		return true;
	}
	if (context_menu_) {
		SDL_Event ev = event;
		normalize_event(&ev);
		// A click on a row can lead to close_context_menu while the menu is still handling the
		// event; this second reference keeps it alive until process_event returns.
		const gui::widget_ptr menu = context_menu_;
		return menu->process_event(ev, false);
	}
	if (event.type == SDL_KEYDOWN &&
	    (event.key.keysym.sym == SDLK_COMMA || event.key.keysym.sym == SDLK_PERIOD)) {
		step(event.key.keysym.sym == SDLK_COMMA ? -1 : 1);
		claimed = true;
	}
	return gui::dialog::handle_event(event, claimed);
}

} // namespace editor_dialogs
