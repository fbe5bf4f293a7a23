// The edited level's file: saving it with its neighbours' portal links made to match, the prompt to save
// before leaving, saving under another name, and the level's play statistics.
#include <cstdlib>
#include <iostream>

#include "core/filesystem.hpp"
#include "editor/editor.hpp"
#include "game/load_level.hpp"
#include "game/package.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/stats.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

// Standard error and the on-screen messages, so that neither a developer at a
// console nor one looking at the editor misses a failed save.
void report(const std::string& message)
{
	std::cerr << "ERROR: " << message << "\n";
	add_debug_message(message);
}

bool write_level(level& lvl, const std::string& id, bool keep_cycle)
{
	const zml::node_ptr node = lvl.write();
	if (!keep_cycle) {
		node->erase_attr("cycle");
	}
	std::string text;
	zml::write(node, text);
	const std::string path = package::level_file_path(id);
	return !path.empty() && write_file(path, text);
}

enum neighbour_side { previous_side, next_side };

// Makes the neighbour name the edited level back; the neighbour is rewritten
// only when it named another level. Failures are reported by the neighbour's
// name and never stop the save.
void fix_neighbour(const std::string& neighbour, const std::string& id, neighbour_side side)
{
	std::string error;
	// Parsed here first: a file that does not parse must not end the program.
	if (!reload_level_zml(neighbour, &error)) {
		report("could not load the neighbouring level " + neighbour + ": " + error);
		return;
	}
	try {
		level other(neighbour);
		other.finish_loading();
		const std::string& back = side == previous_side ? other.next_level() : other.previous_level();
		if (back == id) {
			return;
		}
		if (side == previous_side) {
			other.set_next_level(id);
		} else {
			other.set_previous_level(id);
		}
		if (!write_level(other, neighbour, true)) {
			report("could not write the neighbouring level " + neighbour);
		}
	} catch (const std::exception& e) {
		report("could not update the neighbouring level " + neighbour + ": " + e.what());
	} catch (...) {
		report("could not update the neighbouring level " + neighbour);
	}
}

void close_dialog_with_result(gui::dialog* d, int* result, int value)
{
	d->close();
	*result = value;
}

int ask_to_save(bool* cancelled)
{
	int answer = 0;
	const std::unique_ptr<gui::dialog> prompt = editor::make_save_prompt(&answer);
	prompt->show_modal();
	*cancelled = prompt->cancelled();
	return answer;
}

} // namespace

bool editor::save_level()
{
	lvl_->set_id(filename_);
	remove_ghost_objects();
	ghost_objects_.clear();

	std::cerr << "GET LEVEL FILENAME: " << filename_ << "\n";
	if (!write_level(*lvl_, filename_, false)) {
		report("could not save the level " + filename_);
		return false;
	}
	history_.set_unsaved_changes(0);
	std::string error;
	// What the level is loaded from next is the file just written.
	if (!reload_level_zml(filename_, &error)) {
		report("could not read back the level " + filename_ + ": " + error);
	}

	const std::string previous = lvl_->previous_level(), next = lvl_->next_level();
	if (!previous.empty()) {
		fix_neighbour(previous, filename_, previous_side);
	}
	if (!next.empty()) {
		fix_neighbour(next, filename_, next_side);
	}
	// Loading a neighbour made it current; the edited level is.
	lvl_->set_as_current_level();
	return true;
}

editor::save_prompt& editor::prompt_to_save()
{
	static save_prompt prompt = ask_to_save;
	return prompt;
}

std::unique_ptr<gui::dialog> editor::make_save_prompt(int* answer)
{
	return make_prompt("Do you want to save the level?", {"Yes", "No", "Cancel"}, answer);
}

std::unique_ptr<gui::dialog> editor::make_prompt(const std::string& question,
                                                 const std::vector<std::string>& answers, int* answer)
{
	const int w = graphics::screen_width(), h = graphics::screen_height();
	std::unique_ptr<gui::dialog> d(new gui::dialog(w / 2 - 140, h / 2 - 100, w / 2 + 140, h / 2 + 100));
	d->add_widget(gui::widget_ptr(new gui::label(question, graphics::color_white(), 14)));
	boost::shared_ptr<gui::grid> buttons(new gui::grid(int(answers.size())));
	for (std::size_t value = 0; value < answers.size(); ++value) {
		gui::dialog* const prompt = d.get();
		const int n = int(value);
		buttons->add_col(gui::widget_ptr(
		    new gui::button(gui::widget_ptr(new gui::label(answers[value], graphics::color_white(), 14)),
		                    [prompt, answer, n] { close_dialog_with_result(prompt, answer, n); })));
	}
	d->add_widget(buttons);
	return d;
}

bool editor::confirm_quit()
{
	if (history_.unsaved_changes() == 0) {
		return true;
	}
	bool cancelled = false;
	const int answer = prompt_to_save()(&cancelled);
	// Escape on the prompt is "Cancel", not a silent "Yes" that drops the save.
	if (cancelled || answer == 2) {
		return false;
	}
	if (answer == 0) {
		return save_level();
	}
	return true;
}

void editor::quit()
{
	if (confirm_quit()) {
		done_ = true;
	}
}

void editor::save_level_as(const std::string& name)
{
	std::map<std::string, editor*>& editors = cache();
	editors.erase(filename_);
	editors[name] = this;
	filename_ = name;
	save_level();
	requested_level() = name;
}

void editor::load_stats()
{
	stats_.clear();
	const std::string path = std::string(preferences::user_data_path()) + "stats/" + lvl_->id();
	if (!file_exists(path)) {
		return;
	}
	const std::string doc = "[stats]\n" + read_file(path) + "[/stats]\n";
	const zml::node_ptr node = zml::parse_zml(doc);
	for (auto i = node->begin_children(); i != node->end_children(); ++i) {
		const stats::record_ptr r = stats::read_stats(*i);
		if (r) {
			stats_.push_back(r);
		}
	}
	keep_random_records(stats_, max_stats_records);
	stats::prepare_draw(stats_);
}

void editor::keep_random_records(std::vector<boost::shared_ptr<stats::record>>& records, std::size_t most)
{
	if (records.size() <= most) {
		return;
	}
	for (std::size_t i = 1; i < records.size(); ++i) {
		std::swap(records[i], records[std::size_t(std::rand()) % (i + 1)]);
	}
	records.resize(most);
}

void editor::download_stats()
{
	if (!stats::download_succeeded(lvl_->id())) {
		add_debug_message("Download of stats failed");
		return;
	}
	add_debug_message("Got latest stats from the server");
	try {
		load_stats();
	} catch (...) {
		add_debug_message("Error parsing stats");
		std::cerr << "ERROR LOADING STATS\n";
	}
}
