// The level editor's undo and redo: the stacks of reversible commands, nested command groups folded into one
// step, and the count of changes between the level and its last save, read off the stacks' place relative
// to the saved state. Knows nothing of the level but a freeze hook.
#pragma once

#include <functional>
#include <stack>
#include <vector>

#include <boost/function.hpp>

// A selection command changes what the editor has chosen, never the level: it
// is undone and redone like any other but is no change to save. COMMAND_NONE
// names a command that turned out to change nothing at all.
enum EDITOR_COMMAND_KIND {
	COMMAND_NONE = -1,
	COMMAND_PLAIN = 0,
	COMMAND_OBJECT_DRAG = 1,
	COMMAND_SELECTION = 2
};

// One reversible change: both functions carry the values they were bound with.
struct executable_command {
	boost::function<void()> redo_command;
	boost::function<void()> undo_command;
	int kind = COMMAND_PLAIN;
	// The changes to the level it holds: 1 for one command, the sum for a folded
	// group, 0 for a selection.
	int changes = 1;
	// Names the state the level is in once this entry is done; never 0, which
	// names the state with nothing done.
	unsigned serial = 0;
	// The memory the entry holds to give the level back (what a tile edit
	// overwrote), when its functions keep any.
	boost::function<std::size_t()> held;
	std::size_t bytes_held() const { return held ? held() : 0; }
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

	// held tells the memory the functions keep (see executable_command).
	void execute_command(const boost::function<void()>& redo, const boost::function<void()>& undo,
	                     int kind = COMMAND_PLAIN,
	                     const boost::function<std::size_t()>& held = boost::function<std::size_t()>());
	// Runs redo, then asks kind_done what it did: a command that changed nothing
	// (COMMAND_NONE) leaves no entry, and what was undone can still be redone.
	// True when the command was recorded.
	bool
	execute_command_as_done(const boost::function<void()>& redo, const boost::function<void()>& undo,
	                        const boost::function<int()>& kind_done,
	                        const boost::function<std::size_t()>& held = boost::function<std::size_t()>());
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
	// Records a command whose change is already in the level, as if just executed:
	// the redo stack stays as it is.
	void record_applied(const executable_command& cmd) { undo_.push_back(cmd); }

	const std::vector<executable_command>& undo_stack() const { return undo_; }
	const std::vector<executable_command>& redo_stack() const { return redo_; }
	std::size_t open_groups() const { return undo_commands_groups_.size(); }

	// The changes between the level and what was last saved: those done since,
	// or minus those undone since; 0 exactly when the stacks stand where they
	// stood at the save (every change goes through them). When the saved state
	// can no longer be reached (an edit after undoing past the save) it is never 0.
	int unsaved_changes() const;
	// The level as it is now is what the file holds.
	void mark_saved();

  private:
	boost::function<void(bool)> freeze_;
	std::function<void()> after_undo_redo_;
	std::vector<executable_command> undo_, redo_;
	std::stack<int> undo_commands_groups_;
	// The serial of the newest done entry at the last save (0: none was done).
	unsigned saved_serial_;
	unsigned next_serial_;
};
