// The program-directory layer: paths beginning "PROGDIR:" or "/PROGDIR/" name the
// directory the executable lives in; everything that touches the file system maps
// its paths through native_path.
#pragma once

#include <string>

namespace platform {

// The directory of the running executable, without a trailing slash ("." when
// it cannot be found).
const std::string& program_dir();

// Makes program_dir answer dir from now on (tests point it at a scratch
// directory). An empty dir goes back to the executable's directory.
void set_program_dir(const std::string& dir);

// The path as the operating system sees it: a leading "PROGDIR:" or
// "/PROGDIR/" becomes the program directory and a slash; any other path is
// returned unchanged.
std::string native_path(const std::string& path);

// A configured path whose first character is "~" gets "PROGDIR:" in its place.
std::string expand_home(const std::string& path);

} // namespace platform
