// Reading and writing whole files, testing for files, and listing directories.
// Paths may begin with "PROGDIR:" (the program's directory).
#pragma once

#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/out_of_memory.hpp"

// Memory ran out while a file was read: what() names the file.
class out_of_memory_reading : public out_of_memory
{
  public:
	explicit out_of_memory_reading(const std::string& path);
};

// The whole file, read in binary mode; empty when it cannot be read. Only a regular file (or a link to
// one) is read: anything else (a folder, a FIFO, a device such as /dev/zero) is refused, with an
// "ERROR: " line naming it.
std::string read_file(const std::string& fname);

// Replaces the file's content with data, as replace_file does. On failure a line
// beginning "ERROR: " goes to standard error and the result is false; where given,
// why receives the reason as the system tells it ("No space left on device").
bool write_file(const std::string& fname, const std::string& data, std::string* why = nullptr);

// Replaces the (native) file's content with data: the bytes go to a temporary file in the same
// directory, synced to the disk, which is then renamed over the target, and the directory is synced,
// so that neither a killed program nor a power cut leaves a half-written or empty file: true only once
// the new file is on the disk. On failure the result is false with the system's reason and nothing is
// printed; no temporary file is left, and the old file stays as it was (except when only the
// directory's sync failed: the new file is then in place, but may not survive a power cut). A write
// past the process's file-size limit is refused like any other, never a killed program. A good write
// removes the temporaries of the same file left by writers whose process is gone (killed mid-write).
bool replace_file(const std::string& native_path, const std::string& data, std::string* reason);

// Syncs the directory that holds the (native) path, so that the names renamed into it or removed from
// it are on the disk. False, with the system's reason, when it cannot.
bool sync_folder_of(const std::string& native_path, std::string* reason);

// A name for a temporary file beside the native path, unique across processes and
// threads, that is_temporary_file_name takes for one ("PATH.tmp-PID-N").
std::string temporary_file_name(const std::string& native_path);

// Writes the bytes to a new temporary file beside the (native) path, synced to the disk (its data and
// size), and gives its name, for the caller to rename over the path; on failure the empty string,
// nothing left behind, and the system's reason in reason. Refuses writes past the file-size limit.
std::string write_temporary_file(const std::string& native_path, const std::string& data,
                                 std::string* reason);

// Whether the process of this id is no longer running (a writer killed mid-write): never this one,
// and never one that is alive under another user.
bool writer_process_is_gone(long pid);

// Removes the temporary files of this (native) path whose writing process is no longer
// running: what a killed writer left. A live writer's file is left alone.
void remove_stale_temporaries(const std::string& native_path);

// From here on, a write past the file-size limit (ulimit -f) fails with EFBIG
// instead of the signal ending the program. Every writer here calls it before it writes.
void refuse_writes_past_size_limit();

// Whether a file name is one a write gives its temporary file ("NAME.tmp-PID-N",
// or "NAME.tmp-PID" for a picture): such a file is a write that has not finished
// (or was killed), never a file of its own.
bool is_temporary_file_name(const std::string& name);

// True when the file can be opened for reading; also for something by that name that is no regular file
// (a FIFO, a device, a folder), which is not opened to find out: read_file tells it and refuses it.
bool file_exists(const std::string& fname);
bool do_file_exists(const std::string& fname);

// The path under which to look for a file: the path itself.
std::string find_file(const std::string& fname);

// The path when it is a directory or could be created as one; else empty.
std::string get_dir(const std::string& dir);

// Appends the directory's regular files and sub-directories (never names
// beginning with ".") to the lists given (either may be null), then sorts
// each list. With names_only the bare names are added, else joined paths.
void get_files_in_dir(const std::string& dir, std::vector<std::string>* files,
                      std::vector<std::string>* dirs = nullptr, bool names_only = true);

// Tells each name in the directory (and, with below, in its sub-directories) that the listings above
// leave out though it is there, so that a compile never takes its source for one that is gone: neither a
// regular file nor a directory, a link followed (a FIFO, a device, a socket: "ERROR: could not read file:
// PATH: it is a FIFO, not a regular file"), a symbolic link that leads nowhere or to itself, or a name that
// cannot be looked at ("...: it is a symbolic link to TARGET, which cannot be reached (REASON)"); and the
// directory itself, or a sub-directory, that cannot be opened, missing ones included ("ERROR: could not
// read the folder PATH: REASON"). False when there is one. Names a listing never gives (beginning with
// ".", temporaries) are not looked at.
bool sources_in_dir_can_be_read(const std::string& dir, bool below);

// Maps the name of every file under the tree to its path; a name found more
// than once keeps the path visited last (deeper and later-sorting wins).
void get_unique_filenames_under_dir(const std::string& dir, std::map<std::string, std::string>* file_map);

// The per-user directory, created with its sub-directories when missing; empty on failure.
std::string get_user_data_dir();
std::string get_saves_dir();
