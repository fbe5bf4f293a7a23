// The overlays' state and the drawing of flashes, debug rectangles, debug messages and statistics lines.
#include "game/scene_overlays.hpp"

#include "core/i18n.hpp"
#include "core/string_utils.hpp"
#include "game/achievements.hpp"
#include "game/controls.hpp"
#include "game/preferences.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "gui/graphical_font.hpp"
#include "objects/level_interface.hpp"

#include <iostream>
#include <sstream>

namespace
{

// Main thread only, like all drawing; created on first use.
struct overlay_state {
	std::string title;
	int title_frames = 0;
	boost::shared_ptr<achievement> shown_achievement;
	int achievement_frames = 0;
	std::vector<rect> debug_rects;
	std::vector<scene_overlays::screen_flash> flashes;
	// Oldest first; the texts beside their pictures.
	std::vector<graphics::texture> debug_messages;
	std::vector<std::string> debug_message_texts;
};

// The state is built by the first call, so a caller running during static initialization still
// finds it ready. Each caller gets the same object.
overlay_state& state()
{
	static overlay_state s;
	return s;
}

const int max_debug_messages = 8;

} // namespace

// The text is translated first and cut afterwards, so the limits of shown_title apply to the words
// on screen. An empty text skips both steps, but the frame count is still set.
void set_scene_title(const std::string& text, int frames)
{
	state().title = text.empty() ? text : scene_overlays::shown_title(i18n::translate(text));
	state().title_frames = frames;
}

// A new achievement replaces the one on display and starts the count again. A null one ends the
// display whatever the count, since achievement_displayed tests the pointer too.
void set_displayed_achievement(const boost::shared_ptr<achievement>& a)
{
	state().shown_achievement = a;
	state().achievement_frames = 250;
}

bool achievement_displayed()
{
	return state().shown_achievement && state().achievement_frames > 0;
}

void add_debug_rect(const rect& r)
{
	state().debug_rects.push_back(r);
}

void add_screen_flash(const graphics::color_transform& color, const graphics::color_transform& delta,
                      int duration)
{
	state().flashes.push_back(scene_overlays::screen_flash{color, delta, duration});
}

void add_debug_message(const std::string& text)
{
	if (preferences::debug()) {
		add_shown_message(text);
	}
}

// Unlike add_debug_message, this shows the text whether or not debugging is on.
void add_shown_message(const std::string& text)
{
	const SDL_Color white = {255, 255, 255, 255};
	const std::string shown = scene_overlays::debug_message_text(text);
	try {
		// Rendering comes before either list grows: when it throws, both keep the same length and
		// stay matched index by index.
		state().debug_messages.push_back(font::render_text(shown, white, 14));
	} catch (const font::error&) {
		std::cerr << "FAILED TO ADD MESSAGE DUE TO FONT RENDERING FAILURE\n";
		return;
	}
	state().debug_message_texts.push_back(shown);
	// One message is added per call, so dropping a single oldest entry from both lists is enough
	// to return to the limit.
	if (static_cast<int>(state().debug_messages.size()) > max_debug_messages) {
		state().debug_messages.erase(state().debug_messages.begin());
		state().debug_message_texts.erase(state().debug_message_texts.begin());
	}
}

void draw_debug_messages()
{
	int y = 80;
	for (const graphics::texture& t : state().debug_messages) {
		SDL_Rect back = {0, static_cast<Sint16>(y - 2), static_cast<Uint16>(t.width() + 10),
		                 static_cast<Uint16>(t.height() + 5)};
		graphics::draw_rect(back, graphics::color_black(), 128);
		graphics::blit_texture(t, 5, y);
		y += t.height() + 5;
	}
}

void draw_statistics_overlay(const level& lvl, const performance_data& perf)
{
	if (!preferences::debug()) {
		return;
	}
	const const_graphical_font_ptr font = graphical_font::get("door_label");
	if (!font) {
		return;
	}
	// Each line is placed 5 below the bottom of the one drawn before it, so the profile text moves
	// up when the packet line is left out.
	rect r = font->draw(
	    10, 60, scene_overlays::statistics_line(perf, static_cast<int>(lvl.active_chars().size())), 2);
	if (controls::num_players() > 1) {
		r = font->draw(10, r.y2() + 5, scene_overlays::packet_statistics_line(), 2);
	}
	if (!perf.profile_text.empty()) {
		font->draw(10, r.y2() + 5, perf.profile_text, 2);
	}
}

namespace scene_overlays
{

// Fades both alphas out over the last ten frames, in whole steps of 1/255: n = 5 gives 64/255 and
// 127/255, while n = 10 already gives the full 128/255 and 1.
title_alpha title_alphas(int n)
{
	if (n > 10) {
		return title_alpha{128 / 255.0f, 1.0f};
	}
	const float f = n * 0.1f;
	return title_alpha{static_cast<int>(f * 128) / 255.0f, static_cast<int>(f * 255) / 255.0f};
}

// A text of 91 to 100 bytes stays whole; from 101 on it is cut to about 90 and the dots are added.
std::string debug_message_text(const std::string& text)
{
	return text.size() > 100 ? cut_text(text, 90) : text;
}

std::string cut_text(const std::string& text, std::size_t max)
{
	if (text.size() <= max) {
		return text;
	}
	// The dots come on top of max, so the result can be longer than max.
	return text.substr(0, start_of_character(text, max)) + "...";
}

std::vector<std::string> shown_message_lines(const std::string& whole)
{
	const std::string text = cut_text(whole, max_shown_message_text);
	// Below the 100 bytes at which debug_message_text starts cutting, so these lines are stored
	// unchanged and tell_saved_game_problem can compare them with the stored texts.
	const std::size_t width = 90;
	std::vector<std::string> lines;
	std::size_t pos = text.find_first_not_of(' ');
	while (pos != std::string::npos) {
		std::size_t end = pos + width;
		if (end >= text.size()) {
			end = text.size();
		} else {
			// The last blank of this line only: a text without blanks is cut
			// in as many steps as it has lines.
			std::size_t blank = end;
			while (blank > pos && text[blank] != ' ') {
				--blank;
			}
			// With 100 bytes and the last usable blank at offset 84, the first line is bytes 0 to
			// 83 and the second starts at 85. Without a blank the line is cut at the full width,
			// so the loop still advances.
			if (blank > pos) {
				end = blank;
			}
		}
		const std::size_t last = text.find_last_not_of(' ', end - 1);
		lines.push_back(text.substr(pos, last + 1 - pos));
		pos = text.find_first_not_of(' ', end);
	}
	return lines;
}

// Line breaks in the text are kept, up to max_title_lines. What exceeds max_title_line_bytes in a
// line is dropped, not wrapped: the next line starts after the next line break.
std::string shown_title(const std::string& text)
{
	std::string shown;
	std::size_t pos = 0;
	for (std::size_t line = 0; line != max_title_lines && pos <= text.size(); ++line) {
		std::size_t end = text.find('\n', pos);
		const bool last = end == std::string::npos;
		if (last) {
			end = text.size();
		}
		const std::size_t kept =
		    end - pos <= max_title_line_bytes ? end : start_of_character(text, pos + max_title_line_bytes);
		if (line != 0) {
			shown += '\n';
		}
		shown.append(text, pos, kept - pos);
		if (last) {
			break;
		}
		pos = end + 1;
	}
	return shown;
}

std::string statistics_line(const performance_data& p, int active_objects)
{
	std::ostringstream s;
	// Dividing milliseconds by 10 gives the percentage of one second: 250 ms reads as 25%.
	s << p.frames << "/" << p.cycles << "fps; " << p.draw_ms / 10 << "% draw; " << p.flip_ms / 10
	  << "% flip; " << p.process_ms / 10 << "% process; " << p.idle_ms / 10 << "% idle; " << active_objects
	  << " objects; " << p.events << " events";
	return s.str();
}

std::string packet_statistics_line()
{
	std::ostringstream s;
	s << controls::num_packets_received() << " packets received; " << controls::num_packet_errors()
	  << " errors; " << controls::cycles_behind() << " behind; " << controls::min_remote_cycle()
	  << " remote cycles " << controls::last_packet_size() << " packet";
	return s.str();
}

const std::vector<screen_flash>& screen_flashes()
{
	return state().flashes;
}

// Returns the colours to draw now and moves each flash one frame on, so it must be called once per
// drawn frame. A flash of duration 3 appears in three calls, with delta added between them, and is
// removed in the third.
std::vector<graphics::color> step_screen_flashes()
{
	std::vector<graphics::color> drawn;
	std::vector<screen_flash>& flashes = state().flashes;
	for (std::size_t i = 0; i < flashes.size();) {
		screen_flash& f = flashes[i];
		const graphics::color c = f.color.to_color();
		// A fully transparent flash is left out of the drawing but still ages, so one that fades
		// in from nothing works.
		if (c.a() != 0) {
			drawn.push_back(c);
		}
		f.color = graphics::color_transform(f.color.r() + f.delta.r(), f.color.g() + f.delta.g(),
		                                    f.color.b() + f.delta.b(), f.color.a() + f.delta.a());
		// Counted down only while frames remain: a duration of 0 or below is
		// drawn once, as 1 is, and the least int does not wrap.
		if (f.duration > 1) {
			--f.duration;
			++i;
		} else {
			flashes.erase(flashes.begin() + i);
		}
	}
	return drawn;
}

// The swap leaves the stored list empty, so a rectangle is handed out once.
std::vector<rect> take_debug_rects()
{
	std::vector<rect> out;
	out.swap(state().debug_rects);
	return out;
}

int num_debug_messages()
{
	return static_cast<int>(state().debug_messages.size());
}

const std::vector<std::string>& debug_message_texts()
{
	return state().debug_message_texts;
}

const std::string& title_text()
{
	return state().title;
}

int title_frames_left()
{
	return state().title_frames;
}

// The count is lowered before it is reported: the last frame gives true with 0, and the next call
// gives false and leaves frames_left untouched.
bool take_title_frame(int* frames_left)
{
	if (state().title_frames <= 0) {
		return false;
	}
	*frames_left = --state().title_frames;
	return true;
}

// Counts like take_title_frame. The achievement stays held after its last frame, until another is
// set or reset is called.
boost::shared_ptr<achievement> take_achievement_frame(int* frames_left)
{
	if (!achievement_displayed()) {
		return boost::shared_ptr<achievement>();
	}
	*frames_left = --state().achievement_frames;
	return state().shown_achievement;
}

void reset()
{
	state() = overlay_state();
}

} // namespace scene_overlays
