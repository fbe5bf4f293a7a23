// The object property panel: rebuilt from the object after every change, each control bound to a copy of
// its variable's name and step.
#include "editor/property_editor_dialog.hpp"

#include <algorithm>
#include <iostream>

#include <boost/bind/bind.hpp>

#include "core/asserts.hpp"
#include "editor/choose_level_dialog.hpp"
#include "editor/editor.hpp"
#include "editor/palette_menu.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/load_level.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/image_widget.hpp"
#include "gui/label.hpp"
#include "gui/preview_tileset_widget.hpp"
#include "gui/text_entry_widget.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/editor_entity_info.hpp"
#include "objects/frame.hpp"

using namespace boost::placeholders;

namespace editor_dialogs
{

namespace
{

gui::widget_ptr white_label(const std::string& text)
{
	return gui::widget_ptr(new gui::label(text, graphics::color_white()));
}

// The button has no owner until the caller wraps it in a widget_ptr; init() uses that gap to set
// the tooltip and size of the difficulty buttons.
gui::button* text_button(const std::string& text, boost::function<void()> onclick)
{
	return new gui::button(white_label(text), onclick);
}

// An empty pointer fails the assert too, since dynamic_cast of null gives null. The difficulty
// methods therefore need a shown object, while init() returns before coming here without one.
custom_object& as_object(const entity_ptr& e)
{
	custom_object* obj = dynamic_cast<custom_object*>(e.get());
	ASSERT_LOG(obj, "ENTITY IS NOT AN OBJECT");
	return *obj;
}

// The one-line prompt of "Set Label" and of text variables. True, with the
// entry's text, when it closed with Return; Escape (or quitting) is no answer.
bool prompt_for_text(std::string* text)
{
	gui::dialog d(200, 200, 400, 200);
	gui::text_entry_widget* entry = new gui::text_entry_widget;
	// Owns the entry for the whole function, because the raw pointer is still read after
	// show_modal() has returned.
	const gui::widget_ptr entry_ptr(entry);
	d.add_widget(white_label("Label:"));
	d.add_widget(entry_ptr);
	d.show_modal();
	// The caller's string is left untouched on this path, so it must look at the result before
	// using the text.
	if (d.cancelled()) {
		return false;
	}
	*text = entry->text();
	return true;
}

// The labels a "label" variable may name; false when its level cannot be read.
bool offered_labels(const level& current, const entity& e, const editor_variable_info& var,
                    std::vector<std::string>* labels)
{
	std::string source;
	// info() names another variable of the same object, and that variable holds the id of the
	// level to list. If it holds "cave", the labels of "cave" are offered. With no such name, a
	// value that is not a text, an empty one or the open level's own id, source stays empty.
	if (!var.info().empty() && var.info() != current.id()) {
		const variant v = e.query_value(var.info());
		if (v.is_string() && !v.as_string().empty() && v.as_string() != current.id()) {
			source = v.as_string();
		}
	}
	if (source.empty()) {
		// Taken from the level in the editor as it stands in memory, so nothing is loaded from a
		// file.
		current.get_all_labels(*labels);
	} else {
		const std::vector<std::string> known = get_known_levels();
		if (std::find(known.begin(), known.end(), source) == known.end()) {
			// Loading it would end the editor and lose the unsaved work.
			std::cerr << "cannot list the labels of level \"" << source << "\" for \"" << var.variable_name()
			          << "\": there is no such level file\n";
			return false;
		}
		// A level that does not load is told, as opening it is, and the editor goes on with its work.
		std::string error;
		try {
			// Lives only as long as the try block, so it is already destroyed when the handler
			// below runs.
			const data_errors_unwind_scope unwind;
			if (reload_level_zml(source, &error)) {
				// A temporary level beside the one being edited; only the label strings copied out
				// of it outlive this block.
				level other(source);
				other.finish_loading();
				other.get_all_labels(*labels);
			}
		} catch (const std::exception& failure) {
			error = failure.what();
			// Reading the level's objects had it on; nothing else in the editor does.
			game_logic::set_string_literal_mode(false);
		}
		if (!error.empty()) {
			editor_error("cannot list the labels of level " + source + " for " + var.variable_name() + ": " +
			             error);
			return false;
		}
	}
	// Filters both sources alike. The list may end up empty and the result still be true, so the
	// caller tests for emptiness itself.
	labels->erase(std::remove_if(labels->begin(), labels->end(), is_hidden_name), labels->end());
	return true;
}

} // namespace

// The blank is added after the text is chosen, so it applies to the dash as well: -1 becomes " -",
// while 12 already has two characters and stays as it is.
std::string difficulty_text(int difficulty)
{
	std::string text = difficulty == -1 ? "-" : std::to_string(difficulty);
	if (text.size() == 1) {
		text = " " + text;
	}
	return text;
}

property_editor_dialog::property_editor_dialog(editor& e)
    : gui::dialog(graphics::screen_width() - 220, 160, 220, 440), editor_(e)
{
	set_bg_alpha(255);
	// No object is set yet, so this only clears the panel; it stays blank until set_entity() is
	// called with one.
	init();
}

property_editor_dialog::~property_editor_dialog() {}

void property_editor_dialog::set_entity(const entity_ptr& e)
{
	entity_ = e;
	init();
}

// Texts, button faces and the set of controls are worked out once per call, so a changed value
// shows only after another init(). Widgets from the previous call are dropped by clear(); keep no
// pointers to them across it.
void property_editor_dialog::init()
{
	clear();
	if (!entity_) {
		return;
	}
	set_padding(5);

	const frame& f = entity_->current_frame();
	gui::image_widget* picture = new gui::image_widget(f.img());
	// The area is in the image's own pixels and the widget's size is that area scaled: a frame 32
	// wide at scale 2 takes 64 pixels.
	picture->set_dim(f.area().w() * f.scale(), f.area().h() * f.scale());
	picture->set_area(f.area());

	custom_object& obj = as_object(entity_);
	// Pairs each bound with the method that changes it, so that one loop can build both rows and
	// the sign of the step alone tells the buttons apart.
	struct difficulty_row {
		int value;
		void (property_editor_dialog::*change)(int);
		const char* what;
	};
	const difficulty_row rows[] = {
	    {obj.min_difficulty(), &property_editor_dialog::change_min_difficulty, "minimum"},
	    {obj.max_difficulty(), &property_editor_dialog::change_max_difficulty, "maximum"},
	};
	// Three cells make a row: the value, "-" and "+". The loop must add exactly three per bound or
	// the second row shifts.
	gui::grid* difficulty = new gui::grid(3);
	for (const difficulty_row& r : rows) {
		difficulty->add_col(white_label(difficulty_text(r.value)));
		for (int delta : {-1, 1}) {
			gui::button* b = text_button(delta < 0 ? "-" : "+", boost::bind(r.change, this, delta));
			b->set_tooltip(std::string(delta < 0 ? "Decrease " : "Increase ") + r.what + " difficulty");
			b->set_dim(b->width() - 10, b->height() - 4);
			difficulty->add_col(gui::widget_ptr(b));
		}
	}
	gui::grid* top = new gui::grid(2);
	top->add_col(gui::widget_ptr(picture)).add_col(gui::widget_ptr(difficulty));
	add_widget(gui::widget_ptr(top), 10, 10);

	// The texts are held to the panel: a label or a value may be as long as a file holds.
	const int text_width = width() - 20;
	if (!entity_->label().empty()) {
		add_widget(white_label(wrapped_text(entity_->label(), text_width, 3)));
	}
	add_widget(
	    gui::widget_ptr(text_button("Set Label", boost::bind(&property_editor_dialog::set_label, this))));

	const const_editor_entity_info_ptr info = entity_->editor_info();
	// Without designer information the panel ends here, with the picture, the difficulty and the
	// label only.
	if (!info) {
		return;
	}
	game_logic::formula_variable_storage* vars = entity_->vars();
	for (const editor_variable_info& var : info->vars()) {
		const editor_variable_info::variable_type type = var.type();
		// These two types get neither a text line nor a control in the panel.
		if (type == editor_variable_info::type_x || type == editor_variable_info::type_y) {
			continue;
		}
		const std::string& name = var.variable_name();
		add_widget(white_label(wrapped_text(
		    name + ": " + (vars ? vars->query_value(name) : variant()).to_debug_string(), text_width, 3)));

		// The line above reads the variable storage alone; the button faces and the boolean trace
		// use what the object itself answers for the name.
		const variant own = entity_->query_value(name);
		// Within the button's frame.
		const auto face = [&own, text_width](const char* placeholder) {
			// Null, an empty text and any value that is not a text show the placeholder. In the
			// 220-pixel panel the lines get 200 pixels and the face 180.
			return own.is_string() && !own.as_string().empty() ? fitted_text(own.as_string(), text_width - 20)
			                                                   : std::string(placeholder);
		};
		gui::widget_ptr control;
		switch (type) {
		case editor_variable_info::type_text:
			control.reset(text_button(
			    face("(set text)"), boost::bind(&property_editor_dialog::change_text_property, this, name)));
			break;
		case editor_variable_info::type_level:
			control.reset(
			    text_button(face("(set level)"),
			                boost::bind(&property_editor_dialog::change_level_property, this, name)));
			break;
		case editor_variable_info::type_label:
			control.reset(
			    text_button(face("(set label)"),
			                boost::bind(&property_editor_dialog::change_label_property, this, name)));
			break;
		case editor_variable_info::type_boolean:
			std::cerr << "CURRENT VALUE: " << (own.as_bool() ? 1 : 0) << "\n";
			control.reset(
			    text_button("toggle", boost::bind(&property_editor_dialog::toggle_property, this, name)));
			break;
		// Every type without a case of its own gets the step buttons, so a new type that is not a
		// number needs a case above. Negative steps bring their own sign, hence "+" is added only
		// to positive ones.
		default: {
			gui::grid* steps = new gui::grid(4);
			for (int delta : {-10, -1, 1, 10}) {
				steps->add_col(gui::widget_ptr(text_button(
				    (delta > 0 ? "+" : "") + std::to_string(delta),
				    boost::bind(&property_editor_dialog::change_numeric_property, this, name, delta))));
			}
			control.reset(steps);
			break;
		}
		}
		add_widget(control);
	}
}

// Both functions stay in the editor's history after this call and may run repeatedly. They must
// therefore set fixed values instead of adding a step, and carry their own copies of all they use.
void property_editor_dialog::record_change(const boost::function<void()>& redo,
                                           const boost::function<void()>& undo)
{
	// Undo and redo rebuild the panel through the editor, whichever object it shows then.
	editor_.execute_command(redo, undo);
	init();
}

void property_editor_dialog::set_difficulty_range(int min_difficulty, int max_difficulty)
{
	custom_object& obj = as_object(entity_);
	// Captured in place of entity_, which may point to another object by the time the undo runs;
	// the copy also keeps this object alive.
	const entity_ptr e = entity_;
	const int old_min = obj.min_difficulty(), old_max = obj.max_difficulty();
	// Pressing "-" at -1 arrives here with the same pair, and so leaves no empty undo entry.
	if (old_min == min_difficulty && old_max == max_difficulty) {
		return;
	}
	record_change([e, min_difficulty,
	               max_difficulty] { as_object(e).set_difficulty_range(min_difficulty, max_difficulty); },
	              [e, old_min, old_max] { as_object(e).set_difficulty_range(old_min, old_max); });
}

void property_editor_dialog::change_min_difficulty(int delta)
{
	const custom_object& obj = as_object(entity_);
	// Held at -1, which stands for no bound: "+" from there gives 0, and "-" from 0 returns to it.
	set_difficulty_range(std::max(-1, obj.min_difficulty() + delta), obj.max_difficulty());
}

void property_editor_dialog::change_max_difficulty(int delta)
{
	const custom_object& obj = as_object(entity_);
	set_difficulty_range(obj.min_difficulty(), std::max(-1, obj.max_difficulty() + delta));
}

void property_editor_dialog::set_label()
{
	std::string text;
	if (!prompt_for_text(&text)) {
		return;
	}
	const std::string old = entity_->label();
	if (text == old) {
		return;
	}
	// Through the level, so that its index of objects by label follows.
	level* const lvl = &editor_.get_level();
	const entity_ptr e = entity_;
	record_change([lvl, e, text] { lvl->relabel_character(e, text); },
	              [lvl, e, old] { lvl->relabel_character(e, old); });
}

void property_editor_dialog::set_variable(const std::string& id, const variant& value)
{
	game_logic::formula_variable_storage* vars = entity_->vars();
	if (!vars) {
		return;
	}
	// Read before the command runs, as the undo needs the value that the redo overwrites.
	const variant old = vars->query_value(id);
	if (old == value) {
		return;
	}
	// A variable the object did not hold goes again with the undo: kept as null,
	// it would be saved with the object.
	const bool held = vars->get_slot(id) >= 0;
	const entity_ptr e = entity_;
	// The storage is fetched through the object on every run, so no pointer to it is kept in the
	// history.
	record_change([e, id, value] { e->vars()->set_value(id, value); },
	              [e, id, old, held] {
		              // A variable that was held skips the removal and gets its old value back.
		              // For a new one, setting the old value is only the fallback when
		              // remove_newest() returns false.
		              if (held || !e->vars()->remove_newest(id)) {
			              e->vars()->set_value(id, old);
		              }
	              });
}

void property_editor_dialog::change_text_property(const std::string& id)
{
	std::string text;
	if (!prompt_for_text(&text)) {
		return;
	}
	// An empty entry closed with Return is stored as an empty text, and the button then shows its
	// placeholder again.
	set_variable(id, variant(text));
}

void property_editor_dialog::change_level_property(const std::string& id)
{
	const std::string chosen = show_choose_level_dialog("Set " + id);
	if (!chosen.empty()) {
		set_variable(id, variant(chosen));
	}
}

void property_editor_dialog::change_label_property(const std::string& id)
{
	const const_editor_entity_info_ptr info = entity_->editor_info();
	const editor_variable_info* var = info ? info->get_var_info(id) : nullptr;
	if (!var) {
		return;
	}
	std::vector<std::string> labels;
	// With nothing to offer, no menu opens and the variable keeps its value.
	if (!offered_labels(editor_.get_level(), *entity_, *var, &labels) || labels.empty()) {
		return;
	}
	gui::grid* menu = new gui::grid(1);
	const gui::widget_ptr menu_ptr(menu);
	menu->allow_selection();
	menu->set_show_background(true);
	for (const std::string& label : labels) {
		menu->add_col(white_label(label));
	}
	// The list is bound by copy, so the row number that comes back is looked up in the very labels
	// the menu showed.
	menu->register_selection_callback(
	    boost::bind(&property_editor_dialog::set_label_property, this, id, labels, _1));

	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	mx -= x();
	my -= y();
	if (graphics::screen_height() - my < menu->height()) {
		my = graphics::screen_height() - menu->height();
	}
	if (graphics::screen_width() - mx < menu->width()) {
		mx = graphics::screen_width() - menu->width();
	}
	show_menu(*this, context_menu_, menu_ptr, mx, my);
}

void property_editor_dialog::set_label_property(const std::string& id, const std::vector<std::string>& labels,
                                                int row)
{
	// Empties the slot as well; while it held the menu, handle_event() would go on taking Escape
	// for it.
	close_menu(*this, context_menu_);
	// A row outside the list, a negative one included, closes the menu without changing the
	// variable.
	if (row >= 0 && row < int(labels.size())) {
		set_variable(id, variant(labels[std::size_t(row)]));
	}
	init();
}

void property_editor_dialog::toggle_property(const std::string& id)
{
	game_logic::formula_variable_storage* vars = entity_->vars();
	if (!vars) {
		return;
	}
	// Stored as the number 1 or 0 whatever kind of value was there, so toggling twice need not
	// bring back the original; undo does.
	set_variable(id, variant(vars->query_value(id).as_bool() ? 0 : 1));
}

void property_editor_dialog::change_numeric_property(const std::string& id, int delta)
{
	std::cerr << "CHANGE PROPERTY: " << delta << "\n";
	game_logic::formula_variable_storage* vars = entity_->vars();
	if (!vars) {
		return;
	}
	const variant current = vars->query_value(id);
	if (current.is_list() || current.is_map() || current.is_callable() || current.is_function()) {
		// Adding a number to these raises a type error, which would end the editor.
		std::cerr << "cannot step \"" << id << "\": it holds " << current.to_debug_string()
		          << ", not a number\n";
		return;
	}
	// The sum has no limits: 3 stepped by -10 is stored as -7.
	set_variable(id, current + variant(delta));
}

bool property_editor_dialog::handle_event(const SDL_Event& event, bool claimed)
{
	// The menu is asked first, and the dialog sees the event only when the menu did not take it.
	// An event already claimed goes to the dialog with its flag unchanged.
	return escape_closes_menu(*this, context_menu_, event, claimed) || gui::dialog::handle_event(event, claimed);
}

} // namespace editor_dialogs
