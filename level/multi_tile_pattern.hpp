// Multi-tile patterns: blocks of cells matched by regular expressions that place groups of tiles; the regex
// pool.
#pragma once

#include <boost/shared_ptr.hpp>

#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "level/level_object.hpp"
#include "zml/zml_fwd.hpp"

struct regex_pool_entry;

// One compiled cell expression of the regex pool with its negation: equal
// cell texts give equal handles, which are compared and ordered by identity.
class regex_handle
{
  public:
	regex_handle() : entry_(nullptr) {}
	explicit regex_handle(const regex_pool_entry* e) : entry_(e) {}

	// Whether the whole code matches (inverted for a negated handle), evaluated
	// now; the tile maps go through their match cache instead.
	bool matches(const std::string& code) const;
	bool negated() const;
	const regex_pool_entry* entry() const { return entry_; }

	friend bool operator==(regex_handle a, regex_handle b) { return a.entry_ == b.entry_; }
	friend bool operator!=(regex_handle a, regex_handle b) { return a.entry_ != b.entry_; }
	friend bool operator<(regex_handle a, regex_handle b)
	{
		return std::less<const void*>()(a.entry_, b.entry_);
	}

  private:
	const regex_pool_entry* entry_;
};

// The handle of a cell text: "" is the empty cell ("^$", but a handle of its
// own), a leading "!" negates the rest, anything else is matched whole. A text
// that is no valid expression raises boost::regex_error (and again next time).
regex_handle get_regex_from_pool(const std::string& text);

// The zorder value of a cell tile that goes on the layer's own zorder.
const int layer_zorder = INT_MIN;

class multi_tile_pattern
{
  public:
	struct cell_tile {
		const_level_object_ptr tile;
		int zorder;
	};
	struct pattern_cell {
		regex_handle re;
		std::vector<cell_tile> tiles;
	};
	struct cell_check {
		int x, y;
		// Cells with the same handle directly to the left, without a break.
		int run_length;
	};

	// Appends one pattern per "multi_tile_pattern" child of a tile file's root.
	static void load(const zml::const_node_ptr& root);
	// Empties the pattern list (the node is not read).
	static void init(const zml::const_node_ptr& node);
	// Every pattern loaded, in load order; appending never moves earlier ones.
	static const std::deque<multi_tile_pattern>& get_all();

	// Throws tile_data_error with the message of the first fault in the node.
	explicit multi_tile_pattern(const zml::const_node_ptr& node);

	const std::string& id() const { return id_; }
	int width() const { return width_; }
	int height() const { return height_; }
	int chance() const { return chance_; }
	const pattern_cell& tile_at(int x, int y) const { return tiles_[std::size_t(y * width_ + x)]; }
	const std::vector<cell_check>& check_order() const { return check_order_; }
	const std::vector<boost::shared_ptr<multi_tile_pattern>>& alternatives() const { return alternatives_; }
	// The pattern itself, or one of its alternatives, by n.
	const multi_tile_pattern& choose_random_alternative(unsigned n) const;

	// Every tile definition the pattern and its alternatives place.
	void all_tiles(std::vector<const_level_object_ptr>& out) const;

  private:
	std::string id_;
	std::vector<pattern_cell> tiles_;
	std::vector<boost::shared_ptr<multi_tile_pattern>> alternatives_;
	std::vector<cell_check> check_order_;
	int width_;
	int height_;
	int chance_;
};
