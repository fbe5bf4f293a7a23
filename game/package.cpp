// Level packages: directories under the user data path, each with "level" and "objects" subdirectories.
#include "game/package.hpp"

#include <iostream>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"

namespace package {

namespace {

// "." or ".." as a package or file name would lead out of the directory the
// id is meant to name.
bool legal_piece(const std::string& piece) { return piece != "." && piece != ".."; }

std::string illegal_id(const std::string& id)
{
	assert_internal::write_data_error("Illegal level ID: " + id);
	return std::string();
}

} // namespace

std::string packages_path() { return std::string(preferences::user_data_path()) + "/packages"; }

std::vector<std::string> list_packages()
{
	std::vector<std::string> dirs;
	get_files_in_dir(packages_path(), nullptr, &dirs, true);
	return dirs;
}

std::vector<std::string> list_package_levels(const std::string& package)
{
	std::vector<std::string> ids;
	for (const std::string& file : level_files_in_dir(packages_path() + "/" + package + "/level")) {
		ids.push_back(package + "/" + file);
	}
	return ids;
}

std::string level_file_path(const std::string& id)
{
	const std::vector<std::string> pieces = split(id, '/', DROP_EMPTY_PIECES | STRIP_PIECES);
	for (const std::string& piece : pieces) {
		if (!legal_piece(piece)) {
			return illegal_id(id);
		}
	}
	if (pieces.size() == 1) {
		const std::string base = preferences::load_compiled() ? "data/compiled/level/" : preferences::level_path();
		return base + "/" + id;
	}
	if (pieces.size() == 2) {
		return packages_path() + "/" + pieces[0] + "/level/" + pieces[1];
	}
	return illegal_id(id);
}

void create_package_dirs(const std::string& package)
{
	const std::string dir = packages_path() + "/" + package;
	get_dir(packages_path());
	get_dir(dir);
	get_dir(dir + "/level");
	get_dir(dir + "/objects");
}

} // namespace package
