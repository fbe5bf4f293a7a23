// What a compile holds from its first write to its end, and the end of a compile that did not begin.
#include "core/file_set.hpp"

#include "core/asserts.hpp"
#include "core/compile_stop.hpp"

#include <iostream>

namespace
{

const char* const refused_while_a_game_plays =
    "NOTHING WAS COMPILED WHILE A GAME PLAYS FROM THE COMPILED DATA; IT IS AS IT WAS";

} // namespace

compile_session::compile_session(const std::string& journal_dir, const std::string& who,
                                 const std::vector<file_set::output_folder>& outputs)
    : lock_(journal_dir, who)
{
	// Past the wait for the lock, what the compile does on disk (a stopped commit put back first) is
	// finished or taken back before a signal ends it.
	compile_writing_begins();
	if (!outputs_are_inside(journal_dir, outputs)) {
		outcome_ = "NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS";
	} else if (!lock_.held()) {
		std::cerr << "ERROR: could not lock the compiled data: " << lock_.why() << "\n";
		outcome_ = "THE COMPILED DATA COULD NOT BE LOCKED; IT IS AS IT WAS";
	} else if (a_game_plays_from(journal_dir)) {
		std::cerr << "ERROR: a game is playing from the compiled data in " << journal_dir
		          << ": quit the game, then compile again\n";
		outcome_ = refused_while_a_game_plays;
	} else if (!recover_interrupted_commits(journal_dir)) {
		outcome_ =
		    "THE COMPILED DATA LEFT BY A STOPPED COMPILE COULD NOT BE PUT BACK (SEE ABOVE); NOTHING WAS "
		    "COMPILED";
	}
}

void end_compile_not_begun(const std::string& who, const std::string& outcome)
{
	const std::string line = who + ": " + outcome + "\n";
	if (outcome != refused_while_a_game_plays) {
		assert_internal::exit_with_report(QUILLBY_DATA_ERROR_PREFIX + line);
	}
	// A running game is not bad data: the line says what happened, and the compile ends as one that failed.
	std::cout.flush();
	std::cerr << line;
	std::cerr.flush();
	assert_internal::exit_after_own_report(line);
}
