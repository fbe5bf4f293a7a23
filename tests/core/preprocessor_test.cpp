// "@include" expansion: placement, the dropped byte, nesting, and the syntax messages.
#include <gtest/gtest.h>

#include "core/preprocessor.hpp"
#include "tests/core/support/temp_dir.hpp"

#include <unistd.h>

#include <map>
#include <string>

using test_support::temp_dir;

namespace {

// "$D" in a case stands for the scratch directory.
std::string expand(std::string text, const std::string& dir)
{
	for (std::string::size_type at = text.find("$D"); at != std::string::npos; at = text.find("$D", at)) {
		text.replace(at, 2, dir);
		// The search goes on behind the inserted path, so a "$D" within the path itself is not
		// replaced again and the loop ends.
		at += dir.size();
	}
	return text;
}

const std::string whitespace_warning = "# of whitespaces != number of intervening chars.\n";

} // namespace

TEST(preprocessor, include_directives)
{
	temp_dir tmp;
	tmp.write("a.cfg", "[a]");
	// The paths are filled in when the files are written, because preprocess expands the includes
	// inside them and knows nothing of "$D".
	tmp.write("outer.cfg", expand("<@include \"$D/middle.cfg\"\n>", tmp.path()));
	tmp.write("middle.cfg", expand("(@include \"$D/a.cfg\"\n)", tmp.path()));
	tmp.write("with_at.cfg", "@import x");

	struct row {
		const char* what;
		const char* input;
		const char* output;
		std::string messages;
	};
	// The byte after the closing quote goes whatever it is: with [b] right behind the quote the
	// output is [a]b], and in the attribute row it is the attribute's own closing quote that is
	// lost. A missing file or an empty name leaves no output and no message, while a syntax error
	// hands the input back unchanged with a message.
	const row rows[] = {
	    {"no directive", "[x]\n@ y", "[x]\n@ y", ""},
	    {"other instructions pass", "@import \"x\"\n", "@import \"x\"\n", ""},
	    {"directive word at the very end", "[b]@include", "[b]@include", ""},
	    {"line end after the quote is dropped", "@include \"$D/a.cfg\"\n[b]", "[a][b]", ""},
	    {"byte after the quote is always dropped", "@include \"$D/a.cfg\"[b]", "[a]b]", ""},
	    {"closing quote is the last byte", "x@include \"$D/a.cfg\"", "x[a]", ""},
	    {"missing file disappears silently", "1@include \"$D/none.cfg\"\n2", "12", ""},
	    {"empty name disappears", "1@include \"\"\n2", "12", ""},
	    {"tab and line break before the quote", "@include\t\n \"$D/a.cfg\"\n", "[a]", ""},
	    {"junk before the quote warns but includes", "@includes \"$D/a.cfg\"\n!", "[a]!", whitespace_warning},
	    {"nested three deep", "@include \"$D/outer.cfg\"\n", "<([a])>", ""},
	    {"directive in an attribute value", "[x y=\"@include \"$D/a.cfg\"\"]", "[x y=\"[a]]", ""},
	    {"an included @import passes", "@include \"$D/with_at.cfg\"\n", "@import x", ""},
	    {"no opening quote", "ab@include x\nmore", "ab@include x\nmore",
	     "we didn't find a opening quote. Syntax error.\n"},
	    {"no closing quote", "ab@include \"x\nmore", "ab@include \"x\nmore",
	     "we didn't find a closing quote. Syntax error.\n"},
	    {"empty input", "", "", ""},
	};
	for (const row& r : rows) {
		::testing::internal::CaptureStderr();
		const std::string out = preprocess(expand(r.input, tmp.path()));
		// The capture ends before the checks, and has to end before the next row starts its own,
		// as only one capture of stderr can run at a time.
		const std::string err = ::testing::internal::GetCapturedStderr();
		EXPECT_EQ(out, r.output) << r.what;
		EXPECT_EQ(err, r.messages) << r.what;
	}
}

TEST(preprocessor, names_are_relative_to_the_current_directory_at_every_level)
{
	temp_dir tmp;
	tmp.write("data/top.cfg", "T@include \"data/sub/leaf.cfg\"\n");
	tmp.write("data/sub/leaf.cfg", "L");
	// Relative to the including file this name would not exist.
	tmp.write("data/sub/data/sub/leaf.cfg", "WRONG");

	char old_dir[4096];
	GTEST_ASSERT_NE(getcwd(old_dir, sizeof(old_dir)), nullptr);
	GTEST_ASSERT_EQ(chdir(tmp.path().c_str()), 0);
	const std::string out = preprocess("@include \"data/top.cfg\"\n.");
	// The working directory belongs to the whole process, so it is put back before the result is
	// judged and before tmp goes.
	GTEST_ASSERT_EQ(chdir(old_dir), 0);
	EXPECT_EQ(out, "TL.");
}

TEST(preprocessor, include_cycles_are_cut_with_a_message_naming_the_file)
{
	temp_dir tmp;
	const std::string self = tmp.file("self.cfg");
	const std::string twice = tmp.file("twice.cfg");
	const std::string a = tmp.file("a.cfg");
	const std::string b = tmp.file("b.cfg");
	tmp.write("self.cfg", "x@include \"" + self + "\"\n");
	// Were each level expanded again, this file would double its text 64 times.
	tmp.write("twice.cfg", "y@include \"" + twice + "\"\n@include \"" + twice + "\"\n");
	tmp.write("a.cfg", "A@include \"" + b + "\"\n");
	tmp.write("b.cfg", "B@include \"" + a + "\"\n");

	struct row {
		std::string start;
		const char* output;
		std::string message;
		int messages;
	};
	// Each file gives its own text once before the include that closes the circle is refused. For
	// a.cfg that is A, then B, then the message with the chain a -> b -> a. In twice.cfg both
	// includes name the file being read, so one y comes with two messages.
	const row rows[] = {
	    {self, "x", "\"" + self + "\" includes itself (" + self + " -> " + self + ")", 1},
	    {twice, "y", "\"" + twice + "\" includes itself (" + twice + " -> " + twice + ")", 2},
	    {a, "AB", "\"" + a + "\" includes itself (" + a + " -> " + b + " -> " + a + ")", 1},
	};
	for (const row& r : rows) {
		::testing::internal::CaptureStderr();
		const std::string out = preprocess("@include \"" + r.start + "\"\n");
		const std::string err = ::testing::internal::GetCapturedStderr();
		EXPECT_EQ(out, r.output) << r.start;
		EXPECT_NE(err.find("ERROR: @include cycle: " + r.message + "; not included\n"), std::string::npos) << err;
		// Counting line ends shows that no further lines were written, which the search for the
		// message alone would not.
		int lines = 0;
		for (const char c : err) {
			lines += c == '\n';
		}
		EXPECT_EQ(lines, r.messages) << err;
	}

	// The same file included twice side by side is no cycle.
	tmp.write("leaf.cfg", "L");
	// The first leaf is finished when the second begins, so only files still being expanded count
	// toward a cycle.
	const std::string leaf = "@include \"" + tmp.file("leaf.cfg") + "\"\n";
	EXPECT_EQ(preprocess(leaf + leaf), "LL");
}

TEST(preprocessor, a_chain_of_new_names_ends_at_the_depth_limit)
{
	temp_dir tmp;
	// The chain has to be longer than the limit of 64: a shorter one would end at a missing file,
	// which disappears without a message. Files f0 to f63 each give one x, and f64 is the one
	// refused.
	const int files = 70;
	for (int n = 0; n != files; ++n) {
		tmp.write("f" + std::to_string(n) + ".cfg",
		          "x@include \"" + tmp.file("f" + std::to_string(n + 1) + ".cfg") + "\"\n");
	}
	::testing::internal::CaptureStderr();
	const std::string out = preprocess("@include \"" + tmp.file("f0.cfg") + "\"\n");
	const std::string err = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(out, std::string(64, 'x'));
	EXPECT_NE(err.find("ERROR: includes nested more than 64 deep at \"" + tmp.file("f64.cfg") + "\""),
	          std::string::npos)
	    << err;
}
