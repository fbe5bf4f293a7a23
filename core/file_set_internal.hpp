// What the parts of a file set share inside core/: the folders reached below the game folder without a
// link, and the journal's entries, read back and put back by the commit and by the reader alike.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace file_set_internal
{

// What every journal's name starts with (".commit-PID").
extern const std::string journal_prefix;

std::string join_path(const std::string& dir, const std::string& name);
// The folder part of a path ("" for a name alone) and its last part.
std::string folder_of(const std::string& path);
std::string last_part(const std::string& path);

// A relative path of named parts only: nothing reaches above or outside the folder it starts in.
bool is_plain_relative_path(const std::string& path);

// A folder opened by open_folder_inside, and why it was not.
struct reached_folder {
	int fd = -1;
	bool missing = false; // a part of it does not exist: nothing below it does either
	bool link = false;    // a part of it is a symbolic link
	std::string why;
};

reached_folder reach_folder(const std::string& dir);

// The folders one operation works in, each reached once (a compile's hundreds of files lie in a few).
class folders_inside
{
  public:
	folders_inside() = default;
	folders_inside(const folders_inside&) = delete;
	folders_inside& operator=(const folders_inside&) = delete;
	~folders_inside()
	{
		for (const auto& f : reached_) {
			if (f.second.fd >= 0) {
				::close(f.second.fd);
			}
		}
	}
	const reached_folder& get(const std::string& dir)
	{
		const auto found = reached_.find(dir);
		return found != reached_.end() ? found->second
		                               : reached_.emplace(dir, reach_folder(dir)).first->second;
	}
	// Syncs every folder reached so far, so that what was renamed into them or removed from them is on
	// the disk, and the folders they lie in up to the game folder, which hold the names of folders a
	// compile made. 0, or the system's error with the folder in dir.
	int sync_all(std::string* dir)
	{
		std::vector<std::string> around;
		for (const auto& f : reached_) {
			for (std::string d = f.first; !d.empty();) {
				d = folder_of(d);
				around.push_back(d);
			}
		}
		for (const std::string& d : around) {
			get(d);
		}
		for (const auto& f : reached_) {
			if (f.second.fd >= 0 && ::fsync(f.second.fd) != 0) {
				*dir = f.first.empty() ? "." : f.first;
				return errno;
			}
		}
		return 0;
	}

  private:
	std::map<std::string, reached_folder> reached_;
};

// What a name in a reached folder is, not following a link: 0 when there is nothing of that name, else
// its st_mode (S_IFLNK for a link).
mode_t kind_at(int dir, const std::string& name);
bool exists_at(int dir, const std::string& name);
// What a path inside the game folder leads to, reached without a link: as kind_at, and S_IFLNK as well
// when its way passes through a link.
mode_t kind_inside(const std::string& path);

struct journal_entry {
	std::string path, temporary, keeping;
};

// Whether every name of the entries is reached without a link and is, where it exists, a file: what a
// commit of this program names. False, with the entry's path and what is not so, when not.
bool entries_are_reached(const std::vector<journal_entry>& entries, folders_inside& folders,
                         std::string* path, std::string* reason);
// Puts the old files back and removes the new ones, last change first, each in its folder reached without
// a link.
bool put_back(const std::vector<journal_entry>& entries, const std::string& told_as, folders_inside& folders);

} // namespace file_set_internal
