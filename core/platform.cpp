// Finds the executable's directory through /proc/self/exe and maps program-relative paths.
#include "core/platform.hpp"

#include <unistd.h>

#include <climits>
#include <vector>

namespace platform {

namespace {

const std::string progdir_assign = "PROGDIR:";
const std::string progdir_root = "/PROGDIR/";

std::string find_executable_dir()
{
	std::vector<char> buf(PATH_MAX + 1);
	const ssize_t len = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
	if (len <= 0) {
		return ".";
	}
	const std::string exe(buf.data(), static_cast<std::string::size_type>(len));
	const std::string::size_type slash = exe.rfind('/');
	if (slash == std::string::npos) {
		return ".";
	}
	if (slash == 0) {
		return "/";
	}
	return exe.substr(0, slash);
}

// The override is set by tests on the main thread before any worker uses it.
std::string& override_dir()
{
	static std::string dir;
	return dir;
}

std::string join(const std::string& dir, std::string rest)
{
	// "~/saves" became "PROGDIR:/saves": one slash between the two is enough.
	while (!rest.empty() && rest[0] == '/') {
		rest.erase(0, 1);
	}
	if (rest.empty()) {
		return dir;
	}
	if (!dir.empty() && dir.back() == '/') {
		return dir + rest;
	}
	return dir + "/" + rest;
}

} // namespace

const std::string& program_dir()
{
	if (!override_dir().empty()) {
		return override_dir();
	}
	static const std::string dir = find_executable_dir();
	return dir;
}

void set_program_dir(const std::string& dir) { override_dir() = dir; }

std::string native_path(const std::string& path)
{
	if (path.compare(0, progdir_assign.size(), progdir_assign) == 0) {
		return join(program_dir(), path.substr(progdir_assign.size()));
	}
	if (path.compare(0, progdir_root.size(), progdir_root) == 0) {
		return join(program_dir(), path.substr(progdir_root.size()));
	}
	return path;
}

std::string expand_home(const std::string& path)
{
	if (!path.empty() && path[0] == '~') {
		return progdir_assign + path.substr(1);
	}
	return path;
}

} // namespace platform
