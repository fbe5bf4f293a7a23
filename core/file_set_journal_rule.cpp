// The names a journal may hold: plain relative paths, and of those only what a compile writes.
#include "core/file_set.hpp"

#include "core/file_set_internal.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"

#include <algorithm>
#include <iostream>

using namespace file_set_internal;

namespace file_set_internal
{

bool is_plain_relative_path(const std::string& path)
{
	if (path.empty() || path[0] == '/') {
		return false;
	}
	// No file's name holds a control byte; a NUL would cut the name the system is given, so that a
	// name below a folder stood for the folder itself.
	for (const char c : path) {
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
			return false;
		}
	}
	std::string::size_type start = 0;
	while (start <= path.size()) {
		const std::string::size_type end = std::min(path.find('/', start), path.size());
		const std::string part = path.substr(start, end - start);
		if (part.empty() || part == "." || part == "..") {
			return false;
		}
		start = end + 1;
	}
	return true;
}

} // namespace file_set_internal

bool journal_may_hold(const std::string& path)
{
	return is_plain_relative_path(path);
}

bool journal_may_name(const std::string& output, const std::string& source)
{
	// A name ending as a compile's temporaries do would be taken for one the next compile leaves behind,
	// and the compiled file removed with them.
	const bool temporary = is_temporary_file_name(last_part(output));
	if (is_compiled_data_path(output) && !temporary) {
		return true;
	}
	std::cerr << "ERROR: " << folder_of(source) << "/\"" << file_name_quote(last_part(source))
	          << "\": its compiled file could not be named in the journal that lets a stopped compile be put "
	             "back ("
	          << (temporary ? "its name ends as a compile's temporary files do" : "a control byte in its name")
	          << "): rename it\n";
	return false;
}

bool is_compiled_data_path(const std::string& path)
{
	static const std::string compiled = "data/compiled/", images = "images/";
	if (!is_plain_relative_path(path)) {
		return false;
	}
	if (path.compare(0, compiled.size(), compiled) == 0) {
		// No compile writes a hidden file there: those are the locks and the journals themselves, which a
		// put-back that removed or replaced them would take from the compile holding them.
		return path.size() > compiled.size() && path[compiled.size()] != '.';
	}
	if (path.compare(0, images.size(), images) != 0) {
		return false;
	}
	const std::string name = path.substr(images.size());
	return is_numbered_file_name(name, "compiled-", ".png") ||
	       is_numbered_file_name(name, "tiles-compiled-", ".png");
}

bool is_numbered_file_name(const std::string& name, const std::string& prefix, const std::string& suffix)
{
	if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
	    name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
		return false;
	}
	return std::all_of(name.begin() + prefix.size(), name.end() - suffix.size(),
	                   [](char c) { return c >= '0' && c <= '9'; });
}
