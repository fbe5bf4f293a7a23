// The level editor's undo and redo: the stacks of reversible commands, nested command groups folded into one
// step, and the signed count of changes since the last save. Knows nothing of the level but a freeze hook.
#pragma once

#include <functional>
#include <stack>
#include <vector>

#include <boost/function.hpp>

enum EDITOR_COMMAND_KIND { COMMAND_PLAIN = 0, COMMAND_OBJECT_DRAG = 1 };

// One reversible change: both functions carry the values they were bound with.
struct executable_command {
	boost::function<void()> redo_command;
	boost::function<void()> undo_command;
	int kind = COMMAND_PLAIN;
};

// Runs each function in order; the body of every compound command.
void execute_functions(const std::vector<boost::function<void()>>& functions);

class command_history
{
  public:
	// freeze(true) holds back tile rebuilds while a group is open, freeze(false)
	// releases one hold; the folded group calls it around its commands too.
	// after_undo_redo runs after every Undo and Redo that did something.
	command_history(const boost::function<void(bool)>& freeze = boost::function<void(bool)>(),
	                const std::function<void()>& after_undo_redo = std::function<void()>());

	void execute_command(const boost::function<void()>& redo, const boost::function<void()>& undo,
	                     int kind = COMMAND_PLAIN);
	void undo();
	void redo();
	void begin_command_group();
	// A fatal assertion without an open group.
	void end_command_group();

	// Closes the innermost group on leaving the scope, however it is left.
	class group_scope
	{
	  public:
		explicit group_scope(command_history& history) : history_(history) { history_.begin_command_group(); }
		~group_scope() { history_.end_command_group(); }
		group_scope(const group_scope&) = delete;
		group_scope& operator=(const group_scope&) = delete;

	  private:
		command_history& history_;
	};

	// Takes the newest entry off the undo stack without running anything; the
	// counter keeps its step. Empty when there is none.
	executable_command take_newest();
	// Records a command whose change is already in the level, as if just executed
	// (the counter already counted it): the redo stack stays as it is.
	void record_applied(const executable_command& cmd) { undo_.push_back(cmd); }

	const std::vector<executable_command>& undo_stack() const { return undo_; }
	const std::vector<executable_command>& redo_stack() const { return redo_; }
	std::size_t open_groups() const { return undo_commands_groups_.size(); }

	// Non-zero, negative too, means the level differs from what was saved.
	int unsaved_changes() const { return unsaved_changes_; }
	void set_unsaved_changes(int n) { unsaved_changes_ = n; }
	// A change made outside the stacks that must still be saved.
	void note_change() { ++unsaved_changes_; }

  private:
	boost::function<void(bool)> freeze_;
	std::function<void()> after_undo_redo_;
	std::vector<executable_command> undo_, redo_;
	std::stack<int> undo_commands_groups_;
	int unsaved_changes_;
};
