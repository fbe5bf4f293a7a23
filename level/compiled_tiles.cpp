// Compiled tiles: indexes in three characters, zorder records, packed sheets, definition files, level rows.
#include "level/compiled_tiles.hpp"
#include "level/compiled_tiles_internal.hpp"
#include "level/tile_tables_internal.hpp"

#include "core/asserts.hpp"
#include "core/file_set.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "graphics/png_writer.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace
{

// Turns tile definitions into numbered compiled copies on packed sheets and loads them back from
// level rows. While levels are written, record_zorder notes the zorder each copy is drawn at and
// write_rows encodes the placed tiles as index characters. write_compiled then packs the cells of
// one zorder onto one sheet and stages the sheets and definition files. On loading, read_row hands
// each reference to get_compiled, which fills a cache one definition file at a time. All of it
// shares one process-wide records object, used under the tile lock.
const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.!";
// Three characters of 64 digits.
const int max_compiled_index = 64 * 64 * 64;
// A sheet is 1024 / 16 = 64 cells wide and as many high, so this must change together with
// sheet_side.
const int sheet_slots = 4096;
const int sheet_side = 1024;

const std::array<int, 256>& digit_values()
{
	// Built on first use. The braces zero the table, so a character outside the alphabet reads as
	// digit 0, and the loop stops at 64 to leave out the terminating null.
	static const std::array<int, 256> values = [] {
		std::array<int, 256> v{};
		for (int i = 0; i < 64; ++i) {
			v[static_cast<unsigned char>(alphabet[i])] = i;
		}
		return v;
	}();
	return values;
}

int digit(char c)
{
	return digit_values()[static_cast<unsigned char>(c)];
}

// One plain copy plus one per recognized palette. The copies of a definition sit side by side in
// the records, from tile_index_ to tile_index_ + number_of_copies - 1.
int number_of_copies(const level_object& obj)
{
	std::vector<int> ids;
	obj.get_palettes_recognized(ids);
	return 1 + int(ids.size());
}

// Never returns, which its callers rely on: read_row indexes tiles right after its bounds check,
// with no else branch.
[[noreturn]] void row_error(const std::string& message)
{
	assert_internal::write_data_error(message);
	throw tile_data_error(message);
}

// Copies a 16x16 cell between engine-layout surfaces.
void copy_cell(const surface& src, int sx, int sy, const surface& dst, int dx, int dy)
{
	// Goes row by row because each surface has its own pitch. Nothing is clipped here, so the
	// caller must make sure that both cells lie inside their surfaces.
	for (int row = 0; row < 16; ++row) {
		const Uint8* from = static_cast<const Uint8*>(src->pixels) + (sy + row) * src->pitch + sx * 4;
		Uint8* to = static_cast<Uint8*>(dst->pixels) + (dy + row) * dst->pitch + dx * 4;
		std::memcpy(to, from, 16 * 4);
	}
}

// The compiled tile numbers of a copy's "tiles", in order.
std::vector<int> copy_numbers(const zml::node& copy)
{
	// Order and repeats are kept: "+5|+9|+5" gives 5, 9, 5. Callers that count slots must remove
	// the repeats themselves.
	std::vector<int> numbers;
	for (const std::string& text : split(copy["tiles"].str(), '|', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		ASSERT_EQ(text[0], '+');
		numbers.push_back(std::atoi(text.c_str() + 1));
	}
	return numbers;
}

// Takes its vector by value because it sorts it; 5, 9, 5 counts as 2.
int distinct_count(std::vector<int> v)
{
	std::sort(v.begin(), v.end());
	return int(std::unique(v.begin(), v.end()) - v.begin());
}

// Works in two stages, first giving every copy a sheet by counting slots, then drawing the cells
// and rewriting each copy to name its slots. Both stages must count alike, or a sheet would run
// past its 4096 slots. The caller holds the tile lock.
bool pack_compiled_tiles(int* sheets_written, file_set& outputs)
{
	compiled_tiles_internal::records& rec = compiled_tiles_internal::get();

	// Sheets are filled by slots: a copy takes one slot per distinct cell.
	std::map<int, int> slots_of_zorder;
	for (const auto& entry : rec.copy_zorders) {
		// Repeats are removed within a copy only; a cell used by two copies counts twice, just as
		// the drawing below gives each copy its own slots.
		slots_of_zorder[entry.second] += distinct_count(copy_numbers(*entry.first));
	}
	std::vector<int> sheet_use;
	std::map<int, int> sheet_of_zorder;
	for (const auto& entry : slots_of_zorder) {
		if (entry.second > sheet_slots) {
			std::cerr << "COMPILED TILES OF ZORDER " << entry.first << " NEED " << entry.second
			          << " SLOTS, MORE THAN A SHEET'S " << sheet_slots << "\n";
			return false;
		}
		std::size_t s = 0;
		// First fit, and a zorder is never split. With 4000 slots used on sheet 0, a zorder
		// needing 200 would make 4200, so it moves on to the next sheet with room or opens a new
		// one.
		while (s < sheet_use.size() && sheet_use[s] + entry.second > sheet_slots) {
			++s;
		}
		if (s == sheet_use.size()) {
			sheet_use.push_back(0);
		}
		sheet_use[s] += entry.second;
		sheet_of_zorder[entry.first] = int(s);
	}
	// Copies no level placed (a tile no level uses, a palette no level asks for) still load with their
	// definition file: they get slots too, after every placed copy, wherever one fits, so that each
	// names a sheet that is written and shows its own cells.
	std::map<const zml::node*, int> sheet_of_unplaced;
	for (const zml::node_ptr& node : rec.nodes) {
		if (rec.copy_zorders.count(node) != 0) {
			continue;
		}
		const int need = distinct_count(copy_numbers(*node));
		if (need > sheet_slots) {
			std::cerr << "A COMPILED TILE NEEDS " << need << " SLOTS, MORE THAN A SHEET'S " << sheet_slots << "\n";
			return false;
		}
		std::size_t s = 0;
		while (s < sheet_use.size() && sheet_use[s] + need > sheet_slots) {
			++s;
		}
		if (s == sheet_use.size()) {
			sheet_use.push_back(0);
		}
		sheet_use[s] += need;
		sheet_of_unplaced[node.get()] = int(s);
	}
	std::cerr << "NUM_TILES: " << rec.copy_zorders.size() << " / " << sheet_slots << "\n";

	// Compiled tile numbers start at 1, so the highest equals the size of ids. With 64 ids, number
	// 64 falls in row 1 and the height is 64 / 64 * 16 + 16 = 32.
	const surface all_cells = graphics::create_engine_surface(sheet_side, int(rec.ids.size() / 64) * 16 + 16);
	if (!all_cells) {
		return false;
	}
	for (const auto& entry : rec.ids) {
		const std::string& image = std::get<0>(entry.first);
		const int palette = std::get<1>(entry.first);
		const int cell = std::get<2>(entry.first);
		const int m = entry.second;
		const surface loaded = surface_cache::get(image);
		if (!loaded) {
			std::cerr << "COULD NOT LOAD TILE SHEET '" << image
			          << "' FOR COMPILING; ITS CELLS ARE LEFT EMPTY\n";
			continue;
		}
		surface s = graphics::convert_to_engine_format(loaded);
		// Palette -1 stands for the plain cell and skips the mapping.
		if (s && palette >= 0) {
			s = map_palette(s, palette);
		}
		// Cells are numbered along the longer side of the sheet: at 512 by 256 there are 32 to a
		// row, and cell 33 starts at (16, 16).
		const int per_row = s ? std::max(s->w, s->h) / 16 : 0;
		const int sx = per_row > 0 ? (cell % per_row) * 16 : 0;
		const int sy = per_row > 0 ? (cell / per_row) * 16 : 0;
		// The per_row test comes first because it is also 0 for a failed conversion, and s must
		// not be dereferenced then.
		if (per_row <= 0 || cell < 0 || sx + 16 > s->w || sy + 16 > s->h) {
			std::cerr << "CELL " << cell << " LIES OUTSIDE TILE SHEET '" << image << "'; IT IS LEFT EMPTY\n";
			continue;
		}
		copy_cell(s, sx, sy, all_cells, (m % 64) * 16, (m / 64) * 16);
	}
	// Done once on the collected cells, after palette mapping and before any cell goes to a sheet,
	// so the sheets receive the finished pixels.
	graphics::apply_transparent_key_colors(all_cells);

	std::vector<surface> sheets(sheet_use.size());
	std::vector<int> next_slot(sheet_use.size(), 0);
	// Copies take their slots in compiled index order, the placed ones first, so a compile of the
	// same data always gives the same sheets.
	std::vector<std::pair<const zml::node_ptr*, int>> in_order;
	for (const zml::node_ptr& node : rec.nodes) {
		const auto placed = rec.copy_zorders.find(node);
		if (placed != rec.copy_zorders.end()) {
			in_order.push_back(std::make_pair(&node, sheet_of_zorder[placed->second]));
		}
	}
	for (const zml::node_ptr& node : rec.nodes) {
		const auto unplaced = sheet_of_unplaced.find(node.get());
		if (unplaced != sheet_of_unplaced.end()) {
			in_order.push_back(std::make_pair(&node, unplaced->second));
		}
	}
	for (const auto& entry : in_order) {
		zml::node& copy = **entry.first;
		const int s = entry.second;
		if (!sheets[std::size_t(s)]) {
			sheets[std::size_t(s)] = graphics::create_engine_surface(sheet_side, sheet_side);
			if (!sheets[std::size_t(s)]) {
				return false;
			}
		}
		// Maps a compiled tile number to its slot for this copy alone, so a repeated cell is drawn
		// once and named twice.
		std::map<int, int> slot_of;
		std::vector<std::string> slots;
		for (int m : copy_numbers(copy)) {
			auto it = slot_of.find(m);
			if (it == slot_of.end()) {
				const int slot = next_slot[std::size_t(s)]++;
				it = slot_of.insert(std::make_pair(m, slot)).first;
				// A number outside the collected cells still uses up its slot, which stays blank,
				// so the slot count agrees with the earlier sum. Slot 65 lands at (16, 16).
				if (m >= 0 && (m / 64) * 16 + 16 <= all_cells->h) {
					copy_cell(all_cells, (m % 64) * 16, (m / 64) * 16, sheets[std::size_t(s)],
					          (slot % 64) * 16, (slot / 64) * 16);
				}
			}
			slots.push_back("+" + std::to_string(it->second));
		}
		// From here on the copy holds slot numbers of its sheet in place of compiled tile numbers,
		// so everything that needs the old numbers has to run before this.
		copy.set_attr("tiles", zml::value(join(slots, '|')));
		copy.set_attr("image", zml::value("tiles-compiled-" + std::to_string(s) + ".png"));
	}

	std::error_code ec;
	std::filesystem::create_directories("images", ec);
	for (std::size_t i = 0; i < sheets.size(); ++i) {
		const std::string path = "images/tiles-compiled-" + std::to_string(i) + ".png";
		std::string bytes;
		if (!sheets[i] || encode_png(sheets[i].get(), -1, bytes) != 0) {
			std::cerr << "ERROR: could not write file: " << path << ": " << SDL_GetError() << "\n";
			return false;
		}
		// stage names the file and the reason when it fails.
		if (!outputs.stage(path, bytes)) {
			return false;
		}
		++*sheets_written;
	}
	return true;
}

} // namespace

namespace compiled_tiles_internal
{

records& get()
{
	// Allocated once and never deleted, so the records outlive other static objects that may still
	// use them while the process ends.
	static records* r = new records;
	return *r;
}

// Assigns over the one records object, so references from get() stay valid, but indexes that
// existing definitions hold no longer match any record.
void reset()
{
	tile_tables::lock l;
	get() = records();
}

} // namespace compiled_tiles_internal

bool level_object::write_compiled_index(char* buf) const
{
	int value = tile_index_;
	if (current_palettes_ != 0) {
		int p = 0;
		// Ends because the mask is not 0. The lowest set bit picks the palette when several are
		// set.
		while (!(current_palettes_ & (std::uint32_t(1) << p))) {
			++p;
		}
		std::vector<int> ids;
		get_palettes_recognized(ids);
		const auto it = std::find(ids.begin(), ids.end(), p);
		ASSERT_LOG(it != ids.end(), "PALETTE NOT FOUND: " << p);
		// The plain copy comes first, then the palettes in recognized order. With tile_index_ 130,
		// palettes 2 and 5 and bit 5 set, the value is 130 + 1 + 1 = 132, written "024".
		value = tile_index_ + 1 + int(it - ids.begin());
	}
	// Checked before encoding because encode_index would wrap around. The buffer still gets a
	// valid terminated string.
	if (value >= max_compiled_index) {
		std::strcpy(buf, "000");
		return false;
	}
	const std::string text = compiled_tiles::encode_index(value < 0 ? 0 : value);
	// Copies the terminator too, so buf must have room for four characters.
	std::memcpy(buf, text.c_str(), 4);
	return true;
}

// Returns null when obj itself serves the zorder, otherwise the separate definition made for it.
// If zorders 5, 10, 5, 10 are recorded, the results are null, a new copy, null and that same copy.
const_level_object_ptr level_object::record_zorder(const const_level_object_ptr& obj, int zorder)
{
	tile_tables::lock l;
	compiled_tiles_internal::records& rec = compiled_tiles_internal::get();
	const level_object& d = *obj;
	ASSERT_LOG(d.tile_index_ >= 0 && std::size_t(d.tile_index_) < rec.sources.size(),
	           "record_zorder of a definition without compiled copies");
	// Held by its own pointer, not by a reference into sources, so it survives growth of that
	// vector while the new definition is built.
	const zml::const_node_ptr source = rec.sources[std::size_t(d.tile_index_)];
	const auto known = std::find(d.zorders_.begin(), d.zorders_.end(), zorder);
	if (known != d.zorders_.end()) {
		// The first zorder recorded belongs to the original definition; later ones have their own
		// entry in zorder_copies.
		if (known == d.zorders_.begin()) {
			return const_level_object_ptr();
		}
		const auto it = rec.zorder_copies.find(std::make_pair(source, zorder));
		return it == rec.zorder_copies.end() ? const_level_object_ptr() : it->second;
	}
	d.zorders_.push_back(zorder);
	if (d.zorders_.size() == 1) {
		for (int k = 0; k < number_of_copies(d); ++k) {
			// All palette copies get the zorder, since the palette is chosen only when the index
			// is written.
			rec.copy_zorders[rec.nodes[std::size_t(d.tile_index_ + k)]] = zorder;
		}
		return const_level_object_ptr();
	}
	// The copy for another zorder accepts the palettes of the original, which
	// may have come from its tile file's scope, so its indexes line up.
	level_object_ptr c;
	{
		palette_scope scope(d.palettes_recognized_);
		c.reset(new level_object(source));
	}
	c->zorders_.push_back(zorder);
	rec.zorder_copies[std::make_pair(source, zorder)] = c;
	for (int k = 0; k < number_of_copies(*c); ++k) {
		rec.copy_zorders[rec.nodes[std::size_t(c->tile_index_ + k)]] = zorder;
	}
	return c;
}

// With a caller's file set the files are only staged there and the caller commits them; without
// one they are committed here, after every stage has succeeded.
bool level_object::write_compiled(compiled_files* written, file_set* into)
{
	file_set own("data/compiled");
	file_set& outputs = into ? *into : own;
	tile_tables::lock l;
	if (compiled_tiles_internal::get().nodes.size() > std::size_t(max_compiled_index)) {
		std::cerr << "MORE COMPILED TILES THAN THREE CHARACTERS CAN NAME: "
		          << compiled_tiles_internal::get().nodes.size() << "\n";
		return false;
	}
	compiled_files counted;
	compiled_files& out = written ? *written : counted;
	out = compiled_files();
	// Has to run before the definition files are written, because it gives the copies their final
	// "tiles" and "image" attributes.
	if (!pack_compiled_tiles(&out.sheets, outputs)) {
		return false;
	}
	compiled_tiles_internal::records& rec = compiled_tiles_internal::get();
	std::error_code ec;
	std::filesystem::create_directories("data/compiled/tiles", ec);
	const std::size_t n = rec.nodes.size();
	// Each file holds 64 definitions: 130 nodes give files 0 and 1 full and file 2 with two. The
	// bound is inclusive, so a multiple of 64, zero included, ends with an empty file.
	for (std::size_t f = 0; f <= n / 64; ++f) {
		zml::node_ptr root(new zml::node("tiles"));
		for (std::size_t i = 64 * f; i < 64 * f + 64 && i < n; ++i) {
			root->add_child(zml::deep_copy(rec.nodes[i]));
		}
		if (!outputs.stage("data/compiled/tiles/" + std::to_string(f) + ".cfg", zml::output(root))) {
			return false;
		}
		++out.definition_files;
	}
	return into != nullptr || own.commit();
}

const_level_object_ptr level_object::get_compiled(const char* chars)
{
	tile_tables::lock l;
	compiled_tiles_internal::records& rec = compiled_tiles_internal::get();
	const int index = compiled_tiles::decode_index(chars);
	// The digits are never negative, so neither is the index, and the cast keeps its value.
	if (std::size_t(index) < rec.cache.size() && rec.cache[std::size_t(index)]) {
		return rec.cache[std::size_t(index)];
	}
	// The first two characters name the file and the third the place in it: "024" is child 4 of
	// file 2, index 132. The whole file is cached at once, so its neighbours need no further
	// parse.
	const int file = digit(chars[0]) * 64 + digit(chars[1]);
	const std::string path = "data/compiled/tiles/" + std::to_string(file) + ".cfg";
	if (file_exists(path)) {
		const zml::node_ptr root = zml::parse_zml_from_file(path);
		std::size_t k = 0;
		for (const zml::node_ptr& child : root->children()) {
			const std::size_t i = std::size_t(file) * 64 + k++;
			if (i >= rec.cache.size()) {
				rec.cache.resize(i + 64);
			}
			rec.cache[i].reset(new level_object(child));
		}
	}
	// A missing file and a file with too few children both end here.
	if (std::size_t(index) >= rec.cache.size() || !rec.cache[std::size_t(index)]) {
		const std::string message =
		    "COULD NOT LOAD COMPILED TILE: " + std::string(chars, 3) + " -> " + std::to_string(index);
		assert_internal::write_data_error(message);
		throw tile_data_error(message);
	}
	return rec.cache[std::size_t(index)];
}

namespace compiled_tiles
{

int decode_index(const char* chars)
{
	return digit(chars[0]) * 4096 + digit(chars[1]) * 64 + digit(chars[2]);
}

// The index must not be negative, as the remainders would then give negative subscripts. Values
// from 262144 up wrap around, so callers check the range first.
std::string encode_index(int index)
{
	std::string s(3, '0');
	s[0] = alphabet[(index / 4096) % 64];
	s[1] = alphabet[(index / 64) % 64];
	s[2] = alphabet[index % 64];
	return s;
}

// Reads "~024|005,,\n010" from base (0, 0) as tile 132 mirrored and tile 5, both at (0, 0), then
// tile 64 at (0, 32). Stacked tiles share a place because '|' does not move x.
void read_row(const zml::const_node_ptr& row, std::vector<level_tile>& tiles, std::size_t& cursor)
{
	const int base_x = std::atoi(row->attr("x").str().c_str());
	const int base_y = std::atoi(row->attr("y").str().c_str());
	const int zorder = std::atoi(row->attr("zorder").str().c_str());
	const std::string& text = row->attr("tiles").str();
	int x = base_x;
	int y = base_y;
	std::size_t i = 0;
	while (i < text.size()) {
		const char c = text[i];
		if (c == '|') {
			++i;
			continue;
		}
		if (c == ',') {
			x += 32;
			++i;
			continue;
		}
		if (c == '\n') {
			y += 32;
			x = base_x;
			++i;
			continue;
		}
		if (cursor >= tiles.size()) {
			row_error("NOT ENOUGH COMPILED TILES REPORTED");
		}
		level_tile& t = tiles[cursor];
		t.x = x;
		t.y = y;
		t.zorder = zorder;
		t.face_right = false;
		t.draw_flag = false;
		if (c == '~') {
			t.face_right = true;
			++i;
		}
		// Tested after the mirror mark is skipped, so "~02" is refused too.
		if (text.size() - i < 3) {
			row_error("ILLEGAL TILE FOUND");
		}
		t.object = level_object::get_compiled(text.c_str() + i);
		i += 3;
		// Advances only once the definition has loaded, so after an exception cursor still points
		// at the tile that failed.
		++cursor;
	}
}

int write_rows(const std::vector<level_tile>& tiles, std::uint32_t palette_mask,
               std::vector<zml::node_ptr>& rows)
{
	level_object::set_current_palette(palette_mask);
	std::string text;
	int count = 0;
	int zorder = INT_MIN;
	int base_x = 0, base_y = 0, cursor_x = 0, cursor_y = 0;
	const auto close_group = [&]() {
		// No row is made for a zorder whose tiles were all left out, nor before the first group.
		if (text.empty()) {
			return;
		}
		zml::node_ptr row(new zml::node("compiled_tiles"));
		row->set_attr("zorder", zml::value(std::to_string(zorder)));
		row->set_attr("x", zml::value(std::to_string(base_x)));
		row->set_attr("y", zml::value(std::to_string(base_y)));
		row->set_attr("tiles", zml::value(text));
		rows.push_back(row);
	};
	for (std::size_t n = 0; n < tiles.size(); ++n) {
		const level_tile& t = tiles[n];
		if (t.draw_flag && t.object->solid().empty()) {
			continue;
		}
		if (t.zorder != zorder) {
			close_group();
			text.clear();
			zorder = t.zorder;
			base_x = t.x;
			base_y = t.y;
			// Scans the whole group because tiles are sorted by y before x, so a later line may
			// start further left than the first tile.
			for (std::size_t j = n; j < tiles.size() && tiles[j].zorder == zorder; ++j) {
				base_x = std::min(base_x, tiles[j].x);
				base_y = std::min(base_y, tiles[j].y);
			}
			cursor_x = base_x;
			cursor_y = base_y;
		}
		bool new_line = false;
		while (t.y > cursor_y) {
			text += "\n";
			cursor_y += 32;
			new_line = true;
		}
		if (new_line) {
			// Matches the reader, which returns to the base x at each newline. From base (0, 0), a
			// tile at (64, 32) is preceded by "\n,,".
			cursor_x = base_x;
		}
		while (t.x > cursor_x) {
			text += ",";
			cursor_x += 32;
		}
		// The cursor moves in steps of 32, so a tile at y 40 over base 0 overshoots to 64 and is
		// reported; so is a tile that comes out of sort order.
		if (cursor_y != t.y) {
			row_error("last_y != tiles_[n].y: " + std::to_string(cursor_y) + " != " + std::to_string(t.y));
		}
		if (cursor_x != t.x) {
			row_error("last_x != tiles_[n].x: " + std::to_string(cursor_x) + " != " + std::to_string(t.x));
		}
		std::size_t j = n;
		for (; j < tiles.size() && tiles[j].x == t.x && tiles[j].y == t.y && tiles[j].zorder == t.zorder;
		     ++j) {
			if (j != n) {
				text += "|";
			}
			// Every mirrored reference carries its own mark, so that each
			// tile of a stack reads back with its own facing.
			if (tiles[j].face_right) {
				text += "~";
			}
			char buf[4];
			if (!tiles[j].object->write_compiled_index(buf)) {
				row_error("compiled tile index of '" + tiles[j].object->id() +
				          "' does not fit in three characters");
			}
			text += buf;
			++count;
		}
		// Steps back to the last tile of the stack, as the loop's own increment moves on to the
		// next cell.
		n = j - 1;
		text += ",";
		cursor_x += 32;
	}
	// The loop closes a group only when the next one begins, so the last is closed here.
	close_group();
	return count;
}

} // namespace compiled_tiles
