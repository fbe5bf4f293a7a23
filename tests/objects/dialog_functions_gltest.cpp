// Tests of modal conversations in a real window, driven by SDL events pushed at chosen frames: answers and
// Escape, the paused level, "begin_dialog", nested boxes and speakers, skipping, and the cleanup on quit.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "core/filesystem.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/pause_scope.hpp"
#include "game/preferences.hpp"
#include "game/saved_game.hpp"
#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "gui/graphical_font.hpp"
#include "gui/pause_game_dialog.hpp"
#include "gui/speech_dialog.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/dialog_functions.hpp"
#include "objects/level_interface.hpp"
#include "objects/playable_custom_object.hpp"
#include "support/objects_test_support.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "zml/zml_parser.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

SDL_Event key_event(SDLKey sym)
{
	SDL_Event e;
	e.type = SDL_KEYDOWN;
	e.key.type = SDL_KEYDOWN;
	e.key.which = 0;
	e.key.state = SDL_PRESSED;
	e.key.keysym.sym = sym;
	e.key.keysym.mod = KMOD_NONE;
	e.key.keysym.unicode = 0;
	e.key.keysym.scancode = 0;
	return e;
}

SDL_Event typed_event(Uint8 type)
{
	SDL_Event e;
	e.type = type;
	if (type >= SDL_USEREVENT) {
		e.user.type = type;
		e.user.code = 7;
		e.user.data1 = nullptr;
		e.user.data2 = nullptr;
	}
	return e;
}

const SDL_Event enter = key_event(SDLK_RETURN);
const SDL_Event escape = key_event(SDLK_ESCAPE);
const SDL_Event down = key_event(SDLK_DOWN);

// What one page of a conversation sees: the events pushed at a frame of it.
struct page_input {
	std::vector<SDL_Event> events;
	int at_frame;
};

// A page read to its end: one key shows the text, one more finishes it.
page_input read_page(int at_frame = 0)
{
	return page_input{{enter, enter}, at_frame};
}

// What the conversation showed at the first frame of each page.
struct page_seen {
	std::size_t dialogs;
	entity_ptr speaker;
	bool left_side;
	std::vector<std::string> lines;
	bool in_dialog;
	bool in_speech_dialog;
};

class dialog_gl : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		objects_test::texture_manager_is_external();
		graphics_test::gl_test::SetUp();
		custom_object_type::clear_cache();
		dir_.mkdir_p("data/objects");
		std::ofstream("data/objects/npc.cfg")
		    << "[custom_object]\nid=\"npc\"\n"
		       "on_process=\"add(x, 1)\"\n"
		       "on_draw=\"add(vars.draws, 1)\"\n"
		       "on_begin_dialog=\"add(vars.begun, 1)\"\n"
		       "on_check=\"set(vars.during, level.in_dialog)\"\n"
		       "[animation]\nid=\"normal\"\nrect=\"0,0,3,3\"\n[/animation]\n"
		       "[/custom_object]\n";
		lvl_.reset(new level);
		lvl_->set_boundaries(rect(0, 0, 4000, 240));
		lvl_->set_as_current_level();
		last_draw_position() = screen_position();
		last_draw_position().init = true;
		stop_skipping_dialogs();
		SDL_Event e;
		while (SDL_PollEvent(&e)) {
		}
		set_speech_dialog_frame_hook([this](level& l, int frame) { on_frame(l, frame); });
	}
	void TearDown() override
	{
		set_speech_dialog_frame_hook(nullptr);
		// Leaves no skipping behind for the next test, whatever this one did.
		run(*make(), "end_skip_dialog_sequence()");
		custom_object_type::clear_cache();
	}

	object_ptr make(int x = 20, int y = 100)
	{
		object_ptr o(new custom_object("npc", x, y, true));
		o->vars()->set_value("draws", variant(0));
		o->vars()->set_value("begun", variant(0));
		return o;
	}
	object_ptr add(int x = 20, int y = 100)
	{
		const object_ptr o = make(x, y);
		lvl_->add_character(o);
		return o;
	}

	void run(custom_object& o, const std::string& text) { objects_test::run_on(o, text); }

	// A frame hook: at frame 0 a new page begins.
	void on_frame(level& l, int frame)
	{
		if (frame == 0) {
			++page_;
			const boost::shared_ptr<speech_dialog> top = l.current_speech_dialog();
			seen_.push_back(page_seen{l.num_speech_dialogs(), top ? top->speaker() : entity_ptr(),
			                          top && top->left_side_speaking(),
			                          top ? top->lines() : std::vector<std::string>(), l.in_dialog(),
			                          is_in_speech_dialog()});
			if (on_page_start_) {
				on_page_start_(l);
			}
		}
		++frames_;
		if (page_ >= 1 && page_ <= static_cast<int>(input_.size())) {
			const page_input& in = input_[page_ - 1];
			if (frame == in.at_frame) {
				for (SDL_Event e : in.events) {
					SDL_PushEvent(&e);
				}
			}
		}
		// A conversation that the test does not end is a fault, not a hang.
		if (frame >= 400) {
			ADD_FAILURE() << "page " << page_ << " never finished";
			throw interrupt_game_exception(PAUSE_GAME_QUIT);
		}
	}

	void expect_clean() const
	{
		EXPECT_EQ(lvl_->num_speech_dialogs(), 0u);
		EXPECT_FALSE(lvl_->in_dialog());
		EXPECT_FALSE(is_in_speech_dialog());
		EXPECT_FALSE(is_skipping_dialogs());
	}

	graphics_test::scratch_dir dir_;
	boost::intrusive_ptr<level> lvl_;
	std::vector<page_input> input_;
	std::vector<page_seen> seen_;
	std::function<void(level&)> on_page_start_;
	int page_ = 0;
	int frames_ = 0;
};

std::string answer_of(custom_object& o)
{
	const variant v = o.vars()->get_value("answer");
	return v.is_string() ? v.as_string() : "none";
}

TEST_F(dialog_gl, a_yes_no_page_takes_the_answer_the_player_gives)
{
	const char* with_default = "(['Shall we?', 'Yes', [set(vars.answer, 'yes')], 'default_skip', 'No', "
	                           "[set(vars.answer, 'no')]])";
	const char* without_default = "(['Shall we?', 'Yes', [set(vars.answer, 'yes')], 'No', "
	                              "[set(vars.answer, 'no')]])";
	const struct {
		const char* function;
		const char* page;
		std::vector<SDL_Event> keys;
		const char* answer;
	} cases[] = {
	    {"paused_speech_dialog", with_default, {escape}, "no"},
	    {"speech_dialog", with_default, {escape}, "no"},
	    {"paused_speech_dialog", with_default, {typed_event(SDL_USEREVENT + 3)}, "no"},
	    {"paused_speech_dialog", with_default, {enter, enter}, "yes"},
	    {"speech_dialog", with_default, {enter, enter}, "yes"},
	    {"paused_speech_dialog", with_default, {enter, down, enter}, "no"},
	    {"paused_speech_dialog", with_default, {enter, down, down, enter}, "yes"},
	    // Skipped without a default, the selected answer is taken.
	    {"paused_speech_dialog", without_default, {escape}, "yes"},
	    {"paused_speech_dialog", without_default, {enter, down, escape}, "no"},
	};
	for (const auto& c : cases) {
		const std::string call = std::string(c.function) + c.page;
		input_ = {page_input{c.keys, 0}};
		page_ = 0;
		const object_ptr o = add();
		run(*o, call);
		EXPECT_EQ(answer_of(*o), c.answer) << call << " " << c.keys.size();
		expect_clean();
	}
}

TEST_F(dialog_gl, a_page_without_answers_runs_nothing_and_a_bad_selection_neither)
{
	const object_ptr o = add();
	input_ = {read_page()};
	run(*o, "paused_speech_dialog(['First paragraph.', 'Second paragraph.'])");
	EXPECT_EQ(page_, 1);
	GTEST_ASSERT_EQ(seen_.size(), 1u);
	EXPECT_EQ(seen_[0].lines, (std::vector<std::string>{"First paragraph.", "Second paragraph."}));
	expect_clean();

	page_ = 0;
	on_page_start_ = [](level& l) { l.current_speech_dialog()->set_option_selected(7); };
	run(*o, "paused_speech_dialog(['Q?', 'Yes', [set(vars.answer, 'yes')], 'No', [set(vars.answer, 'no')]])");
	EXPECT_EQ(answer_of(*o), "none");
	expect_clean();
}

TEST_F(dialog_gl, the_answer_commands_run_while_the_level_is_still_in_dialog)
{
	const object_ptr o = add();
	input_ = {read_page()};
	// The answer's handler reads the flag when it runs, not when the
	// conversation's arguments are evaluated.
	run(*o, "paused_speech_dialog(['Q?', 'Go', [fire_event('check')]])");
	EXPECT_EQ(o->vars()->get_value("during"), variant(1));
	expect_clean();
}

TEST_F(dialog_gl, a_paused_dialog_freezes_the_level_and_a_plain_one_does_not)
{
	const struct {
		const char* function;
		bool plays;
	} cases[] = {{"paused_speech_dialog", false}, {"speech_dialog", true}};
	// A level processes its objects only while it has a player.
	lvl_->add_character(entity_ptr(new playable_custom_object(custom_object("npc", 100, 100, true))));
	for (const auto& c : cases) {
		const object_ptr o = add(20, 100);
		const object_ptr speaker = make();
		const int x0 = o->x();
		input_ = {read_page(10)};
		page_ = 0;
		run(*speaker, std::string(c.function) + "(['Wait a moment.'])");
		const int moved = o->x() - x0;
		const int draws = o->vars()->get_value("draws").as_int();
		if (c.plays) {
			EXPECT_GE(moved, 10) << c.function;
			EXPECT_GE(draws, 10) << c.function;
		} else {
			EXPECT_EQ(moved, 0) << c.function;
			EXPECT_EQ(draws, 0) << c.function;
		}
		expect_clean();
		lvl_->remove_character(o);
	}
}

TEST_F(dialog_gl, begin_dialog_reaches_every_object_once_per_outermost_conversation)
{
	const struct {
		const char* call;
		int pages;
		int begun;
	} cases[] = {
	    // An answer's commands run after the count has dropped; it drops once
	    // only, or the conversations after this one would send no event.
	    {"paused_speech_dialog(['Q?', 'Go', [paused_speech_dialog(['after'])]])", 2, 2},
	    {"paused_speech_dialog(['Hi'])", 1, 1},
	    // A command item runs inside the conversation: no second event.
	    {"paused_speech_dialog(paused_speech_dialog(['inner']), ['outer'])", 2, 1},
	    {"speech_dialog(['Hi'])", 1, 1},
	};
	for (const auto& c : cases) {
		const object_ptr a = add(20, 100);
		const object_ptr b = add(60, 100);
		input_.assign(c.pages, read_page());
		page_ = 0;
		run(*a, c.call);
		EXPECT_EQ(page_, c.pages) << c.call;
		EXPECT_EQ(a->vars()->get_value("begun").as_int(), c.begun) << c.call;
		EXPECT_EQ(b->vars()->get_value("begun").as_int(), c.begun) << c.call;
		// The level is in dialog on every page, after a conversation nested
		// in it too, and the runner counts itself.
		for (const page_seen& p : seen_) {
			EXPECT_TRUE(p.in_dialog) << c.call;
			EXPECT_TRUE(p.in_speech_dialog) << c.call;
		}
		seen_.clear();
		expect_clean();
		lvl_->remove_character(a);
		lvl_->remove_character(b);
	}
}

TEST_F(dialog_gl, speakers_alternate_and_a_nested_list_shows_a_second_box)
{
	const object_ptr o = add();
	const object_ptr a = make(), b = make(), c = make();
	o->vars()->set_value("a", variant(a.get()));
	o->vars()->set_value("b", variant(b.get()));
	o->vars()->set_value("c", variant(c.get()));
	input_.assign(4, read_page());
	run(*o, "paused_speech_dialog(vars.a, ['one'], vars.b, ['two'], [vars.c, ['three']], ['four'])");
	GTEST_ASSERT_EQ(seen_.size(), 4u);
	EXPECT_EQ(seen_[0].speaker, entity_ptr(a.get()));
	EXPECT_EQ(seen_[1].speaker, entity_ptr(b.get()));
	EXPECT_NE(seen_[0].left_side, seen_[1].left_side);
	EXPECT_EQ(seen_[0].dialogs, 1u);
	EXPECT_EQ(seen_[1].dialogs, 1u);
	// The nested conversation has a box of its own on top of the first.
	EXPECT_EQ(seen_[2].dialogs, 2u);
	EXPECT_EQ(seen_[2].speaker, entity_ptr(c.get()));
	// Back in the first box, the last speaker stays.
	EXPECT_EQ(seen_[3].dialogs, 1u);
	EXPECT_EQ(seen_[3].speaker, entity_ptr(b.get()));
	EXPECT_EQ(seen_[3].lines, std::vector<std::string>{"four"});
	expect_clean();
}

TEST_F(dialog_gl, skipping_lasts_to_the_end_of_the_conversation_or_of_the_sequence)
{
	const object_ptr o = add();
	// Outside a sequence: the second conversation needs its own keys.
	input_ = {page_input{{escape}, 0}, read_page(3)};
	run(*o, "[paused_speech_dialog(['a']), paused_speech_dialog(['b'])]");
	EXPECT_EQ(page_, 2);
	EXPECT_EQ(frames_, 5);
	expect_clean();

	// Inside one: the later conversation ends at its first frame.
	page_ = 0;
	frames_ = 0;
	input_ = {page_input{{escape}, 0}};
	run(*o, "[begin_skip_dialog_sequence(), paused_speech_dialog(['a']), paused_speech_dialog(['b'])]");
	EXPECT_EQ(page_, 2);
	EXPECT_EQ(frames_, 2);
	EXPECT_TRUE(is_skipping_dialogs());
	run(*o, "end_skip_dialog_sequence()");
	EXPECT_FALSE(is_skipping_dialogs());
	expect_clean();
}

TEST_F(dialog_gl, closing_the_window_interrupts_the_game_and_leaves_nothing_behind)
{
	const object_ptr o = add();
	const object_ptr c = make();
	o->vars()->set_value("c", variant(c.get()));
	// A transient dialog showing before the conversation stays.
	const boost::shared_ptr<speech_dialog> before(new speech_dialog);
	lvl_->add_speech_dialog(before);
	input_ = {read_page(), page_input{{escape, typed_event(SDL_QUIT)}, 2}};
	bool interrupted = false;
	try {
		run(*o, "paused_speech_dialog(['outer'], [vars.c, ['inner']], ['never'])");
	} catch (const interrupt_game_exception& e) {
		interrupted = true;
		EXPECT_EQ(e.result, PAUSE_GAME_QUIT);
	}
	EXPECT_TRUE(interrupted);
	EXPECT_EQ(page_, 2);
	GTEST_ASSERT_EQ(lvl_->num_speech_dialogs(), 1u);
	EXPECT_EQ(lvl_->current_speech_dialog(), before);
	lvl_->remove_speech_dialog();
	expect_clean();
}

TEST_F(dialog_gl, a_dialog_shown_during_the_conversation_outlives_it)
{
	const object_ptr o = add();
	boost::shared_ptr<speech_dialog> shown;
	on_page_start_ = [&shown](level& l) {
		shown.reset(new speech_dialog);
		l.add_speech_dialog(shown);
	};
	input_ = {read_page()};
	run(*o, "paused_speech_dialog(['talk'])");
	GTEST_ASSERT_EQ(lvl_->num_speech_dialogs(), 1u);
	EXPECT_EQ(lvl_->current_speech_dialog(), shown);
	lvl_->remove_speech_dialog();
	expect_clean();
}

} // namespace

namespace
{

TEST_F(dialog_gl, ctrl_s_during_a_conversation_saves_the_game_and_says_so)
{
	dir_.mkdir_p("saves");
	preferences::set_config_path("saves");
	scene_overlays::reset();
	// The sign is drawn in the conversation's frames, in the title's font.
	dir_.write_image("gui/default_font.png",
	                 graphics_test::make_surface(8, 8, std::vector<std::uint32_t>(64, 0xFFFFFFFF)));
	graphical_font::init(
	    zml::parse_zml("[fonts]\n[font]\nid=\"default\"\ntexture=\"gui/default_font.png\"\n"
	                   "[chars]\nchars=\"ADEGMSV \"\nrect=\"0,0,4,6\"\n[/chars]\n[/font]\n[/fonts]\n"));
	SDL_Event ctrl_s = key_event(SDLK_s);
	ctrl_s.key.keysym.mod = KMOD_LCTRL;
	// A player to go on with: a level without one keeps the saved game as it is.
	lvl_->add_character(entity_ptr(new playable_custom_object(custom_object("npc", 100, 100, true))));
	const object_ptr o = add();
	// A plain "s" is a key for the box, as any other.
	input_ = {page_input{{key_event(SDLK_s), ctrl_s, enter}, 0}};
	run(*o, "paused_speech_dialog(['Save here?'])");
	EXPECT_EQ(page_, 1);
	const bool saved = file_exists(preferences::save_file_path());
	const std::string title = scene_overlays::title_text();
	preferences::set_config_path("userdata");
	GTEST_ASSERT_TRUE(saved);
	EXPECT_EQ(title, saved_game_sign);
	expect_clean();
}

} // namespace
