// The animations that close and open a level change: the flip, the fade to black and the iris.
#include "game/level_runner.hpp"

#include "game/draw_scene.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "objects/player_info.hpp"

#include <GL/gl.h>

#include <boost/make_shared.hpp>

#include <cmath>

namespace
{

// Steps of 0.05 need 21 frames to include both ends: k = 0 gives 0 and k = 20 gives 1.
const int transition_frames = 21;

// The alpha of one fade frame, as the 8 bits of fraction × 128.
int fade_frame_alpha(float fraction)
{
	return static_cast<int>(fraction * 128) & 0xff;
}

void flip_frame(const level& lvl, screen_position& pos, float fraction)
{
	// The rotation is in thousandths, so a fraction of 0.25 becomes 250.
	pos.flip_rotation = static_cast<int>(fraction * 1000);
	draw_scene(lvl, pos, nullptr, true);
}

// After a swap the back buffer holds nothing that can be relied on, so every
// frame draws the scene again and lays over it the darkness all frames so far
// would have left.
struct fade_frame {
	bool closing;
	// Shared because std::function copies the functor: all copies must add to one history. It is
	// never cleared, so a fade_frame serves a single transition.
	boost::shared_ptr<std::vector<float>> fractions;
	void operator()(const level& lvl, screen_position& pos, float fraction) const
	{
		fractions->push_back(fraction);
		draw_scene(lvl, pos, nullptr, true);
		const float alpha = fade_accumulated_alpha(*fractions, closing);
		graphics::draw_rect(rect(0, 0, graphics::screen_width(), graphics::screen_height()),
		                    graphics::color(0, 0, 0, static_cast<int>(alpha * 255 + 0.5f)));
	}
};

// The unit circle at 0, 0.2, ... 6.2 radians, in single precision.
struct circle_table {
	std::vector<float> cos_values, sin_values;
	circle_table()
	{
		float angle = 0.0f;
		for (int i = 0; i != 32; ++i) {
			cos_values.push_back(std::cos(angle));
			sin_values.push_back(std::sin(angle));
			angle += 0.2f;
		}
	}
};

void black_band(int x, int y, int w, int h)
{
	// A band's size is zero or negative where the circle reaches past that screen edge.
	if (w > 0 && h > 0) {
		graphics::draw_rect(rect(x, y, w, h), graphics::color(0, 0, 0, 255));
	}
}

void iris_frame(const level& lvl, screen_position& pos, float fraction)
{
	const entity_ptr& player = lvl.player();
	if (!player || !player->is_human()) {
		return;
	}
	const int sw = graphics::screen_width(), sh = graphics::screen_height();
	// The radius is 0 by now, so the scene would be hidden anyway and is not drawn.
	if (fraction >= 0.99f) {
		graphics::draw_rect(rect(0, 0, sw, sh), graphics::color(0, 0, 0, 255));
		return;
	}
	const point mid = player->is_human()->get_entity().midpoint();
	// pos counts hundredths of a pixel: midpoint 400 with pos.x 25000 puts the centre at screen x
	// 150.
	const int cx = mid.x - pos.x / 100, cy = mid.y - pos.y / 100;
	draw_scene(lvl, pos, nullptr, true);
	const int r = iris_radius(fraction);
	// The bands black out everything outside the circle's bounding square. With sh 600, cy 300 and
	// r 125, a is 175 and bottom is 600 - (175 + 250) = 175.
	const short a = static_cast<short>(cy - r);
	const short bottom = static_cast<short>(sh - (a + 2 * r));
	const short c = static_cast<short>(cx - r);
	const short d = static_cast<short>(sw - (2 * r + c));
	black_band(0, 0, sw, a);
	black_band(0, sh - bottom, sw, bottom);
	black_band(0, 0, c, sh);
	black_band(sw - d, 0, d, sh);

	static const circle_table table;
	std::vector<GLfloat> vertices;
	vertices.reserve(128);
	const float fr = static_cast<float>(r);
	for (int i = 0; i != 32; ++i) {
		// Each step adds an inner point at r and an outer one at 3r. The square's corners lie
		// about 1.41r out, so the ring covers what the bands leave.
		vertices.push_back(std::fma(fr, table.cos_values[i], static_cast<float>(cx)));
		vertices.push_back(std::fma(fr, table.sin_values[i], static_cast<float>(cy)));
		vertices.push_back(std::fma(3 * fr, table.cos_values[i], static_cast<float>(cx)));
		vertices.push_back(std::fma(3 * fr, table.sin_values[i], static_cast<float>(cy)));
	}
	glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	// OpenGL keeps only the pointer, so vertices must stay alive and unchanged until glDrawArrays
	// returns.
	glVertexPointer(2, GL_FLOAT, 0, vertices.data());
	glDrawArrays(GL_TRIANGLE_STRIP, 0, 64);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace

int iris_radius(float fraction)
{
	// Squaring makes the circle shrink fastest while wide open: 0 gives 500, 0.5 gives 125, 1
	// gives 0.
	const float open = 1.0f - fraction;
	return static_cast<int>(open * open * 500.0f);
}

float fade_accumulated_alpha(const std::vector<float>& fractions, bool closing)
{
	float kept = 1.0f;
	for (float f : fractions) {
		// Each factor below is at least 127/255 for fractions up to 1, so the product alone never
		// reaches full black.
		if (closing && f >= 0.99f) {
			return 1.0f;
		}
		// Two frames at 0.5 each keep 191/255, leaving about 0.56 of the scene and returning about
		// 0.44.
		kept *= 1.0f - fade_frame_alpha(f) / 255.0f;
	}
	return 1.0f - kept;
}

transition_frame_fn transition_frame(transition_kind kind, bool out)
{
	switch (kind) {
	case transition_kind::flip:
		return flip_frame;
	case transition_kind::fade: {
		fade_frame f;
		f.closing = out;
		f.fractions = boost::make_shared<std::vector<float>>();
		return f;
	}
	case transition_kind::iris:
		break;
	}
	return iris_frame;
}

void run_transition(const level& lvl, screen_position& pos, bool out, const transition_frame_fn& frame)
{
	level_runner_backend& b = runner_backend();
	const Uint32 start = b.ticks();
	for (int k = 0; k != transition_frames; ++k) {
		const double fraction = out ? k * 0.05 : 1.0 - k * 0.05;
		frame(lvl, pos, static_cast<float>(fraction));
		b.swap();
		// Deadlines count from start, so a slow frame shortens later waits instead of delaying the
		// whole run. The cast turns lateness into a negative number rather than a huge unsigned
		// delay.
		const int wait = static_cast<int>(start + preferences::frame_time_millis() * (k + 1) - b.ticks());
		if (wait > 0) {
			b.delay(wait);
		}
	}
}
