// The one tooltip on screen: a yellow text in a dark box just above the pointer.
#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

namespace gui
{

// Makes the text the shown tooltip and renders it; the pointer must not be empty.
void set_tooltip(const boost::shared_ptr<std::string>& text);
// Takes the tooltip off the screen when it is this very text object.
void remove_tooltip(const boost::shared_ptr<std::string>& text);
// Draws the shown tooltip, if any, centred over the pointer; the loops that
// draw widgets call it once a frame after everything else.
void draw_tooltip();
// The text on screen; empty when none is shown.
const boost::shared_ptr<std::string>& current_tooltip();
// Where draw_tooltip puts the box for a text of tw by th pixels with the
// pointer at (mx, my) on a screen of sw by sh pixels.
void tooltip_box(int tw, int th, int mx, int my, int sw, int sh, int* x, int* y);
// Drops the text and its texture; the video shutdown calls it before the
// textures go.
void release_tooltip();

} // namespace gui
