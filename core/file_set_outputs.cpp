// The list of a compile's outputs: what an earlier one wrote and this one no longer makes, and the counts.
#include "core/file_set.hpp"

#include "core/file_set_internal.hpp"
#include "core/filesystem.hpp"
#include "core/platform.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>

using namespace file_set_internal;

void remove_stale_temporaries_in(const std::string& dir, const std::function<bool(const std::string&)>& name)
{
	folders_inside folders;
	const int fd = folders.get(platform::native_path(dir)).fd;
	DIR* d = fd < 0 ? nullptr : fdopendir(::dup(fd));
	if (d == nullptr) {
		return;
	}
	std::vector<std::string> stale;
	while (const dirent* e = readdir(d)) {
		// The lock is held and this process's own commit is done: whatever writer made these is gone,
		// whatever its number.
		const std::string f = e->d_name;
		if (is_temporary_file_name(f) && name(f.substr(0, f.rfind(".tmp-"))) && S_ISREG(kind_at(fd, f))) {
			stale.push_back(f);
		}
	}
	closedir(d);
	for (const std::string& f : stale) {
		::unlinkat(fd, f.c_str(), 0);
	}
}

void remove_stale_temporaries_in(const std::vector<file_set::output_folder>& folders)
{
	for (const file_set::output_folder& f : folders) {
		remove_stale_temporaries_in(f.dir, f.ours);
	}
}

bool file_set::replace_list_of_outputs(const std::string& list_path,
                                       const std::vector<output_folder>& folders,
                                       std::vector<std::string>* removed)
{
	// The list is outside input like any file found on disk: only a name that is an output of these
	// folders, one part below one of them, is taken from it.
	const auto is_output = [&folders](const std::string& path) {
		for (const output_folder& folder : folders) {
			const std::string prefix = folder.dir + "/";
			if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
				const std::string name = path.substr(prefix.size());
				return is_plain_relative_path(name) && name.find('/') == std::string::npos &&
				       !is_temporary_file_name(name) && folder.ours(name);
			}
		}
		return false;
	};
	std::istringstream old_list(read_file(list_path));
	std::string path;
	while (std::getline(old_list, path)) {
		if (!is_output(path) || std::find(removed->begin(), removed->end(), path) != removed->end()) {
			continue;
		}
		// Only a file goes: a folder of the user's stays, and a link is no file a compile wrote.
		if (S_ISLNK(kind_inside(platform::native_path(path)))) {
			std::cerr << "WARNING: " << list_path << " names " << path
			          << ", a symbolic link, not a file a compile wrote: it is left as it is\n";
		} else if (remove_with_commit(path)) {
			removed->push_back(path);
		}
	}
	std::vector<std::string> written;
	for (const entry& e : entries_) {
		if (!e.temporary.empty()) {
			written.push_back(e.path);
		}
	}
	std::sort(written.begin(), written.end());
	std::string list;
	for (const std::string& w : written) {
		list += w + "\n";
	}
	return stage(list_path, list);
}

void tell_removed(const std::string& who, const std::vector<std::string>& removed)
{
	for (const std::string& path : removed) {
		std::cerr << who << ": removed " << path
		          << ", which an earlier compile wrote and this one does not\n";
	}
}

std::string counted(std::size_t n, const std::string& one)
{
	return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

std::string listed_sheets(const std::string& prefix, int sheets)
{
	std::string list;
	for (int n = 0; n < sheets; ++n) {
		list += (n == 0 ? " (" : ", ") + prefix + std::to_string(n) + ".png";
	}
	return sheets > 0 ? list + ")" : list;
}
