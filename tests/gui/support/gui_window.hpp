// The program's window (800 by 600, under Xvfb) with the sample game's GUI art, and real input sent through
// the X server with XTest on a connection of its own, for every test of widgets and dialogs. SDL reads what
// XTest sends from its own queue, so SDL_GetMouseState and SDL_GetModState see it as they see a player's
// input.
#pragma once

#include "game/preferences.hpp"
#include "graphics/font.hpp"
#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_section.hpp"
#include "gui/widget.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool, Status) would break its templates.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gui_test
{

const int window_w = 800;
const int window_h = 600;

// Opens the window once per process, starts the texture and font managers and
// reads "data/gui.cfg" and "data/fonts.cfg" (the tests run in sample/). An
// empty text means success; otherwise the reason it failed.
inline const std::string& open_gui_window()
{
	static const std::string failure = []() -> std::string {
		if (!std::getenv("DISPLAY")) {
			return "no DISPLAY: these tests need an X server (run them through tests/with-xvfb.sh)";
		}
		if (SDL_Init(SDL_INIT_VIDEO) != 0) {
			return std::string("SDL_Init failed: ") + SDL_GetError();
		}
		SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
		graphics::prefs::set_window_size(window_w, window_h);
		graphics::prefs::set_view_size(window_w, window_h);
		if (!graphics::set_video_mode(window_w, window_h)) {
			return std::string("could not set video mode: ") + SDL_GetError();
		}
		if (!glGetString(GL_RENDERER)) {
			return "no OpenGL context";
		}
		int xtest_events = 0, xtest_errors = 0, major = 0, minor = 0;
		Display* probe = XOpenDisplay(nullptr);
		if (!probe) {
			return "cannot open a second connection to the X server";
		}
		const bool has_xtest = XTestQueryExtension(probe, &xtest_events, &xtest_errors, &major, &minor);
		XCloseDisplay(probe);
		if (!has_xtest) {
			return "the X server lacks the XTEST extension";
		}
		static graphics::texture::manager textures;
		static font::manager fonts;
		const zml::node_ptr gui = zml::parse_zml_from_file("data/gui.cfg");
		gui_section::init(gui);
		framed_gui_element::init(gui);
		graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
		return std::string();
	}();
	return failure;
}

// The X window SDL draws into (which gets the pointer's events), or its
// managed parent (which gets the keys).
inline Window sdl_window(bool managed = false)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (SDL_GetWMInfo(&info) <= 0) {
		return 0;
	}
	return managed ? info.info.x11.wmwindow : info.info.x11.window;
}

// Sends pointer moves, button presses and releases and keys through XTest on
// its own connection to the X server. Coordinates are window pixels. Usable
// from another thread than the one that pumps SDL (one object per thread).
class xtest_input
{
  public:
	xtest_input() : display_(XOpenDisplay(nullptr)), window_(sdl_window()), key_window_(sdl_window(true))
	{
		if (display_ && window_) {
			Window child = 0;
			XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &origin_x_,
			                      &origin_y_, &child);
		}
	}
	~xtest_input()
	{
		if (display_) {
			XCloseDisplay(display_);
		}
	}
	xtest_input(const xtest_input&) = delete;
	xtest_input& operator=(const xtest_input&) = delete;

	bool ok() const { return display_ && window_; }

	void move(int x, int y)
	{
		XTestFakeMotionEvent(display_, DefaultScreen(display_), origin_x_ + x, origin_y_ + y, CurrentTime);
		sync();
	}
	void press(int button = 1)
	{
		XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
		sync();
	}
	void release(int button = 1)
	{
		XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
		sync();
	}
	// An X key symbol such as XK_a, XK_Left or XK_Escape: pressed and released.
	void key(KeySym sym)
	{
		focus();
		const KeyCode code = XKeysymToKeycode(display_, sym);
		XTestFakeKeyEvent(display_, code, True, CurrentTime);
		XTestFakeKeyEvent(display_, code, False, CurrentTime);
		sync();
	}
	void key_down(KeySym sym)
	{
		focus();
		XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), True, CurrentTime);
		sync();
	}
	void key_up(KeySym sym)
	{
		XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), False, CurrentTime);
		sync();
	}

  private:
	// Keys go to the focused window; without a window manager nobody else sets it.
	void focus() { XSetInputFocus(display_, key_window_, RevertToPointerRoot, CurrentTime); }
	void sync() { XSync(display_, False); }

	Display* display_;
	Window window_;
	Window key_window_;
	int origin_x_ = 0, origin_y_ = 0;
};

// The SDL events that have arrived: waits until at least one is queued (at
// most max_wait_ms), then until none has come for a short while.
inline std::vector<SDL_Event> take_events(int max_wait_ms = 1000)
{
	std::vector<SDL_Event> out;
	const auto start = std::chrono::steady_clock::now();
	auto last = start;
	for (;;) {
		SDL_PumpEvents();
		SDL_Event e;
		while (SDL_PollEvent(&e)) {
			out.push_back(e);
			last = std::chrono::steady_clock::now();
		}
		const auto now = std::chrono::steady_clock::now();
		if (out.empty() ? now - start > std::chrono::milliseconds(max_wait_ms)
		                : now - last > std::chrono::milliseconds(40)) {
			return out;
		}
		SDL_Delay(2);
	}
}

// The events that have arrived, handed to a listener as a container would
// (unclaimed); returns how many it claimed.
inline int deliver(input::listener& l)
{
	int claimed = 0;
	for (const SDL_Event& e : take_events()) {
		claimed += l.process_event(e, false) ? 1 : 0;
	}
	return claimed;
}

// The colour 0xRRGGBB of window pixel (x, y) of the frame being drawn (origin top left).
inline std::uint32_t read_pixel(int x, int y)
{
	GLubyte p[4] = {0, 0, 0, 0};
	glReadPixels(x, window_h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

// Draws one frame of a widget on black and leaves it unswapped for read_pixel.
inline void draw_frame(const gui::widget& w)
{
	graphics::prepare_raster();
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glColor4ub(255, 255, 255, 255);
	w.draw();
}

// Input for a modal loop: a thread with its own X connection plays the steps
// while show_modal pumps on the test's thread. A step is run about every 60
// milliseconds, after a start-up pause that lets the loop draw its first frames.
// When the loop is still running a few seconds after the last step, the feeder
// pushes a quit event so that the test ends, and timed_out() reports it.
class modal_feeder
{
  public:
	typedef std::function<void(xtest_input&)> step;

	explicit modal_feeder(std::vector<step> steps) : steps_(std::move(steps))
	{
		thread_ = std::thread([this] { run(); });
	}
	~modal_feeder() { finish(); }
	modal_feeder(const modal_feeder&) = delete;
	modal_feeder& operator=(const modal_feeder&) = delete;

	// Called when show_modal has returned; joins the thread.
	void finish()
	{
		loop_done_ = true;
		if (thread_.joinable()) {
			thread_.join();
		}
	}
	bool timed_out() const { return timed_out_; }
	bool input_ok() const { return input_ok_; }

  private:
	void run()
	{
		xtest_input input;
		input_ok_ = input.ok();
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		if (input_ok_) {
			for (const step& s : steps_) {
				if (loop_done_) {
					return;
				}
				s(input);
				std::this_thread::sleep_for(std::chrono::milliseconds(60));
			}
		}
		for (int i = 0; i < 300 && !loop_done_; ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		if (!loop_done_) {
			timed_out_ = true;
			SDL_Event quit;
			quit.type = SDL_QUIT;
			SDL_PushEvent(&quit);
		}
	}

	std::vector<step> steps_;
	std::thread thread_;
	std::atomic<bool> loop_done_{false};
	std::atomic<bool> timed_out_{false};
	std::atomic<bool> input_ok_{false};
};

// Every GUI window test: the window, the art, input through XTest, and an empty
// SDL queue with the pointer parked at the bottom-right corner at the start.
class gui_window_test : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		const std::string& failure = open_gui_window();
		if (!failure.empty()) {
			FAIL() << failure;
		}
		input_.reset(new xtest_input);
		if (!input_->ok()) {
			FAIL() << "cannot reach the X server or SDL's window for XTest input";
		}
		preferences::set_view_width(window_w);
		preferences::set_view_height(window_h);
		graphics::prefs::set_double_scale_flag_for_testing(-1);
		input_->move(window_w - 1, window_h - 1);
		take_events(100);
	}
	void TearDown() override
	{
		if (input_ && input_->ok()) {
			input_->move(window_w - 1, window_h - 1);
		}
		SDL_Event e;
		SDL_PumpEvents();
		while (SDL_PollEvent(&e)) {
		}
	}

	xtest_input& input() { return *input_; }

	std::unique_ptr<xtest_input> input_;
};

} // namespace gui_test

// Xlib's macros, gone again for the headers a test includes after this one.
#undef None
#undef Bool
#undef Status
#undef Success
#undef True
#undef False
#undef Always
#undef CurrentTime
