// Sets of files replaced together through a journal, and the putting back of a set a killed writer left.
#include "core/file_set.hpp"

#include "core/filesystem.hpp"
#include "core/platform.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <system_error>

namespace
{

const std::string journal_prefix = ".commit-";

std::function<void(int)>& step_hook()
{
	static std::function<void(int)>* const hook = new std::function<void(int)>;
	return *hook;
}

void step(int& n)
{
	++n;
	if (step_hook()) {
		step_hook()(n);
	}
}

bool exists(const std::string& native)
{
	struct stat info;
	return ::lstat(native.c_str(), &info) == 0;
}

std::string join_path(const std::string& dir, const std::string& name)
{
	return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The journal's lines: path, temporary and keeping name, separated by tabs (names hold neither).
std::string journal_text(const std::vector<std::string>& fields)
{
	std::string text;
	for (std::size_t i = 0; i < fields.size(); i += 3) {
		text += fields[i] + "\t" + fields[i + 1] + "\t" + fields[i + 2] + "\n";
	}
	return text;
}

struct journal_entry {
	std::string path, temporary, keeping;
};

std::vector<journal_entry> read_journal(const std::string& text)
{
	std::vector<journal_entry> entries;
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line)) {
		const std::string::size_type a = line.find('\t');
		const std::string::size_type b = a == std::string::npos ? a : line.find('\t', a + 1);
		if (b == std::string::npos) {
			continue;
		}
		entries.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
	}
	return entries;
}

// Puts the old files back and removes the new ones, last change first. The entries' names are native.
bool put_back(const std::vector<journal_entry>& entries, const std::string& told_as)
{
	bool ok = true;
	for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
		const journal_entry& e = *it;
		if (!e.keeping.empty()) {
			// Kept: the old content goes back under its name (when it was not yet kept, the file is
			// still the old one and there is nothing to do).
			if (exists(e.keeping)) {
				if (::rename(e.keeping.c_str(), e.path.c_str()) != 0) {
					std::cerr << "ERROR: could not put back " << e.path << " (" << told_as
					          << "): " << std::strerror(errno) << "\n";
					ok = false;
				} else {
					// Renaming a link over the file it links to changes nothing: the keeping name stays.
					::unlink(e.keeping.c_str());
				}
			}
		} else if (!e.temporary.empty() && ::unlink(e.path.c_str()) != 0 && errno != ENOENT) {
			// New in that set (there was no such file before it): it goes.
			std::cerr << "ERROR: could not remove " << e.path << " (" << told_as
			          << "): " << std::strerror(errno) << "\n";
			ok = false;
		}
		if (!e.temporary.empty()) {
			::unlink(e.temporary.c_str());
		}
	}
	return ok;
}

pid_t journal_writer(const std::string& name)
{
	long pid = 0;
	for (std::string::size_type i = journal_prefix.size(); i < name.size(); ++i) {
		if (name[i] < '0' || name[i] > '9' || pid > 1L << 30) {
			return 0;
		}
		pid = pid * 10 + (name[i] - '0');
	}
	return static_cast<pid_t>(pid);
}

} // namespace

file_set::file_set(const std::string& journal_dir) : journal_dir_(journal_dir) {}

file_set::~file_set()
{
	abandon();
}

bool file_set::stage(const std::string& path, const std::string& data, std::string* why)
{
	const std::string native = platform::native_path(path);
	std::string reason;
	std::string temporary;
	if (native.find_first_of("\t\n") != std::string::npos) {
		reason = "a tab or a line break in its name";
	} else {
		temporary = write_temporary_file(native, data, &reason);
	}
	if (temporary.empty()) {
		std::cerr << "ERROR: could not write file: " << path << ": " << reason << "\n";
		if (why != nullptr) {
			*why = reason;
		}
		return false;
	}
	for (entry& e : entries_) {
		if (e.path == native) {
			if (!e.temporary.empty()) {
				::unlink(e.temporary.c_str());
			}
			e.temporary = temporary;
			return true;
		}
	}
	entries_.push_back({native, temporary, std::string()});
	return true;
}

void file_set::remove_with_commit(const std::string& path)
{
	const std::string native = platform::native_path(path);
	if (!staged(path) && exists(native)) {
		entries_.push_back({native, std::string(), std::string()});
	}
}

bool file_set::staged(const std::string& path) const
{
	const std::string native = platform::native_path(path);
	for (const entry& e : entries_) {
		if (e.path == native) {
			return true;
		}
	}
	return false;
}

void file_set::abandon()
{
	for (const entry& e : entries_) {
		if (!e.temporary.empty()) {
			::unlink(e.temporary.c_str());
		}
	}
	entries_.clear();
}

bool file_set::commit()
{
	int steps = 0;
	std::error_code ec;
	std::filesystem::create_directories(platform::native_path(journal_dir_), ec);
	std::vector<std::string> fields;
	for (entry& e : entries_) {
		e.keeping = exists(e.path) ? temporary_file_name(e.path) : std::string();
		fields.insert(fields.end(), {e.path, e.temporary, e.keeping});
	}
	const std::string journal = join_path(journal_dir_, journal_prefix + std::to_string(getpid()));
	step(steps);
	std::string why;
	if (!write_file(journal, journal_text(fields), &why)) {
		abandon();
		return false;
	}
	const std::string native_journal = platform::native_path(journal);
	std::vector<journal_entry> done;
	const auto fail = [&](const std::string& path, int err) {
		std::cerr << "ERROR: could not write file: " << path << ": " << std::strerror(err) << "\n";
		put_back(done, "the compile that failed");
		for (const entry& e : entries_) {
			if (!e.temporary.empty()) {
				::unlink(e.temporary.c_str());
			}
		}
		::unlink(native_journal.c_str());
		entries_.clear();
		return false;
	};
	for (const entry& e : entries_) {
		done.push_back({e.path, e.temporary, e.keeping});
		if (!e.keeping.empty()) {
			step(steps);
			if (e.temporary.empty()) {
				if (::rename(e.path.c_str(), e.keeping.c_str()) != 0) {
					return fail(e.path, errno);
				}
				continue;
			}
			// A link keeps the old file under its name until the new one is in; where the file
			// system has no links, a copy does.
			if (::link(e.path.c_str(), e.keeping.c_str()) != 0) {
				std::error_code copy_error;
				std::filesystem::copy_file(e.path, e.keeping, copy_error);
				if (copy_error) {
					return fail(e.path, copy_error.value());
				}
			}
		}
		step(steps);
		if (::rename(e.temporary.c_str(), e.path.c_str()) != 0) {
			return fail(e.path, errno);
		}
	}
	step(steps);
	if (::unlink(native_journal.c_str()) != 0) {
		return fail(journal, errno);
	}
	// From here on the new set stands; what was kept of the old one is only in the way.
	for (const entry& e : entries_) {
		if (!e.keeping.empty()) {
			::unlink(e.keeping.c_str());
		}
	}
	entries_.clear();
	return true;
}

bool recover_interrupted_commits(const std::string& journal_dir)
{
	const std::string native_dir = platform::native_path(journal_dir);
	DIR* d = opendir(native_dir.c_str());
	if (d == nullptr) {
		return true;
	}
	std::vector<std::string> journals;
	std::set<std::string> journal_temporaries;
	while (const dirent* e = readdir(d)) {
		const std::string name = e->d_name;
		if (name.compare(0, journal_prefix.size(), journal_prefix) != 0) {
			continue;
		}
		if (is_temporary_file_name(name)) {
			journal_temporaries.insert(name.substr(0, name.rfind(".tmp-")));
		} else if (writer_process_is_gone(journal_writer(name))) {
			journals.push_back(name);
		}
	}
	closedir(d);
	bool ok = true;
	for (const std::string& name : journals) {
		const std::string path = join_path(journal_dir, name);
		const std::string text = read_file(path);
		const bool put = put_back(read_journal(text), "left half-written by a compile that was stopped");
		if (put && ::unlink(join_path(native_dir, name).c_str()) != 0) {
			std::cerr << "ERROR: could not remove " << path << ": " << std::strerror(errno) << "\n";
			ok = false;
		}
		ok = ok && put;
	}
	for (const std::string& name : journal_temporaries) {
		remove_stale_temporaries(join_path(native_dir, name));
	}
	return ok;
}

void remove_stale_temporaries_in(const std::string& dir, const std::function<bool(const std::string&)>& name)
{
	std::vector<std::string> files;
	get_files_in_dir(dir, &files, nullptr, true);
	std::set<std::string> bases;
	for (const std::string& f : files) {
		if (is_temporary_file_name(f)) {
			const std::string base = f.substr(0, f.rfind(".tmp-"));
			if (name(base)) {
				bases.insert(base);
			}
		}
	}
	for (const std::string& base : bases) {
		remove_stale_temporaries(platform::native_path(join_path(dir, base)));
	}
}

void remove_stale_temporaries_in(const std::vector<file_set::output_folder>& folders)
{
	for (const file_set::output_folder& f : folders) {
		remove_stale_temporaries_in(f.dir, f.ours);
	}
}

void file_set::remove_unstaged_outputs(const std::vector<output_folder>& folders)
{
	for (const output_folder& folder : folders) {
		std::vector<std::string> files;
		get_files_in_dir(folder.dir, &files, nullptr, true);
		for (const std::string& name : files) {
			const std::string path = folder.dir + "/" + name;
			if (folder.ours(name) && !is_temporary_file_name(name) && !staged(path)) {
				remove_with_commit(path);
			}
		}
	}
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

namespace file_set_testing
{

void set_step_hook(const std::function<void(int)>& hook)
{
	step_hook() = hook;
}

} // namespace file_set_testing
