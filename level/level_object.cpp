// Tile definitions from markup: cells, solidity masks, surface values, palettes; placed tiles and their
// quads.
#include "level/level_object.hpp"

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "core/utils.hpp"
#include "game/draw_tile.hpp"
#include "game/preferences.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "level/compiled_tiles_internal.hpp"
#include "level/tile_tables_internal.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

namespace
{

// Palette masks have one bit per palette id.
const int max_palettes = 32;

// Default palettes for the definitions being built. A palette_scope sets this mask and puts the
// old one back when it closes, and the level_object constructor copies it into
// palettes_recognized_ unless the node names its own palettes. Code here touches it only while
// holding tile_tables::lock.
std::uint32_t palettes_in_scope = 0;

// Raw, non-owning pointers to the definitions that accept at least one palette. The constructor
// inserts them and the destructor erases them, so set_current_palette can reach definitions that
// are otherwise shared as const.
std::set<level_object*>& palette_level_objects()
{
	// Allocated and never destroyed: definitions held by the static map below die at program exit,
	// and their destructors still erase themselves from this set.
	static std::set<level_object*>* objects = new std::set<level_object*>;
	return *objects;
}

std::map<std::string, const_level_object_ptr>& definitions_by_id()
{
	static std::map<std::string, const_level_object_ptr> defs;
	return defs;
}

bool yes_or_true(const std::string& s)
{
	return s == "yes" || s == "true";
}

// The number a text begins with, as atoi reads it, but held to the range of
// int where atoi's result would be undefined.
long long int_of(const std::string& s)
{
	return held_to_int(std::strtoll(s.c_str(), nullptr, 10));
}

// The fallback stands in for an empty value only. Text that is not a number reads as 0, so
// friction="abc" gives 0 and not 100.
int int_or(const zml::node& node, const char* key, int fallback)
{
	const std::string& s = node[key].str();
	return s.empty() ? fallback : static_cast<int>(int_of(s));
}

// The mask of the comma-separated palette names; ids of 32 or more have no bit
// and are left out with a line.
std::uint32_t palette_mask(const std::string& names)
{
	std::uint32_t mask = 0;
	for (const std::string& name : split(names, ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		const int id = get_palette_id(name);
		if (id < 0 || id >= max_palettes) {
			std::cerr << "PALETTE '" << name << "' HAS ID " << id
			          << ", WHICH A TILE PALETTE MASK CANNOT HOLD\n";
			continue;
		}
		// Names with ids 0 and 3 give 1 | 8 = 9; naming a palette twice changes nothing.
		mask |= std::uint32_t(1) << id;
	}
	return mask;
}

// The smallest palette id in the mask, or -1 for an empty one: 12 (bits 2 and 3) gives 2.
int lowest_bit(std::uint32_t mask)
{
	for (int i = 0; i < max_palettes; ++i) {
		if (mask & (std::uint32_t(1) << i)) {
			return i;
		}
	}
	return -1;
}

// A cell entry read as strtol reads it in that base (base 1 reads nothing).
int read_cell(const std::string& entry, int base)
{
	// strtol accepts base 0 and bases 2 to 36 only. A sheet whose larger side is 16 gives base 1,
	// and its one row and column leave cell 0 as the answer.
	if (base == 1) {
		return 0;
	}
	return int(std::strtol(entry.c_str(), nullptr, base));
}

// Pixel (x, y) of each named shape, filled or as its one-pixel line.
bool in_shape(int shape, int x, int y, bool line)
{
	// y grows downwards, so "y >=" fills below the edge and "y <=" above it. The quarter slopes
	// halve x in whole numbers, so columns go in pairs: in case 4, columns 0 and 1 are filled from
	// row 16 and columns 30 and 31 from row 31.
	switch (shape) {
	case 0:
		return line ? y == x : y >= x;
	case 1:
		return line ? y == 31 - x : y >= 31 - x;
	case 2:
		return line ? y == x : y <= x;
	case 3:
		return line ? y == 31 - x : y <= 31 - x;
	case 4:
		return line ? y == 16 + x / 2 : y >= 16 + x / 2;
	case 5:
		return line ? y == x / 2 : y >= x / 2;
	case 6:
		return line ? y == 31 - x / 2 : y >= 32 - x / 2;
	case 7:
		return line ? y == 15 - x / 2 : y >= 16 - x / 2;
	}
	return false;
}

// The position of a name is the case number in in_shape, and the constructor walks both with one
// index, so the two orders must stay the same.
const char* const shape_names[] = {"diagonal",
                                   "reverse_diagonal",
                                   "upward_diagonal",
                                   "upward_reverse_diagonal",
                                   "quarter_diagonal_lower",
                                   "quarter_diagonal_upper",
                                   "reverse_quarter_diagonal_lower",
                                   "reverse_quarter_diagonal_upper"};

} // namespace

level_object::palette_scope::palette_scope(const std::string& palettes)
{
	tile_tables::lock l;
	saved_ = palettes_in_scope;
	// An empty list leaves the mask at 0: an inner scope replaces the outer palettes and does not
	// inherit them.
	palettes_in_scope = 0;
	if (!palettes.empty()) {
		palettes_in_scope = palette_mask(palettes);
	}
}

level_object::palette_scope::palette_scope(std::uint32_t mask)
{
	tile_tables::lock l;
	saved_ = palettes_in_scope;
	palettes_in_scope = mask;
}

// Restores what this scope found on opening, so nested scopes have to close in the reverse order
// of opening.
level_object::palette_scope::~palette_scope()
{
	tile_tables::lock l;
	palettes_in_scope = saved_;
}

std::uint32_t level_object::current_palettes()
{
	tile_tables::lock l;
	return palettes_in_scope;
}

// Returns a copy made under the lock, so the caller can walk it while other definitions are
// registered.
std::vector<const_level_object_ptr> level_object::all()
{
	tile_tables::lock l;
	std::vector<const_level_object_ptr> res;
	for (const auto& entry : definitions_by_id()) {
		res.push_back(entry.second);
	}
	return res;
}

void level_object::register_by_id(const const_level_object_ptr& obj)
{
	if (!obj || obj->id().empty()) {
		return;
	}
	tile_tables::lock l;
	// insert leaves an existing entry alone, which is what keeps the first definition of an id.
	definitions_by_id().insert(std::make_pair(obj->id(), obj));
}

level_tile level_object::build_tile(const zml::const_node_ptr& node)
{
	level_tile t;
	t.x = std::atoi(node->attr("x").str().c_str());
	t.y = std::atoi(node->attr("y").str().c_str());
	t.zorder = std::atoi(node->attr("zorder").str().c_str());
	{
		tile_tables::lock l;
		// Definitions without an id are never registered, so a node with no "tile" finds nothing
		// and object stays null. Drawing and is_solid dereference object, so callers must check it
		// first.
		const auto it = definitions_by_id().find(node->attr("tile").str());
		if (it != definitions_by_id().end()) {
			t.object = it->second;
		}
	}
	t.face_right = yes_or_true(node->attr("face_right").str());
	return t;
}

void level_object::set_current_palette(std::uint32_t mask)
{
	tile_tables::lock l;
	for (level_object* obj : palette_level_objects()) {
		// set_palette takes the same lock again, so the lock has to allow nested use by one
		// thread.
		obj->set_palette(mask);
	}
}

int level_object::variation_hash(int x, int y)
{
	// Dividing by 32 gives every pixel of one grid square the same value: (70, 40) uses column 2
	// and row 1. The choice depends on position alone, so a tile shows the same cell at each
	// redraw.
	return tile_tables::hash_entry(1, x / 32) + tile_tables::hash_entry(0, y / 32);
}

namespace
{

int chosen_cell(const level_tile& t)
{
	const std::vector<int>& cells = t.object->tiles();
	// The constructor never leaves tiles_ empty, so the remainder is defined. A hash of 7 with 3
	// cells picks cell 1.
	return cells[std::size_t(level_object::variation_hash(t.x, t.y)) % cells.size()];
}

} // namespace

int level_object::queue_draw(tile_corner* corners, const level_tile& t)
{
	const level_object& obj = *t.object;
	return get_tile_corners(corners, obj.t_, obj.draw_area_, chosen_cell(t), t.x, t.y, t.face_right);
}

void level_object::draw(graphics::blit_queue& queue, const level_tile& t)
{
	const level_object& obj = *t.object;
	queue_tile_quad(queue, obj.t_, obj.draw_area_, chosen_cell(t), t.x, t.y, t.face_right);
}

bool level_tile::is_solid(int px, int py) const
{
	// Facing left counts columns from the right: px == x reads column 31 and px == x + 31 reads
	// column 0. Pixels beside the tile give a column outside 0..31, which the definition answers
	// with false.
	const int dx = face_right ? px - x : x - px + 31;
	return object->is_solid(dx, py - y);
}

// Reads the node in dependent steps: the texture comes first because its size sets the base of the
// cell numbers, then the solidity sources are laid over each other in solid_, and compile records
// follow once cells and palettes are known.
level_object::level_object(const zml::const_node_ptr& node)
    : all_solid_(false), passthrough_(false), flip_(false), damage_(0), friction_(100), traction_(100),
      opaque_(false), draw_area_(0, 0, 16, 16), tile_index_(-1), palettes_recognized_(0), current_palettes_(0)
{
	// Held for the whole construction, which reads the palette scope and writes the registry and
	// the compile records.
	tile_tables::lock l;
	const zml::node& n = *node;
	id_ = n["id"].str();
	image_ = n["image"].str();
	t_ = graphics::texture::get(image_);
	if (!image_.empty() && !t_.valid()) {
		// Drawn as nothing though still solid: say which picture is missing.
		zml::report_value_problem(n["image"], "tile " + id_, "could not load image images/" + image_);
	}

	// Only the exact text "yes" sets this. A shape list leaves it false, even "flat", which fills
	// the mask further down.
	all_solid_ = n["solid"].str() == "yes";
	passthrough_ = yes_or_true(n["passthrough"].str());
	flip_ = yes_or_true(n["flip"].str());
	damage_ = int_or(n, "damage", 0);
	friction_ = int_or(n, "friction", 100);
	traction_ = int_or(n, "traction", 100);
	opaque_ = yes_or_true(n["opaque"].str());

	palettes_recognized_ = palettes_in_scope;
	if (!n["palettes"].str().empty()) {
		// Palettes named by the node replace those of the scope; they are not added to them.
		palettes_recognized_ = palette_mask(n["palettes"].str());
	}
	if (!n["solid_color"].str().empty()) {
		solid_color_ = new graphics::color(n["solid_color"].str());
		if (preferences::use_16bpp_textures()) {
			// Rounded as a 16-bit texture would be, so a tile drawn as a plain colour matches its
			// neighbours drawn from sheets.
			solid_color_ = new graphics::color(graphics::round_color_to_16bit(solid_color_->rgba()));
		}
	}
	if (!n["draw_area"].str().empty()) {
		draw_area_ = rect(n["draw_area"].str());
	}

	// Cells: "+N" is a cell number, anything else row and column digits in a
	// base given by the sheet's size.
	const int larger_side = std::max(t_.width(), t_.height());
	// A 256 pixel side gives base 16, so "1f" is cell 31, row 1 and column 15. The cap of 32 stays
	// within the bases strtol accepts.
	const int base = std::min(larger_side / 16, 32);
	for (const std::string& entry : split(n["tiles"].str(), '|', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		// Empty pieces were dropped, so entry[0] exists. These entries do not depend on the
		// sheet's size and skip the check below.
		if (entry[0] == '+') {
			tiles_.push_back(std::atoi(entry.c_str() + 1));
			continue;
		}
		if (larger_side % 16 != 0) {
			const std::string message = "width%16 == 0 (tile sheet '" + image_ + "')";
			assert_internal::write_data_error(message);
			throw tile_data_error(message);
		}
		tiles_.push_back(read_cell(entry, base));
	}
	if (tiles_.empty()) {
		// chosen_cell divides by the number of cells, so there must be at least one.
		tiles_.push_back(0);
	}

	// The solidity mask.
	const std::string& solid_map = n["solid_map"].str();
	if (!solid_map.empty()) {
		// The mask is 32 rows of 32, with pixel (x, y) at x + 32 * y. It is either empty or
		// exactly 1024 long, and is_solid relies on that. A picture that cannot be loaded leaves
		// it full-sized with nothing solid.
		solid_.assign(1024, false);
		surface img = surface_cache::get(solid_map);
		if (img) {
			surface s = graphics::convert_to_engine_format(img);
			if (s) {
				SDL_LockSurface(s.get());
				int bit = 0;
				// bit runs on from row to row, so picture and mask line up only when the picture
				// is 32 wide. Pixels past 1024 are ignored, and a smaller picture leaves the rest
				// clear.
				for (int y = 0; y < s->h && bit < 1024; ++y) {
					const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
					for (int x = 0; x < s->w && bit < 1024; ++x, ++bit) {
						// Byte 3 of each four-byte pixel is its alpha; 64 or less counts as empty.
						if (row[x * 4 + 3] > 64) {
							solid_[bit] = true;
						}
					}
				}
				SDL_UnlockSurface(s.get());
			}
		}
	}

	const std::string& solid_text = n["solid"].str();
	const std::vector<std::string> shapes = split(solid_text, ',', DROP_EMPTY_PIECES | STRIP_PIECES);
	if (solid_text == "yes" || std::find(shapes.begin(), shapes.end(), "flat") != shapes.end()) {
		// A passthrough tile is solid along its top row only, indices 0 to 31. assign discards
		// what solid_map set, and all_solid_ must drop to false because the mask is no longer
		// full.
		if (passthrough_) {
			solid_.assign(1024, false);
			for (int x = 0; x < 32; ++x) {
				solid_[x] = true;
			}
			all_solid_ = false;
		} else {
			solid_.assign(1024, true);
		}
	}
	for (int shape = 0; shape < 8; ++shape) {
		if (std::find(shapes.begin(), shapes.end(), shape_names[shape]) == shapes.end()) {
			continue;
		}
		// resize sizes an empty mask and keeps one already filled, so several shapes add up.
		solid_.resize(1024, false);
		for (int y = 0; y < 32; ++y) {
			for (int x = 0; x < 32; ++x) {
				if (in_shape(shape, x, y, passthrough_)) {
					solid_[x + 32 * y] = true;
				}
			}
		}
	}

	const std::string& heights_text = n["solid_heights"].str();
	if (!heights_text.empty()) {
		// Empty pieces are kept because position matters: "8,,8" has three entries, the middle one
		// of height 0.
		const std::vector<std::string> heights = split(heights_text, ',', 0);
		solid_.resize(1024, false);
		for (int x = 0; x < 32; ++x) {
			// Spreads the heights evenly over the columns: with 4 of them, columns 0 to 7 use the
			// first and column 8 gives 8 * 4 / 32 = 1. Heights past the 32nd column's share are
			// skipped.
			const std::size_t index = std::size_t(x) * heights.size() / 32;
			ASSERT_INDEX_INTO_VECTOR(index, heights);
			// Heights above the tile count as the whole column, those below 0 as
			// none (read wide, so that no text past int wraps into the tile).
			const int h = static_cast<int>(std::max(0LL, std::min(int_of(heights[index]), 32LL)));
			// Height 10 fills rows 22 to 31, measured up from the bottom edge.
			for (int y = 32 - h; y < 32; ++y) {
				solid_[x + 32 * y] = true;
			}
		}
	}

	for (const zml::const_node_ptr& r : zml::get_children(node, "rect")) {
		solid_.resize(1024, false);
		const long long rx = int_of(r->attr("x").str());
		const long long ry = int_of(r->attr("y").str());
		const long long rw = int_of(r->attr("w").str());
		const long long rh = int_of(r->attr("h").str());
		// Only the part on the tile is visited, its edges in 64 bits: a rect of
		// any size costs the tile's pixels at most, and none wraps. A negative
		// size adds nothing, as a zero one does.
		const auto on_tile = [](long long v) { return static_cast<int>(std::max(0LL, std::min(v, 32LL))); };
		const int x1 = on_tile(rx), y1 = on_tile(ry);
		// x = -8 with w = 16 ends at 8, so columns 0 to 7 are filled. Clamping the start before
		// adding the width would fill 16.
		const int x2 = on_tile(rw > 0 ? rx + rw : rx), y2 = on_tile(rh > 0 ? ry + rh : ry);
		for (int y = y1; y < y2; ++y) {
			for (int x = x1; x < x2; ++x) {
				solid_[x + 32 * y] = true;
			}
		}
	}

	if (preferences::compiling_tiles()) {
		record_compiled_copies(node);
	}
	// Registered last: a constructor that throws on the way (bad sheet data)
	// must not leave its address behind in the registry.
	if (palettes_recognized_ != 0) {
		palette_level_objects().insert(this);
	}
}

level_object::~level_object()
{
	// The same test as at insertion; palettes_recognized_ does not change after construction.
	if (palettes_recognized_ != 0) {
		tile_tables::lock l;
		palette_level_objects().erase(this);
	}
}

bool level_object::is_solid(int x, int y) const
{
	if (solid_.empty() || x < 0 || y < 0 || x >= 32 || y >= 32) {
		return false;
	}
	const int index = x + 32 * y;
	ASSERT_LOG(index >= 0 && std::size_t(index) < solid_.size(), "index >= 0 && index < solid_.size()");
	return solid_[std::size_t(index)];
}

// Adds to ids without clearing it; record_compiled_copies depends on this to keep its leading -1.
void level_object::get_palettes_recognized(std::vector<int>& ids) const
{
	for (int i = 0; i < max_palettes; ++i) {
		if (palettes_recognized_ & (std::uint32_t(1) << i)) {
			ids.push_back(i);
		}
	}
}

void level_object::set_palette(std::uint32_t mask)
{
	tile_tables::lock l;
	// Palettes the definition does not accept are dropped. Mask 6 against accepted 12 leaves 4, so
	// palette 2 is applied.
	const std::uint32_t applied = mask & palettes_recognized_;
	// Skips the texture lookup when nothing changes for this definition, though the requested mask
	// may differ.
	if (applied == current_palettes_) {
		return;
	}
	current_palettes_ = applied;
	if (applied != 0) {
		t_ = graphics::texture::get_palette_mapped(image_, lowest_bit(applied));
	} else {
		t_ = graphics::texture::get(image_);
	}
}

// Overwrites any area read from the node, and measures the texture currently in t_.
bool level_object::calculate_draw_area()
{
	rect area;
	for (int cell : tiles_) {
		area = rect_union(area, get_tile_non_alpha_area(t_, cell));
	}
	draw_area_ = area;
	return draw_area_ != rect(0, 0, 16, 16);
}

bool level_object::calculate_opaque() const
{
	for (int cell : tiles_) {
		if (!is_tile_opaque(t_, cell)) {
			return false;
		}
	}
	return true;
}

bool level_object::calculate_is_solid_color(graphics::color& colour) const
{
	for (int cell : tiles_) {
		if (!is_tile_solid_color(t_, cell, colour)) {
			return false;
		}
	}
	return true;
}

// Makes one copy of the node for the plain sheet and one for each accepted palette, then rewrites
// each to point into the compiled sheet.
void level_object::record_compiled_copies(const zml::const_node_ptr& node)
{
	compiled_tiles_internal::records& rec = compiled_tiles_internal::get();
	solid_color_.reset();
	// Index of the plain copy, taken before anything is added. The palette copies follow directly:
	// accepting palettes 1 and 4 uses this index and the next two.
	tile_index_ = int(rec.nodes.size());

	std::vector<int> palettes(1, -1);
	get_palettes_recognized(palettes);
	for (int p : palettes) {
		zml::node_ptr copy = zml::deep_copy(node);
		copy->erase_attr("palettes");
		if (calculate_opaque()) {
			copy->set_attr("opaque", zml::value("yes"));
			opaque_ = true;
		}
		graphics::color colour(0, 0, 0, 0);
		if (calculate_is_solid_color(colour)) {
			// The cells were measured on the plain sheet, so the colour has to be mapped to the
			// palette this copy stands for.
			const graphics::color mapped = p >= 0 ? map_palette(colour, p) : colour;
			copy->set_attr("solid_color", zml::value(graphics::color_transform(mapped).to_string()));
		}
		if (calculate_draw_area()) {
			copy->set_attr("draw_area", zml::value(draw_area_.to_string()));
		}
		std::vector<std::string> numbers;
		for (int cell : tiles_) {
			// The key needs the original image name, so this loop must run before "image" is
			// overwritten below.
			const auto key = std::make_tuple(copy->attr("image").str(), p, cell);
			auto it = rec.ids.find(key);
			if (it == rec.ids.end()) {
				// Numbers start at 1, and equal image, palette and cell share one: cells a, b, a
				// in fresh records give "+1|+2|+1", the form the constructor reads back.
				const int number = int(rec.ids.size()) + 1;
				it = rec.ids.insert(std::make_pair(key, number)).first;
			}
			numbers.push_back("+" + std::to_string(it->second));
		}
		copy->set_attr("image", zml::value("tiles-compiled.png"));
		copy->set_attr("tiles", zml::value(join(numbers, '|')));
		rec.nodes.push_back(copy);
		// sources runs parallel to nodes: each copy has its original node at the same index.
		rec.sources.push_back(node);
	}
}
