// The object editor's animation dialog: every change goes straight into the object's node, and each ends
// with the widgets rebuilt from it (picked frame boxes only rebuild the preview).
#include "tools/object_image_dialog.hpp"

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "graphics/surface_cache.hpp"
#include "gui/text_entry_widget.hpp"
#include "objects/frame.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_value.hpp"

#include <boost/bind/bind.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>

namespace
{

// Shared by every dialog, so the preview goes on where it was when the animation or the dialog changes.
int preview_clock = 0;

gui::widget_ptr white_label(const std::string& text, int size = 14)
{
	return gui::widget_ptr(new gui::label(text, graphics::color_white(), size));
}

gui::widget_ptr text_button(const std::string& text, boost::function<void()> onclick)
{
	return gui::widget_ptr(new gui::button(white_label(text), onclick));
}

} // namespace

bool prompt_for_text(const std::string& title, const std::string& reason, std::string* text)
{
	gui::dialog d(0, 0, graphics::screen_width(), graphics::screen_height());
	d.add_widget(white_label(title), gui::dialog::MOVE_DOWN);
	boost::shared_ptr<gui::text_entry_widget> entry(new gui::text_entry_widget);
	d.add_widget(entry, gui::dialog::MOVE_DOWN);
	if (!reason.empty()) {
		d.add_widget(gui::widget_ptr(new gui::label(reason, graphics::color_yellow())),
		             gui::dialog::MOVE_DOWN);
	}
	d.show_modal();
	if (d.cancelled() || d.opened()) {
		return false;
	}
	*text = entry->text();
	return true;
}

frame_rows animation_frame_rows(const rect& first, int frames, int frames_per_row, int pad)
{
	const int per_row = frames_per_row >= 1 && frames_per_row < frames ? frames_per_row : frames;
	frame_rows rows;
	for (int n = 0; n < frames; n += per_row) {
		std::vector<rect> row;
		for (int k = n; k < frames && k < n + per_row; ++k) {
			row.push_back(rect(first.x() + (k % per_row) * (first.w() + pad),
			                   first.y() + (k / per_row) * (first.h() + pad), first.w(), first.h()));
		}
		rows.push_back(row);
	}
	return rows;
}

bool write_frame_rects(const zml::node_ptr& animation, const frame_rows& rows)
{
	if (!animation || rows.empty() || rows.front().empty()) {
		return false;
	}
	const std::vector<rect>& top = rows.front();
	const rect& first = top.front();
	int gap = 0;
	if (top.size() >= 2) {
		gap = top[1].x() - first.x2();
	} else if (rows.size() >= 2 && !rows[1].empty()) {
		gap = rows[1].front().y() - first.y2();
	}
	animation->set_attr("rect", zml::value(first.to_string()));
	animation->set_attr("frames", zml::value(std::to_string(top.size() * rows.size())));
	animation->set_attr("frames_per_row", zml::value(std::to_string(top.size())));
	animation->set_attr("pad", zml::value(std::to_string(gap)));
	return true;
}

rect drawn_area(const surface& sheet, const frame_rows& rows)
{
	if (!sheet || sheet->format->BytesPerPixel != 4) {
		return rect();
	}
	const SDL_Surface* s = sheet.get();
	// The frame's own pixels, as an animation's areas are given: the first box's top-left is (0, 0).
	int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
	for (const std::vector<rect>& row : rows) {
		for (const rect& box : row) {
			for (int y = std::max(0, box.y()); y < box.y2() && y < s->h; ++y) {
				for (int x = std::max(0, box.x()); x < box.x2() && x < s->w; ++x) {
					const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
					// Transparent, the sheet's key colour or the frame marker: not drawn.
					const bool key = p[0] == 111 && p[1] == 109 && p[2] == 81;
					const bool marker =
					    p[0] == frame_marker_red && p[1] == frame_marker_green && p[2] == frame_marker_blue;
					if (p[3] == 0 || key || marker) {
						continue;
					}
					left = std::min(left, x - box.x());
					right = std::max(right, x - box.x());
					top = std::min(top, y - box.y());
					bottom = std::max(bottom, y - box.y());
				}
			}
		}
	}
	if (left > right) {
		return rect();
	}
	return rect(left, top, right - left + 1, bottom - top + 1);
}

bool write_solid_area(const zml::node_ptr& animation, const zml::node_ptr& object, const surface& sheet,
                      const frame_rows& rows)
{
	// A solid area the animation has already is the designer's (or the prototype's): it is kept.
	if (!animation || !object || animation->has_attr("solid_area") || object->has_attr("solid_area") ||
	    object->get_child("solid") || object->attr("use_image_for_collisions").str() == "yes" ||
	    object->attr("use_image_for_collisions").str() == "true") {
		return false;
	}
	rect area = drawn_area(sheet, rows);
	if (area.w() * area.h() == 0) {
		return false;
	}
	// The area all the pictures laid out on the sheet fill, so that changing to this animation does not
	// grow the creature past what the others' pictures show. The other animations keep what they have.
	const std::string& image = animation->attr("image").str();
	for (const zml::node_ptr& a : zml::get_children(object, "animation")) {
		if (a == animation || a->attr("image").str() != image || a->attr("rect").str().empty()) {
			continue;
		}
		const rect other = drawn_area(
		    sheet,
		    animation_frame_rows(
		        rect(a->attr("rect").str()), std::max(1, std::atoi(a->attr("frames").str().c_str())),
		        a->has_attr("frames_per_row") ? std::atoi(a->attr("frames_per_row").str().c_str()) : -1,
		        std::atoi(a->attr("pad").str().c_str())));
		if (other.w() * other.h() != 0) {
			area = rect::from_coordinates(std::min(area.x(), other.x()), std::min(area.y(), other.y()),
			                              std::max(area.x2(), other.x2()) - 1,
			                              std::max(area.y2(), other.y2()) - 1);
		}
	}
	animation->set_attr("solid_area", zml::value(area.to_string()));
	return true;
}

bool lay_out_animation(const zml::node_ptr& animation, const zml::node_ptr& object, const surface& sheet,
                       const frame_rows& rows)
{
	if (!write_frame_rects(animation, rows)) {
		return false;
	}
	write_solid_area(animation, object, sheet, rows);
	return true;
}

int animation_duration(const zml::node_ptr& animation)
{
	if (!animation || animation->attr("duration").str().empty()) {
		return 1;
	}
	return std::atoi(animation->attr("duration").str().c_str());
}

bool animation_reverse(const zml::node_ptr& animation)
{
	if (!animation) {
		return false;
	}
	const std::string& text = animation->attr("reverse").str();
	return text == "yes" || text == "true";
}

object_image_dialog::object_image_dialog(const std::string& image, const zml::node_ptr& obj)
    : gui::dialog(0, 0, graphics::screen_width(), graphics::screen_height()), image_(image), obj_(obj)
{
	for (const zml::node_ptr& a : zml::get_children(obj_, "animation")) {
		animations_.insert(std::make_pair(a->attr("id").str(), a));
	}
	const zml::node_ptr first = obj_->get_child("animation");
	ASSERT_LOG(first, "OBJECT HAS NO ANIMATIONS");
	set_animation(first);
}

object_image_dialog::~object_image_dialog() = default;

int object_image_dialog::preview_counter()
{
	return preview_clock;
}

void object_image_dialog::rebuild_frame()
{
	frame_.reset();
	try {
		frame_.reset(new frame(anim_));
	} catch (const frame::error&) {
		// The frame has said what is wrong; the dialog goes on without a preview.
		std::cerr << "the animation '" << anim_->attr("id").str() << "' has no valid frames to preview\n";
	} catch (const std::exception& e) {
		std::cerr << "the animation '" << anim_->attr("id").str() << "' cannot be previewed: " << e.what()
		          << "\n";
	}
}

void object_image_dialog::init()
{
	using boost::placeholders::_1;
	clear();
	const int sw = graphics::screen_width();

	boost::shared_ptr<gui::grid> ok_cancel(new gui::grid(2));
	ok_cancel->set_hpad(10);
	ok_cancel->add_col(text_button("Ok", boost::bind(&gui::dialog::close, this)));
	ok_cancel->add_col(text_button("Cancel", boost::bind(&gui::dialog::cancel, this)));
	add_widget(ok_cancel, sw - 140, 560, MOVE_DOWN);

	boost::shared_ptr<object_image_widget> sheet(
	    new object_image_widget(image_, boost::bind(&object_image_dialog::set_frame_rects, this, _1)));
	if (frame_) {
		sheet->set_selection(animation_frame_rows(frame_->area(), frame_->num_frames(),
		                                          frame_->num_frames_per_row(), frame_->pad()));
	}
	add_widget(sheet, 0, 0, MOVE_DOWN);

	anim_label_.reset(new gui::label(anim_->attr("id").str(), graphics::color_white()));
	add_widget(white_label(obj_->attr("id").str(), 16), sw - 220, 2, MOVE_DOWN);

	boost::shared_ptr<gui::grid> name_row(new gui::grid(2));
	name_row->set_hpad(10);
	name_row->add_col(anim_label_);
	name_row->add_col(text_button("Change Name", boost::bind(&object_image_dialog::change_name, this)));
	add_widget(name_row, MOVE_DOWN);

	boost::shared_ptr<gui::grid> duration_row(new gui::grid(4));
	duration_row->set_hpad(10);
	duration_row->add_col(white_label("Duration:"));
	duration_row->add_col(white_label(std::to_string(duration_)));
	duration_row->add_col(text_button("+", boost::bind(&object_image_dialog::change_duration, this, 1)));
	duration_row->add_col(text_button("-", boost::bind(&object_image_dialog::change_duration, this, -1)));
	add_widget(duration_row, MOVE_DOWN);

	boost::shared_ptr<gui::grid> reverse_row(new gui::grid(3));
	reverse_row->set_hpad(10);
	reverse_row->add_col(white_label("Reverse:"));
	reverse_row->add_col(white_label(reverse_ ? "yes" : "no"));
	reverse_row->add_col(text_button("Toggle", boost::bind(&object_image_dialog::toggle_reverse, this)));
	add_widget(reverse_row, MOVE_DOWN);

	boost::shared_ptr<gui::grid> list(new gui::grid(3));
	for (const auto& entry : animations_) {
		const SDL_Color& colour = entry.second == anim_ ? graphics::color_yellow() : graphics::color_white();
		list->add_col(gui::widget_ptr(new gui::label(entry.first, colour)));
		list->add_col(
		    text_button("Edit", boost::bind(&object_image_dialog::set_animation, this, entry.second)));
		if (animations_.size() >= 2) {
			list->add_col(text_button(
			    "Delete", boost::bind(&object_image_dialog::delete_animation, this, entry.second)));
		} else {
			list->finish_row();
		}
	}
	add_widget(list, MOVE_DOWN);

	add_widget(text_button("New animation", boost::bind(&object_image_dialog::new_animation, this)),
	           MOVE_DOWN);

	// Its lines up from the foot, left of Ok and Cancel, which a long line would run under.
	// An empty sheet says why: the object's picture is no picture the game reads.
	const std::string told =
	    sheet->loaded() ? message_
	                    : "The image images/" + image_ + " does not load: it is no picture this game reads" +
	                          (message_.empty() ? "" : "\n" + message_);
	const std::vector<std::string> lines = split(told, '\n', DROP_EMPTY_PIECES);
	for (std::size_t n = 0; n != lines.size(); ++n) {
		add_widget(gui::widget_ptr(new gui::label(lines[n], graphics::color_yellow())), 10,
		           graphics::screen_height() - 30 - int(lines.size() - 1 - n) * 20, MOVE_DOWN);
	}
}

void object_image_dialog::set_message(const std::string& text)
{
	message_ = text;
	init();
}

void object_image_dialog::handle_draw() const
{
	gui::dialog::handle_draw();
	if (frame_) {
		// A cycle of length 0 (or less) has one moment to show: its start.
		const int length = frame_->duration();
		const int t = length > 0 ? preview_clock % length : 0;
		frame_->draw(600, 460, true, false, t, 0);
		++preview_clock;
	}
}

void object_image_dialog::set_animation(zml::node_ptr animation)
{
	anim_ = animation;
	duration_ = animation_duration(anim_);
	reverse_ = animation_reverse(anim_);
	rebuild_frame();
	init();
}

void object_image_dialog::change_name()
{
	// Escape, or a quit while the prompt is up, keeps the old id; so does an empty name.
	std::string name;
	if (!prompt_for_text("Name", std::string(), &name) || name.empty()) {
		return;
	}
	rename_animation(name);
}

void object_image_dialog::rename_animation(const std::string& name)
{
	anim_->set_attr("id", zml::value(name));
	for (auto i = animations_.begin(); i != animations_.end(); ++i) {
		if (i->second == anim_) {
			animations_.insert(std::make_pair(name, anim_));
			animations_.erase(i);
			break;
		}
	}
	init();
}

void object_image_dialog::change_duration(int delta)
{
	duration_ += delta;
	if (duration_ < 1) {
		duration_ = 1;
	}
	anim_->set_attr("duration", zml::value(std::to_string(duration_)));
	rebuild_frame();
	init();
}

void object_image_dialog::toggle_reverse()
{
	reverse_ = !reverse_;
	anim_->set_attr("reverse", zml::value(reverse_ ? "yes" : "no"));
	rebuild_frame();
	init();
}

void object_image_dialog::delete_animation(zml::node_ptr animation)
{
	obj_->erase_child(animation);
	if (animation == anim_) {
		set_animation(obj_->get_child("animation"));
	}
	for (auto i = animations_.begin(); i != animations_.end(); ++i) {
		if (i->second == animation) {
			animations_.erase(i);
			break;
		}
	}
	init();
}

void object_image_dialog::new_animation()
{
	anim_ = zml::deep_copy(obj_->get_child("animation"));
	// The first one's comments are about it: the copy starts without them, or the save writes them twice.
	anim_->set_comment(std::string());
	anim_->set_end_comment(std::string());
	const std::map<std::string, std::string> notes = anim_->attr_comments();
	for (const auto& note : notes) {
		anim_->set_attr_comment(note.first, std::string());
	}
	// It keeps the first one's id: a variant of that animation, drawn at random in its place, until the
	// designer names it otherwise.
	duration_ = animation_duration(anim_);
	anim_->set_attr("duration", zml::value(std::to_string(duration_)));
	reverse_ = animation_reverse(anim_);
	obj_->add_child(anim_);
	animations_.insert(std::make_pair(anim_->attr("id").str(), anim_));
	rebuild_frame();
	init();
}

void object_image_dialog::set_frame_rects(frame_rows rows)
{
	// An area this dialog fitted follows the boxes picked again; one the animation came with stays.
	if (fitted_.count(anim_) != 0) {
		anim_->erase_attr("solid_area");
	}
	const bool had_area = anim_->has_attr("solid_area");
	const surface source = surface_cache::get(image_);
	if (lay_out_animation(anim_, obj_, source ? graphics::convert_to_engine_format(source) : surface(),
	                      rows)) {
		if (!had_area && anim_->has_attr("solid_area")) {
			fitted_.insert(anim_);
		}
		rebuild_frame();
	}
}
