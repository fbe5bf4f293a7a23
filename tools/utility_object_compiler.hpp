// The object compiler: every animation of the GUI files and object types packed into shared 1024x1024
// sprite sheets, and compiled copies of those documents that draw from the sheets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "zml/zml_fwd.hpp"

class frame;

namespace object_compiler
{

// The side of every sheet, in pixels.
const int sheet_size = 1024;
// The frame reader takes at most 1024 "frame_info" values, eight per frame: an animation of more
// frames would compile into a file the game cannot read back.
const int max_compiled_frames = 128;

// One distinct animation to place; several elements may share one.
struct animation_area {
	boost::shared_ptr<frame> anim;
	// The sum of the trimmed frames' widths and the tallest trimmed frame: the frames lie side by
	// side in one row.
	int width = 0;
	int height = 0;
	std::string src_image;
	// The sheet and the place on it; -1 and the zero rect until placed.
	int dst_image = -1;
	rect dst_area;
	bool from_particle_system = false;
};
typedef boost::shared_ptr<animation_area> animation_area_ptr;

// One free rectangle of the packer.
struct sheet_area {
	int sheet = 0;
	rect area = rect(0, 0, sheet_size, sheet_size);
};

// How many frames lie in one row of the image: "frames_per_row" when it is at least 1 and less than
// the frame count, else all of them (the frame keeps the value as written).
int frames_per_row(const frame& anim);

// Areas of particle systems first, then the taller first.
bool compare_animation_areas(const animation_area_ptr& a, const animation_area_ptr& b);

// Places one area by best fit in the free list (a new sheet when nothing fits), splitting the taken
// rectangle into the strip below and the strip to the right. An area over 1024 pixels either way
// ends the program.
void place_area(animation_area& anim, std::vector<sheet_area>& free_list, int& sheet_count);

// What the collection found: the distinct areas in order of creation, and the area of every
// element that is compiled (elements left as they are have no entry).
struct collection {
	std::vector<animation_area_ptr> areas;
	std::map<zml::node_ptr, animation_area_ptr> elements;
};

// Collects the "animation", "framed_gui_element" and "section" children of each scanned node,
// sharing one area among elements with the same image, cell, pad and frame layout; animations are
// trimmed to their opaque parts, GUI sections and framed elements kept whole. Elements with
// no image, with palettes, with an image on the no-compile list or with too many frames to read
// back are left out.
void collect(const std::vector<zml::node_ptr>& scan, const std::vector<std::string>& no_compile,
             collection& out);

// The whole compile in the working directory: reads the source data (never the compiled data,
// whatever the preferences say), checks and packs everything, and only then writes the sheets and
// the documents. Returns the number of files that could not be written (each reported with
// "ERROR: " and its path; the old file stays). When the compile does not begin (another compile's
// stopped commit cannot be put back, a game plays from the compiled data), 1, with the closing line's
// end in outcome.
int compile(std::string* outcome = nullptr);

} // namespace object_compiler
