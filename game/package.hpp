// Level packages in the user data directory: listing them and their levels, and level ids as file paths.
#pragma once

#include <string>
#include <vector>

namespace package {

// The user data path + "/packages" (a plain concatenation).
std::string packages_path();
// The names of the package directories, sorted; empty without a packages directory.
std::vector<std::string> list_packages();
// "package/file" for every level file of the package, sorted by file name.
std::vector<std::string> list_package_levels(const std::string& package);
// A plain file name is a level of the level directory (of the compiled one
// when compiled data is on); "package/file" is a level of that package. Any
// other id (no piece, three or more, or a "." or ".." piece) is reported on
// standard error as an illegal level id and gives an empty path.
std::string level_file_path(const std::string& id);
// Opens or creates the packages directory and the package's own, "level" and
// "objects" directories.
void create_package_dirs(const std::string& package);

} // namespace package
