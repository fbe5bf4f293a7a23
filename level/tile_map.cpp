// One tile layer: its grid of codes read from and written to markup, cell access, editing and variations.
#include "level/tile_map.hpp"
#include "level/tile_map_internal.hpp"
#include "level/tile_tables_internal.hpp"

#include "core/string_utils.hpp"
#include "core/utils.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{

std::string trim_isspace(const std::string& s)
{
	std::string::size_type b = 0;
	std::string::size_type e = s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
		++b;
	}
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
		--e;
	}
	return s.substr(b, e - b);
}

tile_map::unique_tile make_unique_tile(const std::string& code)
{
	tile_map::unique_tile t;
	std::memset(t.code, 0, sizeof(t.code));
	std::memcpy(t.code, code.data(), std::min<std::size_t>(code.size(), 4));
	return t;
}

void read_int_attr(const zml::node& n, const char* key, int& member)
{
	const std::string& s = n[key].str();
	if (!s.empty()) {
		member = std::atoi(s.c_str());
	}
}

// Rows at line feeds (empty ones kept), numbers at commas, each read as atoi reads.
std::vector<std::vector<int>> read_rows_of_ints(const std::string& text)
{
	std::vector<std::vector<int>> rows;
	if (text.empty()) {
		return rows;
	}
	for (const std::string& line : split(text, '\n', 0)) {
		std::vector<int> row;
		if (!line.empty()) {
			for (const std::string& piece : split(line, ',', 0)) {
				row.push_back(std::atoi(piece.c_str()));
			}
		}
		rows.push_back(row);
	}
	return rows;
}

// A code of the tiles text on the given row that no tile can have: said with the file and the line it
// is written on, the code quoted by its start (a cell may be megabytes long).
[[noreturn]] void too_long_code(const zml::value& tiles, std::size_t row, const std::string& code)
{
	const std::string place = tiles.filename() && !tiles.filename()->empty()
	                              ? *tiles.filename() + " line " + std::to_string(tiles.line() + row) + ": "
	                              : std::string();
	const std::string message = place + "TILE PATTERN IS TOO LONG: " + message_quote(code);
	std::cerr << message + "\n";
	throw tile_data_error(message);
}

} // namespace

std::string tile_map::unique_tile::text() const
{
	return std::string(code, strnlen(code, 4));
}

tile_map::tile_map()
    : x_(0), y_(0), x_speed_(100), y_speed_(100), zorder_(0), unique_tiles_(1, make_unique_tile("")),
      pattern_generation_(-1)
{
	unique_tiles_[0].matched_handles.push_back(get_regex_from_pool(""));
	// The layer holds one reference on itself, so that formula values naming it
	// (a filter's "tiles") never destroy it; only its owner does.
	add_ref();
}

tile_map::tile_map(const tile_map& o)
    : game_logic::formula_callable(o), x_(o.x_), y_(o.y_), x_speed_(o.x_speed_), y_speed_(o.y_speed_),
      zorder_(o.zorder_), map_(o.map_), unique_tiles_(o.unique_tiles_),
      relevant_multi_patterns_(o.relevant_multi_patterns_), relevant_patterns_(o.relevant_patterns_),
      pattern_generation_(o.pattern_generation_), variations_(o.variations_)
{
	add_ref();
}

tile_map::tile_map(const zml::const_node_ptr& node) : tile_map()
{
	tile_tables::lock l;
	const zml::node& n = *node;
	read_int_attr(n, "x", x_);
	read_int_attr(n, "y", y_);
	read_int_attr(n, "x_speed", x_speed_);
	read_int_attr(n, "y_speed", y_speed_);
	read_int_attr(n, "zorder", zorder_);

	for (const std::string& code : split(n["unique_tiles"].str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		const auto& index = tile_map_internal::get().index;
		const auto it = index.find(code);
		if (it == index.end()) {
			continue;
		}
		// A copy: loading a file does not change the index, but stay independent of it.
		const std::vector<std::string> files = it->second;
		for (const std::string& file : files) {
			load(file);
		}
	}

	const zml::value& tiles = n["tiles"];
	for (const std::string& line : split(tiles.str(), '\n', 0)) {
		map_.push_back(std::vector<int>());
		if (line.empty()) {
			continue;
		}
		for (const std::string& cell : split(line, ',', 0)) {
			// A code's text ends at its first zero byte, as unique_tile::text reads it.
			const std::string code = trim_isspace(cell.substr(0, cell.find('\0')));
			if (code.size() > 4) {
				too_long_code(tiles, map_.size() - 1, code);
			}
			int index = -1;
			for (std::size_t i = 0; i < unique_tiles_.size(); ++i) {
				if (unique_tiles_[i].text() == code) {
					index = int(i);
					break;
				}
			}
			if (index == -1) {
				index = int(unique_tiles_.size());
				unique_tiles_.push_back(make_unique_tile(code));
			}
			map_.back().push_back(index);
		}
	}
	// The writer writes the chosen variations; reading them back keeps them
	// across saving and loading a level.
	variations_ = read_rows_of_ints(n["variations"].str());
	rebuild_pattern_index();
	// A code that no tile pattern takes draws nothing and makes nothing solid: say which.
	for (const unique_tile& u : unique_tiles_) {
		if (!u.text().empty() && u.matched_handles.empty()) {
			zml::report_unreadable_value(zml::value(u.text(), n["tiles"].filename(), n["tiles"].line()),
			                             "a tile_map", "tile code", "no tile pattern takes it");
		}
	}
}

zml::node_ptr tile_map::write() const
{
	zml::node_ptr res(new zml::node("tile_map"));
	res->set_attr("x", zml::value(std::to_string(x_)));
	res->set_attr("y", zml::value(std::to_string(y_)));
	res->set_attr("x_speed", zml::value(std::to_string(x_speed_)));
	res->set_attr("y_speed", zml::value(std::to_string(y_speed_)));
	res->set_attr("zorder", zml::value(std::to_string(zorder_)));

	std::string tiles;
	std::vector<std::string> written;
	for (const std::vector<int>& row : map_) {
		tiles += "\n";
		std::size_t len = row.size();
		while (len > 2 && row[len - 1] == 0) {
			--len;
		}
		std::string line;
		for (std::size_t i = 0; i < len; ++i) {
			if (i > 0) {
				line += ",";
			}
			const std::string code = unique_tiles_[std::size_t(row[i])].text();
			line += code;
			written.push_back(code);
		}
		// A row that writes no character (no cells, or one empty cell) would be
		// an empty line, which the markup trims away when it is first or last:
		// a lone comma keeps the row. It reads back as empty cells, so the
		// empty code is listed as a reload and save would list it.
		if (line.empty()) {
			line = ",";
			written.push_back(std::string());
		}
		tiles += line;
	}
	std::sort(written.begin(), written.end());
	written.erase(std::unique(written.begin(), written.end()), written.end());

	std::string variations;
	for (const std::vector<int>& row : variations_) {
		variations += "\n";
		if (row.empty()) {
			variations += ",";
			continue;
		}
		for (std::size_t i = 0; i < row.size(); ++i) {
			if (i > 0) {
				variations += ",";
			}
			variations += std::to_string(row[i]);
		}
	}
	res->set_attr("unique_tiles", zml::value(join(written, ',')));
	res->set_attr("tiles", zml::value(tiles));
	res->set_attr("variations", zml::value(variations));
	return res;
}

const char* tile_map::key_outside_level_coordinates() const
{
	const auto outside = [](std::int64_t v) { return v < -max_coordinate || v > max_coordinate; };
	if (outside(x_)) {
		return "x";
	}
	if (outside(y_)) {
		return "y";
	}
	// The last pixel of the grid's last cell.
	if (outside(x_ + 32 * std::int64_t(columns()) - 1) || outside(y_ + 32 * std::int64_t(map_.size()) - 1)) {
		return "tiles";
	}
	return nullptr;
}

std::size_t tile_map::columns() const
{
	std::size_t columns = 0;
	for (const std::vector<int>& row : map_) {
		columns = std::max(columns, row.size());
	}
	return columns;
}

std::size_t tile_map::painted_cells() const
{
	std::size_t painted = 0;
	for (const std::vector<int>& row : map_) {
		for (const int cell : row) {
			// Entry 0 is the empty code, and no other entry has its text.
			painted += cell != 0;
		}
	}
	return painted;
}

const tile_map::unique_tile& tile_map::unique_at(int col, int row) const
{
	if (row < 0 || col < 0 || std::size_t(row) >= map_.size() ||
	    std::size_t(col) >= map_[std::size_t(row)].size()) {
		return unique_tiles_[0];
	}
	return unique_tiles_[std::size_t(map_[std::size_t(row)][std::size_t(col)])];
}

std::string tile_map::get_tile(int row, int col) const
{
	return unique_at(col, row).text();
}

const tile_map::unique_tile& tile_map::get_unique_tile(int row, int col) const
{
	return unique_at(col, row);
}

int tile_map::get_variation(int col, int row) const
{
	if (row < 0 || col < 0 || std::size_t(row) >= variations_.size() ||
	    std::size_t(col) >= variations_[std::size_t(row)].size()) {
		return 0;
	}
	return variations_[std::size_t(row)][std::size_t(col)];
}

std::string tile_map::get_tile_from_pixel_pos(int x, int y) const
{
	// Floored: a point less than a cell left of or above a map that lies off the
	// 32-pixel grid is outside it, not in its first cell.
	const int col = floor_div(x - x_, 32);
	const int row = floor_div(y - y_, 32);
	if (col < 0 || row < 0) {
		return std::string();
	}
	return get_tile(row, col);
}

int tile_map::get_unique_tile_index(const std::string& code)
{
	tile_tables::lock l;
	return get_unique_tile_index_locked(code);
}

int tile_map::get_unique_tile_index_locked(const std::string& code)
{
	for (std::size_t i = 0; i < unique_tiles_.size(); ++i) {
		if (unique_tiles_[i].text() == code) {
			return int(i);
		}
	}
	unique_tiles_.push_back(make_unique_tile(code));
	rebuild_pattern_index();
	return int(unique_tiles_.size()) - 1;
}

bool tile_map::set_tile(int x, int y, const std::string& text, edit_log* log)
{
	tile_tables::lock l;
	const auto note = [log](edit_log::step_kind kind, int a, int b = 0, int c = 0) {
		if (log) {
			log->steps_.push_back(edit_log::step{kind, a, b, c});
		}
	};
	if (text.empty()) {
		// Outside the grid, or past the end of its row, a cell reads as empty
		// already: erasing it must not grow the grid, which would be a change
		// written to the file with nothing to show for it.
		if (x < x_ || y < y_) {
			return false;
		}
		const std::size_t r = std::size_t((y - y_) / 32), c = std::size_t((x - x_) / 32);
		if (r >= map_.size() || c >= map_[r].size() ||
		    unique_tiles_[std::size_t(map_[r][c])].text().empty()) {
			return false;
		}
	}
	if (x < x_) {
		// Whole cells, so that a map off the grid keeps its offset and its cells.
		const int n = (x_ - x + 31) / 32;
		const int empty = get_unique_tile_index_locked("");
		for (std::vector<int>& row : map_) {
			row.insert(row.begin(), std::size_t(n), empty);
		}
		x_ -= n * 32;
		note(edit_log::GREW_LEFT, n);
	}
	int rows_above = 0;
	while (y < y_) {
		map_.insert(map_.begin(), std::vector<int>());
		y_ -= 32;
		++rows_above;
	}
	if (rows_above > 0) {
		note(edit_log::GREW_UP, rows_above);
	}
	const std::size_t col = std::size_t((x - x_) / 32);
	const std::size_t row = std::size_t((y - y_) / 32);
	if (row >= map_.size()) {
		note(edit_log::ROWS_ADDED, int(map_.size()));
		map_.resize(row + 1);
	}
	const int table = int(unique_tiles_.size());
	const int index = get_unique_tile_index_locked(text.substr(0, 3));
	if (int(unique_tiles_.size()) != table) {
		note(edit_log::TABLE_GREW, table);
	}
	std::vector<int>& cells = map_[row];
	if (col < cells.size() && cells[col] == index) {
		return false;
	}
	if (col >= cells.size()) {
		note(edit_log::ROW_LENGTHENED, int(row), int(cells.size()));
		cells.resize(col + 1, get_unique_tile_index_locked(""));
	}
	note(edit_log::CELL, int(row), int(col), cells[col]);
	cells[col] = index;
	if (row < variations_.size() && col < variations_[row].size()) {
		note(edit_log::VARIATION, int(row), int(col), variations_[row][col]);
		variations_[row][col] = 0;
	}
	return true;
}

void tile_map::undo_edits(const edit_log& log)
{
	tile_tables::lock l;
	for (auto s = log.steps_.rbegin(); s != log.steps_.rend(); ++s) {
		switch (s->kind) {
		case edit_log::GREW_LEFT:
			for (std::vector<int>& row : map_) {
				row.erase(row.begin(), row.begin() + s->a);
			}
			x_ += s->a * 32;
			break;
		case edit_log::GREW_UP:
			map_.erase(map_.begin(), map_.begin() + s->a);
			y_ += s->a * 32;
			break;
		case edit_log::ROWS_ADDED:
			map_.resize(std::size_t(s->a));
			break;
		case edit_log::TABLE_GREW:
			unique_tiles_.erase(unique_tiles_.begin() + s->a, unique_tiles_.end());
			rebuild_pattern_index();
			break;
		case edit_log::ROW_LENGTHENED:
			map_[std::size_t(s->a)].resize(std::size_t(s->b));
			break;
		case edit_log::CELL:
			map_[std::size_t(s->a)][std::size_t(s->b)] = s->c;
			break;
		case edit_log::VARIATION:
			variations_[std::size_t(s->a)][std::size_t(s->b)] = s->c;
			break;
		}
	}
}

int tile_map::get_variations(int x, int y)
{
	tile_tables::lock l;
	candidate_cache cache;
	const match m = get_matching_pattern(x - x_ / 32, y - y_ / 32, cache);
	return m.pattern ? int(m.pattern->variations.size()) : 0;
}

void tile_map::flip_variation(int x, int y, int delta)
{
	tile_tables::lock l;
	const int n = get_variations(x, y);
	if (n <= 1) {
		return;
	}
	const int col = x - x_ / 32;
	const int row = y - y_ / 32;
	// Left of or above the grid there is no cell to hold a variation.
	if (col < 0 || row < 0) {
		return;
	}
	if (std::size_t(row) >= variations_.size()) {
		variations_.resize(std::size_t(row) + 1);
	}
	std::vector<int>& cells = variations_[std::size_t(row)];
	if (std::size_t(col) >= cells.size()) {
		cells.resize(std::size_t(col) + 1, 0);
	}
	int v = cells[std::size_t(col)] + delta;
	while (v < 0) {
		v += n;
	}
	cells[std::size_t(col)] = v % n;
}

variant tile_map::get_value(const std::string& /*key*/) const
{
	return variant();
}
