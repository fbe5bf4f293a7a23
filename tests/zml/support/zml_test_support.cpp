// Helpers of the markup tests: a scratch data directory and a canonical form of trees.
#include "tests/zml/support/zml_test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "zml/zml_node.hpp"

namespace zml_test {

scratch_dir::scratch_dir()
{
	char buf[4096];
	if (!getcwd(buf, sizeof(buf))) {
		throw std::runtime_error("getcwd failed");
	}
	old_cwd_ = buf;
	char templ[] = "/tmp/zml_test_XXXXXX";
	if (!mkdtemp(templ)) {
		throw std::runtime_error("mkdtemp failed");
	}
	path_ = templ;
	if (mkdir((path_ + "/data").c_str(), 0700) != 0 || chdir(path_.c_str()) != 0) {
		throw std::runtime_error("cannot prepare scratch directory " + path_);
	}
}

scratch_dir::~scratch_dir()
{
	if (chdir(old_cwd_.c_str()) != 0) {
		std::abort();
	}
	std::error_code ignored;
	std::filesystem::remove_all(path_, ignored);
}

void scratch_dir::write(const std::string& relative_path, const std::string& text) const
{
	std::ofstream out((path_ + "/" + relative_path).c_str(), std::ios::binary);
	out << text;
	if (!out) {
		throw std::runtime_error("cannot write " + relative_path);
	}
}

namespace {

void describe(const zml::node& el, bool under_base, std::string& out, int depth)
{
	out += std::string(depth, ' ') + "<" + el.prefix() + ":" + el.name() + ">";
	for (zml::node::const_attr_iterator i = el.begin_attr(); i != el.end_attr(); ++i) {
		if (under_base && i->second.str().empty()) {
			continue;
		}
		out += " " + i->first + "=[" + i->second.str() + "]";
	}
	out += "\n";
	for (const zml::node_ptr& child : el.children()) {
		describe(*child, static_cast<bool>(el.get_base_element(child->name())), out, depth + 1);
	}
}

} // namespace

std::string canonical(const zml::const_node_ptr& el)
{
	std::string out;
	describe(*el, false, out, 0);
	return out;
}

} // namespace zml_test
