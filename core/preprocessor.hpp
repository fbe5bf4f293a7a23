// The text step every data file passes before it is parsed: "@include" directives
// are replaced by the (preprocessed) text of the files they name.
#pragma once

#include <string>

// Expands every '@include "name"' in input. Names are read relative to the
// current directory; a file that cannot be read contributes nothing. Syntax
// problems, and a directive naming a file that is already being expanded (an
// include cycle, which is not followed), are reported on standard error and
// never stop the program.
std::string preprocess(const std::string& input);
