// The object editor's animation dialog: the object's sprite sheet with the current animation's frames, its
// animations listed with their id, duration and reverse flag, and a running preview of the current one.
#pragma once

#include "gui/dialog.hpp"
#include "gui/label.hpp"
#include "tools/object_image_widget.hpp"
#include "zml/zml_fwd.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <set>
#include <string>

class frame;

// The frame boxes an animation's own layout covers: frame 0 at the cell rectangle, the next ones spaced
// by the pad, frames_per_row to a row (a frames_per_row below 1 or not below the frame count puts every
// frame in one row); the last row holds the frames left over.
frame_rows animation_frame_rows(const rect& first, int frames, int frames_per_row, int pad);

// Writes picked rows of boxes into an animation as "rect", "frames", "frames_per_row" and "pad" (the gap
// after the first box across, else down, else 0). Empty rows change nothing; returns whether it wrote.
bool write_frame_rects(const zml::node_ptr& animation, const frame_rows& rows);

// The smallest rectangle, in a frame's own image pixels (the box's top-left is 0, 0), that holds every pixel
// drawn (neither transparent, nor the key colour, nor the frame marker) in any box of the rows of an
// engine-layout sheet; an empty rectangle when none is drawn.
rect drawn_area(const surface& sheet, const frame_rows& rows);

// Picked rows also give the animation the solid area its pictures fill, "solid_area" over drawn_area, so
// that a creature made from a prototype stands on its picture's feet and meets walls with its picture's
// sides, whatever the size of its pictures. The pictures of every other animation of the object laid out
// on the same sheet take part: the area is the one that all their pictures fill; those animations stay as
// they are. An animation with a solid area already, and an object that keeps solidity of its own (a solid
// area of the whole object, solid masks, its image for collisions) are left alone, as are rows with
// nothing drawn. Returns whether it wrote.
bool write_solid_area(const zml::node_ptr& animation, const zml::node_ptr& object, const surface& sheet,
                      const frame_rows& rows);

// What picked rows do to the current animation: write_frame_rects, then write_solid_area. Returns whether
// the frames were written.
bool lay_out_animation(const zml::node_ptr& animation, const zml::node_ptr& object, const surface& sheet,
                       const frame_rows& rows);

// An "animation" key read as the dialog shows it: "duration" by atoi, 1 when empty or absent; "reverse"
// true only for "yes" or "true".
int animation_duration(const zml::node_ptr& animation);
bool animation_reverse(const zml::node_ptr& animation);

// A modal prompt filling the screen: the title, a text entry and, when given, a line saying why it is
// asked again. False when it was left with Escape or the program was asked to quit; else the text typed.
bool prompt_for_text(const std::string& title, const std::string& reason, std::string* text);

class object_image_dialog : public gui::dialog
{
  public:
	// The object node is edited in place; it must have an "animation" child.
	object_image_dialog(const std::string& image, const zml::node_ptr& obj);
	~object_image_dialog() override;

	// Clears and rebuilds every widget from the current state.
	void init();
	void handle_draw() const override;

	// What the buttons run.
	void set_animation(zml::node_ptr animation);
	void change_name();
	// The current animation takes the id; its entry in the list moves to the new id, after the entries
	// that carry it already.
	void rename_animation(const std::string& name);
	void change_duration(int delta);
	void toggle_reverse();
	void delete_animation(zml::node_ptr animation);
	// A copy of the first animation, under its id followed by the least number from 2 that no animation
	// of the object has.
	void new_animation();
	// The frame image widget's callback.
	void set_frame_rects(frame_rows rows);
	// Lines ("\n" between them) shown at the foot of the dialog until the next message: a save that
	// failed, and why.
	void set_message(const std::string& text);
	const std::string& message() const { return message_; }

	const zml::node_ptr& current_animation() const { return anim_; }
	const std::multimap<std::string, zml::node_ptr>& animations() const { return animations_; }
	const boost::shared_ptr<frame>& current_frame() const { return frame_; }
	int duration() const { return duration_; }
	bool reverse() const { return reverse_; }
	// The one preview clock of every dialog: screens drawn so far.
	static int preview_counter();

  private:
	// A new frame from the current animation, or none when the animation is not a valid one.
	void rebuild_frame();

	std::string image_;
	zml::node_ptr obj_;
	std::multimap<std::string, zml::node_ptr> animations_;
	zml::node_ptr anim_;
	gui::label_ptr anim_label_;
	boost::shared_ptr<frame> frame_;
	int duration_ = 1;
	bool reverse_ = false;
	std::string message_;
	// The animations whose solid area this dialog fitted to their pictures.
	std::set<zml::node_ptr> fitted_;
};
