// Drawing a custom object: its driver and attached objects, the frame with colour passes above full
// intensity, the blur trail, particle systems, its text, and the editor's label overlay.
#include "objects/custom_object.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "game/screen_position.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/raster_distortion.hpp"
#include "objects/frame.hpp"
#include "objects/label_span.hpp"

namespace
{

int floor100(int v)
{
	return v >= 0 ? v / 100 : -((-(v + 1)) / 100) - 1;
}

// The draw pass in progress (its number; 0 before the first) and how deeply passes are open: an
// object drawn in it carries its number. Main thread only, as drawing is.
struct pass_state {
	std::uint64_t number = 0;
	int depth = 0;
};
pass_state& draw_passes()
{
	static pass_state s;
	return s;
}

// Below this many bytes a text is rendered whole, as one texture the font's cache keeps.
const std::size_t short_text = 256;

bool blank(char c)
{
	return is_whitespace(static_cast<unsigned char>(c));
}

// The text in yellow from (x, y) on, a line of the text to a line on screen, as
// far as it is seen: only the characters inside the visible area are rendered,
// since a label may be longer than any texture is wide. The face is monospaced,
// so the characters under the view are found by counting.
void draw_visible_text(const std::string& text, int x, int y, int size, const rect& visible)
{
	if (text.size() <= short_text) {
		graphics::blit_texture(font::render_text(text, graphics::color_yellow(), size), x, y);
		return;
	}
	const int advance = font::char_width(size), line_height = font::char_height(size);
	if (advance <= 0 || line_height <= 0 || x >= visible.x2()) {
		return;
	}
	int top = y;
	for (std::size_t begin = 0; begin < text.size() && top < visible.y2();) {
		const std::size_t newline = text.find('\n', begin);
		const std::size_t end = newline == std::string::npos ? text.size() : newline;
		// Stripped, and blank lines dropped, as font::render_text stacks its lines.
		std::size_t from = begin, to = end;
		while (from < to && blank(text[from])) {
			++from;
		}
		while (to > from && blank(text[to - 1])) {
			--to;
		}
		if (from < to) {
			if (top + line_height > visible.y()) {
				const label_span shown = visible_label_span(text, from, to, x, advance, visible);
				if (shown.begin < shown.end) {
					const graphics::texture t = font::render_text(
					    text.substr(shown.begin, shown.end - shown.begin), graphics::color_yellow(), size);
					graphics::blit_texture(t, shown.x, top);
				}
			}
			top += line_height;
		}
		begin = end + 1;
	}
}

} // namespace

label_span visible_label_span(const std::string& text, std::size_t from, std::size_t to, int x, int advance,
                              const rect& visible)
{
	label_span span;
	span.begin = span.end = from;
	span.x = x;
	if (advance <= 0 || std::int64_t(x) >= visible.x2()) {
		return span;
	}
	// The characters left of the view are passed over, those right of it never reached: the last one
	// drawn starts left of the right edge.
	const std::int64_t first = std::max<std::int64_t>(0, (std::int64_t(visible.x()) - x) / advance);
	const std::int64_t last = (std::int64_t(visible.x2()) - x + advance - 1) / advance;
	if (first >= last) {
		return span;
	}
	span.begin = past_characters(text, from, to, std::size_t(first));
	span.end = past_characters(text, span.begin, to, std::size_t(last - first));
	span.x = int(std::int64_t(x) + first * advance);
	// The font strips the blanks a text starts with: they are passed over here, where they stand.
	while (span.begin < span.end && blank(text[span.begin])) {
		++span.begin;
		span.x += advance;
	}
	return span;
}

const graphics::color_transform& custom_object::draw_color() const
{
	if (draw_color_) {
		return *draw_color_;
	}
	static const graphics::color_transform* const white = new graphics::color_transform(255, 255, 255, 255);
	return *white;
}

void custom_object::make_draw_color()
{
	if (!draw_color_) {
		draw_color_.reset(new graphics::color_transform(draw_color()));
	}
}

void custom_object::setup_drawing() const
{
	if (distortion_) {
		graphics::add_raster_distortion(distortion_.get());
	}
}

rect custom_object::draw_rect() const
{
	if (const rect* area = rare_ ? rare_->draw_area.get() : nullptr) {
		return rect(floor100(x_), floor100(y_), area->w() * 2, area->h() * 2);
	}
	return rect(floor100(x_), floor100(y_), frame_width(), frame_height());
}

void custom_object::draw_frame(int x, int y, bool plain) const
{
	const GLfloat rotate = static_cast<GLfloat>(rotate_.as_double());
	if (!plain && draw_scale_) {
		frame_->draw(x, y, face_right_, upside_down_, time_in_frame_, rotate,
		             static_cast<GLfloat>(draw_scale_->as_double()));
	} else if (!plain && rare_ && rare_->draw_area) {
		frame_->draw(x, y, *rare_->draw_area, face_right_, upside_down_, time_in_frame_, rotate);
	} else {
		frame_->draw(x, y, face_right_, upside_down_, time_in_frame_, rotate);
	}
}

custom_object::draw_pass::draw_pass()
{
	pass_state& s = draw_passes();
	if (s.depth++ == 0) {
		++s.number;
	}
}

custom_object::draw_pass::~draw_pass()
{
	--draw_passes().depth;
}

void custom_object::draw() const
{
	if (!frame_) {
		return;
	}
	const draw_pass pass;
	const std::uint64_t number = draw_passes().number;
	if (drawn_in_pass_ == number) {
		return;
	}
	drawn_in_pass_ = number;
	if (!driver_ && attached_objects_.empty()) {
		draw_own();
		return;
	}
	// Each object after its driver and its attached objects, in that order, walked with a stack of
	// its own: a chain of attached objects is as long as a level's objects are many. A held object
	// is drawn with the first holder of the pass that meets it (and again in its own place, which
	// its zorder gives it), never with every holder above it: a chain is drawn in twice its length.
	struct step {
		const custom_object* object;
		std::size_t next; // 0 the driver, then the attached objects from 1 on
	};
	std::vector<step> stack(1, step{this, 0});
	while (!stack.empty()) {
		const custom_object& o = *stack.back().object;
		const std::size_t next = stack.back().next++;
		if (next > o.attached_objects_.size()) {
			o.draw_own();
			stack.pop_back();
			continue;
		}
		const entity* e = next == 0 ? o.driver_.get() : o.attached_objects_[next - 1].get();
		if (!e) {
			continue;
		}
		const custom_object* c = dynamic_cast<const custom_object*>(e);
		if (!c) {
			e->draw();
		} else if (c->frame_ && c->held_in_pass_ != number) {
			c->held_in_pass_ = number;
			stack.push_back(step{c, 0});
		}
	}
}

void custom_object::draw_own() const
{
	if (draw_color_) {
		draw_color_->to_color().set_as_current_color();
	}

	const int px = floor100(x_);
	const int py = floor100(y_);
	// The even pixel toward zero.
	const int dx = px / 2 * 2;
	const int dy = py / 2 * 2;
	draw_frame(dx, dy, false);

	const rare_state& rare = rare_or_none();
	if (rare.blur) {
		rare.blur->draw();
	}

	if (draw_color_) {
		if (!draw_color_->fits_in_color()) {
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			graphics::color_transform t = *draw_color_;
			while (!t.fits_in_color()) {
				t = t - graphics::color_transform(t.to_color());
				t.to_color().set_as_current_color();
				draw_frame(dx, dy, true);
			}
			glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		}
		glColor4f(1.0, 1.0, 1.0, 1.0);
	}

	draw_debug_rects();

	// The camera of the last drawn scene, in hundredths of a pixel.
	const screen_position& camera = last_draw_position();
	const rect visible(camera.x / 100, camera.y / 100, graphics::screen_width(), graphics::screen_height());
	for (const auto& system : rare.particle_systems) {
		system.second->draw(visible, *this);
	}

	if (const custom_object_text* t = rare.text.get(); t && t->font && t->alpha) {
		glColor4f(1.0, 1.0, 1.0, t->alpha / 255.0f);
		const int tx = t->centered ? px - t->dimensions.w() / 2 : px;
		t->font->draw(tx, py, t->text, t->size);
		glColor4f(1.0, 1.0, 1.0, 1.0);
	}
}

void custom_object::draw_label_and_group(const rect& visible) const
{
	const int px = floor100(x_);
	const int py = floor100(y_);
	if (!label_.empty() && label_[0] != '_') {
		draw_visible_text(label_, px, py + 26, 32, visible);
	}
	if (group_ >= 0) {
		const graphics::texture t = font::render_text(std::to_string(group_), graphics::color_yellow(), 24);
		graphics::blit_texture(t, px, py);
	}
}

void custom_object::set_text(const std::string& text, const std::string& font, int size, bool centered)
{
	boost::shared_ptr<custom_object_text> t(new custom_object_text);
	t->text = text;
	t->font = graphical_font::get(font);
	DATA_ASSERT_LOG(t->font, "UNKNOWN FONT: " << message_quote(font));
	// The font's glyphs times this stay inside int, however large a formula or a file asks.
	t->size = held_setting(type_->id(), size, 0, max_text_size, "size", text_sizes);
	t->centered = centered;
	t->alpha = 255;
	// Measured at the size it is drawn at, so that centred text is centred at any size.
	t->dimensions = t->font->dimensions(text, t->size);
	rare().text = t;
}
