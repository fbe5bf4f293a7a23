// The level properties: every change is one command of the editor, and the widgets are built again.
// Only one kind of segmentation is offered at a time, so the user turns one off before the other.
#include "editor/editor_level_properties_dialog.hpp"

#include <algorithm>

#include "editor/choose_level_dialog.hpp"
#include "editor/editor.hpp"
#include "editor/palette_menu.hpp"
#include "graphics/raster.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/checkbox.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "gui/text_entry_widget.hpp"
#include "level/background.hpp"

namespace editor_dialogs
{

namespace
{

// The columns of the title and of the two links' level names.
const int title_width = 540;
const int link_width = 360;

gui::widget_ptr white_label(const std::string& text, int size = 14)
{
	return gui::widget_ptr(new gui::label(text, graphics::color_white(), size));
}

gui::widget_ptr text_button(const std::string& text, boost::function<void()> onclick)
{
	return gui::widget_ptr(new gui::button(white_label(text), onclick));
}

} // namespace

editor_level_properties_dialog::editor_level_properties_dialog(editor& e)
    : gui::dialog(0, 0, graphics::screen_width(), graphics::screen_height()), editor_(e)
{
	set_bg_alpha(255);
	init();
}

editor_level_properties_dialog::~editor_level_properties_dialog() {}

void editor_level_properties_dialog::record_change(const boost::function<void()>& redo,
                                                   const boost::function<void()>& undo)
{
	editor_.execute_command(redo, undo);
	init();
}

// Unticked: not segmented that way, the size kept. Ticked: one segment as
// large as the level, widened (or heightened) to a multiple of 32.
void editor_level_properties_dialog::set_segmentation(bool value, bool horizontal)
{
	level* const lvl = &editor_.get_level();
	const rect b = lvl->boundaries();
	const int size = value ? segmented_size(horizontal ? b.w() : b.h()) : 0;
	const int old_size = horizontal ? lvl->segment_width() : lvl->segment_height();
	const rect moved = !value       ? b
	                   : horizontal ? rect(b.x(), b.y(), size, b.h())
	                                : rect(b.x(), b.y(), b.w(), size);
	const auto apply = [lvl, horizontal](int n, const rect& r) {
		if (horizontal) {
			lvl->set_segment_width(n);
		} else {
			lvl->set_segment_height(n);
		}
		lvl->set_boundaries(r);
	};
	if (size == old_size && moved == b) {
		init();
		return;
	}
	record_change([apply, size, moved] { apply(size, moved); }, [apply, old_size, b] { apply(old_size, b); });
}

int editor_level_properties_dialog::segmented_size(int size)
{
	// Rounds up for any size, a negative one too (never past the int range in a level).
	const int rest = ((size % 32) + 32) % 32;
	return rest == 0 ? size : size + 32 - rest;
}

std::vector<std::string> editor_level_properties_dialog::background_choices()
{
	std::vector<std::string> ids = background::get_available_backgrounds();
	std::sort(ids.begin(), ids.end());
	return ids;
}

void editor_level_properties_dialog::init()
{
	clear();
	level& lvl = editor_.get_level();
	add_widget(white_label("Level Properties", 48), 10, 10);

	// The buttons keep their places whatever the texts beside them: those are cut to their columns.
	boost::shared_ptr<gui::grid> title(new gui::grid(2));
	title->add_col(white_label(fitted_text(lvl.title(), title_width - 10, 36), 36));
	title->add_col(text_button("Change Title", [this] { change_title(); }));
	title->set_col_width(0, title_width);
	add_widget(title);

	const std::string background_id = lvl.get_background_id();
	boost::shared_ptr<gui::grid> background_row(new gui::grid(2));
	background_row->add_col(white_label("Background"));
	background_row->add_col(text_button(background_id.empty() ? "(no background)" : background_id,
	                                    [this] { change_background(); }));
	add_widget(background_row);

	boost::shared_ptr<gui::grid> links(new gui::grid(3));
	links->set_hpad(10);
	links->add_col(white_label("Next Level"));
	links->add_col(white_label(fitted_text(lvl.next_level(), link_width - 10)));
	links->add_col(text_button("Set", [this] { change_next_level(); }));
	links->add_col(white_label("Previous Level"));
	links->add_col(white_label(fitted_text(lvl.previous_level(), link_width - 10)));
	links->add_col(text_button("Set", [this] { change_previous_level(); }));
	links->set_col_width(1, link_width);
	add_widget(links);

	const gui::widget_ptr horizontal(
	    new gui::checkbox("Horizontally Segmented Level", lvl.segment_width() != 0,
	                      [this](bool value) { set_segmentation(value, true); }));
	add_widget(horizontal);
	const gui::widget_ptr vertical(new gui::checkbox("Vertically Segmented Level", lvl.segment_height() != 0,
	                                                 [this](bool value) { set_segmentation(value, false); }));
	add_widget(vertical);
	// Both are laid out first, so the one that stays keeps its place.
	if (lvl.segment_height() != 0) {
		remove_widget(horizontal);
	}
	if (lvl.segment_width() != 0) {
		remove_widget(vertical);
	}
}

void editor_level_properties_dialog::change_title()
{
	gui::dialog d(0, 0, graphics::screen_width(), graphics::screen_height());
	d.add_widget(white_label("Change Title", 48));
	d.add_widget(white_label("Name:"));
	const boost::shared_ptr<gui::text_entry_widget> entry(new gui::text_entry_widget);
	d.add_widget(entry);
	d.show_modal();
	if (d.cancelled()) {
		return;
	}
	level* const lvl = &editor_.get_level();
	const std::string title = entry->text(), old = lvl->title();
	if (title == old) {
		return;
	}
	record_change([lvl, title] { lvl->set_title(title); }, [lvl, old] { lvl->set_title(old); });
}

void editor_level_properties_dialog::change_next_level()
{
	// "none" removes the link; the next save gives the level it led to back its own.
	std::string name;
	const bool chosen = show_choose_level_or_none_dialog("Next Level", editor_.filename(), &name);
	level* const lvl = &editor_.get_level();
	const std::string old = lvl->next_level();
	if (!chosen || name == old) {
		init();
		return;
	}
	record_change([lvl, name] { lvl->set_next_level(name); }, [lvl, old] { lvl->set_next_level(old); });
}

void editor_level_properties_dialog::change_previous_level()
{
	std::string name;
	const bool chosen = show_choose_level_or_none_dialog("Previous Level", editor_.filename(), &name);
	level* const lvl = &editor_.get_level();
	const std::string old = lvl->previous_level();
	if (!chosen || name == old) {
		init();
		return;
	}
	record_change([lvl, name] { lvl->set_previous_level(name); },
	              [lvl, old] { lvl->set_previous_level(old); });
}

void editor_level_properties_dialog::change_background()
{
	const std::vector<std::string> ids = background_choices();
	if (ids.empty()) {
		return;
	}
	boost::shared_ptr<gui::grid> menu(new gui::grid(1));
	menu->set_hpad(40);
	menu->allow_selection(true);
	menu->set_claim_clicks(true);
	menu->set_show_background(true);
	menu->register_selection_callback([this, ids](int row) { execute_change_background(ids, row); });
	for (const std::string& id : ids) {
		menu->add_col(white_label(fitted_text(id, link_width)));
	}
	// Framed: its black is the dialog's, and the rows would float over the widgets beneath.
	const gui::widget_ptr framed(new gui::border_widget(menu, graphics::color(160, 160, 184, 255), 2));
	// The pointer in game pixels, as the dialog's children are placed.
	int mx = 0, my = 0;
	editor_.get_mouse_state(&mx, &my);
	remove_widget(context_menu_);
	context_menu_ = framed;
	add_widget(framed, mx - x(), my - y());
}

void editor_level_properties_dialog::execute_change_background(const std::vector<std::string>& ids, int row)
{
	if (context_menu_) {
		remove_widget(context_menu_);
		context_menu_.reset();
	}
	if (row >= 0 && row < int(ids.size())) {
		level* const lvl = &editor_.get_level();
		const boost::shared_ptr<background> old = lvl->get_background();
		const std::string id = ids[std::size_t(row)];
		if (old && old->id() == id) {
			return;
		}
		record_change([lvl, id] { lvl->set_background_by_id(id); }, [lvl, old] { lvl->set_background(old); });
	}
}

bool editor_level_properties_dialog::handle_event(const SDL_Event& event, bool claimed)
{
	return escape_closes_menu(*this, context_menu_, event, claimed) || gui::dialog::handle_event(event, claimed);
}

} // namespace editor_dialogs
