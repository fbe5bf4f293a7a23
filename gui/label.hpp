// Texts rendered with the TrueType face: the label, and the dialog label that reveals its text a few bytes at
// a time.
#pragma once

#include "graphics/texture.hpp"
#include "gui/widget.hpp"

#include <SDL.h>

#include <string>

namespace gui
{

// Sizes itself to its rendered text: a size set from outside lasts until the
// next render. The text is translated.
class label : public widget
{
  public:
	label(const std::string& text, const SDL_Color& color, int size = 14);

	void set_text(const std::string& text);
	void set_color(const SDL_Color& color);
	void set_font_size(int size);
	// Wraps nothing: the shown string stays the text.
	void set_fixed_width(bool value);
	void set_texture(const graphics::texture& t) { texture_ = t; }
	const std::string& current_text() const { return fixed_width_ ? formatted_text_ : text_; }
	const graphics::texture& texture() const { return texture_; }
	const SDL_Color& color() const { return color_; }
	int font_size() const { return size_; }

	// Another size renders again, which restores the text's size.
	void set_dim(int w, int h) override;
	void handle_draw() const override;

  protected:
	virtual void recalculate_texture();
	void render_label();
	void replace_texture(const graphics::texture& t) { texture_ = t; }

  private:
	std::string text_;
	std::string formatted_text_;
	graphics::texture texture_;
	SDL_Color color_;
	int size_;
	bool fixed_width_ = false;
};

// Shows the first progress bytes of its text, sized to the whole text.
class dialog_label : public label
{
  public:
	dialog_label(const std::string& text, const SDL_Color& color, int size = 14);
	void set_progress(int progress);
	int text_length() const { return text_length_; }

  protected:
	void recalculate_texture() override;

  private:
	void reveal();

	int progress_ = 0;
	int text_length_ = 0;
};

typedef boost::shared_ptr<label> label_ptr;

} // namespace gui
