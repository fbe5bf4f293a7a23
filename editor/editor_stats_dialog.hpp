// The statistics details: counts of each kind of play record, the time played and the seconds per death,
// for the whole level and, while tiles are selected, for the records inside the selected cells.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "gui/dialog.hpp"

class editor;

namespace stats
{
class record;
}

namespace editor_dialogs
{

class editor_stats_dialog : public gui::dialog
{
  public:
	typedef std::vector<boost::shared_ptr<stats::record>> record_list;

	// Full screen, built complete from the records as they are now.
	explicit editor_stats_dialog(editor& e);
	~editor_stats_dialog() override;

	void init();
	// Appends one table of the records; empty entries count nowhere.
	void add_stats(const record_list& records);

	// The table's rows in byte order of their names (the capitalised derived
	// rows first): a count per kind, "Time Played" (one second per five moves)
	// and, with at least one death, "Seconds per Death", both truncated.
	static std::vector<std::pair<std::string, int>> table_rows(const record_list& records);
	// Whether the level point lies in one of the 32-pixel cells.
	static bool in_cells(const point& p, const std::vector<point>& cells);

  private:
	editor& editor_;
};

} // namespace editor_dialogs
