// The object editor under real input through XTest, on a scratch copy of the sample game: a new object made
// from an image and a prototype, and an object's frames picked by dragging over the beetle sheet's outlined
// boxes, timed and written back after "Ok" (or left alone after "Cancel"); the screen read back from the
// X server shows the picked boxes and the preview.
#include <gtest/gtest.h>

#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "core/unit_test.hpp"
#include "editor/object_utilities.hpp"
#include "game/scene_overlays.hpp"
#include "game/preferences.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "tests/core/support/scratch_cwd.hpp"
#include "tools/object_image_dialog.hpp"
#include "tools/utility_object_editor.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"
#include "zml/zml_utils.hpp"

#include <sys/resource.h>

#include <filesystem>
#include <mutex>

// Last: the X headers' macros would break the headers above (XGetImage's pixels need Xutil.h).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "tests/gui/support/gui_window.hpp"

namespace
{

using gui_test::modal_feeder;
using gui_test::xtest_input;
typedef std::vector<modal_feeder::step> steps;

// The file the object editor makes for "bob" from the beetle sheet and the walker prototype.
const char* const bob_text = "[object_type]\n"
                             "id=\"bob\"\n"
                             "prototype=\"walker\"\n"
                             "\t[base:animation]\n"
                             "\timage=\"objects/beetle.png\"\n"
                             "\t[/animation]\n"
                             "\t[animation]\n"
                             "\tid=\"stand\"\n"
                             "\t[/animation]\n"
                             "\t[animation]\n"
                             "\tid=\"walk\"\n"
                             "\t[/animation]\n"
                             "\t[editor_info]\n"
                             "\tcategory=\"walker\"\n"
                             "\t\t[var]\n"
                             "\t\tname=\"turns_at_cliffs\"\n"
                             "\t\t[/var]\n"
                             "\t\t[var]\n"
                             "\t\tname=\"walk_speed\"\n"
                             "\t\t[/var]\n"
                             "\t[/editor_info]\n"
                             "[/object_type]\n";

// The window as the X server shows it, 0xRRGGBB per pixel; read on the feeder's thread with a connection
// of its own.
struct screen_grab {
	std::vector<std::uint32_t> pixels;
	int w = 0, h = 0;
	std::uint32_t at(int x, int y) const { return pixels.empty() ? 0 : pixels[std::size_t(y) * w + x]; }
	static int red(std::uint32_t c) { return int(c >> 16) & 0xFF; }
	static int green(std::uint32_t c) { return int(c >> 8) & 0xFF; }
	static int blue(std::uint32_t c) { return int(c) & 0xFF; }
};

int mask_shift(unsigned long mask)
{
	int s = 0;
	while (mask != 0 && (mask & 1) == 0) {
		mask >>= 1;
		++s;
	}
	return s;
}

screen_grab grab_window(Window window)
{
	screen_grab g;
	Display* d = XOpenDisplay(nullptr);
	if (!d) {
		return g;
	}
	XImage* img = XGetImage(d, window, 0, 0, gui_test::window_w, gui_test::window_h, AllPlanes, ZPixmap);
	if (img) {
		g.w = img->width;
		g.h = img->height;
		const int rs = mask_shift(img->red_mask), gs = mask_shift(img->green_mask),
		          bs = mask_shift(img->blue_mask);
		const unsigned long rm = img->red_mask >> rs, gm = img->green_mask >> gs, bm = img->blue_mask >> bs;
		for (int y = 0; y < g.h; ++y) {
			for (int x = 0; x < g.w; ++x) {
				const unsigned long p = XGetPixel(img, x, y);
				const std::uint32_t r = std::uint32_t(((p >> rs) & rm) * 255 / rm);
				const std::uint32_t gr = std::uint32_t(((p >> gs) & gm) * 255 / gm);
				const std::uint32_t b = std::uint32_t(((p >> bs) & bm) * 255 / bm);
				g.pixels.push_back((r << 16) | (gr << 8) | b);
			}
		}
		XDestroyImage(img);
	}
	XCloseDisplay(d);
	return g;
}

// A box of the beetle sheet's 4 by 2 grid: its inside in image pixels.
rect beetle_box(int n)
{
	return rect(1 + (n % 4) * 36, 1 + (n / 4) * 36, 32, 32);
}

// Where a point of the sheet shows: the sheet at twice its size from the dialog's corner.
point on_screen(int image_x, int image_y)
{
	return point(image_x * 2, image_y * 2);
}

// An overlay of pulsing yellow over the white of a box: red well above blue.
bool yellowish(std::uint32_t c)
{
	return screen_grab::red(c) > screen_grab::blue(c) + 40 && screen_grab::red(c) == screen_grab::green(c);
}

bool grey(std::uint32_t c)
{
	return screen_grab::red(c) == screen_grab::blue(c) && screen_grab::red(c) == screen_grab::green(c) &&
	       screen_grab::red(c) > 20;
}

// Waits (at most a few seconds) until the screen shows the first box of the beetle sheet with its overlay.
void wait_for_sheet(Window window)
{
	for (int i = 0; i < 100; ++i) {
		// Every corner box shows its overlay: not a stale screen of an earlier prompt's text.
		const screen_grab g = grab_window(window);
		bool shown = true;
		for (int n : {0, 3, 4, 7}) {
			const point p = on_screen(beetle_box(n).x() + 1, beetle_box(n).y() + 1);
			shown = shown && (grey(g.at(p.x, p.y)) || yellowish(g.at(p.x, p.y)));
		}
		if (shown) {
			return;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(40));
	}
}

// Yellow pixels anywhere in the window: the colour the object editor gives what went wrong.
int yellow_pixels(const screen_grab& g)
{
	int n = 0;
	for (std::uint32_t c : g.pixels) {
		n += yellowish(c) ? 1 : 0;
	}
	return n;
}

// Yellow text in the strip at the foot of the animation dialog, where it says what went wrong.
int yellow_at_the_foot(const screen_grab& g)
{
	int n = 0;
	for (int y = gui_test::window_h - 32; y < gui_test::window_h - 8; ++y) {
		for (int x = 0; x < 560; ++x) {
			n += yellowish(g.at(x, y)) ? 1 : 0;
		}
	}
	return n;
}

// A step that reads the screen, once what the last key or click opened has been drawn.
modal_feeder::step grab_step(screen_grab* into)
{
	const Window window = gui_test::sdl_window();
	return [window, into](xtest_input&) {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		*into = grab_window(window);
	};
}

class object_editor_session : public gui_test::gui_window_test
{
  protected:
	void SetUp() override
	{
		gui_test::gui_window_test::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		const std::filesystem::path sample = std::filesystem::current_path();
		dir_.reset(new test_support::scratch_cwd("quillby-object-editor-"));
		for (const char* part : {"data", "images"}) {
			std::filesystem::copy(sample / part, dir_->path() + "/" + part,
			                      std::filesystem::copy_options::recursive);
		}
		custom_object_type::clear_cache();
		zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
		init_custom_object_functions(zml::parse_zml_from_file("data/functions.cfg"));
	}
	void TearDown() override
	{
		custom_object_type::clear_cache();
		dir_.reset();
		gui_test::gui_window_test::TearDown();
	}

	// Runs the body with the steps played as input; the modal loops must all end before the steps run out.
	void play(const steps& input, const std::function<void()>& body)
	{
		modal_feeder feeder(input);
		body();
		feeder.finish();
		EXPECT_TRUE(feeder.input_ok());
		EXPECT_FALSE(feeder.timed_out()) << "a dialog was still open after the last step";
		// A press that closed the last dialog ends the feeder before its release: let the button go, or
		// the X server holds it down for the next session.
		this->input().release();
		gui_test::take_events(100);
	}

	// Every file under data/objects with its text.
	std::map<std::string, std::string> object_files() const
	{
		std::map<std::string, std::string> out;
		for (const auto& e : std::filesystem::recursive_directory_iterator(dir_->path() + "/data/objects")) {
			if (e.is_regular_file()) {
				out[e.path().string()] = read_file(e.path().string());
			}
		}
		return out;
	}

	// Steps that type the text (lower-case letters, digits, ".", "/", "-" and spaces), then press Return.
	static steps type_line(const std::string& text)
	{
		steps out;
		for (const char c : text) {
			const std::string name = c == '.'    ? "period"
			                         : c == '/'  ? "slash"
			                         : c == '-'  ? "minus"
			                         : c == ' '  ? "space"
			                         : c == '\\' ? "backslash"
			                                     : std::string(1, c);
			out.push_back([name](xtest_input& in) { in.key(XStringToKeysym(name.c_str())); });
		}
		out.push_back([](xtest_input& in) { in.key(XK_Return); });
		out.push_back(settle());
		return out;
	}
	static steps key(KeySym sym)
	{
		return {[sym](xtest_input& in) { in.key(sym); }};
	}
	static steps click(point p)
	{
		return {[p](xtest_input& in) { in.move(p.x, p.y); }, [](xtest_input& in) { in.press(); },
		        [](xtest_input& in) { in.release(); }, settle()};
	}
	// Time for the dialog that a key or a click closes to go and the next one to come, on a busy machine.
	static modal_feeder::step settle()
	{
		return [](xtest_input&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
	}
	// A press in one place, a move with the button held and a release in another, once the animation
	// dialog shows the sheet's boxes.
	static steps drag(point from, point to)
	{
		const Window window = gui_test::sdl_window();
		return {[window](xtest_input&) { wait_for_sheet(window); },
		        [from](xtest_input& in) { in.move(from.x, from.y); },
		        [](xtest_input& in) { in.press(); },
		        [from, to](xtest_input& in) { in.move((from.x + to.x) / 2, (from.y + to.y) / 2); },
		        [to](xtest_input& in) { in.move(to.x, to.y); },
		        [](xtest_input& in) { in.release(); },
		        [](xtest_input& in) { in.move(420, 300); }};
	}
	static steps then(steps a, const steps& b)
	{
		a.insert(a.end(), b.begin(), b.end());
		return a;
	}

	// The middle of a row of the prototype chooser, from the sizes of its title and row labels.
	static point prototype_row(int row)
	{
		const gui::label title("Select prototype to base this object off", graphics::color_white(), 14);
		const gui::label line("walker", graphics::color_white(), 14);
		return point(10, title.height() + 10 + line.height() * row + line.height() / 2);
	}

	// The middle of a button of the animation dialog over an object: the dialog is built as the editor
	// will build it, and the widget found by its place in the layout.
	point dialog_button(const std::string& object, std::size_t widget, std::size_t cell)
	{
		// The prototype lookup's file maps fill on the first object lookup, as the editor's does.
		const std::string* path = custom_object_type::get_object_path(object + ".cfg");
		if (!path) {
			ADD_FAILURE() << "no object " << object;
			return point(0, 0);
		}
		const zml::node_ptr merged = custom_object_type::merge_prototype(zml::parse_zml_from_file(*path));
		object_image_dialog d(merged->get_child("animation")->attr("image").str(), merged);
		if (widget == new_animation_button) {
			const gui::widget_ptr& b = d.widgets().at(widget);
			return point(b->x() + b->width() / 2, b->y() + b->height() / 2);
		}
		const gui::grid* g = dynamic_cast<const gui::grid*>(d.widgets().at(widget).get());
		if (!g || g->visible_cells().size() <= cell) {
			ADD_FAILURE() << "no grid with that cell at " << widget;
			return point(0, 0);
		}
		const gui::widget_ptr& b = g->visible_cells()[cell];
		return point(g->x() + b->x() + b->width() / 2, g->y() + b->y() + b->height() / 2);
	}
	// Ok (Return), and Ok again over the animations a new object has with no picture yet: the new object
	// kept as it was made.
	static steps ok_twice() { return then(then(key(XK_Return), {settle()}), key(XK_Return)); }
	// The Ok button (cell 1: Cancel) of the animation dialog over a new walker, as the object editor will
	// make it.
	point dialog_button_of_new_walker(std::size_t cell = 0)
	{
		dir_->write(
		    "data/objects/probe.cfg",
		    object_editor::new_object_text("probe", "walker", "objects/beetle.png",
		                                   zml::parse_zml_from_file("data/object_prototypes/walker.cfg")));
		custom_object_type::clear_cache();
		const point ok = dialog_button("probe", ok_cancel_row, cell);
		std::filesystem::remove("data/objects/probe.cfg");
		custom_object_type::clear_cache();
		return ok;
	}
	// The widgets of the dialog's layout, in the order it adds them.
	enum { ok_cancel_row = 0, name_row = 3, duration_row = 4, new_animation_button = 7 };
	// The object editor run on the object, a click on a button of its animation dialog (a cell of a
	// widget of the layout) and then on Ok; what it said on standard error.
	std::string click_and_ok(const std::string& object, std::size_t widget, std::size_t cell)
	{
		custom_object_type::clear_cache();
		const point button = dialog_button(object, widget, cell);
		const point ok = dialog_button(object, ok_cancel_row, 0);
		testing::internal::CaptureStderr();
		play(then(click(button), click(ok)), [&object] { test::run_utility("object_editor", {object}); });
		return testing::internal::GetCapturedStderr();
	}

	std::unique_ptr<test_support::scratch_cwd> dir_;
};

TEST_F(object_editor_session, a_new_object_from_an_image_and_a_click_on_walker)
{
	const std::map<std::string, std::string> before = object_files();
	// The animation dialog opens on the new object; Ok, and Ok again over the animations with no picture,
	// keeps the file as it was made.
	const steps input =
	    then(then(then(type_line("bob"), type_line("beetle.png")), click(prototype_row(1))), ok_twice());
	testing::internal::CaptureStderr();
	play(input, [] { create_object_from_prototype(); });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("SELECT ROW: 1"), std::string::npos) << err;
	EXPECT_NE(err.find("OBJECT NODE: 1\nPROTO NODE: 1\n"), std::string::npos) << err;

	EXPECT_EQ(read_file("data/objects/bob.cfg"), bob_text);
	std::map<std::string, std::string> after = object_files();
	after.erase(dir_->path() + "/data/objects/bob.cfg");
	EXPECT_EQ(after, before);
	// The new type loads, with the prototype's timing under the sheet's image.
	custom_object_type::clear_cache();
	EXPECT_TRUE(custom_object_type::get("bob"));
}

// Leaving the new object's animation dialog otherwise than by Ok (its Cancel, Escape, the window closed,
// and with the animations laid out first) leaves no file: a stub with animations drawn nowhere would
// show in the level editor's palette and pass the compiler.
TEST_F(object_editor_session, a_new_object_left_without_ok_leaves_no_file)
{
	const std::map<std::string, std::string> before = object_files();
	const point cancel = dialog_button_of_new_walker(1);
	const steps close_window = {[](xtest_input&) {
		SDL_Event quit;
		quit.type = SDL_QUIT;
		SDL_PushEvent(&quit);
	}};
	const std::vector<std::pair<const char*, steps>> ways = {
	    {"Cancel", click(cancel)},
	    {"Escape", key(XK_Escape)},
	    {"the window closed", close_window},
	    {"boxes picked, then Escape", then(drag(on_screen(beetle_box(0).x() + 5, beetle_box(0).y() + 5),
	                                            on_screen(beetle_box(3).x() + 5, beetle_box(3).y() + 5)),
	                                       key(XK_Escape))},
	};
	for (const auto& way : ways) {
		SCOPED_TRACE(way.first);
		testing::internal::CaptureStderr();
		play(then(then(then(type_line("bob"), type_line("beetle.png")), click(prototype_row(1))), way.second),
		     [] { create_object_from_prototype(); });
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("OBJECT NODE: 1\n"), std::string::npos) << "the dialog opened: " << err;
		EXPECT_FALSE(file_exists("data/objects/bob.cfg"));
		EXPECT_TRUE(object_files() == before) << "a file under data/objects was left or changed";
		custom_object_type::clear_cache();
		EXPECT_EQ(custom_object_type::get_object_path("bob.cfg"), nullptr) << "the palette would list it";
	}
	// The name is free again: the same object made and kept with Ok.
	play(then(then(then(type_line("bob"), type_line("beetle.png")), click(prototype_row(1))), ok_twice()),
	     [] { create_object_from_prototype(); });
	EXPECT_EQ(read_file("data/objects/bob.cfg"), bob_text);
}

TEST_F(object_editor_session, escape_at_any_prompt_writes_nothing)
{
	const std::map<std::string, std::string> before = object_files();
	const std::vector<steps> sessions = {
	    key(XK_Escape),
	    then(type_line("bob"), key(XK_Escape)),
	    then(then(type_line("bob"), type_line("beetle.png")), key(XK_Escape)),
	    // Return in the chooser, or a click beside its rows, chooses nothing either.
	    then(then(type_line("bob"), type_line("beetle.png")), key(XK_Return)),
	    then(then(type_line("bob"), type_line("beetle.png")), click(point(400, 400))),
	};
	for (const steps& s : sessions) {
		play(s, [] { create_object_from_prototype(); });
		EXPECT_EQ(object_files(), before) << s.size() << " steps";
	}
}

TEST_F(object_editor_session, a_name_that_is_no_plain_id_or_names_an_object_is_asked_again)
{
	const std::string bee = read_file("data/objects/enemies/bee.cfg");
	// An empty name, a path, a taken id and a name with a space come back to the prompt; then bob is
	// taken, and an image without its extension is asked again.
	const steps input = then(
	    then(then(then(then(then(then(type_line(""), type_line("../x")), type_line("bee")), type_line("a b")),
	                   type_line("bob")),
	              type_line("beetle")),
	         type_line("beetle.png")),
	    then(click(prototype_row(1)), ok_twice()));
	testing::internal::CaptureStderr();
	play(input, [] { create_object_from_prototype(); });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("NOT AN OBJECT NAME: '../x'"), std::string::npos) << err;
	EXPECT_NE(err.find("OBJECT EXISTS ALREADY: 'bee'"), std::string::npos) << err;
	EXPECT_NE(err.find("NOT AN OBJECT NAME: 'a b'"), std::string::npos) << err;
	EXPECT_EQ(read_file("data/objects/enemies/bee.cfg"), bee);
	EXPECT_EQ(read_file("data/objects/bob.cfg"), bob_text) << err;
	EXPECT_FALSE(std::filesystem::exists("data/x.cfg"));
	EXPECT_FALSE(std::filesystem::exists("data/objects/bee.cfg"));
}

TEST_F(object_editor_session, a_new_object_that_cannot_be_written_says_where_and_opens_nothing)
{
	std::filesystem::rename("data/objects", "data/objects-elsewhere");
	// The reason stays on screen until the developer has read it.
	screen_grab told;
	const steps input = then(then(then(type_line("bob"), type_line("beetle.png")), click(prototype_row(1))),
	                         then({grab_step(&told)}, key(XK_Escape)));
	testing::internal::CaptureStderr();
	play(input, [] { create_object_from_prototype(); });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: could not write file: data/objects/bob.cfg"), std::string::npos) << err;
	EXPECT_NE(
	    err.find("ERROR: Could not write the object bob: No such file or directory (data/objects/bob.cfg)\n"),
	    std::string::npos)
	    << err;
	EXPECT_GT(yellow_pixels(told), 100) << "the reason is on screen";
	EXPECT_EQ(err.find("OBJECT NODE"), std::string::npos) << err;
	EXPECT_FALSE(std::filesystem::exists("data/objects"));
}

// Under a file-size limit the new object's first write is refused as a full disk is: told on screen, no
// file and no temporary file left, and the program goes on.
TEST_F(object_editor_session, a_new_object_past_the_file_size_limit_is_told_and_leaves_nothing)
{
	const std::map<std::string, std::string> before = object_files();
	rlimit saved;
	getrlimit(RLIMIT_FSIZE, &saved);
	rlimit small = saved;
	small.rlim_cur = 200;
	setrlimit(RLIMIT_FSIZE, &small);
	screen_grab told;
	std::vector<std::string> left;
	const steps input = then(then(type_line("bob"), type_line("beetle.png")),
	                         then(click(prototype_row(1)), then({grab_step(&told),
	                                                             [this, &left, &saved](xtest_input&) {
		                                                             for (const auto& f : object_files()) {
			                                                             left.push_back(f.first);
		                                                             }
		                                                             setrlimit(RLIMIT_FSIZE, &saved);
	                                                             }},
	                                                            key(XK_Escape))));
	scene_overlays::reset();
	play(input, [] { create_object_from_prototype(); });
	setrlimit(RLIMIT_FSIZE, &saved);
	// Through the level editor's "New Object...", its message list says it too when the editor comes back.
	EXPECT_EQ(
	    scene_overlays::debug_message_texts(),
	    std::vector<std::string>{"Could not write the object bob: File too large (data/objects/bob.cfg)"});
	std::vector<std::string> was;
	for (const auto& f : before) {
		was.push_back(f.first);
	}
	EXPECT_EQ(left, was) << "no file, and no temporary file, while the reason is shown";
	EXPECT_EQ(object_files(), before);
	EXPECT_GT(yellow_pixels(told), 100) << "the reason is on screen";
}

// Every prototype the chooser offers, the first (highlighted) one too, makes an object that loads: one of
// behaviour only ("hittable") gives the object an animation of its own.
TEST_F(object_editor_session, every_prototype_offered_makes_an_object_that_loads)
{
	const std::vector<std::string> prototypes = object_editor::prototype_names();
	GTEST_ASSERT_GE(prototypes.size(), 2u);
	GTEST_ASSERT_EQ(prototypes.front(), "hittable") << "the case the chooser's default row once failed on";
	for (std::size_t row = 0; row < prototypes.size(); ++row) {
		const std::string name = "bob" + std::to_string(row);
		play(then(then(then(type_line(name), type_line("beetle.png")), click(prototype_row(int(row)))),
		          ok_twice()),
		     [] { create_object_from_prototype(); });
		ASSERT_TRUE(file_exists("data/objects/" + name + ".cfg")) << prototypes[row];
		custom_object_type::clear_cache();
		const_custom_object_type_ptr type;
		try {
			type = custom_object_type::get(name);
		} catch (const custom_object_type::load_error& e) {
			ADD_FAILURE() << prototypes[row] << ": " << e.message;
		}
		EXPECT_TRUE(type) << prototypes[row];
	}
}

// A prototype whose objects cannot load: the new object is told, its file goes, and the program goes on.
TEST_F(object_editor_session, a_new_object_that_does_not_load_is_told_and_leaves_no_file)
{
	dir_->write("data/object_prototypes/aaa_broken.cfg",
	            "[aaa_broken]\n[animation]\nid=\"stand\"\nrect=\"0,0,9999,9999\"\nframes=\"99\"\n"
	            "[/animation]\n[/aaa_broken]\n");
	const std::map<std::string, std::string> before = object_files();
	testing::internal::CaptureStderr();
	play(then(then(then(type_line("bob"), type_line("beetle.png")), click(prototype_row(0))), key(XK_Escape)),
	     [] { create_object_from_prototype(); });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: Could not make the object bob from the prototype aaa_broken: "),
	          std::string::npos)
	    << err;
	EXPECT_EQ(object_files(), before) << "no file is left behind";
	EXPECT_EQ(err.find("OBJECT NODE"), std::string::npos) << "no animation dialog on it: " << err;
}

// An image name that finds no file, and a file that is no picture, are told at the prompt and asked again;
// nothing is written.
TEST_F(object_editor_session, an_image_that_is_not_found_or_does_not_load_is_told_at_its_prompt)
{
	dir_->write("images/objects/broken.png", "this is no picture\n");
	const std::map<std::string, std::string> before = object_files();
	struct refusal {
		const char* typed;
		const char* told;
	};
	const refusal refusals[] = {
	    {"beetl.png", "IMAGE REFUSED: No image beetl.png under images/\n"},
	    {"broken.png",
	     "IMAGE REFUSED: The image images/objects/broken.png does not load: it is no picture this "
	     "game reads\n"},
	};
	for (const refusal& r : refusals) {
		SCOPED_TRACE(r.typed);
		screen_grab asked, told;
		testing::internal::CaptureStderr();
		play(then(then(type_line("bugz"), {grab_step(&asked)}),
		          then(type_line(r.typed), then({grab_step(&told)}, key(XK_Escape)))),
		     [] { create_object_from_prototype(); });
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find(r.told), std::string::npos) << err;
		EXPECT_EQ(yellow_pixels(asked), 0);
		EXPECT_GT(yellow_pixels(told), 100) << "the reason is on screen, under the entry";
		EXPECT_EQ(object_files(), before);
	}
}

// An image whose name holds a backslash is written escaped, as the markup writer writes every value, and
// reads back as the name it is.
TEST_F(object_editor_session, an_image_name_with_a_backslash_reads_back_as_typed)
{
	std::filesystem::copy_file("images/objects/beetle.png", "images/objects/c\\d.png");
	play(then(then(type_line("bugc"), type_line("c\\d.png")), then(click(prototype_row(1)), ok_twice())),
	     [] { create_object_from_prototype(); });
	const std::string text = read_file("data/objects/bugc.cfg");
	EXPECT_NE(text.find("\timage=\"objects/c\\\\d.png\"\n"), std::string::npos) << text;
	const zml::node_ptr doc = zml::parse_zml(text);
	EXPECT_EQ(doc->get_child("animation")->attr("image").str(), "objects/c\\d.png");
}

// A name too long for a file is told, not cut; the prompt asks again.
TEST_F(object_editor_session, a_name_too_long_for_a_file_is_told)
{
	const std::map<std::string, std::string> before = object_files();
	screen_grab told;
	testing::internal::CaptureStderr();
	play(then(type_line(std::string(150, 'a')), then({grab_step(&told)}, key(XK_Escape))),
	     [] { create_object_from_prototype(); });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("OBJECT NAME TOO LONG: 150 letters\n"), std::string::npos) << err;
	EXPECT_GT(yellow_pixels(told), 100);
	EXPECT_EQ(object_files(), before);
}

// Ok on a new object with nothing laid out tells which animation has no picture, on screen, and keeps the
// dialog open; nothing more is written.
TEST_F(object_editor_session, ok_with_an_animation_without_a_picture_is_told_first)
{
	const point ok = dialog_button_of_new_walker();
	screen_grab before, told;
	testing::internal::CaptureStderr();
	play(then(then(then(type_line("bob"), type_line("beetle.png")),
	               then(click(prototype_row(1)), {grab_step(&before)})),
	          then(click(ok), then({grab_step(&told)}, key(XK_Escape)))),
	     [] { create_object_from_prototype(); });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(
	    err.find("NOT SAVED YET: The animation stand has no picture: pick its frames, or Ok again saves it "
	             "so\n"),
	    std::string::npos)
	    << err;
	EXPECT_EQ(err.find("OBJECT UNCHANGED"), std::string::npos) << err;
	EXPECT_EQ(yellow_at_the_foot(before), 0);
	EXPECT_GT(yellow_at_the_foot(told), 100);
	// Escape after it: the new object is not kept.
	EXPECT_FALSE(file_exists("data/objects/bob.cfg"));
}

// The picked boxes and the preview as the screen shows them, read while the dialog is up.
struct dialog_screens {
	std::mutex lock;
	screen_grab picked;
	bool picked_pulsed = false;
	screen_grab timed;
};

// A step that reads the screen until the first picked box shows its pulse (the pulse runs from nothing
// to half strength and back about every 1.3 seconds).
modal_feeder::step read_picked(dialog_screens* screens, Window window)
{
	return [screens, window](xtest_input&) {
		const point inside = on_screen(beetle_box(0).x() + 1, beetle_box(0).y() + 1);
		for (int i = 0; i < 40; ++i) {
			screen_grab g = grab_window(window);
			if (yellowish(g.at(inside.x, inside.y))) {
				std::lock_guard<std::mutex> l(screens->lock);
				screens->picked = g;
				screens->picked_pulsed = true;
				return;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(40));
		}
	};
}

TEST_F(object_editor_session, four_boxes_dragged_over_and_a_longer_duration_are_written_after_ok)
{
	dir_->write("data/objects/bob.cfg", bob_text);
	custom_object_type::clear_cache();
	const point plus = dialog_button("bob", duration_row, 2);
	const point ok = dialog_button("bob", ok_cancel_row, 0);
	const Window window = gui_test::sdl_window();
	dialog_screens screens;
	const steps input =
	    then(then(drag(on_screen(beetle_box(0).x() + 5, beetle_box(0).y() + 5),
	                   on_screen(beetle_box(3).x() + 20, beetle_box(3).y() + 9)),
	              {read_picked(&screens, window)}),
	         then(click(plus), then({[&screens, window](xtest_input& in) {
		                                in.move(420, 300);
		                                std::this_thread::sleep_for(std::chrono::milliseconds(100));
		                                std::lock_guard<std::mutex> l(screens.lock);
		                                screens.timed = grab_window(window);
	                                }},
	                                then(click(ok), click(ok)))));
	testing::internal::CaptureStderr();
	play(input, [] { test::run_utility("object_editor", {"bob"}); });
	const std::string err = testing::internal::GetCapturedStderr();
	// "walk" is left without a picture: the first Ok says so, the second saves the object as it is.
	EXPECT_NE(err.find("NOT SAVED YET: The animation walk has no picture"), std::string::npos) << err;
	EXPECT_NE(err.find("OBJECT NODE2: 1\n"), std::string::npos) << err;

	const zml::node_ptr written = zml::parse_zml_from_file("data/objects/bob.cfg");
	EXPECT_EQ(written->attr("id").str(), "bob");
	EXPECT_EQ(written->attr("prototype").str(), "walker");
	EXPECT_EQ(written->base_elements().size(), 1u);
	const std::vector<zml::node_ptr> anims = zml::get_children(written, "animation");
	GTEST_ASSERT_EQ(anims.size(), 2u);
	EXPECT_EQ(anims[0]->attr("id").str(), "stand");
	EXPECT_EQ(anims[0]->attr("rect").str(), "1,1,32,32");
	EXPECT_EQ(anims[0]->attr("frames").str(), "4");
	EXPECT_EQ(anims[0]->attr("frames_per_row").str(), "4");
	EXPECT_EQ(anims[0]->attr("pad").str(), "4");
	EXPECT_EQ(anims[0]->attr("duration").str(), "21");
	EXPECT_EQ(anims[0]->attr("image").str(), "objects/beetle.png");
	// The walker gives no solid area: the one the four pictures fill, from the shell's top to the feet.
	EXPECT_EQ(anims[0]->attr("solid_area").str(), "4,10,30,27");
	// The animation the dialog left alone stays as the file had it: its timing still comes from the
	// prototype, and so a later change to the prototype reaches it.
	EXPECT_EQ(anims[1]->attr("id").str(), "walk");
	EXPECT_FALSE(anims[1]->has_attr("duration"));
	EXPECT_FALSE(anims[1]->has_attr("rect"));
	EXPECT_TRUE(written->get_child("editor_info"));
	custom_object_type::clear_cache();
	const const_custom_object_type_ptr bob = custom_object_type::get("bob");
	ASSERT_TRUE(bob);
	const zml::node_ptr merged = custom_object_type::merge_prototype(written);
	EXPECT_EQ(zml::get_children(merged, "animation").at(1)->attr("duration").str(), "6");

	// On screen: the four picked boxes pulse yellow over the white of the others.
	std::lock_guard<std::mutex> l(screens.lock);
	EXPECT_TRUE(screens.picked_pulsed) << "the first picked box never showed yellow";
	if (screens.picked_pulsed) {
		for (int n = 0; n < 8; ++n) {
			const point p = on_screen(beetle_box(n).x() + 1, beetle_box(n).y() + 1);
			const std::uint32_t c = screens.picked.at(p.x, p.y);
			if (n < 4) {
				EXPECT_TRUE(yellowish(c)) << "box " << n << ": " << std::hex << c;
			} else {
				EXPECT_TRUE(grey(c)) << "box " << n << ": " << std::hex << c;
			}
		}
		// The outline between boxes is the sheet's key colour, drawn transparent: no overlay there.
		const point gap = on_screen(beetle_box(0).x2() + 1, beetle_box(0).y() + 5);
		EXPECT_EQ(screens.picked.at(gap.x, gap.y), 0u) << std::hex << screens.picked.at(gap.x, gap.y);
	}
	// The preview: the beetle's green shell at (600, 460), drawn at the frame's scale, and nothing beside it.
	GTEST_ASSERT_EQ(screens.timed.w, gui_test::window_w);
	int shell = 0, beside = 0;
	for (int y = 460; y < 460 + 64; ++y) {
		for (int x = 600; x < 600 + 64; ++x) {
			const std::uint32_t c = screens.timed.at(x, y);
			shell += c == 0x28A046 ? 1 : 0;
			const std::uint32_t d = screens.timed.at(x - 100, y);
			beside += d == 0x28A046 ? 1 : 0;
		}
	}
	EXPECT_GT(shell, 200);
	EXPECT_EQ(beside, 0);
}

// With "--compiled" the object editor still edits the source object, as the compiler reads it: the compiled
// copy stays as the compiler wrote it, and the game goes on with compiled data afterwards.
TEST_F(object_editor_session, with_compiled_data_the_source_object_is_edited)
{
	dir_->write("data/objects/bob.cfg", bob_text);
	const std::string compiled =
	    "[custom_object]\nid=\"bob\"\n[animation]\nid=\"stand\"\nimage=\"compiled-0.png\"\n"
	    "rect=\"0,0,31,31\"\n[/animation]\n[/custom_object]\n";
	dir_->write("data/compiled/objects/bob.cfg", compiled);
	custom_object_type::clear_cache();
	const point plus = dialog_button("bob", duration_row, 2);
	const point ok = dialog_button("bob", ok_cancel_row, 0);
	preferences::set_load_compiled(true);
	// As in a run started with "--compiled": the object files are looked up afresh under it.
	custom_object_type::clear_cache();
	play(then(click(plus), then(click(ok), click(ok))), [] { test::run_utility("object_editor", {"bob"}); });
	const bool still_compiled = preferences::load_compiled();
	preferences::set_load_compiled(false);
	EXPECT_TRUE(still_compiled);
	EXPECT_EQ(read_file("data/compiled/objects/bob.cfg"), compiled);
	const std::vector<zml::node_ptr> anims =
	    zml::get_children(zml::parse_zml_from_file("data/objects/bob.cfg"), "animation");
	GTEST_ASSERT_EQ(anims.size(), 2u);
	EXPECT_EQ(anims[0]->attr("duration").str(), "21");
}

TEST_F(object_editor_session, cancel_after_picking_boxes_leaves_the_file_byte_for_byte)
{
	// A file as a developer keeps it: comments, its own order, a key the writer would spell otherwise.
	const std::string text = std::string("# Bob, the beetle.\n") + bob_text;
	dir_->write("data/objects/bob.cfg", text);
	custom_object_type::clear_cache();
	const point cancel = dialog_button("bob", ok_cancel_row, 1);
	const point plus = dialog_button("bob", duration_row, 2);
	const steps input = then(drag(on_screen(beetle_box(4).x() + 5, beetle_box(4).y() + 5),
	                              on_screen(beetle_box(7).x() + 5, beetle_box(7).y() + 5)),
	                         then(click(plus), click(cancel)));
	play(input, [] { test::run_utility("object_editor", {"bob"}); });
	EXPECT_EQ(read_file("data/objects/bob.cfg"), text);
	// Escape, and the window closed while the dialog is up, keep it too.
	play(then(click(plus), key(XK_Escape)), [] { edit_object_animations("bob"); });
	EXPECT_EQ(read_file("data/objects/bob.cfg"), text);
	// So does "Ok" with nothing changed (the second: the first tells of the animations with no picture):
	// the prototype's timings are not copied in.
	const point ok = dialog_button("bob", ok_cancel_row, 0);
	testing::internal::CaptureStderr();
	play(then(click(ok), click(ok)), [] { edit_object_animations("bob"); });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("OBJECT UNCHANGED: data/objects/bob.cfg"), std::string::npos) << err;
	EXPECT_EQ(read_file("data/objects/bob.cfg"), text);
}

// An object whose picture is no picture opens on an empty sheet that says so, where a good one says nothing.
TEST_F(object_editor_session, an_object_whose_picture_does_not_load_is_told_on_its_empty_sheet)
{
	dir_->write("images/objects/broken.png", "this is no picture\n");
	std::string broken = bob_text;
	broken.replace(broken.find("objects/beetle.png"), std::string("objects/beetle.png").size(),
	               "objects/broken.png");
	screen_grab good, bad;
	for (const auto& c : {std::make_pair(std::string(bob_text), &good), std::make_pair(broken, &bad)}) {
		dir_->write("data/objects/bob.cfg", c.first);
		custom_object_type::clear_cache();
		testing::internal::CaptureStderr();
		play(then({grab_step(c.second)}, key(XK_Escape)), [] { edit_object_animations("bob"); });
		testing::internal::GetCapturedStderr();
	}
	EXPECT_EQ(yellow_at_the_foot(good), 0);
	EXPECT_GT(yellow_at_the_foot(bad), 100) << "the empty sheet does not say why";
	EXPECT_EQ(read_file("data/objects/bob.cfg"), broken);
}

TEST_F(object_editor_session, escape_at_change_name_keeps_the_id)
{
	dir_->write("data/objects/bob.cfg", bob_text);
	custom_object_type::clear_cache();
	const point change_name = dialog_button("bob", name_row, 1);
	const point ok = dialog_button("bob", ok_cancel_row, 0);
	// Typed and left with Escape: no rename; typed and confirmed: the current animation is renamed.
	steps session = click(change_name);
	for (const char c : std::string("run")) {
		session.push_back([c](xtest_input& in) { in.key(XStringToKeysym(std::string(1, c).c_str())); });
	}
	session = then(session, key(XK_Escape));
	session = then(session, click(change_name));
	session = then(session, type_line("idle"));
	session = then(session, then(click(ok), click(ok)));
	play(session, [] { edit_object_animations("bob"); });
	const std::vector<zml::node_ptr> anims =
	    zml::get_children(zml::parse_zml_from_file("data/objects/bob.cfg"), "animation");
	GTEST_ASSERT_EQ(anims.size(), 2u);
	EXPECT_EQ(anims[0]->attr("id").str(), "idle");
	EXPECT_EQ(anims[1]->attr("id").str(), "walk");
}

// A write that fails (the file size limit stops it) is told on screen with its reason and keeps the old
// file; the dialog stays open with what was laid out, and Ok saves it once the write can go through.
TEST_F(object_editor_session, a_failed_write_after_ok_is_told_and_the_dialog_stays)
{
	// Laid out already, so that Ok has nothing else to tell; longer than the limit below, which leaves
	// room for what the test reads from standard error.
	std::string text = bob_text;
	for (const char* id : {"\tid=\"stand\"\n", "\tid=\"walk\"\n"}) {
		text.insert(text.find(id) + std::string(id).size(), "\trect=\"1,1,32,32\"\n");
	}
	text.insert(text.rfind("[/object_type]"), "[vars]\nnote=\"" + std::string(600, 'x') + "\"\n[/vars]\n");
	dir_->write("data/objects/bob.cfg", text);
	custom_object_type::clear_cache();
	const point ok = dialog_button("bob", ok_cancel_row, 0);
	const point plus = dialog_button("bob", duration_row, 2);
	const Window window = gui_test::sdl_window();
	rlimit saved;
	getrlimit(RLIMIT_FSIZE, &saved);
	rlimit small = saved;
	small.rlim_cur = 400;
	setrlimit(RLIMIT_FSIZE, &small);
	std::mutex lock;
	screen_grab calm, told;
	std::vector<std::string> left_behind;
	const auto grab_into = [window, &lock](screen_grab* g) {
		return modal_feeder::step([window, &lock, g](xtest_input& in) {
			in.move(420, 300);
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
			std::lock_guard<std::mutex> l(lock);
			*g = grab_window(window);
		});
	};
	const steps input =
	    then(then({grab_into(&calm)}, then(click(plus), click(ok))),
	         then({grab_into(&told),
	               [&saved, &left_behind](xtest_input&) {
		               for (const auto& e : std::filesystem::directory_iterator("data/objects")) {
			               if (e.path().filename().string().find(".tmp") != std::string::npos) {
				               left_behind.push_back(e.path().string());
			               }
		               }
		               setrlimit(RLIMIT_FSIZE, &saved);
	               }},
	              click(ok)));
	testing::internal::CaptureStderr();
	play(input, [] { edit_object_animations("bob"); });
	const std::string err = testing::internal::GetCapturedStderr();
	setrlimit(RLIMIT_FSIZE, &saved);
	EXPECT_NE(err.find("ERROR: Could not save the object bob: File too large (data/objects/bob.cfg)\n"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(left_behind, std::vector<std::string>());
	EXPECT_EQ(yellow_at_the_foot(calm), 0);
	EXPECT_GT(yellow_at_the_foot(told), 100) << "the reason is on screen";
	// The second Ok wrote what the dialog still held: the longer duration.
	const std::vector<zml::node_ptr> anims =
	    zml::get_children(zml::parse_zml_from_file("data/objects/bob.cfg"), "animation");
	GTEST_ASSERT_EQ(anims.size(), 2u);
	EXPECT_EQ(anims[0]->attr("duration").str(), "21");
	EXPECT_EQ(anims[0]->attr("rect").str(), "1,1,32,32");
}

// The blocks of lines of a text that begin with "#" (blanks before them left out), each with the line it
// stands before.
std::vector<std::string> comment_blocks(const std::string& text)
{
	std::vector<std::string> blocks;
	std::string block;
	for (const std::string& line : split(text, '\n', 0)) {
		const std::string::size_type start = line.find_first_not_of(" \t");
		if (start == std::string::npos) {
			continue;
		}
		if (line[start] == '#') {
			block += line.substr(start) + "\n";
		} else if (!block.empty()) {
			blocks.push_back(block + "before " + line.substr(start));
			block.clear();
		}
	}
	if (!block.empty()) {
		blocks.push_back(block + "at the end");
	}
	return blocks;
}

// An object saved after a change keeps its comments line by line as the designer wrote them: the
// hedgehog's ten lines in six blocks stay ten lines, each block where it was.
TEST_F(object_editor_session, a_saved_object_keeps_its_comment_lines)
{
	const std::string path = "data/objects/characters/quillby_playable.cfg";
	const std::string before = read_file(path);
	GTEST_ASSERT_EQ(comment_blocks(before).size(), 6u);
	const std::string err = click_and_ok("quillby_playable", duration_row, 2);
	const std::string after = read_file(path);
	GTEST_ASSERT_NE(after, before) << "the change was not saved\n" << err;
	EXPECT_EQ(comment_blocks(after), comment_blocks(before)) << after;
}

// Comment lines with nothing after them inside their element (before its close tag) or in the file (after
// the object's close tag) stand before nothing the writer writes: they are written back there all the
// same, line by line.
TEST_F(object_editor_session, comment_lines_before_a_close_tag_or_at_the_end_are_saved)
{
	const std::string path = "data/objects/enemies/bee.cfg";
	std::string text = read_file(path);
	const std::string::size_type animation_end = text.rfind("[/animation]");
	GTEST_ASSERT_NE(animation_end, std::string::npos);
	text.insert(animation_end, "# Its one animation so far.\n");
	const std::string::size_type object_end = text.rfind("[/custom_object]");
	GTEST_ASSERT_NE(object_end, std::string::npos);
	text.insert(object_end, "# More animations go above.\n# Each of an id of its own.\n");
	text += "# The end of the bee.\n";
	dir_->write(path, text);
	const std::vector<std::string> before = comment_blocks(text);
	GTEST_ASSERT_EQ(before.size(), 4u);
	EXPECT_EQ(before.back(), "# The end of the bee.\nat the end");
	const std::string err = click_and_ok("bee", duration_row, 2);
	const std::string after = read_file(path);
	GTEST_ASSERT_NE(after, text) << "the change was not saved\n" << err;
	EXPECT_EQ(comment_blocks(after), before) << after;
}

// "New animation" on the bee adds a second "normal", a variant of the first: Ok writes both, and the bee
// read again has both as the candidates of "normal".
TEST_F(object_editor_session, a_new_animation_is_saved_as_a_variant_of_the_first)
{
	const std::string path = "data/objects/enemies/bee.cfg";
	// The first animation's comments stay its own: the new one is no second copy of them.
	std::string text = read_file(path);
	const std::string::size_type animation = text.find("[animation]");
	GTEST_ASSERT_NE(animation, std::string::npos);
	text.insert(animation, "# The bee's wings, two frames.\n");
	const std::string::size_type rect = text.find("rect=", animation);
	GTEST_ASSERT_NE(rect, std::string::npos);
	text.insert(text.rfind('\n', rect) + 1, "# Where the frames lie.\n");
	dir_->write(path, text);
	const std::string err = click_and_ok("bee", new_animation_button, 0);
	EXPECT_EQ(comment_blocks(read_file(path)), comment_blocks(text)) << read_file(path);
	const std::vector<zml::node_ptr> anims = zml::get_children(zml::parse_zml_from_file(path), "animation");
	GTEST_ASSERT_EQ(anims.size(), 2u) << err;
	EXPECT_EQ(anims[0]->attr("id").str(), "normal");
	EXPECT_EQ(anims[1]->attr("id").str(), "normal");
	EXPECT_EQ(anims[1]->attr("rect").str(), anims[0]->attr("rect").str());
	custom_object_type::clear_cache();
	const const_custom_object_type_ptr bee = custom_object_type::get("bee");
	ASSERT_TRUE(bee);
	GTEST_ASSERT_EQ(bee->frames().count("normal"), 1u);
	EXPECT_EQ(bee->frames().at("normal").size(), 2u);
	// Opened again and saved, the bee keeps both.
	const std::string again = click_and_ok("bee", duration_row, 2);
	const std::vector<zml::node_ptr> reread =
	    zml::get_children(zml::parse_zml_from_file(path), "animation");
	GTEST_ASSERT_EQ(reread.size(), 2u) << again;
	EXPECT_EQ(reread[0]->attr("id").str(), "normal");
	EXPECT_EQ(reread[1]->attr("id").str(), "normal");
}

} // namespace
