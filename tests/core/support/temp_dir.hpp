// A scratch directory for one test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace test_support {

class temp_dir {
public:
	temp_dir();
	~temp_dir();
	temp_dir(const temp_dir&) = delete;
	temp_dir& operator=(const temp_dir&) = delete;

	const std::string& path() const { return path_; }
	// path() + "/" + name
	std::string file(const std::string& name) const;
	// Writes a file (making parent directories inside the scratch directory).
	void write(const std::string& name, const std::string& content) const;

private:
	std::string path_;
};

} // namespace test_support
