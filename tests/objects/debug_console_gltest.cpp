// Tests of the developer's console in a real window, driven by key presses pushed into SDL's queue: typed
// formulas run on the object, bad lines reported, the history walked with Up and Down, Escape leaving by
// the frame's last key press.
#include "objects/debug_console.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "formula/formula.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "support/objects_test_support.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

void push(SDLKey sym, Uint16 unicode = 0)
{
	SDL_Event e;
	std::memset(&e, 0, sizeof(e));
	e.type = SDL_KEYDOWN;
	e.key.type = SDL_KEYDOWN;
	e.key.state = SDL_PRESSED;
	e.key.keysym.sym = sym;
	e.key.keysym.unicode = unicode;
	ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// Each character as its key with its text; '\n' is Return, '^' Up, 'v' Down, '~' Escape.
void push_keys(const std::string& keys)
{
	for (char c : keys) {
		switch (c) {
		case '\n':
			push(SDLK_RETURN, '\r');
			break;
		case '^':
			push(SDLK_UP);
			break;
		case 'v':
			push(SDLK_DOWN);
			break;
		case '~':
			push(SDLK_ESCAPE, 27);
			break;
		default:
			push(static_cast<SDLKey>(c), static_cast<Uint16>(c));
			break;
		}
	}
}

class debug_console_gl : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		objects_test::texture_manager_is_external();
		graphics_test::gl_test::SetUp();
		custom_object_type::clear_cache();
		dir_.mkdir_p("data/objects");
		std::ofstream("data/objects/dot.cfg")
		    << "[custom_object]\nid=\"dot\"\n[animation]\nid=\"normal\"\nrect=\"0,0,3,3\"\n[/animation]\n"
		       "[/custom_object]\n";
		lvl_.reset(new level);
		lvl_->set_boundaries(rect(0, 0, 2000, 600));
		lvl_->set_as_current_level();
		last_draw_position() = screen_position();
		ASSERT_TRUE(preferences::parse_arg("--debug"));
		scene_overlays::reset();
		SDL_Event e;
		while (SDL_PollEvent(&e)) {
		}
		obj_.reset(new custom_object("dot", 100, 100, true));
		lvl_->add_character(obj_);
	}
	void TearDown() override
	{
		preferences::parse_arg("--no-debug");
		scene_overlays::reset();
		obj_.reset();
		lvl_.reset();
		last_draw_position() = screen_position();
		custom_object_type::clear_cache();
	}

	variant eval(const std::string& text) { return objects_test::eval_on(*obj_, text); }

	boost::intrusive_ptr<debug_console_command> console()
	{
		const variant v = eval("debug_console()");
		const debug_console_command* c = dynamic_cast<const debug_console_command*>(v.as_callable());
		return boost::intrusive_ptr<debug_console_command>(const_cast<debug_console_command*>(c));
	}

	std::string last_message() const
	{
		const std::vector<std::string>& m = scene_overlays::debug_message_texts();
		return m.empty() ? std::string() : m.back();
	}

	graphics_test::scratch_dir dir_;
	boost::intrusive_ptr<level> lvl_;
	object_ptr obj_;
};

TEST_F(debug_console_gl, a_fresh_console)
{
	const boost::intrusive_ptr<debug_console_command> c = console();
	ASSERT_TRUE(c);
	EXPECT_EQ(c->entry().x(), 10);
	EXPECT_EQ(c->entry().y(), 300);
	EXPECT_EQ(c->entry().width(), 300);
	EXPECT_EQ(c->entry().height(), 20);
	EXPECT_TRUE(c->history().empty());
	EXPECT_EQ(c->history_pos(), 0);
	// Each call makes a console of its own.
	EXPECT_NE(console(), c);
}

const char ran[] = "(the line's value)";

// One frame per row: the keys pushed before it, then what the console shows after it.
TEST_F(debug_console_gl, frames_of_typed_lines_and_history)
{
	const struct {
		const char* keys;
		bool leaves;
		const char* entry;
		int pos;
		std::size_t history;
		int x;
		// Null: no message; ran: the value of a line that ran.
		const char* message;
	} frames[] = {
	    // On an empty history Up leaves the line alone and Down clears it.
	    {"ab^", false, "ab", 0, 0, 100, nullptr},
	    {"v", false, "", 0, 0, 100, nullptr},
	    {"vv", false, "", 0, 0, 100, nullptr},
	    {"set(x, 5)\n", false, "", 1, 1, 5, ran},
	    {"add(x, 2)\n", false, "", 2, 2, 7, ran},
	    {"^", false, "add(x, 2)", 1, 2, 7, nullptr},
	    {"^", false, "set(x, 5)", 0, 2, 7, nullptr},
	    {"^", false, "set(x, 5)", 0, 2, 7, nullptr},
	    {"v", false, "add(x, 2)", 1, 2, 7, nullptr},
	    {"v", false, "", 2, 2, 7, nullptr},
	    {"v", false, "", 2, 2, 7, nullptr},
	    // A line from the history runs again.
	    {"^\n", false, "", 3, 3, 9, ran},
	    {"set(x,\n", false, "", 4, 4, 9, "error parsing formula"},
	    // A wrong number of arguments is found when the line compiles.
	    {"animation()\n", false, "", 5, 5, 9, "error parsing formula"},
	    {"^^", false, "set(x,", 3, 5, 9, nullptr},
	    // The frame's last key press decides; a line shown from the history has
	    // the cursor at its start.
	    {"~a", false, "aset(x,", 3, 5, 9, nullptr},
	    {"a~", true, "aaset(x,", 3, 5, 9, nullptr},
	};
	const boost::intrusive_ptr<debug_console_command> c = console();
	ASSERT_TRUE(c);
	for (const auto& f : frames) {
		SCOPED_TRACE(f.keys);
		const std::size_t messages = scene_overlays::debug_message_texts().size();
		push_keys(f.keys);
		EXPECT_EQ(c->run_frame(*lvl_, *obj_), f.leaves);
		EXPECT_EQ(c->entry().text(), f.entry);
		EXPECT_EQ(c->history_pos(), f.pos);
		EXPECT_EQ(c->history().size(), f.history);
		EXPECT_EQ(obj_->x(), f.x);
		if (!f.message) {
			EXPECT_EQ(scene_overlays::debug_message_texts().size(), messages);
			continue;
		}
		EXPECT_EQ(scene_overlays::debug_message_texts().size(), messages + 1);
		if (f.message == ran) {
			EXPECT_NE(last_message(), "error parsing formula");
			EXPECT_NE(last_message(), "unknown error parsing formula");
		} else {
			EXPECT_EQ(last_message(), f.message);
		}
	}
	EXPECT_EQ(c->history()[0], "set(x, 5)");
	EXPECT_EQ(c->history()[2], "add(x, 2)");
	EXPECT_EQ(c->history()[3], "set(x,");
}

TEST_F(debug_console_gl, the_command_runs_until_escape_and_starts_each_run_without_history)
{
	const variant cmd = eval("debug_console()");
	// An empty line is a line too.
	push_keys("\nset(x, 5)\nadd(y, 3)\n~");
	EXPECT_TRUE(obj_->execute_command(cmd));
	EXPECT_EQ(obj_->x(), 5);
	EXPECT_EQ(obj_->y(), 103);
	const debug_console_command* c = dynamic_cast<const debug_console_command*>(cmd.as_callable());
	ASSERT_TRUE(c);
	EXPECT_EQ(c->history(), (std::vector<std::string>{"", "set(x, 5)", "add(y, 3)"}));
	EXPECT_EQ(scene_overlays::debug_message_texts().size(), 3u);

	// Up finds nothing from the last run.
	push_keys("^~");
	EXPECT_TRUE(obj_->execute_command(cmd));
	EXPECT_TRUE(c->history().empty());
	EXPECT_EQ(c->entry().text(), "");
	EXPECT_EQ(obj_->x(), 5);
}

} // namespace
