// Scene drawing: the camera step, the level under the camera transform, then the overlays on top.
#include "game/draw_scene.hpp"

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "game/achievements.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "graphics/raster.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_section.hpp"
#include "objects/entity.hpp"
#include "objects/level_interface.hpp"
#include "objects/player_info.hpp"

#include <GL/gl.h>

#include <algorithm>

namespace
{

// Called while the camera translation is in force, so the rectangles are given in level
// coordinates, not screen ones.
void draw_debug_rects()
{
	for (const rect& r : scene_overlays::take_debug_rects()) {
		graphics::draw_rect(r, graphics::color(0, 0, 255, 255));
	}
}

void draw_screen_flashes()
{
	// Runs after the scene's matrix is popped, so this rectangle covers the whole screen whatever
	// the camera's zoom or rotation.
	const rect view(0, 0, graphics::screen_width(), graphics::screen_height());
	for (const graphics::color& c : scene_overlays::step_screen_flashes()) {
		graphics::draw_rect(view, c);
	}
}

void draw_title()
{
	int n = 0;
	if (!scene_overlays::take_title_frame(&n)) {
		return;
	}
	const const_graphical_font_ptr font = graphical_font::get("default");
	ASSERT_LOG(font, "COULD NOT LOAD DEFAULT FONT");
	const std::string& text = scene_overlays::title_text();
	// Laid out only as far as the screen shows: a title that does not fit
	// starts at the screen's edge, where its beginning can be read, and what
	// lies past the other edge is not read at all.
	const int screen_w = graphics::screen_width(), screen_h = graphics::screen_height();
	const rect r = font->dimensions(text, 2, screen_w, screen_h);
	const scene_overlays::title_alpha alpha = scene_overlays::title_alphas(n);
	// A title that fits is centred: 300 pixels wide on an 800 pixel screen, it starts at 400 - 150
	// = 250.
	const int x = r.w() > screen_w ? 0 : screen_w / 2 - r.w() / 2;
	const int y = r.h() > screen_h ? 0 : screen_h / 2 - r.h() / 2;
	// The shadow goes first, two pixels down and right, so that the text lands on top of it.
	glColor4f(0.0f, 0.0f, 0.0f, alpha.shadow);
	font->draw(x + 2, y + 2, text, 2);
	glColor4f(1.0f, 1.0f, 1.0f, alpha.text);
	font->draw(x, y, text, 2);
	// The current colour is OpenGL state that outlives this function; left as it was, it would
	// tint or fade whatever is drawn next.
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void draw_achievement_banner()
{
	int n = 0;
	const boost::shared_ptr<achievement> a = scene_overlays::take_achievement_frame(&n);
	if (!a) {
		return;
	}
	const const_gui_section_ptr left = gui_section::get("achievements_left");
	const const_gui_section_ptr right = gui_section::get("achievements_right");
	const const_gui_section_ptr main = gui_section::get("achievements_main");
	const const_graphical_font_ptr caption_font = graphical_font::get("white_outline");
	const const_graphical_font_ptr text_font = graphical_font::get("door_label");
	ASSERT_LOG(caption_font && text_font, "COULD NOT LOAD ACHIEVEMENT FONTS");
	const std::string caption = i18n::translate("Achievement Unlocked!");
	const std::string name = a->name();
	const std::string description = "(" + a->description() + ")";
	// The widest of the three lines sets the width, measured at the same scale of 2 they are drawn
	// with, plus 8 pixels of slack.
	const int width = std::max({caption_font->dimensions(caption, 2).w(), text_font->dimensions(name, 2).w(),
	                            text_font->dimensions(description, 2).w()}) +
	                  8;
	// Fades in over the first ten frame numbers: n = 3 gives 0.3, and from 10 on the banner is
	// fully opaque.
	const float alpha = n <= 10 ? n * 0.1f : 1.0f;
	glColor4f(1.0f, 1.0f, 1.0f, alpha);
	const int lw = left->area().w(), rw = right->area().w();
	// Places the right edge 16 pixels short of the screen's. With an 800 pixel screen, end pieces
	// 10 wide and a width of 200, x0 is 544 and the banner ends at 544 + 20 + 200 + 20 = 784.
	const int x0 = graphics::screen_width() - 2 * lw - 2 * rw - width - 16;
	left->blit(x0, 16, 2 * lw, 2 * left->area().h());
	main->blit(x0 + 2 * lw, 16, width, 2 * main->area().h());
	right->blit(x0 + 2 * lw + width, 16, 2 * rw, 2 * right->area().h());
	caption_font->draw(x0 + 2 * lw, 6, caption, 2);
	text_font->draw(x0 + 2 * lw, 40, name, 2);
	glColor4f(0.0f, 1.0f, 0.0f, alpha);
	text_font->draw(x0 + 2 * lw, 64, description, 2);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Black over the sides the flip transition squeezed away.
void draw_flip_bars(int squeeze)
{
	const int ww = preferences::window_width(), wh = preferences::window_height();
	glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
	// The bars supply vertices only. With the texture coordinate array still enabled, OpenGL would
	// read coordinates through whatever pointer was set last.
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	// Undoes the narrowed viewport of draw_scene, since the bars lie outside it.
	glViewport(0, 0, ww, wh);
	const GLshort s = static_cast<GLshort>(squeeze), w = static_cast<GLshort>(ww),
	              h = static_cast<GLshort>(wh);
	const GLshort left[] = {0, 0, s, 0, s, h, 0, h};
	// In an 800 pixel window with a squeeze of 100, the bars span 0 to 100 and 700 to 800. Corners
	// run around the edge, as a triangle fan needs.
	const GLshort right[] = {static_cast<GLshort>(w - s), 0, w, 0, w, h, static_cast<GLshort>(w - s), h};
	for (const GLshort* quad : {left, right}) {
		glVertexPointer(2, GL_SHORT, 0, quad);
		glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	}
	glEnable(GL_TEXTURE_2D);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace

std::vector<point> focus_feet(const std::vector<entity_ptr>& objects)
{
	std::vector<point> feet;
	for (const entity_ptr& e : objects) {
		if (e) {
			feet.push_back(point(e->feet_x(), e->feet_y()));
		}
	}
	return feet;
}

camera_input scene_camera_input(const level& lvl, const entity& focus)
{
	camera_input in;
	in.boundaries = lvl.boundaries();
	in.auto_move = lvl.auto_move_camera();
	in.zoom = lvl.zoom_level();
	in.focus_list = focus_feet(lvl.focus_override());
	// The lock position is optional, so it is dereferenced only after the null test.
	if (lvl.lock_screen()) {
		in.locked = true;
		in.lock_screen = *lvl.lock_screen();
	}
	in.speech_dialog = static_cast<bool>(lvl.current_speech_dialog());
	in.feet = point(focus.feet_x(), focus.feet_y());
	in.vertical_look = focus.vertical_look();
	in.view_w = graphics::screen_width();
	in.view_h = graphics::screen_height();
	in.view_height_setting = preferences::view_height();
	return in;
}

void draw_scene(const level& lvl, screen_position& pos, const entity* focus, bool do_draw)
{
	// Focus can still be null after this, when the level has no human player; the camera then
	// stays put.
	if (!focus && lvl.player() && lvl.player()->is_human()) {
		focus = &lvl.player()->is_human()->get_entity();
	}
	last_draw_position() = pos;
	// Read before the camera step, so a position first placed by that step is not drawn until the
	// next call.
	const bool draw_now = do_draw && pos.init;

	graphics::prepare_raster();
	glPushMatrix();
	const int rotation = lvl.camera_rotation();
	if (rotation != 0) {
		// The level's rotation is in thousandths of a degree: 90000 turns the scene by 90 degrees.
		glRotatef(rotation * 0.001f, 0.0f, 0.0f, 1.0f);
	}
	const int squeeze = flip_squeeze(preferences::window_width(), pos.flip_rotation);
	if (pos.flip_rotation != 0) {
		// glClear ignores the viewport, so the side strips are cleared too.
		glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		glViewport(squeeze, 0, preferences::window_width() - 2 * squeeze, preferences::window_height());
	}
	if (focus) {
		update_camera(pos, scene_camera_input(lvl, *focus));
	}
	// The camera has moved even when nothing is drawn; the pop balances the push above.
	if (!draw_now) {
		glPopMatrix();
		return;
	}

	const int w = graphics::screen_width(), h = graphics::screen_height();
	// Positions are in hundredths of a pixel: 12345 becomes 123 before the mask is applied.
	int sx = (pos.x / 100) & preferences::double_scale_flag();
	int sy = (pos.y / 100) & preferences::double_scale_flag();
	if (pos.zoom > 1.0f) {
		glScalef(pos.zoom, pos.zoom, 0.0f);
		// The view's centre stays where it is under the scale.
		sx = static_cast<int>(sx + (w / 2) * (1.0f - 1.0f / pos.zoom));
		// With h = 600 and a zoom of 2, sy grows by 150; the 300 rows then visible are centred on
		// the same row as before.
		sy = static_cast<int>(sy + (h / 2) * (1.0f - 1.0f / pos.zoom));
	}
	{
		const graphics::level_translation camera(-sx, -sy);
		lvl.draw_background(sx, sy, rotation);
		lvl.draw(sx, sy, w, h);
		draw_debug_rects();
	}
	// The overlays below need plain screen coordinates, so distortions, rotation and zoom end
	// here.
	graphics::clear_raster_distortions();
	glPopMatrix();

	draw_screen_flashes();
	draw_debug_messages();
	lvl.draw_status();
	draw_title();
	draw_achievement_banner();
	// Must come last: it widens the viewport again, and overlays drawn after it would no longer be
	// squeezed with the scene.
	if (pos.flip_rotation != 0) {
		draw_flip_bars(squeeze);
	}
}
