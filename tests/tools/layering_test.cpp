// The folders' include rules: each module folder's README names what its files may include, on a line
// "May include: `folder/`, `folder/header.hpp` ...", and a line "`name.*` may also include: ..." widens
// it for the files it names. Every #include of another module folder must fall inside those rules.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct include_rule {
	// Patterns of file names inside the folder; empty for the whole folder.
	std::vector<std::string> files;
	// "folder/" allows a whole folder, "folder/name.hpp" one header.
	std::vector<std::string> allowed;
};

std::vector<std::string> backticked(const std::string& text)
{
	std::vector<std::string> out;
	static const std::regex quoted("`([^`]*)`");
	for (std::sregex_iterator i(text.begin(), text.end(), quoted), end; i != end; ++i) {
		out.push_back((*i)[1]);
	}
	return out;
}

// The rules of a README; none when it has no "May include:" line.
std::vector<include_rule> read_rules(const fs::path& readme)
{
	std::vector<include_rule> rules;
	std::ifstream in(readme);
	static const std::regex rule_line("^(.*?)\\b[Mm]ay (also )?include: (.*)$");
	std::string line;
	while (std::getline(in, line)) {
		std::smatch m;
		if (!std::regex_match(line, m, rule_line)) {
			continue;
		}
		include_rule rule;
		rule.files = backticked(m[1]);
		for (const std::string& entry : backticked(m[3])) {
			// Only paths are entries; other quoted words are remarks.
			if (entry.find('/') != std::string::npos) {
				rule.allowed.push_back(entry);
			}
		}
		rules.push_back(rule);
	}
	return rules;
}

bool rule_covers_file(const include_rule& rule, const std::string& file)
{
	if (rule.files.empty()) {
		return true;
	}
	const std::string name = fs::path(file).filename().string();
	for (const std::string& pattern : rule.files) {
		if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) {
			return true;
		}
	}
	return false;
}

bool rule_allows(const include_rule& rule, const std::string& target)
{
	for (const std::string& entry : rule.allowed) {
		if (entry.back() == '/' ? target.compare(0, entry.size(), entry) == 0 : target == entry) {
			return true;
		}
	}
	return false;
}

// One line per #include outside the rules, and per folder without rules:
// "core/a.cpp:3: #include "graphics/raster.hpp" is not allowed by core/README.md".
std::vector<std::string> layering_violations(const fs::path& root, const std::vector<std::string>& folders)
{
	std::vector<std::string> checked = folders;
	checked.push_back("tests");
	std::vector<std::string> out;
	static const std::regex include_line("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">].*$");
	for (const std::string& folder : folders) {
		if (!fs::is_directory(root / folder)) {
			continue;
		}
		const std::string readme = folder + "/README.md";
		const std::vector<include_rule> rules = read_rules(root / readme);
		if (rules.empty()) {
			out.push_back(readme + " has no \"May include:\" line");
			continue;
		}
		std::vector<std::string> files;
		for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / folder)) {
			const std::string ext = e.path().extension().string();
			if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp" || ext == ".h")) {
				files.push_back(fs::relative(e.path(), root).generic_string());
			}
		}
		std::sort(files.begin(), files.end());
		for (const std::string& file : files) {
			std::ifstream in(root / file);
			std::string line;
			for (int number = 1; std::getline(in, line); ++number) {
				std::smatch m;
				if (!std::regex_match(line, m, include_line)) {
					continue;
				}
				const std::string target = m[1];
				const std::string top = target.substr(0, target.find('/'));
				if (target.find('/') == std::string::npos || top == folder ||
				    std::find(checked.begin(), checked.end(), top) == checked.end()) {
					continue;
				}
				bool allowed = false;
				for (const include_rule& rule : rules) {
					allowed = allowed || (rule_covers_file(rule, file) && rule_allows(rule, target));
				}
				if (!allowed) {
					out.push_back(file + ":" + std::to_string(number) + ": #include \"" + target +
					              "\" is not allowed by " + readme);
				}
			}
		}
	}
	return out;
}

std::string joined(const std::vector<std::string>& lines)
{
	std::string out;
	for (const std::string& l : lines) {
		out += l + "\n";
	}
	return out;
}

void write(const fs::path& path, const std::string& text)
{
	fs::create_directories(path.parent_path());
	std::ofstream(path) << text;
}

TEST(layering, the_checker_finds_every_include_outside_the_rules)
{
	char pattern[] = "/tmp/quillby-layering-XXXXXX";
	const fs::path root = mkdtemp(pattern);
	write(root / "core/README.md",
	      "# core\nMay include: `core/` and, as the one exception, `formula/formula_fwd.hpp` (see `x`).\n");
	write(root / "core/a.hpp",
	      "#include \"core/b.hpp\"\n#include <vector>\n#include \"formula/formula_fwd.hpp\"\n"
	      "  #  include \"graphics/raster.hpp\"\n#include \"formula/formula.hpp\"\n");
	write(root / "zml/README.md", "May include: `core/`.\n`view.*` may also include: `formula/`.\n");
	write(root / "zml/view.cpp", "#include \"formula/formula.hpp\"\n#include \"zml/node.hpp\"\n");
	write(root / "zml/node.cpp",
	      "#include \"node.hpp\"\n#include <SDL.h>\n#include \"formula/formula.hpp\"\n");
	write(root / "zml/deep/inner.cpp", "#include \"tests/helper.hpp\"\n#include \"core/a.hpp\"\n");
	write(root / "graphics/README.md", "# graphics\nIncludes what it likes.\n");
	write(root / "graphics/raster.cpp", "#include \"game/anything.hpp\"\n");
	const std::vector<std::string> expected = {
	    "core/a.hpp:4: #include \"graphics/raster.hpp\" is not allowed by core/README.md",
	    "core/a.hpp:5: #include \"formula/formula.hpp\" is not allowed by core/README.md",
	    "zml/deep/inner.cpp:1: #include \"tests/helper.hpp\" is not allowed by zml/README.md",
	    "zml/node.cpp:3: #include \"formula/formula.hpp\" is not allowed by zml/README.md",
	    "graphics/README.md has no \"May include:\" line",
	};
	EXPECT_EQ(joined(layering_violations(root, {"core", "zml", "formula", "graphics", "editor"})),
	          joined(expected));
	fs::remove_all(root);
}

// The module folders in building order, as the build lists them.
std::vector<std::string> module_folders(const fs::path& root)
{
	std::ifstream in(root / "CMakeLists.txt");
	std::stringstream text;
	text << in.rdbuf();
	const std::string s = text.str();
	std::smatch m;
	std::vector<std::string> folders;
	if (std::regex_search(s, m, std::regex("set\\(QUILLBY_MODULES ([^)]*)\\)"))) {
		std::istringstream names(m[1].str());
		for (std::string name; names >> name;) {
			folders.push_back(name);
		}
	}
	return folders;
}

TEST(layering, every_module_folder_keeps_to_its_readme)
{
	// The tests run in the sample game's folder, one below the repository.
	const fs::path root = fs::current_path().parent_path();
	GTEST_ASSERT_TRUE(fs::exists(root / "CMakeLists.txt") && fs::exists(root / "core/README.md"))
	    << "run from the sample folder of the repository, not " << fs::current_path();
	const std::vector<std::string> folders = module_folders(root);
	GTEST_ASSERT_GE(folders.size(), 10u) << "no module list found in CMakeLists.txt";
	EXPECT_EQ(joined(layering_violations(root, folders)), "");
}

// The headers of a folder its README does not name in backticks (as "name.hpp", "name" or "name.*").
std::vector<std::string> unnamed_headers(const fs::path& root, const std::string& folder)
{
	std::ifstream in(root / folder / "README.md");
	std::stringstream text;
	text << in.rdbuf();
	std::vector<std::string> named;
	for (const std::string& q : backticked(text.str())) {
		std::string name = fs::path(q).filename().string();
		for (const char* end : {".hpp", ".cpp", ".*", ".py"}) {
			const std::string e = end;
			if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) {
				name.erase(name.size() - e.size());
			}
		}
		named.push_back(name);
	}
	std::vector<std::string> out;
	for (const fs::directory_entry& e : fs::directory_iterator(root / folder)) {
		if (e.is_regular_file() && e.path().extension() == ".hpp" &&
		    std::find(named.begin(), named.end(), e.path().stem().string()) == named.end()) {
			out.push_back(fs::relative(e.path(), root).generic_string());
		}
	}
	std::sort(out.begin(), out.end());
	return out;
}

// The folders a newcomer reads first say which file to open for what: every header is named.
TEST(layering, the_gui_and_editor_readmes_name_every_header)
{
	const fs::path root = fs::current_path().parent_path();
	GTEST_ASSERT_TRUE(fs::exists(root / "gui/README.md") && fs::exists(root / "editor/README.md"))
	    << "run from the sample folder of the repository, not " << fs::current_path();
	for (const char* folder : {"gui", "editor", "tools"}) {
		EXPECT_EQ(joined(unnamed_headers(root, folder)), "") << folder << "/README.md";
	}
	// The check itself: a header the README leaves out is found.
	char pattern[] = "/tmp/quillby-readme-XXXXXX";
	const fs::path scratch = mkdtemp(pattern);
	write(scratch / "x/README.md", "`a.hpp`, `b` and `c.*`, `d.cpp`\n");
	for (const char* h : {"a", "b", "c", "d", "e"}) {
		write(scratch / "x" / (std::string(h) + ".hpp"), "");
	}
	EXPECT_EQ(joined(unnamed_headers(scratch, "x")), "x/e.hpp\n");
	fs::remove_all(scratch);
}

} // namespace
