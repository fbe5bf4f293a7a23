// What is drawn over the level scene: the title, the achievement banner, screen flashes, debug rectangles
// and messages, and the frame statistics lines. Durations count drawn frames, not game cycles.
#pragma once

#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <vector>

class achievement;
class level;

// The frame loop's statistics of the last second.
struct performance_data {
	int frames = 0;
	int cycles = 0;
	int idle_ms = 0;
	int draw_ms = 0;
	int process_ms = 0;
	int flip_ms = 0;
	// Kept by the level runner; not shown.
	int runner_count = 0;
	int events = 0;
	// Shown when not empty.
	std::string profile_text;
};

// The text (translated; an empty one stays empty) shown for that many frames.
void set_scene_title(const std::string& text, int frames = 150);
// Replaces any banner shown; shown for 250 frames.
void set_displayed_achievement(const boost::shared_ptr<achievement>& a);
bool achievement_displayed();
// In level coordinates; drawn, all of them, in the next drawn frame.
void add_debug_rect(const rect& r);
// A full-view fill that changes by delta after each drawn frame.
void add_screen_flash(const graphics::color_transform& color, const graphics::color_transform& delta,
                      int duration);
// Only in debug mode: the newest of at most 8 messages shown on screen.
void add_debug_message(const std::string& text);
// The same list in any mode: what a tool tells the person using it (the level
// editor's saves and failures), who has not asked for debug mode.
void add_shown_message(const std::string& text);
void draw_debug_messages();
// Draws the statistics lines in debug mode (the level runner calls it after
// the scene when frame statistics are on).
void draw_statistics_overlay(const level& lvl, const performance_data& perf);

// The pieces of the overlays that need no display.
namespace scene_overlays
{

// Alphas 0..1 of the title's shadow and text with n frames left after this one.
struct title_alpha {
	float shadow;
	float text;
};
title_alpha title_alphas(int frames_left);

// What a debug message is shown as: over 100 characters, the first 90 and "...".
std::string debug_message_text(const std::string& text);
// A text to be read whole (a file and a line at the end of it) as messages of
// at most 90 characters, broken at blanks; a longer word is cut. A text longer
// than max_shown_message_text is cut to that first, ending in "...": the
// screen keeps eight messages (a heading and at most seven lines of this), and
// a data error may quote megabytes.
std::vector<std::string> shown_message_lines(const std::string& text);
const std::size_t max_shown_message_text = 540;
// A text cut to at most max bytes (at a character's start), "..." after it
// when cut: what a message prints of a text that may be megabytes long.
std::string cut_text(const std::string& text, std::size_t max);

// What is kept of a title to show: at most max_title_lines lines of at most
// max_title_line_bytes bytes each (cut at a character's start), more than any
// screen shows, so that a frame draws what can be seen of a title of any length.
std::string shown_title(const std::string& text);
const std::size_t max_title_lines = 32;
const std::size_t max_title_line_bytes = 1024;

// The statistics lines: the frame line, and (several players only) the packet line.
std::string statistics_line(const performance_data& perf, int active_objects);
std::string packet_statistics_line();

struct screen_flash {
	graphics::color_transform color;
	graphics::color_transform delta;
	int duration;
};
const std::vector<screen_flash>& screen_flashes();
// One drawn frame of the flashes: the fill colours drawn this frame (flashes
// of alpha 0 are not drawn), then every flash changes and counts down, and
// those run out leave the list.
std::vector<graphics::color> step_screen_flashes();
// The debug rectangles waiting for the next drawn frame, taken out.
std::vector<rect> take_debug_rects();
int num_debug_messages();
// The texts of the messages shown, as cut for showing, oldest first.
const std::vector<std::string>& debug_message_texts();
// The title text shown, and its frames left.
const std::string& title_text();
int title_frames_left();
// Counts one drawn frame of the title; false when it is not shown.
bool take_title_frame(int* frames_left);
// The banner's achievement while shown and counts one drawn frame; null when
// none is shown.
boost::shared_ptr<achievement> take_achievement_frame(int* frames_left);
// Every overlay empty again.
void reset();

} // namespace scene_overlays
