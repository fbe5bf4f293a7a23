// The object editor's sprite-sheet view: the sheet at twice its size with its outlined frame boxes, where a
// drag picks rows of equally spaced boxes for an animation.
#pragma once

#include "core/geometry.hpp"
#include "graphics/surface.hpp"
#include "graphics/texture.hpp"
#include "gui/widget.hpp"

#include <boost/function.hpp>

#include <string>
#include <vector>

// Rows of frame boxes in image pixels, each row from left to right, the rows from the top.
typedef std::vector<std::vector<rect>> frame_rows;

// The colour sheets outline each frame with, one pixel wide (alpha is not compared).
const Uint8 frame_marker_red = 249, frame_marker_green = 48, frame_marker_blue = 61;

// The insides of the outlined boxes of an engine-layout surface (bytes R, G, B, A), in the scan order of
// their top-left outline pixels. Outlines that share a top edge run are one box.
std::vector<rect> find_frame_boxes(const surface& sheet);

// The rows of candidate boxes an area covers (left and top edges inclusive, right and bottom exclusive):
// from the box holding the area's top-left corner to the box holding its bottom-right corner, when the
// boxes between form one grid of equal spacing across and down; otherwise none.
frame_rows grid_in_area(const std::vector<rect>& candidates, const rect& area);

class object_image_widget : public gui::widget
{
  public:
	typedef boost::function<void(const frame_rows&)> rects_callback;

	// The image is relative to "images/"; the callback hears every change of the picked rows.
	object_image_widget(const std::string& image, rects_callback callback);
	~object_image_widget() override;

	void handle_draw() const override;
	// Never claims an event.
	bool handle_event(const SDL_Event& event, bool claimed) override;

	frame_rows grid_in_area(const rect& area) const { return ::grid_in_area(candidates_, area); }

	const std::vector<rect>& candidates() const { return candidates_; }
	const frame_rows& selection() const { return selection_; }
	// The owner shows an animation's own frames this way; the callback is not called.
	void set_selection(const frame_rows& rows) { selection_ = rows; }

	// Whether the sheet's picture loaded: a file that is no picture gives an empty sheet.
	bool loaded() const { return bool(working_copy_); }

  private:
	// A point in this widget's holder's frame, as the image pixel under it.
	point image_pixel(int x, int y) const;
	bool inside(int x, int y) const;

	rects_callback rects_callback_;
	graphics::texture texture_;
	surface working_copy_;
	std::vector<rect> candidates_;
	frame_rows selection_;
	point anchor_;
};
