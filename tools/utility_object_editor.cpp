// The object editor utility: a new object type made from a prototype and an image, and an object's
// animations laid out over its sprite sheet and written back into its own file.
#include "tools/utility_object_editor.hpp"

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/unit_test.hpp"
#include "editor/editor.hpp"
#include "editor/object_utilities.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "core/geometry.hpp"
#include "graphics/surface_cache.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "objects/custom_object_type.hpp"
#include "tools/object_image_dialog.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <map>

namespace object_editor
{

namespace
{

const std::string prototype_dir = "data/object_prototypes";
const std::string image_root = "images/";
const std::string suffix_cfg = ".cfg";
const std::string suffix_png = ".png";

bool ends_with(const std::string& text, const std::string& end)
{
	return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A path the walk of image_root gave, made relative to it whatever separators the walk put after it.
std::string relative_to_image_root(const std::string& path)
{
	const std::string root = image_root.substr(0, image_root.size() - 1);
	if (path.compare(0, root.size(), root) != 0) {
		return path;
	}
	std::string::size_type start = root.size();
	while (start < path.size() && path[start] == '/') {
		++start;
	}
	return path.substr(start);
}

// The name of a new object, asked until it is one that can be written without harming another file;
// empty when the developer gave up.
std::string ask_object_name()
{
	std::string reason;
	for (;;) {
		std::string name;
		if (!prompt_for_text("Enter the name of the new object", reason, &name)) {
			return std::string();
		}
		reason = name.empty() ? std::string() : why_name_is_refused(name);
		if (!name.empty() && reason.empty()) {
			return name;
		}
	}
}

// The image of a new object, relative to "images/"; empty when the developer gave up.
std::string ask_image()
{
	std::string reason;
	for (;;) {
		std::string typed;
		if (!prompt_for_text("Enter image to use for the new object", reason, &typed)) {
			return std::string();
		}
		const std::string image = find_image(typed);
		if (image.empty()) {
			reason = typed.empty() ? std::string() : "No image " + typed + " under " + image_root;
		} else if (!surface_cache::get(image)) {
			// A sheet that does not load would give an object drawn nowhere, which the compiler refuses.
			reason = "The image " + image_root + image + " does not load: it is no picture this game reads";
		} else {
			return image;
		}
		if (!reason.empty()) {
			std::cerr << "IMAGE REFUSED: " << reason << "\n";
		}
	}
}

// A full-screen word to the developer, left with Return, Escape or a click on "Ok": what the utility
// alone shows, with no level editor beneath to keep the message on screen.
void tell(const std::string& what, const std::string& why)
{
	gui::dialog d(0, 0, graphics::screen_width(), graphics::screen_height());
	d.add_widget(gui::widget_ptr(new gui::label(what, graphics::color_white(), 14)), gui::dialog::MOVE_DOWN);
	d.add_widget(gui::widget_ptr(new gui::label(why, graphics::color_yellow(), 14)), gui::dialog::MOVE_DOWN);
	gui::dialog* const shown = &d;
	d.add_widget(
	    gui::widget_ptr(new gui::button(gui::widget_ptr(new gui::label("Ok", graphics::color_white(), 14)),
	                                    [shown] { shown->close(); })),
	    gui::dialog::MOVE_DOWN);
	d.show_modal();
}

// The row of the prototype clicked, or -1: the arrow keys only move the highlight, and Return, Escape or
// a click beside the rows choose nothing.
int choose_prototype(const std::vector<std::string>& names)
{
	gui::dialog d(0, 0, graphics::screen_width(), graphics::screen_height());
	d.add_widget(gui::widget_ptr(
	                 new gui::label("Select prototype to base this object off", graphics::color_white(), 14)),
	             gui::dialog::MOVE_DOWN);
	boost::shared_ptr<gui::grid> grid(new gui::grid(1));
	for (const std::string& name : names) {
		grid->add_col(gui::widget_ptr(new gui::label(name, graphics::color_white(), 14)));
	}
	grid->allow_selection(true);
	grid->set_keyboard_selection(true, 0);
	int chosen = -1;
	grid->register_selection_callback([&chosen, &d](int row) {
		chosen = row;
		d.close();
	});
	d.add_widget(grid, gui::dialog::MOVE_DOWN);
	d.show_modal();
	if (d.cancelled() || d.opened()) {
		return -1;
	}
	return chosen;
}

// Empty when the object type loads; else what is wrong with it.
std::string why_type_does_not_load(const std::string& name)
{
	try {
		const data_errors_unwind_scope unwind;
		if (!custom_object_type::get(name)) {
			return "its file is not found";
		}
	} catch (const custom_object_type::load_error& e) {
		return e.message;
	} catch (const std::exception& e) {
		return e.what();
	}
	return std::string();
}

void create_object(const std::vector<std::string>& args)
{
	// The object editor makes and edits the source objects, as the compiler reads them, also while
	// the game plays compiled data.
	const custom_object_type::source_files_scope source_files;
	std::string name;
	if (!args.empty()) {
		name = args.front();
	} else {
		name = ask_object_name();
		if (name.empty()) {
			return;
		}
		const std::string image = ask_image();
		if (image.empty()) {
			return;
		}
		const std::vector<std::string> prototypes = prototype_names();
		const int chosen = choose_prototype(prototypes);
		if (chosen < 0 || chosen >= int(prototypes.size())) {
			return;
		}
		const std::string& prototype = prototypes[chosen];
		const zml::node_ptr proto = zml::parse_zml_from_file(prototype_dir + "/" + prototype + suffix_cfg);
		// The prompts took time: another program may have made the file meanwhile.
		if (object_file_exists(name)) {
			std::cerr << "ERROR: " << new_object_path(name) << " exists already; nothing written\n";
			return;
		}
		std::string why;
		if (!write_file(new_object_path(name), new_object_text(name, prototype, image, proto), &why)) {
			editor_error("Could not write the object " + name + ": " + why + " (" + new_object_path(name) +
			             ")");
			tell("Could not write the object " + name + " (" + new_object_path(name) + ")", why);
			return;
		}
		custom_object_type::clear_cache();
		// An object that does not load would end the level editor at its next look at the objects, and
		// the object editor and the compiler on it: it is told, and its file goes.
		const std::string unloadable = why_type_does_not_load(name);
		if (!unloadable.empty()) {
			std::remove(new_object_path(name).c_str());
			custom_object_type::clear_cache();
			const std::string what = "Could not make the object " + name + " from the prototype " +
			                         prototype + "; nothing was written";
			editor_error("Could not make the object " + name + " from the prototype " + prototype + ": " +
			             unloadable + "; nothing was written");
			tell(what, unloadable);
			return;
		}
		// The file is there for the type to load and the dialog to open on it; until "Ok" it is no
		// object the developer made: Cancel, Escape or the window closed takes it away again, or its
		// stub with animations drawn nowhere would show in the palette and pass the compiler.
		bool kept = false;
		try {
			kept = edit_object_animations(name);
		} catch (...) {
			std::remove(new_object_path(name).c_str());
			custom_object_type::clear_cache();
			throw;
		}
		if (!kept) {
			std::remove(new_object_path(name).c_str());
		}
		custom_object_type::clear_cache();
		return;
	}
	edit_object_animations(name);
	custom_object_type::clear_cache();
}

} // namespace

bool is_valid_object_name(const std::string& name)
{
	if (name.empty()) {
		return false;
	}
	for (const char c : name) {
		const unsigned char u = static_cast<unsigned char>(c);
		if (!(u < 128 && (std::isalnum(u) || c == '_' || c == '-'))) {
			return false;
		}
	}
	return true;
}

std::string why_name_is_refused(const std::string& name)
{
	if (name.size() > max_object_name_length) {
		// Its file's name, and the temporary file written first, must fit the file system.
		std::cerr << "OBJECT NAME TOO LONG: " << name.size() << " letters\n";
		return "An object's name has at most " + std::to_string(max_object_name_length) +
		       " letters: this one has " + std::to_string(name.size());
	}
	if (!is_valid_object_name(name)) {
		std::cerr << "NOT AN OBJECT NAME: '" << name << "'\n";
		return "Use only letters, digits, _ and -";
	}
	if (object_file_exists(name)) {
		std::cerr << "OBJECT EXISTS ALREADY: '" << name << "'\n";
		return "An object named " + name + " exists already";
	}
	return std::string();
}

bool object_file_exists(const std::string& name)
{
	return custom_object_type::get_object_path(name + suffix_cfg) != nullptr ||
	       file_exists(new_object_path(name));
}

std::string new_object_path(const std::string& name)
{
	return "data/objects/" + name + suffix_cfg;
}

std::string find_image(const std::string& typed)
{
	std::map<std::string, std::string> files;
	get_unique_filenames_under_dir(image_root, &files);
	for (const auto& f : files) {
		if (ends_with(f.first, suffix_png) && f.first == typed) {
			const std::string image = relative_to_image_root(f.second);
			// Quotes and backslashes are escaped in the markup; a line break would not survive the file.
			if (image.find_first_of("\r\n") != std::string::npos) {
				std::cerr << "IMAGE PATH CANNOT BE WRITTEN INTO AN OBJECT FILE: '" << image << "'\n";
				return std::string();
			}
			return image;
		}
	}
	return std::string();
}

std::string animation_without_picture(const zml::const_node_ptr& object)
{
	for (const zml::const_node_ptr& a : zml::get_children(object, "animation")) {
		const rect area =
		    a->has_attr("rect")
		        ? rect(a->attr("rect").str())
		        : rect(std::atoi(a->attr("x").str().c_str()), std::atoi(a->attr("y").str().c_str()),
		               std::atoi(a->attr("w").str().c_str()), std::atoi(a->attr("h").str().c_str()));
		if (area.w() * area.h() == 0 && !a->has_attr("frame_info")) {
			const std::string& id = a->attr("id").str();
			return id.empty() ? std::string("without an id") : id;
		}
	}
	return std::string();
}

std::vector<std::string> prototype_names()
{
	std::vector<std::string> files;
	get_files_in_dir(prototype_dir, &files);
	std::vector<std::string> names;
	for (const std::string& f : files) {
		if (ends_with(f, suffix_cfg)) {
			names.push_back(f.substr(0, f.size() - suffix_cfg.size()));
		}
	}
	return names;
}

std::string new_object_text(const std::string& name, const std::string& prototype_name,
                            const std::string& image, const zml::const_node_ptr& prototype)
{
	std::string text = "[object_type]\n";
	// Every value as the markup writer puts it, so that it reads back as it was given.
	text += "id=\"" + zml::escape_value(name) + "\"\n";
	text += "prototype=\"" + zml::escape_value(prototype_name) + "\"\n";
	text += "\t[base:animation]\n";
	text += "\timage=\"" + zml::escape_value(image) + "\"\n";
	text += "\t[/animation]\n";
	const std::vector<zml::const_node_ptr> animations = zml::get_children(prototype, "animation");
	for (const zml::const_node_ptr& a : animations) {
		text += "\t[animation]\n";
		text += "\tid=\"" + zml::escape_value(a->attr("id").str()) + "\"\n";
		text += "\t[/animation]\n";
	}
	// An object needs an animation to be drawn and to load at all; a prototype of behaviour only gives
	// none, and the object then has the one every object falls back to. It weighs as the walkers'
	// animations do, so that the creature comes down onto the ground it is placed over and stands there.
	if (animations.empty()) {
		text += "\t[animation]\n";
		text += "\tid=\"normal\"\n";
		text += "\taccel_y=\"80\"\n";
		text += "\t[/animation]\n";
	}
	// Without it the level editor's object palette would never offer the new object.
	const zml::const_node_ptr info = prototype->get_child("editor_info");
	const std::string category = info && !info->attr("category").str().empty() ? info->attr("category").str()
	                                                                          : prototype_name;
	text += "\t[editor_info]\n";
	text += "\tcategory=\"" + zml::escape_value(category) + "\"\n";
	if (const zml::const_node_ptr vars = prototype->get_child("vars")) {
		for (const auto& v : vars->attributes()) {
			if (info && zml::find_child_with_attr(info, "var", "name", v.first)) {
				continue;
			}
			text += "\t\t[var]\n";
			text += "\t\tname=\"" + zml::escape_value(v.first) + "\"\n";
			text += "\t\t[/var]\n";
		}
	}
	text += "\t[/editor_info]\n";
	text += "[/object_type]\n";
	return text;
}

namespace
{

// An animation's keys, for telling what the dialog changed.
bool same_keys(const zml::const_node_ptr& a, const zml::const_node_ptr& b)
{
	if (a->attributes().size() != b->attributes().size()) {
		return false;
	}
	for (const auto& k : a->attributes()) {
		if (b->attributes().count(k.first) == 0 || b->attr(k.first).str() != k.second.str()) {
			return false;
		}
	}
	return true;
}

} // namespace

animation_write_back::animation_write_back(const zml::node_ptr& own, const zml::node_ptr& merged)
    : own_(own), merged_(merged)
{
	// The object's own animations come first in the merged node, in their order, each over the
	// prototype's of its id (custom_object_type::merge_into_prototype).
	const std::vector<zml::node_ptr> own_animations = zml::get_children(own, "animation");
	const std::vector<zml::node_ptr> merged_animations = zml::get_children(merged, "animation");
	for (std::size_t n = 0; n != merged_animations.size(); ++n) {
		const zml::node_ptr& a = merged_animations[n];
		zml::node_ptr from;
		if (n < own_animations.size() && own_animations[n]->attr("id").str() == a->attr("id").str()) {
			from = own_animations[n];
		}
		entries_.push_back(entry{a, zml::deep_copy(a), from});
	}
}

const animation_write_back::entry* animation_write_back::find(const zml::node_ptr& merged) const
{
	for (const entry& e : entries_) {
		if (e.merged == merged) {
			return &e;
		}
	}
	return nullptr;
}

bool animation_write_back::changed() const
{
	const std::vector<zml::node_ptr> now = zml::get_children(merged_, "animation");
	if (now.size() != entries_.size()) {
		return true;
	}
	for (std::size_t n = 0; n != now.size(); ++n) {
		if (now[n] != entries_[n].merged || !same_keys(now[n], entries_[n].before)) {
			return true;
		}
	}
	return false;
}

void animation_write_back::write_back() const
{
	if (merged_ == own_) {
		// The dialog edited the object's own node.
		return;
	}
	std::vector<zml::node_ptr> animations;
	for (const zml::node_ptr& a : zml::get_children(merged_, "animation")) {
		const entry* const e = find(a);
		if (!e || a->attr("id").str() != e->before->attr("id").str()) {
			// New, or renamed: the prototype's animation of the old id would not be merged under it.
			animations.push_back(zml::deep_copy(a));
			continue;
		}
		if (same_keys(a, e->before)) {
			if (e->own) {
				animations.push_back(e->own);
			}
			continue;
		}
		zml::node_ptr out;
		if (e->own) {
			out = zml::deep_copy(e->own);
		} else {
			out.reset(new zml::node("animation"));
			out->set_attr("id", a->attr("id"));
		}
		for (const auto& k : a->attributes()) {
			if (e->before->attributes().count(k.first) == 0 || e->before->attr(k.first).str() != k.second.str()) {
				out->set_attr(k.first, k.second);
			}
		}
		for (const auto& k : e->before->attributes()) {
			if (a->attributes().count(k.first) == 0) {
				out->erase_attr(k.first);
			}
		}
		animations.push_back(out);
	}
	// The animations go where the first of them was, so the file keeps its order.
	const std::vector<zml::node_ptr> children(own_->children().begin(), own_->children().end());
	own_->clear_all_children();
	bool placed = false;
	for (const zml::node_ptr& c : children) {
		if (c->name() != "animation") {
			own_->add_child(c);
		} else if (!placed) {
			for (const zml::node_ptr& a : animations) {
				own_->add_child(a);
			}
			placed = true;
		}
	}
	if (!placed) {
		for (const zml::node_ptr& a : animations) {
			own_->add_child(a);
		}
	}
}

} // namespace object_editor

namespace
{

// The utility body: "--utility=object_editor NAME" edits the object NAME; without a name a new object
// is made first. The view is the window's size throughout, as in the level editor.
void object_editor_utility(const std::vector<std::string>& args)
{
	preferences::editor_screen_size_scope scope;
	object_editor::create_object(args);
}

[[maybe_unused]] const int object_editor_registration = test::register_utility(
    "object_editor", object_editor_utility,
    test::utility_arguments{0, 1, "[OBJECT] (the object type to edit; without it a new one is made)", true});

} // namespace

void create_object_from_prototype()
{
	object_editor_utility(std::vector<std::string>());
}

bool edit_object_animations(const std::string& type_id)
{
	const custom_object_type::source_files_scope source_files;
	const std::string* found = custom_object_type::get_object_path(type_id + ".cfg");
	if (!found) {
		std::cerr << "OBJECT NOT FOUND\n";
	}
	const std::string path = found ? *found : std::string();
	const const_custom_object_type_ptr type = custom_object_type::get(type_id);
	ASSERT_LOG(type, "COULD NOT LOAD OBJECT");

	const zml::node_ptr obj = zml::parse_zml_from_file(path);
	std::cerr << "OBJECT NODE: " << obj->base_elements().size() << "\n";
	const zml::node_ptr merged = custom_object_type::merge_prototype(obj);
	std::cerr << "PROTO NODE: " << merged->base_elements().size() << "\n";
	const zml::node_ptr first = merged->get_child("animation");
	ASSERT_LOG(first, "COULD NOT FIND ANIMATION");

	const object_editor::animation_write_back back(obj, merged);
	object_image_dialog d(first->attr("image").str(), merged);
	// A save that fails leaves the developer in the dialog with the layout as it is and the reason on
	// screen. An animation with no picture, drawn nowhere in play, is told at the first Ok; a second Ok
	// saves the object so (half laid out, say).
	std::string told_unlaid;
	for (;;) {
		d.show_modal();
		// Cancel, Escape, or the window closed while the dialog was up: the file stays as it was.
		if (d.cancelled() || d.opened()) {
			return false;
		}
		const std::string unlaid = object_editor::animation_without_picture(merged);
		if (!unlaid.empty() && unlaid != told_unlaid) {
			told_unlaid = unlaid;
			std::cerr << "NOT SAVED YET: The animation " << unlaid
			          << " has no picture: pick its frames, or Ok again saves it so\n";
			d.set_message("The animation " + unlaid +
			              " has no picture: pick its frames,\nor Ok again saves it so");
			continue;
		}
		// "Ok" with nothing changed leaves the file as the developer keeps it, byte for byte.
		if (!back.changed()) {
			std::cerr << "OBJECT UNCHANGED: " << path << "\n";
			return true;
		}
		back.write_back();
		std::cerr << "OBJECT NODE2: " << obj->base_elements().size() << "\n";
		std::string why;
		if (write_file(path, zml::output(obj), &why)) {
			return true;
		}
		// The reason before the path: the level editor's message list cuts a long line.
		editor_error("Could not save the object " + type_id + ": " + why + " (" + path + ")");
		d.set_message("Could not save the object " + type_id + ": " + why + "\n" + path);
	}
}
