// The edited level's file: saving it with its neighbours' portal links made to match, the prompt to save
// before leaving, saving under another name, and the level's play statistics.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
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
#include "zml/zml_line_edit.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

// A level's file as a designer reads it: without the doubled slash between
// the level directory and the name.
std::string shown_path(const std::string& id)
{
	std::string path = package::level_file_path(id);
	for (std::string::size_type i = path.find("//"); i != std::string::npos; i = path.find("//", i)) {
		path.erase(i, 1);
	}
	return path;
}

// A file whose bytes can be read and compared: not a directory in the level's place.
bool is_plain_file(const std::string& path)
{
	std::error_code ignored;
	return std::filesystem::is_regular_file(path, ignored);
}

// Whether the file holds other bytes than the known ones. A file that cannot be
// read now is not taken as changed: the save will say what is wrong with it.
bool changed_elsewhere(const std::string& path, const std::string& known)
{
	if (path.empty() || !is_plain_file(path)) {
		return false;
	}
	const std::string now = read_file(path);
	std::error_code ignored;
	if (now.empty() && std::filesystem::file_size(path, ignored) != 0) {
		return false;
	}
	return now != known;
}

// False, with the system's reason in why, when the file could not be written.
bool write_level(level& lvl, const std::string& id, bool keep_cycle, std::string* why)
{
	const zml::node_ptr node = lvl.write();
	if (!keep_cycle) {
		node->erase_attr("cycle");
	}
	std::string text;
	zml::write(node, text);
	const std::string path = package::level_file_path(id);
	if (path.empty()) {
		*why = "not a name a level can have";
		return false;
	}
	// Read back as the level loader reads the file, before it is replaced: a level that no tool would
	// open again (the editor, the game, the compilers) is not written over the one they open now.
	const std::string refused = level::why_text_would_not_load(id, text);
	if (!refused.empty()) {
		*why = "it would not load: " + refused;
		return false;
	}
	return write_file(path, text, why);
}

struct neighbour_side {
	// The attribute of the edited level naming the neighbour, and the one of the
	// neighbour that must name the edited level back.
	const char* link;
	const char* back_link;
};
const neighbour_side previous_side = {"previous_level", "next_level"};
const neighbour_side next_side = {"next_level", "previous_level"};
const neighbour_side* const both_sides[] = {&previous_side, &next_side};

const std::string& neighbour_on(const level& lvl, const neighbour_side& side)
{
	return &side == &previous_side ? lvl.previous_level() : lvl.next_level();
}

// The neighbour's markup, read as the markup it is, not as a level: a level
// built for play is cut into its segments. Null, told, when it cannot be read.
zml::node_ptr read_neighbour(const std::string& path, const std::string& what, std::string* text)
{
	*text = read_file(path);
	try {
		return zml::parse_zml_of_file(path, *text, true);
	} catch (const zml::parse_error& e) {
		editor_error("could not update " + what + ": " + e.message);
		return zml::node_ptr();
	}
}

// Gives the neighbour's back link the value (none when empty) in its file,
// where only the line of that one attribute changes, so that the designer's
// layout and comments stay as they were written; then in the markup the cache
// holds for it and in an editor open on it. Told by the neighbour's name,
// whatever the outcome; false when the file was not changed.
bool write_back_link(const std::string& neighbour, const neighbour_side& side, const std::string& what,
                     std::string text, const std::string& was, const std::string& value)
{
	const std::string path = shown_path(neighbour);
	std::string why;
	if (!zml::set_root_attr_in_text(text, path, side.back_link, value, &why)) {
		editor_error("could not update " + what + " (" + path + "): " + why);
		return false;
	}
	if (!write_file(path, text, &why)) {
		// Tried again at each save of the level that leads there (or led there, for a link put back).
		editor_error("could not write " + what + ": " + why + " (" + path + "); it still leads " +
		             (was.empty() ? std::string("nowhere") : "to " + was) +
		             ", and the next save tries again");
		return false;
	}
	editor_notice("Changed " + path + ": " + side.back_link + " \"" + was + "\" is now \"" + value + "\"");
	std::string error;
	// A later load of the neighbour, in the editor or the game, reads what was just written.
	if (!reload_level_zml(neighbour, &error)) {
		editor_error("could not read back " + what + ": " + error);
	}
	// An editor open on the neighbour would write the old link back at its next save.
	const auto open = editor::cache().find(neighbour);
	if (open != editor::cache().end() && open->second) {
		// Its file was changed by this editor, not behind its back.
		open->second->note_file_as_known();
		// Held as its file was, it is held as its file is now.
		const bool as_saved = open->second->unsaved_changes() == 0;
		level& other = open->second->get_level();
		if (&side == &previous_side) {
			other.set_next_level(value);
		} else {
			other.set_previous_level(value);
		}
		if (as_saved) {
			open->second->mark_saved_as_is();
		}
	}
	return true;
}

// Makes the neighbour's file name the edited level back, when it named another
// level (was gets what it named); a neighbour whose file is missing is left so,
// to be made or mended by the designer. Every outcome is told by the
// neighbour's name; none stops the save. True when the file was changed;
// unwritten is set when it still leads elsewhere because its file could not be
// read or written.
bool fix_neighbour(const std::string& neighbour, const std::string& id, const neighbour_side& side,
                   std::string* was, bool* unwritten)
{
	const std::string path = shown_path(neighbour);
	const std::string what = std::string("the ") + side.link + " " + neighbour;
	if (path.empty() || !file_exists(path)) {
		editor_error(what + " does not exist: it is left alone, and nothing leads back to " + id);
		return false;
	}
	std::string text;
	const zml::node_ptr doc = read_neighbour(path, what, &text);
	if (!doc) {
		*unwritten = true;
		return false;
	}
	*was = doc->attr(side.back_link).str();
	if (*was == id) {
		return false;
	}
	const bool written = write_back_link(neighbour, side, what, text, *was, id);
	*unwritten = *unwritten || !written;
	return written;
}

// A neighbour the edited level no longer leads to, whose back link a save of
// this editor wrote, gets back the link it had, unless its link was changed
// since (by hand, or by another level's save): that change is left as it is.
// False when it still leads to the edited level because its file could not be
// read or written (told): the next save tries again.
bool put_back_link(const std::string& neighbour, const neighbour_side& side, const std::string& was,
                   const std::string& written)
{
	const std::string path = shown_path(neighbour);
	const std::string what = std::string("the former ") + side.link + " " + neighbour;
	if (path.empty() || !file_exists(path)) {
		return true;
	}
	std::string text;
	const zml::node_ptr doc = read_neighbour(path, what, &text);
	if (!doc) {
		return false;
	}
	return doc->attr(side.back_link).str() != written ||
	       write_back_link(neighbour, side, what, text, written, was);
}

void close_dialog_with_result(gui::dialog* d, int* result, int value)
{
	d->close();
	*result = value;
}

std::string& asked_level()
{
	static std::string name;
	return name;
}

// A window closed while a prompt is up ends its modal loop with the quit left
// queued for the loop beneath: the prompt counts as cancelled, and the quit is
// taken, or the editor would ask again at once.
bool closed_by_quit(const gui::dialog& prompt)
{
	if (!prompt.opened()) {
		return false;
	}
	SDL_PumpEvents();
	SDL_Event quit;
	while (SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUITMASK) > 0) {
	}
	return true;
}

int ask_to_save(bool* cancelled)
{
	int answer = 0;
	const std::unique_ptr<gui::dialog> prompt = editor::make_save_prompt(&answer, asked_level());
	prompt->show_modal();
	*cancelled = prompt->cancelled() || closed_by_quit(*prompt);
	return answer;
}

bool ask_to_overwrite(const std::string& path)
{
	int answer = 1;
	const std::unique_ptr<gui::dialog> prompt =
	    editor::make_prompt("Overwrite " + path + "?", {"Yes", "No"}, &answer);
	prompt->add_widget(gui::widget_ptr(
	    new gui::label("It changed since this editor read or saved it.", graphics::color_white(), 14)));
	prompt->show_modal();
	return !prompt->cancelled() && !closed_by_quit(*prompt) && answer == 0;
}

} // namespace

bool editor::save_level()
{
	// Another editor, or another program, may have saved the file since: its work is not written over unasked.
	const std::string path = shown_path(filename_);
	if (changed_elsewhere(path, file_as_known_) && !prompt_to_overwrite()(path)) {
		editor_notice("Did not save the level " + filename_ + ": " + path + " was changed elsewhere");
		return false;
	}
	lvl_->set_id(filename_);
	remove_ghost_objects();
	ghost_objects_.clear();

	std::cerr << "GET LEVEL FILENAME: " << filename_ << "\n";
	std::string why;
	if (!write_level(*lvl_, filename_, false, &why)) {
		// The reason on screen too: a full disk and a read-only folder are mended differently.
		editor_error("could not save the level " + file_name_quote(filename_) + ": " + why + " (" +
		             shown_path(filename_) + ")");
		return false;
	}
	mark_saved_as_is();
	note_file_as_known();
	editor_notice("Saved the level " + filename_);
	report_segments_past_the_bound();
	if (lvl_->players().empty()) {
		// Told as a player left outside the edges is: a game started there shows the level and no more.
		editor_error("The level " + file_name_quote(filename_) +
		             " has no player: a game started on it has nothing to play (a sub-level needs none)");
	}
	std::string error;
	// What the level is loaded from next is the file just written.
	if (!reload_level_zml(filename_, &error)) {
		editor_error("could not read back the level " + filename_ + ": " + error);
	}

	bool unwritten = false;
	for (const neighbour_side* side : both_sides) {
		// A copy: the neighbour's own editor, when open, is told of the link.
		const std::string neighbour = neighbour_on(*lvl_, *side);
		for (auto i = written_back_links_.begin(); i != written_back_links_.end();) {
			if (i->first.first != side->back_link || i->first.second == neighbour) {
				++i;
			} else if (put_back_link(i->first.second, *side, i->second.was, i->second.written)) {
				i = written_back_links_.erase(i);
			} else {
				// Kept while the neighbour could not be given its link back, so that the next save tries
				// again.
				unwritten = true;
				++i;
			}
		}
		std::string was;
		if (!neighbour.empty() && fix_neighbour(neighbour, filename_, *side, &was, &unwritten)) {
			const auto key = std::make_pair(std::string(side->back_link), neighbour);
			const auto known = written_back_links_.find(key);
			// Written over again (the level saved under another name): what the
			// neighbour had before the first of these saves is what it gets back.
			if (known != written_back_links_.end() && known->second.written == was) {
				known->second.written = filename_;
			} else {
				written_back_links_[key] = written_back_link{was, filename_};
			}
		}
	}
	back_links_unwritten_ = unwritten;
	return true;
}

void editor::report_missing_neighbours() const
{
	for (const neighbour_side* side : both_sides) {
		const std::string& neighbour = neighbour_on(*lvl_, *side);
		if (neighbour.empty()) {
			continue;
		}
		const std::string path = shown_path(neighbour);
		if (path.empty() || !file_exists(path)) {
			editor_error(filename_ + ": the " + side->link + " " + neighbour + " does not exist");
		}
	}
}

void editor::report_segments_past_the_bound() const
{
	const std::int64_t segments = lvl_->segment_count();
	if (segments > level::max_segments) {
		editor_error(filename_ + " is cut into " + std::to_string(segments) + " segments, more than the " +
		             std::to_string(level::max_segments) + " a level may have: the game refuses it");
	}
}

editor::save_prompt& editor::prompt_to_save()
{
	static save_prompt prompt = ask_to_save;
	return prompt;
}

const std::string& editor::level_asked_about()
{
	return asked_level();
}

editor::overwrite_prompt& editor::prompt_to_overwrite()
{
	static overwrite_prompt prompt = ask_to_overwrite;
	return prompt;
}

std::unique_ptr<gui::dialog> editor::make_save_prompt(int* answer, const std::string& level)
{
	std::unique_ptr<gui::dialog> d = make_prompt("Do you want to save the level?", {"Yes", "No", "Cancel"}, answer);
	// Below the buttons, which stay where they always were: with several levels open, which one is asked about.
	if (!level.empty()) {
		d->add_widget(gui::widget_ptr(new gui::label(level, graphics::color_white(), 14)));
	}
	return d;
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

std::string editor::current_level_text() const
{
	const zml::node_ptr node = lvl_->write();
	node->erase_attr("cycle");
	std::string text;
	zml::write(node, text);
	return text;
}

std::string editor::text_as_saved()
{
	// Without the ghost objects, which a save leaves out too; they come back as
	// the edit loop put them.
	remove_ghost_objects();
	const std::string text = current_level_text();
	for (const entity_ptr& g : ghost_objects_) {
		lvl_->add_character(g);
	}
	return text;
}

void editor::mark_saved_as_is()
{
	history_.mark_saved();
	saved_text_ = text_as_saved();
}

int editor::unsaved_changes()
{
	const int counted = history_.unsaved_changes() + (preview_command_ ? 1 : 0);
	// The stacks cannot see that an edit and another gave the saved level back,
	// nor a change made outside them: the text can.
	if (text_as_saved() == saved_text_) {
		// A neighbour left leading elsewhere is work only a save can finish:
		// leaving without it would keep the stale link for good.
		return back_links_unwritten_ ? 1 : 0;
	}
	return counted != 0 ? counted : 1;
}

void editor::note_file_as_known()
{
	const std::string path = shown_path(filename_);
	file_as_known_ = !path.empty() && is_plain_file(path) ? read_file(path) : std::string();
}

bool editor::confirm_quit()
{
	// Leaving leaves every level open here: the work kept in memory on a level
	// switched away from is lost as surely as this one's.
	std::vector<editor*> unsaved;
	if (unsaved_changes() != 0) {
		unsaved.push_back(this);
	}
	for (const auto& entry : cache()) {
		editor* const e = entry.second;
		if (e && std::find(unsaved.begin(), unsaved.end(), e) == unsaved.end() && e != this &&
		    e->unsaved_changes() != 0) {
			unsaved.push_back(e);
		}
	}
	for (editor* const e : unsaved) {
		asked_level() = e->filename_;
		bool cancelled = false;
		const int answer = prompt_to_save()(&cancelled);
		asked_level().clear();
		// Escape on the prompt is "Cancel", not a silent "Yes" that drops the save.
		if (cancelled || answer == 2) {
			return false;
		}
		if (answer == 0 && !e->save_level()) {
			return false;
		}
	}
	return true;
}

void editor::quit()
{
	if (confirm_quit()) {
		done_ = true;
	}
}

std::string editor::why_save_as_is_refused(const std::string& name)
{
	const std::string shown = file_name_quote(name);
	for (const neighbour_side* side : both_sides) {
		if (name != filename_ && neighbour_on(*lvl_, *side) == name) {
			return "Did not save as " + shown + ": it is this level's " + side->link +
			       ", and a level cannot lead to itself";
		}
	}
	const auto open = cache().find(name);
	if (open != cache().end() && open->second && open->second != this &&
	    open->second->unsaved_changes() != 0) {
		return "Did not save as " + shown + ": it is open here with unsaved changes; save or undo them first";
	}
	return std::string();
}

void editor::save_level_as(const std::string& name)
{
	const std::string refused = why_save_as_is_refused(name);
	if (!refused.empty()) {
		editor_error(refused);
		return;
	}
	const std::string old_name = filename_;
	const std::string old_file = file_as_known_;
	filename_ = name;
	// A file of that name was agreed to be replaced when it was chosen.
	note_file_as_known();
	if (!save_level()) {
		// The level is still the file it was: the next "s" goes there, not to the name that failed.
		filename_ = old_name;
		file_as_known_ = old_file;
		lvl_->set_id(old_name);
		return;
	}
	std::map<std::string, editor*>& editors = cache();
	editors.erase(old_name);
	editors[name] = this;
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
