// The program from start to end: start-up in order, the data files, the tests, one mode, shut-down.
#pragma once

#include "zml/zml_fwd.hpp"

#include <functional>
#include <string>

class loading_screen;

// The whole program; returns its exit code.
int run_program(int argc, char** argv);

// Runs body and returns its exit code. Whatever escapes it (a data file that
// fails to parse, a formula error, any other exception) is reported on
// standard error and gives EXIT_FAILURE, so that no caller, now or later,
// ends the program without a word.
int run_reporting_escaped_errors(const std::function<int()>& body);

// Runs body with what a run without a window has (the level loaders, the textures' owner) and the
// start-up data read as for the game, minus the preloads, then shuts those down. Gives body's exit
// code, or EXIT_FAILURE when something escaped it or the data (reported as
// run_reporting_escaped_errors does).
int run_without_window(const std::function<int()>& body);

// The text of the window caption and of the icon title.
const char* window_caption();
const char* window_icon_title();

// The bitmap-font document for a locale: "data/fonts.<locale>.cfg" when it
// exists, else "data/fonts.cfg".
std::string font_file_for_locale(const std::string& locale);

// Empties SDL's event queue; true when a quit was among the events.
bool drain_events();

// Reads the start-up data files in order and hands each to its owner, with a
// loading-screen step for each. Returns the parsed "data/preload.cfg"; a
// markup error leaves as zml::parse_error.
zml::node_ptr load_startup_data(loading_screen& screen);
