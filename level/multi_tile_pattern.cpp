// Multi-tile patterns from markup (grid, labels, ranges, alternatives, check order) and the regex pool.
#include "level/multi_tile_pattern.hpp"

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "level/tile_tables_internal.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

#include <boost/regex.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

// Builds tile patterns from markup and compiles the expressions their cells are matched with. load
// appends one pattern per node to a shared list. The constructor builds the alternatives, parses
// the grid, expands ranges into tile definitions, joins definitions to cells by label, and last
// works out the order for checking the cells. Cells hold handles into a pool keyed by cell text,
// so comparing two expressions is comparing two pointers. The pool and the list are filled under
// tile_tables::lock.
struct regex_pool_entry {
	std::unique_ptr<boost::regex> re;
	bool negated = false;
};

namespace
{

// Cell texts are compiled once for the whole run and never freed; entries of
// a std::map keep their addresses, which are the handles.
std::map<std::string, regex_pool_entry>& regex_pool()
{
	static auto* pool = new std::map<std::string, regex_pool_entry>;
	return *pool;
}

std::deque<multi_tile_pattern>& pattern_list()
{
	static std::deque<multi_tile_pattern> list;
	return list;
}

// Writes the fault as an assertion line and refuses the pattern.
[[noreturn]] void pattern_error(const std::string& message)
{
	assert_internal::write_data_error(message);
	throw tile_data_error(message);
}

// A cell as written; ranges may still add labels to it before they are looked up for the final
// pattern_cell.
struct parsed_cell {
	std::string regex_text;
	std::vector<std::string> labels;
};

std::string trimmed(std::string s)
{
	return strip(s);
}

// Appends the cells row by row and returns the width, which the first line sets and the others
// must match. A cell is an expression followed by any number of labels: "x1->wall->moss" has
// arrows at 2 and 8, giving the expression "x1" and the labels "wall" and "moss".
int parse_pattern_cells(const std::string& text, std::vector<parsed_cell>& cells)
{
	int width = -1;
	for (const std::string& line : split(text, '\n', 0)) {
		const std::vector<std::string> pieces = split(line, ',', STRIP_PIECES);
		if (width == -1) {
			width = int(pieces.size());
		} else if (int(pieces.size()) != width) {
			pattern_error("Inconsistent multi_tile_pattern size in pattern " + text);
		}
		for (const std::string& piece : pieces) {
			parsed_cell cell;
			std::string::size_type arrow = piece.find("->");
			cell.regex_text = trimmed(piece.substr(0, arrow));
			while (arrow != std::string::npos) {
				const std::string::size_type next = piece.find("->", arrow + 2);
				const std::string::size_type end = next == std::string::npos ? piece.size() : next;
				cell.labels.push_back(trimmed(piece.substr(arrow + 2, end - arrow - 2)));
				arrow = next;
			}
			cells.push_back(cell);
		}
	}
	return width;
}

// Steps through the digits and then the letters, so the code after "19" is "1a" and not the
// character that follows '9'.
char advance_code_char(char c)
{
	return c == '9' ? 'a' : char(c + 1);
}

} // namespace

regex_handle get_regex_from_pool(const std::string& text)
{
	tile_tables::lock l;
	if (text.empty()) {
		static regex_pool_entry* empty_cell = [] {
			auto* e = new regex_pool_entry;
			e->re.reset(new boost::regex("^$"));
			return e;
		}();
		return regex_handle(empty_cell);
	}
	regex_pool_entry& entry = regex_pool()[text];
	// An expression that throws leaves its entry in the map with a null re, so this test makes the
	// next call compile again instead of returning a handle without an expression.
	if (!entry.re) {
		if (text[0] == '!') {
			entry.re.reset(new boost::regex(text.substr(1)));
			entry.negated = true;
		} else {
			entry.re.reset(new boost::regex(text));
			entry.negated = false;
		}
	}
	return regex_handle(&entry);
}

bool regex_handle::matches(const std::string& code) const
{
	// The comparison inverts the answer for a negated entry: with "!ab", the code "ab" gives true
	// != true, which is false, and "cd" gives true.
	return boost::regex_match(code, *entry_->re) != entry_->negated;
}

bool regex_handle::negated() const
{
	return entry_->negated;
}

void multi_tile_pattern::load(const zml::const_node_ptr& root)
{
	// The constructor and get_regex_from_pool take this lock again while it is held here, so it
	// has to allow nesting in one thread. If a node is refused, the patterns before it stay in the
	// list.
	tile_tables::lock l;
	for (const zml::const_node_ptr& child : zml::get_children(root, "multi_tile_pattern")) {
		pattern_list().push_back(multi_tile_pattern(child));
	}
}

void multi_tile_pattern::init(const zml::const_node_ptr& /*node*/)
{
	tile_tables::lock l;
	// References got from get_all end here. The regex pool is not emptied, so handles remain
	// valid.
	pattern_list().clear();
}

const std::deque<multi_tile_pattern>& multi_tile_pattern::get_all()
{
	return pattern_list();
}

const multi_tile_pattern& multi_tile_pattern::choose_random_alternative(unsigned n) const
{
	if (alternatives_.empty()) {
		return *this;
	}
	// The pattern itself counts as the last choice: with two alternatives, n % 3 gives 0 or 1 for
	// an alternative and 2 for the pattern.
	const std::size_t k = n % (alternatives_.size() + 1);
	return k == alternatives_.size() ? *this : *alternatives_[k];
}

void multi_tile_pattern::all_tiles(std::vector<const_level_object_ptr>& out) const
{
	for (const pattern_cell& cell : tiles_) {
		for (const cell_tile& t : cell.tiles) {
			if (t.tile) {
				out.push_back(t.tile);
			}
		}
	}
	for (const auto& alt : alternatives_) {
		alt->all_tiles(out);
	}
}

multi_tile_pattern::multi_tile_pattern(const zml::const_node_ptr& node) : width_(0), height_(0), chance_(100)
{
	tile_tables::lock l;
	id_ = node->attr("id").str();
	if (!node->attr("chance").str().empty()) {
		chance_ = std::atoi(node->attr("chance").str().c_str());
	}
	// Ranges add generated children below, so they work on a copy and the caller's node stays as
	// it was.
	const zml::node_ptr work = zml::deep_copy(node);

	for (const zml::const_node_ptr& alt : zml::get_children(zml::const_node_ptr(work), "alternative")) {
		// An alternative starts from the outer pattern's attributes, such as its grid, with its
		// own content merged over them, and is then read as a complete pattern. Ranges have not
		// been expanded yet at this point.
		zml::node_ptr merged(new zml::node("multi_tile_pattern"));
		zml::copy_attributes(work, merged);
		zml::merge_over(alt, merged);
		alternatives_.push_back(boost::shared_ptr<multi_tile_pattern>(new multi_tile_pattern(merged)));
	}

	std::vector<parsed_cell> cells;
	width_ = parse_pattern_cells(work->attr("pattern").str(), cells);
	height_ = int(cells.size()) / width_;
	std::vector<std::vector<std::string>> extra_labels(cells.size());
	std::map<std::string, zml::node_ptr> set_aside;

	for (const zml::const_node_ptr& range : zml::get_children(node, "range")) {
		const std::string& from = range->attr("from").str();
		const std::string& to = range->attr("to").str();
		if (from.empty()) {
			pattern_error("MTP " + id_ + " DOES NOT HAVE from SPECIFIED IN RANGE: " + zml::output(range));
		}
		if (to.empty()) {
			pattern_error("MTP " + id_ + " DOES NOT HAVE to SPECIFIED IN RANGE");
		}
		const bool has_zorder = !range->attr("zorder").str().empty();
		const std::string& codes = range->attr("tiles").str();
		if (codes.size() != 2) {
			pattern_error("In range for MTP " + id_ + " the tiles attribute is not in the correct format");
		}
		const std::string where = "In multi_tile_pattern range specification for " + id_ + " the cell ";
		int from_index = -1;
		int to_index = -1;
		for (std::size_t i = 0; i < cells.size(); ++i) {
			for (const std::string& label : cells[i].labels) {
				if (label == from) {
					if (from_index != -1) {
						pattern_error(where + label + " is ambiguous since it appears multiple times");
					}
					from_index = int(i);
				}
				if (label == to) {
					if (to_index != -1 && label != from) {
						pattern_error(where + label + " is ambiguous since it appears multiple times");
					}
					to_index = int(i);
				}
			}
		}
		if (from_index == -1) {
			pattern_error(where + "'" + from + "' was not found");
		}
		if (to_index == -1) {
			pattern_error(where + to + " was not found");
		}
		// Equal indexes fail as well, so a range has to span at least two cells.
		if (to_index <= from_index) {
			pattern_error(where + to + " comes before the cell " + from);
		}

		// The first character of the code counts rows and the second columns, starting afresh in
		// each row: "18" over two rows of three gives 18, 19, 1a, then 28, 29, 2a.
		char row_char = codes[0];
		for (int row = from_index / width_; row <= to_index / width_; ++row) {
			char col_char = codes[1];
			for (int col = from_index % width_; col <= to_index % width_; ++col) {
				const std::size_t index = std::size_t(row * width_ + col);
				const std::string code = std::string(1, row_char) + col_char;
				col_char = advance_code_char(col_char);
				for (const std::string& label : cells[index].labels) {
					const std::string name = has_zorder ? label + "_zorder" : label;
					if (has_zorder) {
						// Kept aside because the labels of this cell are being walked, and because
						// a later range would otherwise find the new names and generate
						// definitions for them too.
						extra_labels[index].push_back(name);
					}
					zml::node_ptr generated(new zml::node(name));
					zml::merge_over(range, generated);
					generated->erase_attr("from");
					generated->erase_attr("to");
					generated->set_attr("tiles", zml::value(code));
					// A child of this name already in the copy is not replaced. The generated node
					// waits in set_aside until the definitions are read, where the child is merged
					// over it; a further clash on the same name is an error.
					if (!work->get_child(name)) {
						work->add_child(generated);
					} else if (set_aside.count(name)) {
						pattern_error("IN CALCULATING RANGE FOR MTP " + id_ + " TILE " + name +
						              " APPEARS MULTIPLE TIMES");
					} else {
						set_aside[name] = generated;
					}
				}
			}
			row_char = advance_code_char(row_char);
		}
	}
	for (std::size_t i = 0; i < cells.size(); ++i) {
		cells[i].labels.insert(cells[i].labels.end(), extra_labels[i].begin(), extra_labels[i].end());
	}

	std::map<std::string, const_level_object_ptr> defs;
	std::map<std::string, int> zorders;
	// A copy of the list: reading may not disturb the children being walked.
	const zml::node::child_list children = work->children();
	for (zml::node_ptr child : children) {
		if (child->name() == "alternative" || child->name() == "range") {
			continue;
		}
		const auto aside = set_aside.find(child->name());
		if (aside != set_aside.end()) {
			zml::merge_over(child, aside->second);
			child = aside->second;
		}
		if (child->attr("image").str().empty()) {
			pattern_error("object node has no image\n" + zml::output(child) + "\n\n");
		}
		defs[child->name()] = const_level_object_ptr(new level_object(child));
		if (!child->attr("zorder").str().empty()) {
			zorders[child->name()] = std::atoi(child->attr("zorder").str().c_str());
		}
	}

	for (const parsed_cell& parsed : cells) {
		pattern_cell cell;
		cell.re = get_regex_from_pool(parsed.regex_text);
		for (const std::string& label : parsed.labels) {
			cell_tile t;
			const auto d = defs.find(label);
			// A label without a definition keeps its place in the cell with a null tile, which
			// all_tiles passes over.
			t.tile = d == defs.end() ? const_level_object_ptr() : d->second;
			const auto z = zorders.find(label);
			t.zorder = z == zorders.end() ? layer_zorder : z->second;
			cell.tiles.push_back(t);
		}
		tiles_.push_back(cell);
	}

	const regex_handle empty = get_regex_from_pool("");
	for (int y = 0; y < height_; ++y) {
		for (int x = 0; x < width_; ++x) {
			int run = 0;
			// Cells are added row by row, so back() is the left neighbour. A row a, a, a, b gets
			// the runs 0, 1, 2, 0.
			if (x > 0 && tile_at(x - 1, y).re == tile_at(x, y).re) {
				run = check_order_.back().run_length + 1;
			}
			check_order_.push_back(cell_check{x, y, run});
		}
	}
	// Longest runs come first, and the stable sort keeps reading order among equals: the row a, a,
	// a, b becomes third a, second a, first a, b.
	std::stable_sort(check_order_.begin(), check_order_.end(),
	                 [](const cell_check& a, const cell_check& b) { return a.run_length > b.run_length; });
	const auto handle_of = [this](const cell_check& c) { return tile_at(c.x, c.y).re; };
	// A cell that is not empty is brought to the front, even past longer runs of empty cells; a
	// pattern of empty cells alone stays as sorted.
	const auto first_nonempty = std::find_if(check_order_.begin(), check_order_.end(),
	                                         [&](const cell_check& c) { return handle_of(c) != empty; });
	if (first_nonempty != check_order_.end() && first_nonempty != check_order_.begin()) {
		const cell_check moved = *first_nonempty;
		check_order_.erase(first_nonempty);
		check_order_.insert(check_order_.begin(), moved);
	}
	// When the first two checks share an expression, each later cell with a different one is moved
	// to second place in turn. The order a, a, b, c becomes a, b, a, c and then a, c, b, a.
	if (check_order_.size() > 2 && handle_of(check_order_[0]) == handle_of(check_order_[1])) {
		for (std::size_t i = 2; i < check_order_.size(); ++i) {
			if (handle_of(check_order_[i]) != handle_of(check_order_[0])) {
				const cell_check moved = check_order_[i];
				check_order_.erase(check_order_.begin() + long(i));
				check_order_.insert(check_order_.begin() + 1, moved);
			}
		}
	}
}
