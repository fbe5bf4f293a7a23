// Reading an animation node into a frame, its timing and pixel queries, and palette switching.
#include "objects/frame.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include <boost/lexical_cast.hpp>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "core/thread.hpp"
#include "graphics/surface_palette.hpp"
#include "objects/collision_utils.hpp"
#include "objects/object_events.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace
{

// Written as a subtraction because 2147483648 does not fit an int literal. It lies far outside the
// range physics_attr() accepts, so an attribute that is absent can't be mistaken for a speed that
// was written.
const int unset_physics_value = -2147483647 - 1;
// How many times larger an animation may draw its picture.
const int max_scale = 64;
// How far from its picture's corner an animation's areas and feet may lie.
const int max_picture = 1 << 20;
const char* const pictures = "the pixels of an animation's picture";
// The longest integer list a picture table or a pivot track may hold.
const int max_list_ints = 1024;
// Bounds on what one animation may make the loader allocate: pictures, bits
// of transparency mask, and entries of one pivot track (one per cycle).
const int max_pictures = 4096;
// The limit itself is allowed: 64 pictures of 2048x2048 come to exactly this many bits and pass
// check_mask_size().
const long long max_mask_bits = 1LL << 28;
const long long max_pivot_entries = 1LL << 20;

// Holds the frames that name at least one palette, so that set_color_palette() can reach them. The
// constructor inserts and the destructor erases, both under registry_mutex().
std::set<frame*>& palette_frames()
{
	// Never destroyed: frames may outlive the statics of this file at exit.
	static std::set<frame*>* frames = new std::set<frame*>;
	return *frames;
}

// Frames with palettes are also built on level loader threads (their GUI
// scripts), while the main thread walks the registry.
threading::mutex& registry_mutex()
{
	// Leaked for the same reason as the set: a frame destroyed during exit still locks it.
	static threading::mutex* m = new threading::mutex;
	return *m;
}

// The mask last given to set_color_palette(), kept so that a frame built afterwards can start in
// the right colours. Zero means no palette is on.
std::uint32_t palette_mask = 0;

// Where this thread's frames note a picture that does not load, if anywhere.
thread_local std::vector<frame::missing_pictures_scope::missing>* noted_missing_pictures = nullptr;

// The default stands in only for an absent attribute. Text that is present goes through atoi, so
// "12px" reads as 12 and a word reads as 0, with no error.
int int_attr(const zml::node& node, const std::string& key, int default_value)
{
	return node.has_attr(key) ? std::atoi(node.attr(key).str().c_str()) : default_value;
}

// A number of the animation held to min..max, said with its file and line where it is not.
int held_attr(const zml::node& node, const std::string& key, int default_value, int min, int max,
              const char* what)
{
	// The default is returned without a range check, which lets physics_attr() pass a marker that
	// lies outside min..max.
	return node.has_attr(key) ? zml::read_int_within(node.attr(key), "an animation", key, min, max, what)
	                          : default_value;
}

// What an animation gives an object's motion, held as a formula's is (an object's top speed,
// hundredths of a pixel a cycle).
int physics_attr(const zml::node& node, const std::string& key)
{
	const int top_speed = 1000000;
	return held_attr(node, key, unset_physics_value, -top_speed, top_speed,
	                 "hundredths of a pixel a cycle, an object's top speed");
}

bool bool_attr(const zml::node& node, const std::string& key)
{
	// The match is exact: "True" or "1" counts as no.
	const std::string& s = node.attr(key).str();
	return s == "yes" || s == "true";
}

std::vector<std::string> list_attr(const zml::node& node, const std::string& key)
{
	return split(node.attr(key).str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES);
}

// An area of the picture, its corners held to max_picture pixels either way: times the scale and
// added to an object's position it stays inside int.
rect held_picture_area(const rect& r)
{
	// The far corner is held, not the width, so the width is worked out again from the held
	// corners. An area at x 1048000 that is 5000 wide ends at the limit 1048576 and keeps a width
	// of 576.
	const auto held = [](int v) { return std::clamp(v, -max_picture, max_picture); };
	const int x = held(r.x()), y = held(r.y());
	return rect(x, y, held(r.x2()) - x, held(r.y2()) - y);
}

// One attribute holding the whole rectangle wins over the four separate numbers. With an empty
// prefix, as for the picture itself, those are plain "x", "y", "w" and "h", and a missing one
// counts as 0.
rect rect_attr(const zml::node& node, const std::string& text_key, const std::string& prefix)
{
	if (node.has_attr(text_key)) {
		return held_picture_area(rect(node.attr(text_key).str()));
	}
	return held_picture_area(rect(int_attr(node, prefix + "x", 0), int_attr(node, prefix + "y", 0),
	                              int_attr(node, prefix + "w", 0), int_attr(node, prefix + "h", 0)));
}

bool ends_with(const std::string& s, const std::string& suffix)
{
	// The length is compared first because the subtraction is unsigned and would wrap for a key
	// shorter than the suffix.
	return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The integers of a comma list, at most max_list_ints of them; false when
// the list holds more.
bool read_int_list(const std::string& text, std::vector<int>& out)
{
	// count goes in as the room in the buffer and comes back as the number of integers. A number
	// above the room means the list did not fit, and out is then left empty instead of cut short.
	out.assign(max_list_ints, 0);
	int count = max_list_ints;
	split_into_ints(text.c_str(), out.data(), &count);
	if (count > max_list_ints) {
		out.clear();
		return false;
	}
	out.resize(count);
	return true;
}

// The animation node this thread's frame constructor is reading, for the place of its errors.
thread_local const zml::node* node_being_read = nullptr;

// Sets the node for as long as a constructor runs and puts the earlier one back on the way out,
// also when the constructor throws. Copying is ruled out because a second destructor would restore
// a stale pointer.
struct reading_node_scope {
	explicit reading_node_scope(const zml::node& node) : outer(node_being_read) { node_being_read = &node; }
	~reading_node_scope() { node_being_read = outer; }
	reading_node_scope(const reading_node_scope&) = delete;
	reading_node_scope& operator=(const reading_node_scope&) = delete;
	const zml::node* const outer;
};

// Where the attribute at fault is written ("data/objects/a.cfg line 7: "), or the animation's id when
// the attribute is not; empty when code made the node, or outside its reading.
std::string place_of(const std::string& key)
{
	if (node_being_read == nullptr) {
		return std::string();
	}
	const zml::node& node = *node_being_read;
	const std::string place = zml::value_place(node.attr(node.has_attr(key) ? key : "id"), "");
	return place.empty() ? place : place + ": ";
}

// The animation's id is quoted by its start, as every name read from a file.
[[noreturn]] void malformed(const std::string& id, const std::string& message, const std::string& key)
{
	// The same line is printed and thrown, so the message still reaches the error output when a
	// caller catches the error quietly.
	const std::string line = place_of(key) + "ERROR IN ANIMATION '" + message_quote(id) + "': " + message;
	std::cerr << line << "\n";
	throw frame::error{line};
}

} // namespace

// While the scope lives, frames built on this thread append to the given vector, which must
// therefore outlive it. Scopes nest: the inner one receives the notes and its destructor hands
// back to the outer one, so they must end in reverse order on the thread that opened them.
frame::missing_pictures_scope::missing_pictures_scope(std::vector<missing>& into) : outer_(noted_missing_pictures)
{
	noted_missing_pictures = &into;
}

frame::missing_pictures_scope::~missing_pictures_scope()
{
	noted_missing_pictures = outer_;
}

// The order of reading matters. The picture rectangle and scale come before the collision areas
// that are multiplied by them, the picture count is checked before pictures or mask are allocated,
// and count, duration and "reverse" are known before the pivot tracks are laid out.
frame::frame(zml::const_node_ptr node_ptr)
    : enter_event_id_(0), end_event_id_(0), leave_event_id_(0), process_event_id_(0), feet_x_(0), feet_y_(0),
      accel_x_(unset_physics_value), accel_y_(unset_physics_value), velocity_x_(unset_physics_value),
      velocity_y_(unset_physics_value), nframes_(1), frames_per_row_(-1), duration_(-1), reverse_(false),
      total_duration_(-1), play_backwards_(false), scale_(2), pad_(0), rotate_(0), blur_(0),
      rotate_on_slope_(false), damage_(0), no_remove_alpha_borders_(false), current_palette_(-1)
{
	ASSERT_LOG(node_ptr, "an animation node is required");
	const zml::node& node = *node_ptr;
	// Lives to the end of the constructor, so that errors raised in the helpers called below can
	// still name the attribute's place.
	const reading_node_scope reading(node);

	id_ = node.attr("id").str();
	image_ = node.attr("image").str();
	variant_id_ = variant(id_);

	// Event names are turned into ids once here. An animation with id "stand" gets
	// "enter_stand_anim", "end_stand_anim" and "leave_stand_anim", but "process_stand" without the
	// suffix.
	enter_event_id_ = get_object_event_id("enter_" + id_ + "_anim");
	end_event_id_ = get_object_event_id("end_" + id_ + "_anim");
	leave_event_id_ = get_object_event_id("leave_" + id_ + "_anim");
	process_event_id_ = get_object_event_id("process_" + id_);

	// A picture that does not load is no error here: construction goes on with an invalid texture,
	// and the later steps test for that before they read pixels.
	texture_ = graphics::texture::get_with_formula(image_, node.attr("image_formula").str());
	if (!image_.empty() && !texture_.valid()) {
		// Drawn as nothing: say which picture is missing.
		const std::string text = "could not load image images/" + image_;
		if (noted_missing_pictures != nullptr) {
			const std::string place = zml::value_place(node.attr("image"), "animation " + id_);
			noted_missing_pictures->push_back({image_, place.empty() ? text : place + ": " + text});
		} else {
			zml::report_value_problem(node.attr("image"), "animation " + id_, text);
		}
	}
	solid_ = solid_info::create(node_ptr);

	collide_rect_ = rect_attr(node, "collide", "collide_");
	hit_rect_ = rect_attr(node, "hit", "hit_");
	img_rect_ = rect_attr(node, "rect", "");
	if (node.has_attr("platform")) {
		platform_rect_ = rect(node.attr("platform").str());
	} else {
		platform_rect_ = held_picture_area(rect(int_attr(node, "platform_x", 0), int_attr(node, "platform_y", 0),
		                                        int_attr(node, "platform_w", 0), 1));
	}

	feet_x_ = held_attr(node, "feet_x", 0, -max_picture, max_picture, pictures);
	feet_y_ = held_attr(node, "feet_y", 0, -max_picture, max_picture, pictures);
	accel_x_ = physics_attr(node, "accel_x");
	accel_y_ = physics_attr(node, "accel_y");
	velocity_x_ = physics_attr(node, "velocity_x");
	velocity_y_ = physics_attr(node, "velocity_y");
	nframes_ = int_attr(node, "frames", 1);
	frames_per_row_ = int_attr(node, "frames_per_row", -1);
	// Cycles per picture, not for the whole animation. The default of -1 marks a still, which
	// frame_number() answers without dividing by it.
	duration_ = int_attr(node, "duration", -1);
	reverse_ = bool_attr(node, "reverse");
	{
		// Long still pictures must not overflow: the total is capped at the
		// longest time an object can spend in an animation.
		const long long total = static_cast<long long>(nframes_) * duration_ * (reverse_ ? 2 : 1);
		// Four pictures of 5 cycles make 20, or 40 with "reverse". The count has not been checked
		// yet at this point, so the product can be negative too and is held at both ends.
		total_duration_ = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(total, INT_MAX)));
	}
	play_backwards_ = bool_attr(node, "play_backwards");
	// The picture's pixels times this stay well inside int.
	scale_ = held_attr(node, "scale", 2, 1, max_scale, "the times an animation's picture is drawn larger");
	// Scaled before halving, so odd sizes lose less: a width of 15 at scale 2 gives 15, where
	// halving first would give 14.
	scaled_half_size_ = point(img_rect_.w() * scale_ / 2, img_rect_.h() * scale_ / 2);
	pad_ = int_attr(node, "pad", 0);
	rotate_ = int_attr(node, "rotate", 0);
	blur_ = int_attr(node, "blur", 0);
	rotate_on_slope_ = bool_attr(node, "rotate_on_slope");
	damage_ = int_attr(node, "damage", 0);

	sounds_ = list_attr(node, "sound");
	no_remove_alpha_borders_ = bool_attr(node, "no_remove_alpha_borders");

	// Every picture and the transparency mask are sized by the picture count:
	// a count below one would index pictures that do not exist.
	if (nframes_ < 1) {
		malformed(id_, "\"frames\" MUST BE AT LEAST 1, NOT " + std::to_string(nframes_), "frames");
	}
	if (nframes_ > max_pictures) {
		malformed(id_,
		          "\"frames\" MUST BE AT MOST " + std::to_string(max_pictures) + ", NOT " +
		              std::to_string(nframes_),
		          "frames");
	}

	// These are picture numbers, not cycles, since is_hit_frame() compares them with
	// frame_number(). Unlike the atoi reads above, lexical_cast throws on a piece that is not a
	// whole integer.
	for (const std::string& piece : list_attr(node, "hit_frames")) {
		hit_frames_.push_back(boost::lexical_cast<int>(piece));
	}

	if (node.has_attr("events")) {
		// The map sorts the events by cycle and keeps one name per cycle: when two pieces name the
		// same cycle, the later one wins.
		std::map<int, std::string> events;
		for (const std::string& piece : list_attr(node, "events")) {
			std::vector<std::string> parts = split(piece, ':', DROP_EMPTY_PIECES | STRIP_PIECES);
			// A piece without a colon names no cycle or no event, and is passed over silently.
			if (parts.size() < 2) {
				continue;
			}
			// The last part is the name and each part before it is a cycle, so "3:9:step" fires
			// "step" at cycle 3 and again at cycle 9.
			for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
				events[std::atoi(parts[i].c_str())] = parts.back();
			}
		}
		// The two vectors run in parallel: find_event() uses an index found in one to read the
		// other, so they must grow together.
		for (const auto& e : events) {
			event_frames_.push_back(e.first);
			event_names_.push_back(e.second);
		}
	}

	static const std::string area_suffix = "_area";
	static const std::string solid_prefix = "solid:";
	for (zml::node::const_attr_iterator i = node.begin_attr(); i != node.end_attr(); ++i) {
		const std::string& key = i->first;
		// "attack_area" makes an area called "attack", while a bare "_area" has no name left and
		// is skipped. "solid_area" and "platform_area" share the suffix but are not collision
		// areas.
		if (key.size() <= area_suffix.size() || !ends_with(key, area_suffix) || key == "solid_area" ||
		    key == "platform_area") {
			continue;
		}
		std::string value = i->second.str();
		bool no_alpha_check = false;
		// The prefix must be cut off before the value is compared with "none" or "all" or read as
		// a rectangle, so "solid:all" is the whole picture with the alpha check turned off.
		if (value.size() > solid_prefix.size() && value.compare(0, solid_prefix.size(), solid_prefix) == 0) {
			value.erase(0, solid_prefix.size());
			no_alpha_check = true;
		}
		if (value == "none") {
			continue;
		}
		rect area;
		if (value == "all") {
			// Areas are stored in drawn pixels, measured from the picture's own corner and not
			// from the image's. At scale 2, an area with x 10 and width 20 is kept as x 20 and
			// width 40.
			area = rect(0, 0, img_rect_.w() * scale_, img_rect_.h() * scale_);
		} else {
			const rect r(value);
			area = rect(r.x() * scale_, r.y() * scale_, r.w() * scale_, r.h() * scale_);
		}
		std::string name = key.substr(0, key.size() - area_suffix.size());
		// Looked up before the next line, which moves the name away.
		const int event_id = get_collide_object_event_id(name);
		collision_areas_.push_back(collision_area{std::move(name), area, no_alpha_check, event_id});
	}

	// Given "frame_info", the transparent borders come from the file and the pixels are read only
	// inside the listed areas. Otherwise both are found by scanning every picture.
	if (node.has_attr("frame_info")) {
		read_frame_info(node.attr("frame_info").str());
		build_alpha_from_frame_info();
	} else {
		build_frames_and_alpha();
	}

	for (const std::string& name : list_attr(node, "palettes")) {
		palettes_.push_back(get_palette_id(name));
	}
	if (!palettes_.empty()) {
		// The stored mask is applied under the same lock as the insertion. A palette switch on
		// another thread therefore either finds this frame in the set or has already left its mask
		// to be read here.
		threading::lock lock(registry_mutex());
		palette_frames().insert(this);
		if (palette_mask != 0) {
			set_palettes(palette_mask);
		}
	}

	read_pivots(node_ptr);
}

frame::~frame()
{
	if (!palettes_.empty()) {
		threading::lock lock(registry_mutex());
		palette_frames().erase(this);
	}
}

// Each picture takes eight integers: left, top, right and bottom margin, then x, y, width and
// height of the visible area in the image. For a 32x32 picture, "4,6,8,0,100,50,20,26" fits, as
// 4+20+8 and 6+26+0 both make 32.
void frame::read_frame_info(const std::string& text)
{
	std::vector<int> values;
	if (!read_int_list(text, values)) {
		malformed(id_, "\"frame_info\" HOLDS MORE THAN 1024 INTEGERS", "frame_info");
	}
	if (values.size() % 8 != 0) {
		malformed(id_,
		          "\"frame_info\" MUST HOLD EIGHT INTEGERS PER PICTURE, NOT " + std::to_string(values.size()),
		          "frame_info");
	}
	const rect image(0, 0, texture_.width(), texture_.height());
	for (std::size_t i = 0; i < values.size(); i += 8) {
		frame_info info;
		info.x_adjust = values[i];
		info.y_adjust = values[i + 1];
		info.x2_adjust = values[i + 2];
		info.y2_adjust = values[i + 3];
		info.area = rect(values[i + 4], values[i + 5], values[i + 6], values[i + 7]);
		const std::string picture = "\"frame_info\" PICTURE " + std::to_string(i / 8);
		// A negative width or height would be normalised by rect and pass the
		// checks below with a different meaning.
		if (values[i + 6] < 0 || values[i + 7] < 0 || info.x_adjust < 0 || info.y_adjust < 0 ||
		    info.x2_adjust < 0 || info.y2_adjust < 0) {
			malformed(id_, picture + " HAS A NEGATIVE SIZE OR MARGIN", "frame_info");
		}
		// An intersection equal to the area itself means the area lies wholly inside the image.
		if (intersection_rect(info.area, image) != info.area || (info.area.w() > 0 && !texture_.valid())) {
			malformed(id_, picture + " LIES OUTSIDE THE IMAGE: " + info.area.to_string(), "frame_info");
		}
		// build_alpha_from_frame_info() relies on this sum: it writes at margin plus offset
		// without a check of its own, and a larger total would spill into the next picture's
		// columns or past the mask. Summed in 64 bits because the margins come straight from the
		// file.
		if (static_cast<long long>(info.area.w()) + info.x_adjust + info.x2_adjust != img_rect_.w() ||
		    static_cast<long long>(info.area.h()) + info.y_adjust + info.y2_adjust != img_rect_.h()) {
			malformed(id_, picture + " DOES NOT ADD UP TO THE PICTURE SIZE", "frame_info");
		}
		frames_.push_back(info);
	}
	// frame_number() yields indices below nframes_, so frames_ must hold exactly that many. This
	// also catches an empty list, which passes the test for multiples of eight.
	if (static_cast<int>(frames_.size()) != nframes_) {
		malformed(id_,
		          "\"frame_info\" HOLDS " + std::to_string(frames_.size()) + " PICTURES, NOT " +
		              std::to_string(nframes_),
		          "frame_info");
	}
}

// An attribute such as "pivot_hand" gives a track named "hand", written as x,y pairs and spread
// out to one position per cycle, so that pivot() can index it directly by time.
void frame::read_pivots(zml::const_node_ptr node)
{
	static const std::string prefix = "pivot_";
	for (zml::node::const_attr_iterator i = node->begin_attr(); i != node->end_attr(); ++i) {
		const std::string& key = i->first;
		if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) {
			continue;
		}
		std::vector<int> values;
		if (!read_int_list(i->second.str(), values)) {
			malformed(id_, "PIVOT POINTS HOLD MORE THAN 1024 INTEGERS", key);
		}
		if (values.size() % 2 != 0) {
			malformed(id_, "PIVOT POINTS IN INCORRECT FORMAT, ODD NUMBER OF INTEGERS", key);
		}
		pivot_info pivot;
		pivot.name = key.substr(prefix.size());
		const int npoints = static_cast<int>(values.size() / 2);
		if (npoints > 0) {
			const long long cycles = static_cast<long long>(nframes_) * duration_;
			// The points share the cycles evenly, rounded down. With 4 pictures of 5 cycles, 2
			// points last 10 cycles each; 3 points last 6 each and fill 18 of the 20, and pivot()
			// holds the last one for the rest. A still with no duration gives each point one
			// entry.
			const long long repeat = std::max<long long>(1, cycles / (npoints >= 2 ? npoints : 1));
			// Checked before any point is inserted, so that a huge duration is reported instead of
			// filling memory.
			if (repeat * npoints * (reverse_ ? 2 : 1) > max_pivot_entries) {
				malformed(id_,
				          "PIVOT '" + key.substr(prefix.size()) + "' WOULD HOLD MORE THAN " +
				              std::to_string(max_pivot_entries) + " POSITIONS",
				          key);
			}
			for (int p = 0; p < npoints; ++p) {
				pivot.points.insert(pivot.points.end(), repeat, point(values[p * 2], values[p * 2 + 1]));
			}
			if (reverse_) {
				pivot.points.insert(pivot.points.end(), pivot.points.rbegin(), pivot.points.rend());
			}
		}
		// pivot() subtracts one from the size of a track, so an empty one must never be stored.
		if (!pivot.points.empty()) {
			pivots_.push_back(pivot);
		}
	}
}

void frame::build_frames_and_alpha()
{
	if (!texture_.valid()) {
		// Blank entries keep frames_ as long as the picture count, which get_rect_in_texture()
		// asserts on. The mask stays empty, and is_alpha() takes that as transparent everywhere.
		frames_.assign(nframes_, frame_info());
		return;
	}
	const int w = img_rect_.w();
	const int h = img_rect_.h();
	// Without "frames_per_row" the pictures lie in one row. With 3 per row, picture 7 is at column
	// 1 of row 2.
	const auto column_of = [this](int i) { return frames_per_row_ >= 1 ? i % frames_per_row_ : i; };
	const auto row_of = [this](int i) { return frames_per_row_ >= 1 ? i / frames_per_row_ : 0; };
	// In 64 bits: a large "pad" or rectangle must fail the bounds check, not overflow.
	const auto picture_x = [&](int i) {
		// The padding lies between neighbouring pictures: from x 10, with width 32 and pad 2,
		// column 1 starts at 44.
		return img_rect_.x() + static_cast<long long>(column_of(i)) * (static_cast<long long>(w) + pad_);
	};
	const auto picture_y = [&](int i) {
		return img_rect_.y() + static_cast<long long>(row_of(i)) * (static_cast<long long>(h) + pad_);
	};

	// Every picture is checked before the mask is allocated, so that a huge
	// picture count is reported as the first picture off the image instead of
	// exhausting memory first.
	for (int i = 0; i < nframes_; ++i) {
		const long long x = picture_x(i);
		const long long y = picture_y(i);
		if (x < 0 || y < 0 || x + w > texture_.width() || y + h > texture_.height()) {
			std::ostringstream line;
			line << place_of("rect") << "IMAGE RECT FOR FRAME '" << message_quote(id_) << "' #" << i << ": "
			     << img_rect_.x() << " + " << column_of(i) << " * (" << w << "+" << pad_
			     << ") IS INVALID: " << x << ", " << y << ", " << (x + w) << ", " << (y + h) << " / "
			     << texture_.width() << "," << texture_.height();
			std::cerr << line.str() << "\n";
			throw error{line.str()};
		}
	}

	check_mask_size();
	frames_.assign(nframes_, frame_info());
	// The mask lays the pictures side by side as one wide strip. With 4 pictures 32 wide, a strip
	// row is 128 long, and column 5 of row 3 in picture 2 is at 3*128 + 2*32 + 5 = 453. is_alpha()
	// and build_alpha_from_frame_info() depend on the same layout.
	const std::size_t strip_width = static_cast<std::size_t>(nframes_) * w;
	alpha_.assign(strip_width * h, true);

	const auto transparent_row = [&](int x, int y) {
		for (int c = 0; c < w; ++c) {
			if (!texture_.is_alpha(x + c, y)) {
				return false;
			}
		}
		return true;
	};
	const auto transparent_column = [&](int x, int y) {
		for (int r = 0; r < h; ++r) {
			if (!texture_.is_alpha(x, y + r)) {
				return false;
			}
		}
		return true;
	};

	for (int i = 0; i < nframes_; ++i) {
		const int x = static_cast<int>(picture_x(i));
		const int y = static_cast<int>(picture_y(i));
		for (int r = 0; r < h; ++r) {
			for (int c = 0; c < w; ++c) {
				alpha_[r * strip_width + static_cast<std::size_t>(i) * w + c] =
				    texture_.is_alpha(x + c, y + r);
			}
		}

		frame_info& info = frames_[i];
		info.area = rect(x, y, w, h);
		if (no_remove_alpha_borders_) {
			continue;
		}

		// Each side moves inwards past rows or columns that are transparent along their whole
		// length. The loops stop at the picture's edge, so a blank picture ends them too.
		int top = 0;
		while (top < h && transparent_row(x, y + top)) {
			++top;
		}
		int bottom = h;
		while (bottom > 0 && transparent_row(x, y + bottom - 1)) {
			--bottom;
		}
		int left = 0;
		while (left < w && transparent_column(x + left, y)) {
			++left;
		}
		int right = w;
		while (right > 0 && transparent_column(x + right - 1, y)) {
			--right;
		}
		// In a wholly transparent picture left runs up to w and right down to 0. Raising right to
		// left gives an area of width 0 instead of a negative one, and the margins still add up.
		right = std::max(right, left);
		bottom = std::max(bottom, top);

		// The margins record what was trimmed, so the drawn part can be put back in its place: in
		// a picture 32 wide with left 4 and right 24, they are 4 and 8 around an area of 20.
		info.x_adjust = left;
		info.y_adjust = top;
		info.x2_adjust = w - right;
		info.y2_adjust = h - bottom;
		info.area = rect(x + left, y + top, right - left, bottom - top);
	}
}

void frame::build_alpha_from_frame_info()
{
	if (!texture_.valid()) {
		return;
	}
	check_mask_size();
	const int w = img_rect_.w();
	const std::size_t strip_width = static_cast<std::size_t>(nframes_) * w;
	// Starts as transparent throughout, because the loops below write only the visible areas and
	// the margins must read as empty.
	alpha_.assign(strip_width * img_rect_.h(), true);
	for (int i = 0; i < nframes_; ++i) {
		const frame_info& info = frames_[i];
		for (int j = 0; j < info.area.h(); ++j) {
			const std::size_t dst =
			    (info.y_adjust + j) * strip_width + static_cast<std::size_t>(i) * w + info.x_adjust;
			for (int c = 0; c < info.area.w(); ++c) {
				alpha_[dst + c] = texture_.is_alpha(info.area.x() + c, info.area.y() + j);
			}
		}
	}
}

void frame::check_mask_size() const
{
	// Fits 64 bits: the constructor has already held the count to 4096, and the rectangle's sides
	// are at most 2^21 each, which gives 2^54 at worst. The count check must therefore stay ahead
	// of this.
	const long long bits = static_cast<long long>(nframes_) * img_rect_.w() * img_rect_.h();
	if (bits > max_mask_bits) {
		malformed(id_,
		          std::to_string(nframes_) + " PICTURES OF " + std::to_string(img_rect_.w()) + "x" +
		              std::to_string(img_rect_.h()) + " ARE TOO LARGE",
		          "rect");
	}
}

// Replaces the solid made from the node's attributes with one made from the picture. The rectangle
// must lie inside the image, and one that does not throws before solid_ is changed.
void frame::set_image_as_solid()
{
	if (texture_.valid() &&
	    intersection_rect(img_rect_, rect(0, 0, texture_.width(), texture_.height())) != img_rect_) {
		malformed(id_, "THE PICTURE " + img_rect_.to_string() + " LIES OUTSIDE ITS IMAGE '" + image_ + "'",
		          "rect");
	}
	solid_ = solid_info::create_from_texture(texture_, img_rect_);
}

// Bit n of the mask stands for the palette with id n. The lock is held for the whole walk, so
// frames built or destroyed on other threads can't change the set under it.
void frame::set_color_palette(std::uint32_t palettes)
{
	threading::lock lock(registry_mutex());
	palette_mask = palettes;
	for (frame* f : palette_frames()) {
		f->set_palettes(palettes);
	}
}

// The lowest bit that is set in the mask and also listed by this frame wins: mask 20 has bits 2
// and 4, and a frame listing only palette 4 takes 4. Both callers already hold registry_mutex(),
// so it is not locked here.
void frame::set_palettes(std::uint32_t palettes)
{
	// Skips the texture lookup when the mask is exactly the palette already in use. The range test
	// comes first because -1 means no palette, and shifting by a negative count or by 32 is
	// undefined.
	if (current_palette_ >= 0 && current_palette_ < 32 && palettes == (1u << current_palette_)) {
		return;
	}
	for (int bit = 0; bit < 32; ++bit) {
		if ((palettes & (1u << bit)) == 0) {
			continue;
		}
		for (int id : palettes_) {
			if (id == bit) {
				texture_ = graphics::texture::get_palette_mapped(image_, bit);
				current_palette_ = bit;
				return;
			}
		}
	}
	// No listed palette is in the mask, so the frame returns to its unmapped image, unless it is
	// showing that already.
	if (current_palette_ != -1) {
		texture_ = graphics::texture::get(image_);
		current_palette_ = -1;
	}
}

const std::set<frame*>& frame::registry()
{
	return palette_frames();
}

std::uint32_t frame::current_palette_mask()
{
	return palette_mask;
}

int frame::frame_number(int time) const
{
	// Scripts can run an object's animation clock backwards past its start;
	// a negative time shows the first moment, never a picture before the first.
	time = std::max(time, 0);
	const int n = nframes_;
	const int d = duration_;
	const int total = duration();
	if (!play_backwards_) {
		if (d <= 0 || n <= 0) {
			return 0;
		}
		// With 4 pictures of 5 cycles and "reverse", the total is 40. Time 22 gives k = 4, which
		// folds back to 2*4 - 1 - 4 = 3, so the last picture shows twice in a row; time 39 gives
		// 7, which folds to 0.
		int k = time < total ? time / d : n - 1;
		if (k >= n) {
			k = 2 * n - 1 - k;
		}
		return k;
	}
	if (d <= 0 || n <= 0) {
		return n - 1;
	}
	if (time >= total) {
		return reverse_ ? n - 1 : 0;
	}
	// The same fold from the other end, with 4 pictures of 5 cycles: time 7 gives 2, time 22 gives
	// -1, which becomes 0, and time 39 gives -4, which becomes 3.
	int k = n - 1 - time / d;
	if (k < 0) {
		k = -k - 1;
	}
	return k;
}

// True for every cycle in which a listed picture is showing, including its second showing in a
// reversed animation.
bool frame::is_hit_frame(int time) const
{
	if (hit_frames_.empty()) {
		return false;
	}
	const int n = frame_number(time);
	for (int f : hit_frames_) {
		if (f == n) {
			return true;
		}
	}
	return false;
}

// Matches the exact cycle: an event set at 12 is not found at 13, so a caller that skips a cycle
// misses it. The pointer leads into this frame's own names and is good only while the frame lives;
// null means no event.
const std::string* frame::find_event(int time) const
{
	for (std::size_t i = 0; i < event_frames_.size(); ++i) {
		if (event_frames_[i] == time) {
			return &event_names_[i];
		}
	}
	return nullptr;
}

void frame::get_rect_in_texture(int nframe, GLfloat& x1, GLfloat& y1, GLfloat& x2, GLfloat& y2,
                                const frame_info*& info) const
{
	ASSERT_INDEX_INTO_VECTOR(nframe, frames_);
	const frame_info& f = frames_[nframe];
	const GLfloat width = static_cast<GLfloat>(texture_.width());
	const GLfloat height = static_cast<GLfloat>(texture_.height());
	// The edges are drawn in by a tenth of a pixel so that rounding does not sample the
	// neighbouring picture. An area from 32 to 48 in an image 256 wide runs from 32.1/256 to
	// 47.9/256.
	x1 = (static_cast<GLfloat>(f.area.x()) + 0.1f) / width;
	y1 = (static_cast<GLfloat>(f.area.y()) + 0.1f) / height;
	x2 = (static_cast<GLfloat>(f.area.x() + f.area.w()) - 0.1f) / width;
	y2 = (static_cast<GLfloat>(f.area.y() + f.area.h()) - 0.1f) / height;
	// Points into frames_, so the caller must not keep it longer than the frame.
	info = &f;
}

void frame::get_rect_in_frame_number(int time, GLfloat& x1, GLfloat& y1, GLfloat& x2, GLfloat& y2,
                                     const frame_info*& info) const
{
	get_rect_in_texture(frame_number(time), x1, y1, x2, y2, info);
}

// Takes x and y in drawn pixels from the picture's corner. Anything outside the picture, or any
// point of a frame without a mask, counts as transparent.
bool frame::is_alpha(int x, int y, int time, bool face_right) const
{
	if (alpha_.empty()) {
		return true;
	}
	const int w = img_rect_.w();
	if (!face_right) {
		// Mirrored before the bounds test: at width 32 and scale 2, x 0 becomes 63, while -1
		// becomes 64 and is still rejected as outside.
		x = w * scale_ - x - 1;
	}
	if (x < 0 || y < 0 || x >= w * scale_ || y >= img_rect_.h() * scale_) {
		return true;
	}
	// The coordinates are divided by the scale before the row length is applied, so each drawn
	// block maps to one mask entry. At scale 2, the point 11,7 in picture 2 of 4, each 32 wide, is
	// column 5 of row 3: 64 + 384 + 5 = 453.
	const std::size_t index = static_cast<std::size_t>(frame_number(time)) * w +
	                          static_cast<std::size_t>(y / scale_) * nframes_ * w + x / scale_;
	return alpha_[index];
}

point frame::pivot(const std::string& name, int time) const
{
	if (time >= 0) {
		for (const pivot_info& p : pivots_) {
			if (p.name == name) {
				// Past the end of the track its last position holds.
				const std::size_t index = std::min<std::size_t>(time, p.points.size() - 1);
				return p.points[index];
			}
		}
	}
	// Reached for an unknown name or a negative time. The feet are multiplied by the scale here,
	// while track positions are returned just as they were written.
	return point(feet_x_ * scale_, feet_y_ * scale_);
}
