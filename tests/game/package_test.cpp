// Tests of level packages: listing packages and their levels, level ids as file paths, and making a package's directories.
#include <gtest/gtest.h>

#include <memory>

#include "game/package.hpp"
#include "game/preferences.hpp"
#include "tests/game/support/services_test_support.hpp"

namespace {

// Each test runs in a scratch directory of its own, where relative paths such as
// "userdata/packages" land. Preferences are program-wide, so they are reset on both sides of a
// test.
class PackageTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		preferences::reset_to_defaults();
		dir_.reset(new services_test::scratch_cwd);
	}

	void TearDown() override
	{
		dir_.reset();
		preferences::reset_to_defaults();
	}

	std::unique_ptr<services_test::scratch_cwd> dir_;
};

TEST_F(PackageTest, PackagesPathIsAPlainConcatenation)
{
	// The data path ends in a slash and "/packages" is added to it, hence the double slash, which
	// the file system reads as one. Other tests compare these paths as text, so the form matters.
	EXPECT_EQ("userdata//packages", package::packages_path());
	preferences::set_config_path("cfg");
	EXPECT_EQ("cfg//packages", package::packages_path());
}

TEST_F(PackageTest, WithoutAPackagesDirectoryThereAreNoPackages)
{
	EXPECT_TRUE(package::list_packages().empty());
	EXPECT_TRUE(package::list_package_levels("extra").empty());
}

TEST_F(PackageTest, PackagesAndTheirLevelsAreListedSorted)
{
	// Written out of order, zeta before extra and b before a, so that the sorted lists below
	// cannot come from the order of creation.
	dir_->write("userdata/packages/zeta/level/z.cfg", "[level]\n[/level]\n");
	dir_->write("userdata/packages/extra/level/b.cfg", "");
	dir_->write("userdata/packages/extra/level/a.cfg", "");
	dir_->write("userdata/packages/extra/level/.hidden", "");
	dir_->make_dir("userdata/packages/extra/level/subdir");
	dir_->make_dir("userdata/packages/.git");
	dir_->write("userdata/packages/readme.txt", "not a package");
	dir_->make_dir("userdata/packages/empty");

	// Dot names and plain files are passed over, while a directory without levels still counts as
	// a package.
	EXPECT_EQ((std::vector<std::string>{"empty", "extra", "zeta"}), package::list_packages());
	// Levels are listed with their package in front, the form level_file_path takes.
	EXPECT_EQ((std::vector<std::string>{"extra/a.cfg", "extra/b.cfg"}), package::list_package_levels("extra"));
	EXPECT_EQ((std::vector<std::string>{"zeta/z.cfg"}), package::list_package_levels("zeta"));
	EXPECT_TRUE(package::list_package_levels("empty").empty());
}

TEST_F(PackageTest, LevelIdsBecomeFilePaths)
{
	// A null config_path leaves the default. The compiled setting changes the path only of a level
	// outside any package. An id is split at its slashes, blanks round each piece are stripped and
	// empty pieces dropped, so " extra / a.cfg " and "extra//a.cfg" both give extra and a.cfg.
	const struct {
		const char* id;
		bool compiled;
		const char* config_path;
		const char* path;
	} cases[] = {
	    {"titlescreen.cfg", false, nullptr, "data/level//titlescreen.cfg"},
	    {"titlescreen.cfg", true, nullptr, "data/compiled/level//titlescreen.cfg"},
	    {"extra/a.cfg", false, nullptr, "userdata//packages/extra/level/a.cfg"},
	    {"extra/a.cfg", true, nullptr, "userdata//packages/extra/level/a.cfg"},
	    {"extra/a.cfg", false, "cfg/", "cfg//packages/extra/level/a.cfg"},
	    {"extra//a.cfg", false, nullptr, "userdata//packages/extra/level/a.cfg"},
	    {" extra / a.cfg ", false, nullptr, "userdata//packages/extra/level/a.cfg"},
	};
	for (const auto& c : cases) {
		// Each row starts from the defaults, or the "cfg/" path of one row would carry over into
		// the next.
		preferences::reset_to_defaults();
		preferences::set_load_compiled(c.compiled);
		if (c.config_path != nullptr) {
			preferences::set_config_path(c.config_path);
		}
		EXPECT_EQ(c.path, package::level_file_path(c.id)) << "'" << c.id << "'";
	}
}

TEST_F(PackageTest, IllegalLevelIdsAreReportedAndRefused)
{
	// An id is refused when it has no pieces, more than two, or a piece that is "." or "..", which
	// could lead out of the level directories.
	for (const char* id : {"", "/", " / ", "a/b/c", "../x.cfg", "extra/..", "..", "./x.cfg"}) {
		testing::internal::CaptureStderr();
		EXPECT_EQ("", package::level_file_path(id)) << "'" << id << "'";
		const std::string err = testing::internal::GetCapturedStderr();
		// The message repeats the id as it was given, blanks included.
		EXPECT_EQ("DATA ERROR: Illegal level ID: " + std::string(id) + "\n", err);
	}
}

TEST_F(PackageTest, CreatePackageDirsMakesTheWholeTree)
{
	// The user data directory is made first, so the package's tree is built under a parent that
	// exists.
	ASSERT_TRUE(preferences::create_user_data_dir());
	package::create_package_dirs("mine");
	EXPECT_TRUE(dir_->exists("userdata/packages/mine/level"));
	EXPECT_TRUE(dir_->exists("userdata/packages/mine/objects"));
	EXPECT_EQ((std::vector<std::string>{"mine"}), package::list_packages());
	// Running it again changes nothing.
	package::create_package_dirs("mine");
	EXPECT_EQ((std::vector<std::string>{"mine"}), package::list_packages());
}

} // namespace
