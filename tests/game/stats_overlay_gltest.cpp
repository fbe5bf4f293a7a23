// Tests of the statistics overlay in a real OpenGL window: what it draws and the state it leaves behind.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/stats.hpp"

namespace {

const int window_w = 64;
const int window_h = 64;

// The window is opened once per process; an empty text means it opened.
const std::string& open_window()
{
	// A function-local static runs the lambda on the first call only. Later tests get the same
	// text back, so one failed set-up is reported by each test and not retried.
	static const std::string failure = [] {
		// This is checked before SDL is started so that the message can name the script to use.
		if (std::getenv("DISPLAY") == nullptr) {
			return std::string("no DISPLAY: run these tests through tests/with-xvfb.sh");
		}
		if (SDL_Init(SDL_INIT_VIDEO) != 0) {
			return std::string("SDL_Init failed: ") + SDL_GetError();
		}
		// Attributes count only if set before the video mode. Eight bits per colour are needed for
		// the exact comparisons with 255 below.
		SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
		if (SDL_SetVideoMode(window_w, window_h, 0, SDL_OPENGL) == nullptr) {
			return std::string("could not set video mode: ") + SDL_GetError();
		}
		// Without a current context glGetString returns null, which catches a window that opened
		// but cannot be drawn to.
		if (glGetString(GL_RENDERER) == nullptr) {
			return std::string("no OpenGL context");
		}
		return std::string();
	}();
	return failure;
}

struct rgb {
	int r, g, b;
};

bool operator==(const rgb& a, const rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// googletest uses this to print both colours when a comparison fails; without it the message would
// show raw bytes.
std::ostream& operator<<(std::ostream& s, const rgb& c) { return s << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// All tests share one window and one OpenGL context, and drawing leaves its point size and colour
// behind. SetUp therefore sets every piece of state that the tests read, so that they can run in
// any order.
class StatsOverlayGlTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const std::string& failure = open_window();
		// A fatal failure in SetUp makes googletest skip the test body, so no OpenGL call is made
		// without a context.
		ASSERT_EQ("", failure);
		// The game's fixed state, with level coordinates = window pixels, y down.
		glViewport(0, 0, window_w, window_h);
		glMatrixMode(GL_PROJECTION);
		glLoadIdentity();
		// Bottom is given as 64 and top as 0, which turns the y axis downwards and makes one unit
		// one pixel.
		glOrtho(0, window_w, window_h, 0, -1, 1);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		glEnable(GL_TEXTURE_2D);
		glEnableClientState(GL_VERTEX_ARRAY);
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		glPointSize(1.0f);
		// Point size 1 and a colour of one half differ from the 5 and 1.0 that drawing leaves, so
		// a test can tell whether anything was drawn.
		glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		// The prepared arrays outlive a test, so those of the previous one are emptied here.
		stats::prepare_draw(std::vector<stats::record_ptr>());
	}

	// The colour of the level pixel (x, y).
	static rgb pixel(int x, int y)
	{
		unsigned char p[4] = {0, 0, 0, 0};
		// OpenGL counts rows from the bottom: level row 10 is read at 64 - 1 - 10 = 53. The
		// buffers are not swapped, so the read sees what was just drawn.
		glReadPixels(x, window_h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
		return rgb{p[0], p[1], p[2]};
	}

	static float current(GLenum what, int index = 0)
	{
		// Four floats are room enough for a colour, the largest value asked for here. A matrix
		// would write sixteen and overrun the array.
		GLfloat v[4] = {0, 0, 0, 0};
		glGetFloatv(what, v);
		return v[index];
	}
};

stats::record_ptr die(int x, int y) { return stats::record_ptr(new stats::die_record(point(x, y))); }
stats::record_ptr quit(int x, int y) { return stats::record_ptr(new stats::quit_record(point(x, y))); }
stats::record_ptr move(int x1, int y1, int x2, int y2)
{
	return stats::record_ptr(new stats::player_move_record(point(x1, y1), point(x2, y2)));
}

TEST_F(StatsOverlayGlTest, NothingToDrawTouchesNoState)
{
	// A load record has no place in the level, so it leaves all three arrays empty although the
	// list is not.
	stats::prepare_draw({stats::record_ptr(new stats::load_level_record(5))});
	stats::draw_stats();
	glFinish();
	EXPECT_EQ(1.0f, current(GL_POINT_SIZE));
	EXPECT_EQ(0.5f, current(GL_CURRENT_COLOR, 0));
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	EXPECT_EQ((rgb{0, 0, 0}), pixel(10, 10));
}

TEST_F(StatsOverlayGlTest, PointsAreDrawnInTheirColoursAndQuitLiesOnTop)
{
	// A death and a quit share (30,30), where yellow must win: quits are drawn after deaths.
	stats::prepare_draw({die(10, 10), quit(40, 20), die(30, 30), quit(30, 30)});
	stats::draw_stats();
	glFinish();
	EXPECT_EQ((rgb{255, 0, 0}), pixel(10, 10));
	EXPECT_EQ((rgb{255, 255, 0}), pixel(40, 20));
	EXPECT_EQ((rgb{255, 255, 0}), pixel(30, 30));
	// Points are five pixels wide.
	EXPECT_EQ((rgb{255, 0, 0}), pixel(11, 11));
	EXPECT_EQ((rgb{0, 0, 0}), pixel(20, 10));

	// What drawing leaves behind is part of its contract: size 5 stays, the colour goes back to
	// opaque white, and texturing is on again for whatever is drawn next.
	EXPECT_EQ(5.0f, current(GL_POINT_SIZE));
	for (int n = 0; n != 4; ++n) {
		EXPECT_EQ(1.0f, current(GL_CURRENT_COLOR, n)) << n;
	}
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(StatsOverlayGlTest, MovesAreTranslucentBlueLinesUnderThePoints)
{
	stats::prepare_draw({move(0, 20, 63, 20), die(32, 20)});
	stats::draw_stats();
	glFinish();
	const rgb line = pixel(10, 20);
	EXPECT_EQ(0, line.r);
	EXPECT_EQ(0, line.g);
	// Blending half-opaque blue over cleared black gives 255 * 0.5, about 128; the margin of 2
	// allows for rounding in the driver. Pure red at (32,20) shows that the point covers the line.
	EXPECT_NEAR(128, line.b, 2);
	EXPECT_EQ((rgb{255, 0, 0}), pixel(32, 20));
	EXPECT_EQ((rgb{0, 0, 0}), pixel(10, 30));
}

TEST_F(StatsOverlayGlTest, ARecordDrawsItselfAlone)
{
	die(5, 5)->draw();
	quit(50, 50)->draw();
	glFinish();
	EXPECT_EQ((rgb{255, 0, 0}), pixel(5, 5));
	EXPECT_EQ((rgb{255, 255, 0}), pixel(50, 50));
	EXPECT_EQ(5.0f, current(GL_POINT_SIZE));
	// draw() on a single record goes straight to the screen and adds nothing to the arrays that
	// draw_stats uses.
	EXPECT_TRUE(stats::die_points().empty());

	// A movement record draws its own line and leaves the overlay's arrays
	// alone, however often it is drawn.
	stats::prepare_draw({move(0, 40, 63, 40)});
	const stats::record_ptr m = move(0, 60, 63, 60);
	m->draw();
	m->draw();
	glFinish();
	EXPECT_EQ((std::vector<float>{0, 40, 63, 40}), stats::move_lines());
	const rgb line = pixel(10, 60);
	EXPECT_EQ(0, line.r);
	EXPECT_EQ(0, line.g);
	// The line is blended twice, going from about 128 to about 191, so only a lower limit is
	// checked.
	EXPECT_LT(100, line.b);
	// The prepared line at row 40 stays black because draw_stats was never called.
	EXPECT_EQ((rgb{0, 0, 0}), pixel(10, 40));
	EXPECT_EQ(1.0f, current(GL_CURRENT_COLOR, 3));
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

} // namespace
