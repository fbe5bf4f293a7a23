// The editor's menu bar and its six menus.
#include "editor/editor_menu_dialog.hpp"

#include <SDL.h>

#include <boost/shared_ptr.hpp>

#include "editor/editor.hpp"
#include "editor/editor_script.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"

namespace
{

// Builds a bar of six buttons and turns a press into a popup of items. The button calls a show
// method, which has its item list built afresh from the editor's state and hands it to show_menu.
// The popup's selection callback holds a copy of that list and passes it with the chosen row to
// execute_menu_item, which runs the action and closes the popup. At most one popup is tracked, in
// context_menu_, which is null while none is open.
gui::widget_ptr white_label(const std::string& text)
{
	return gui::widget_ptr(new gui::label(text, graphics::color_white(), 14));
}

} // namespace

// Leaves 220 pixels free on the right, the width of the tool palette.
editor_menu_dialog::editor_menu_dialog(editor& e)
    : gui::dialog(0, 0, preferences::window_width() - 220, 40), editor_(e)
{
	set_bg_alpha(255);
	init();
}

editor_menu_dialog::~editor_menu_dialog()
{
	context_menu_.reset();
}

void editor_menu_dialog::init()
{
	// Lets init run again without stacking a second bar on the first.
	clear();
	typedef void (editor_menu_dialog::*show_fn)();
	struct menu {
		const char* title;
		show_fn show;
	};
	static const menu menus[] = {{"File", &editor_menu_dialog::show_file_menu},
	                             {"Edit", &editor_menu_dialog::show_edit_menu},
	                             {"View", &editor_menu_dialog::show_view_menu},
	                             {"Window", &editor_menu_dialog::show_window_menu},
	                             {"Statistics", &editor_menu_dialog::show_stats_menu},
	                             {"Scripts", &editor_menu_dialog::show_scripts_menu}};
	boost::shared_ptr<gui::grid> bar(new gui::grid(6));
	for (const menu& m : menus) {
		// Copied per pass so that each button's lambda keeps its own method pointer; `this`
		// supplies the object when it is pressed.
		const show_fn show = m.show;
		bar->add_col(
		    gui::widget_ptr(new gui::button(white_label(m.title), [this, show] { (this->*show)(); })));
	}
	add_widget(bar, 0, 0, MOVE_DOWN);
}

void editor_menu_dialog::show_menu(const std::vector<menu_item>& items)
{
	boost::shared_ptr<gui::grid> popup(new gui::grid(2));
	popup->set_hpad(40);
	popup->set_show_background(true);
	popup->allow_selection();
	popup->set_claim_clicks(true);
	// The list is captured by value because the caller's vector is a temporary, gone before a row
	// is chosen.
	popup->register_selection_callback([this, items](int n) { execute_menu_item(items, n); });
	for (const menu_item& item : items) {
		// Two cells fill one row, so row n is items[n]. An empty hotkey still gets its label, or
		// the later rows would shift by a cell.
		popup->add_col(white_label(item.description)).add_col(white_label(item.hotkey));
	}
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	// The pointer position is relative to the window, the popup's to this dialog. At the
	// constructed origin 0,0 nothing changes; a dialog at 10,0 would turn 300 into 290.
	mx -= x();
	my -= y();
	remove_widget(context_menu_);
	context_menu_ = popup;
	add_widget(popup, mx, my, MOVE_DOWN);
}

void editor_menu_dialog::execute_menu_item(const std::vector<menu_item>& items, int n)
{
	// With five items, n = 4 runs the last and n = 5 runs nothing; the popup closes either way.
	if (n >= 0 && std::size_t(n) < items.size() && items[std::size_t(n)].action) {
		items[std::size_t(n)].action();
	}
	// Comes last: `items` lives in the popup's own callback, which can be destroyed with the
	// popup.
	close_context_menu();
}

bool editor_menu_dialog::handle_event(const SDL_Event& event, bool claimed)
{
	if (!claimed && context_menu_ && event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
		close_context_menu();
		return true;
	}
	return gui::dialog::handle_event(event, claimed);
}

void editor_menu_dialog::close_context_menu()
{
	if (context_menu_) {
		remove_widget(context_menu_);
	}
	// Null is what handle_event and a repeated close read as "no popup open".
	context_menu_.reset();
}

std::vector<editor_menu_dialog::menu_item> editor_menu_dialog::file_menu()
{
	editor* const e = &editor_;
	return {{"New...", "", [this] { new_level(); }},
	        {"Open...", "ctrl+o", [this] { open_level(); }},
	        {"Save", "ctrl+s", [e] { e->save_level(); }},
	        {"Save As...", "", [this] { save_level_as(); }},
	        {"Exit", "<esc>", [e] { e->quit(); }}};
}

std::vector<editor_menu_dialog::menu_item> editor_menu_dialog::edit_menu()
{
	editor* const e = &editor_;
	std::vector<menu_item> items = {{"Level Properties", "", [e] { e->edit_level_properties(); }},
	                                {"Undo", "u", [e] { e->undo(); }},
	                                {"Redo", "r", [e] { e->redo(); }},
	                                {"Edit Object...", "", [e] { e->edit_object(); }},
	                                {"New Object...", "", [e] { e->create_new_object(); }}};
	// Tested when the menu opens, and added last so that the other rows keep their numbers.
	if (!editor_.get_level().editor_selection().empty()) {
		items.push_back({"Duplicate Object(s)", "ctrl+d", [e] { e->duplicate_selection(); }});
	}
	return items;
}

std::vector<editor_menu_dialog::menu_item> editor_menu_dialog::view_menu()
{
	editor* const e = &editor_;
	level* const lvl = &editor_.get_level();
	// The new values are taken now: choosing the item sets what the menu said.
	const bool foreground = !lvl->show_foreground(), background = !lvl->show_background();
	// With the foreground shown, `foreground` is false: the item reads "Hide Foreground" and sets
	// false. The stats and grid items instead flip whatever state holds when chosen.
	return {{"Zoom Out", "x", [e] { e->zoom_out(); }},
	        {"Zoom In", "z", [e] { e->zoom_in(); }},
	        {foreground ? "Show Foreground" : "Hide Foreground", "f",
	         [lvl, foreground] { lvl->set_show_foreground(foreground); }},
	        {background ? "Show Background" : "Hide Background", "b",
	         [lvl, background] { lvl->set_show_background(background); }},
	        {editor::drawing_stats() ? "Hide Stats" : "Show Stats", "", [] { editor::toggle_stats(); }},
	        {editor::drawing_grid() ? "Hide Grid" : "Show Grid", "", [] { editor::toggle_grid(); }}};
}

std::vector<editor_menu_dialog::menu_item> editor_menu_dialog::window_menu()
{
	std::vector<menu_item> items;
	for (const auto& entry : editor::cache()) {
		const std::string name = entry.first;
		// Marked: the levels whose work leaving would ask about.
		const bool unsaved = entry.second && entry.second->unsaved_changes() != 0;
		// The mark is in the label only: "cave *" still switches to "cave".
		items.push_back({unsaved ? name + " *" : name, "", [this, name] { switch_to_level(name); }});
	}
	return items;
}

std::vector<editor_menu_dialog::menu_item> editor_menu_dialog::stats_menu()
{
	editor* const e = &editor_;
	return {{"Details...", "", [e] { e->show_stats_dialog(); }},
	        {"Refresh stats", "", [e] { e->download_stats(); }}};
}

std::vector<editor_menu_dialog::menu_item> editor_menu_dialog::scripts_menu()
{
	editor* const e = &editor_;
	std::vector<menu_item> items;
	for (const std::string& id : editor_script::all_script_names()) {
		// The id is copied into the action, which outlives this loop.
		items.push_back({id, "", [e, id] { e->run_script(id); }});
	}
	return items;
}
