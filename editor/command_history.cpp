// The undo and redo stacks and the folding of command groups.
#include "editor/command_history.hpp"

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
    : freeze_(freeze), after_undo_redo_(after_undo_redo), unsaved_changes_(0)
{
}

void command_history::execute_command(const boost::function<void()>& redo,
                                      const boost::function<void()>& undo, int kind)
{
	++unsaved_changes_;
	redo();
	executable_command cmd;
	cmd.redo_command = redo;
	cmd.undo_command = undo;
	cmd.kind = kind;
	undo_.push_back(cmd);
	redo_.clear();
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
	--unsaved_changes_;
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
	++unsaved_changes_;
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
	undo_.erase(undo_.begin() + start, undo_.end());
	executable_command folded;
	folded.redo_command = boost::bind(execute_functions, redo);
	folded.undo_command = boost::bind(execute_functions, undo);
	folded.kind = COMMAND_PLAIN;
	undo_.push_back(folded);
}
