// The undo and redo stacks and the folding of command groups.
#include "editor/command_history.hpp"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include "core/asserts.hpp"

void execute_functions(const std::vector<boost::function<void()>>& functions)
{
	for (const boost::function<void()>& f : functions) {
		f();
	}
}

command_history::command_history(const boost::function<void(bool)>& freeze,
                                 const std::function<void()>& after_undo_redo)
    : freeze_(freeze), after_undo_redo_(after_undo_redo), saved_serial_(0), next_serial_(1)
{
}

namespace
{

int changes_of(std::vector<executable_command>::const_iterator begin,
               std::vector<executable_command>::const_iterator end)
{
	int n = 0;
	for (; begin != end; ++begin) {
		n += begin->changes;
	}
	return n;
}

} // namespace

int command_history::unsaved_changes() const
{
	int on_stacks = 0;
	if (saved_serial_ == 0) {
		// Saved with nothing done: undoing everything gives the saved level back.
		on_stacks = changes_of(undo_.begin(), undo_.end());
	} else {
		const auto is_saved = [this](const executable_command& c) { return c.serial == saved_serial_; };
		const auto done = std::find_if(undo_.begin(), undo_.end(), is_saved);
		const auto undone = std::find_if(redo_.begin(), redo_.end(), is_saved);
		if (done != undo_.end()) {
			on_stacks = changes_of(done + 1, undo_.end());
		} else if (undone != redo_.end()) {
			// The redo stack's newest entry is redone first, so the saved state is
			// reached by redoing from the back down to the saved entry.
			on_stacks = -changes_of(undone, redo_.end());
		} else {
			// An edit after undoing past the save dropped the saved state: no
			// sequence of undos and redos gives it back, so it stays changed.
			on_stacks = changes_of(undo_.begin(), undo_.end()) + 1;
		}
	}
	return on_stacks;
}

void command_history::mark_saved()
{
	saved_serial_ = undo_.empty() ? 0 : undo_.back().serial;
}

void command_history::execute_command(const boost::function<void()>& redo,
                                      const boost::function<void()>& undo, int kind,
                                      const boost::function<std::size_t()>& held)
{
	execute_command_as_done(
	    redo, undo, [kind] { return kind; }, held);
}

bool command_history::execute_command_as_done(const boost::function<void()>& redo,
                                              const boost::function<void()>& undo,
                                              const boost::function<int()>& kind_done,
                                              const boost::function<std::size_t()>& held)
{
	redo();
	const int kind = kind_done();
	if (kind == COMMAND_NONE) {
		return false;
	}
	executable_command cmd;
	cmd.redo_command = redo;
	cmd.undo_command = undo;
	cmd.kind = kind;
	cmd.held = held;
	cmd.changes = kind == COMMAND_SELECTION ? 0 : 1;
	cmd.serial = next_serial_++;
	undo_.push_back(cmd);
	redo_.clear();
	return true;
}

executable_command command_history::take_newest()
{
	executable_command cmd;
	if (!undo_.empty()) {
		cmd = undo_.back();
		undo_.pop_back();
	}
	return cmd;
}

void command_history::undo()
{
	if (undo_.empty()) {
		return;
	}
	// Copied first: a throwing function leaves both stacks as they were.
	const executable_command cmd = undo_.back();
	cmd.undo_command();
	redo_.push_back(cmd);
	undo_.pop_back();
	if (after_undo_redo_) {
		after_undo_redo_();
	}
}

void command_history::redo()
{
	if (redo_.empty()) {
		return;
	}
	const executable_command cmd = redo_.back();
	cmd.redo_command();
	undo_.push_back(cmd);
	redo_.pop_back();
	if (after_undo_redo_) {
		after_undo_redo_();
	}
}

void command_history::begin_command_group()
{
	undo_commands_groups_.push(int(undo_.size()));
	if (freeze_) {
		freeze_(true);
	}
}

void command_history::end_command_group()
{
	if (freeze_) {
		freeze_(false);
	}
	ASSERT_NE(undo_commands_groups_.empty(), true);
	const int start = undo_commands_groups_.top();
	undo_commands_groups_.pop();
	if (start >= int(undo_.size())) {
		return;
	}
	std::vector<boost::function<void()>> redo, undo;
	if (freeze_) {
		// Undoing or redoing the group rebuilds the tiles once, at its end.
		redo.push_back(boost::bind(freeze_, true));
		undo.push_back(boost::bind(freeze_, true));
	}
	for (int i = start; i < int(undo_.size()); ++i) {
		redo.push_back(undo_[i].redo_command);
	}
	for (int i = int(undo_.size()) - 1; i >= start; --i) {
		undo.push_back(undo_[i].undo_command);
	}
	if (freeze_) {
		redo.push_back(boost::bind(freeze_, false));
		undo.push_back(boost::bind(freeze_, false));
	}
	std::vector<boost::function<std::size_t()>> held;
	for (int i = start; i < int(undo_.size()); ++i) {
		if (undo_[i].held) {
			held.push_back(undo_[i].held);
		}
	}
	executable_command folded;
	folded.redo_command = boost::bind(execute_functions, redo);
	folded.undo_command = boost::bind(execute_functions, undo);
	if (!held.empty()) {
		folded.held = [held] {
			std::size_t n = 0;
			for (const boost::function<std::size_t()>& h : held) {
				n += h();
			}
			return n;
		};
	}
	folded.kind = COMMAND_PLAIN;
	folded.changes = changes_of(undo_.begin() + start, undo_.end());
	// Done, the group leaves the level as its newest command did: a save right
	// after that command is a save of the folded entry.
	folded.serial = undo_.back().serial;
	undo_.erase(undo_.begin() + start, undo_.end());
	undo_.push_back(folded);
}
