// The level change animations in a real window: the fade over a scene drawn anew, the iris, the flip.
#include "../graphics/support/gl_window.hpp"

#include <cstdint>
#include <vector>

#include "game/draw_scene.hpp"
#include "game/level_runner.hpp"
#include "game/scene_overlays.hpp"
#include "tests/game/support/runner_test_support.hpp"

namespace
{

using graphics_test::read_pixel;

class level_transitions_gltest : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		gl_test::SetUp();
		scene_overlays::reset();
		pos_.init = true;
	}
	void TearDown() override { scene_overlays::reset(); }

	// The scene is white all over for the next n drawn frames.
	static void white_scene(int frames)
	{
		add_screen_flash(graphics::color_transform(255, 255, 255, 255), graphics::color_transform(0, 0, 0, 0),
		                 frames);
	}
	static int grey_at(int x, int y) { return static_cast<int>(read_pixel(x, y) & 0xff); }

	level lvl_;
	screen_position pos_;
};

// Each frame is drawn into a buffer that held something else: the scene is
// drawn again and the darkness of all frames so far laid over it.
TEST_F(level_transitions_gltest, the_fade_darkens_a_redrawn_scene_to_black)
{
	white_scene(100);
	const transition_frame_fn frame = transition_frame(transition_kind::fade, true);
	std::vector<float> fractions;
	for (int k = 0; k != 21; ++k) {
		// Garbage where the last swap left the buffer.
		glClearColor(k % 2 ? 1.0f : 0.0f, 0.0f, 1.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		const float f = static_cast<float>(k * 0.05);
		fractions.push_back(f);
		frame(lvl_, pos_, f);
		const int expected = static_cast<int>(255 * (1.0f - fade_accumulated_alpha(fractions, true)) + 0.5f);
		EXPECT_NEAR(expected, grey_at(160, 120), 2) << k;
		EXPECT_EQ(read_pixel(10, 10), read_pixel(300, 200)) << k;
		SDL_GL_SwapBuffers();
	}
	glClear(GL_COLOR_BUFFER_BIT);
	frame(lvl_, pos_, 1.0f);
	EXPECT_EQ(0u, read_pixel(160, 120));
}

TEST(fade_accumulated_alpha, grows_with_every_frame_and_a_closing_fade_ends_black)
{
	EXPECT_EQ(0.0f, fade_accumulated_alpha({0.0f}, true));
	// 0.5 × 128 = 64 of 255, twice.
	EXPECT_NEAR(1.0f - (1.0f - 64 / 255.0f) * (1.0f - 64 / 255.0f),
	            fade_accumulated_alpha({0.5f, 0.5f}, false), 1e-6);
	EXPECT_EQ(1.0f, fade_accumulated_alpha({0.5f, 1.0f}, true));
	// Opening (the end of the game's sequence), the first frames are the darkest.
	EXPECT_NEAR(128 / 255.0f, fade_accumulated_alpha({1.0f}, false), 1e-6);
	EXPECT_LT(fade_accumulated_alpha({1.0f}, false), fade_accumulated_alpha({1.0f, 0.95f}, false));
}

TEST_F(level_transitions_gltest, the_iris_closes_round_the_player_and_is_black_at_0_99)
{
	runner_test::test_entity_ptr player(new runner_test::test_entity(144, 104, true));
	lvl_.add_player(player);
	pos_.init = false;
	// The camera places itself on the first call; the player's midpoint is
	// then the circle's centre.
	draw_scene(lvl_, pos_);
	const point mid = player->midpoint();
	const int cx = mid.x - pos_.x / 100, cy = mid.y - pos_.y / 100;
	ASSERT_TRUE(cx > 20 && cx < 300 && cy > 20 && cy < 220) << cx << "," << cy;

	const transition_frame_fn frame = transition_frame(transition_kind::iris, true);
	white_scene(1);
	// Radius (1 - 0.75)² × 500 = 31 (truncated); 0.8 gives 19 in single
	// precision, not 20.
	EXPECT_EQ(31, iris_radius(0.75f));
	EXPECT_EQ(19, iris_radius(0.8f));
	frame(lvl_, pos_, 0.75f);
	EXPECT_EQ(0xFFFFFFu, read_pixel(cx, cy));
	EXPECT_EQ(0xFFFFFFu, read_pixel(cx + 20, cy));
	EXPECT_EQ(0u, read_pixel(cx + 36, cy));
	EXPECT_EQ(0u, read_pixel(cx, cy - 36));
	// Inside the square, outside the circle: the corners are black too.
	EXPECT_EQ(0u, read_pixel(cx + 26, cy + 26));
	EXPECT_EQ(0u, read_pixel(5, 5));

	white_scene(1);
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	frame(lvl_, pos_, 0.99f);
	for (int y = 0; y < graphics_test::window_h; y += 20) {
		for (int x = 0; x < graphics_test::window_w; x += 20) {
			EXPECT_EQ(0u, read_pixel(x, y)) << x << "," << y;
		}
	}
}

TEST_F(level_transitions_gltest, the_flip_squeezes_the_scene_between_black_bars)
{
	white_scene(1);
	transition_frame(transition_kind::flip, true)(lvl_, pos_, 0.5f);
	EXPECT_EQ(500, pos_.flip_rotation);
	const int s = flip_squeeze(graphics_test::window_w, 500);
	EXPECT_EQ(0u, read_pixel(s - 3, 120));
	EXPECT_EQ(0xFFFFFFu, read_pixel(s + 3, 120));
	EXPECT_EQ(0xFFFFFFu, read_pixel(graphics_test::window_w - s - 4, 120));
	EXPECT_EQ(0u, read_pixel(graphics_test::window_w - s + 2, 120));
}

} // namespace
