// Tests of changing one root attribute in a document's text: only its line changes (or one line is
// added or removed), and a change that cannot be made so leaves the text as it was, saying why.
#include <gtest/gtest.h>

#include <string>

#include "zml/zml_line_edit.hpp"
#include "zml/zml_parser.hpp"

namespace
{

// The cases cover the three outcomes of a successful call: a value replaced in its line, a line
// added and a line removed, along with requests that need no change at all.
TEST(zml_line_edit, only_the_attribute_s_line_changes)
{
	// The full text is compared, so a lost comment, a changed blank or a different line end fails
	// a case. In the first one the multi-line tiles value and the comment behind next_level must
	// both come through.
	const struct {
		const char* name;
		const char* before;
		const char* value;
		const char* after;
	} cases[] = {
	    {"replaced, comments and the rest kept",
	     "# one\n# two\n[level]\nid=\"a.cfg\"\n# the way on\nnext_level=\"b.cfg\"   # right edge\n"
	     "[tile_map]\ntiles=\"\n,g\n\"\n[/tile_map]\n[/level]\n",
	     "c.cfg",
	     "# one\n# two\n[level]\nid=\"a.cfg\"\n# the way on\nnext_level=\"c.cfg\"   # right edge\n"
	     "[tile_map]\ntiles=\"\n,g\n\"\n[/tile_map]\n[/level]\n"},
	    {"an unquoted value, blanks round the name", "[level]\n  next_level = b.cfg\n[/level]\n", "c.cfg",
	     "[level]\n  next_level = \"c.cfg\"\n[/level]\n"},
	    {"the root's, not a child's",
	     "[level]\n[portal]\nnext_level=\"x.cfg\"\n[/portal]\nnext_level=\"b.cfg\"\n[/level]\n", "c.cfg",
	     "[level]\n[portal]\nnext_level=\"x.cfg\"\n[/portal]\nnext_level=\"c.cfg\"\n[/level]\n"},
	    {"absent: one line after the attribute before it by name, indented as that one",
	     "# about\n\n[level]\n\tid=\"a.cfg\"\n[/level]\n", "c.cfg",
	     "# about\n\n[level]\n\tid=\"a.cfg\"\n\tnext_level=\"c.cfg\"\n[/level]\n"},
	    {"absent, with CR LF line ends", "[level]\r\nid=\"a.cfg\"\r\n[/level]\r\n", "c.cfg",
	     "[level]\r\nid=\"a.cfg\"\r\nnext_level=\"c.cfg\"\r\n[/level]\r\n"},
	    {"emptied: the line goes", "[level]\nid=\"a.cfg\"\nnext_level=\"b.cfg\"\ntitle=\"A\"\n[/level]\n", "",
	     "[level]\nid=\"a.cfg\"\ntitle=\"A\"\n[/level]\n"},
	    {"already so: nothing changes", "[level]\nnext_level=\"c.cfg\" # kept\n[/level]\n", "c.cfg",
	     "[level]\nnext_level=\"c.cfg\" # kept\n[/level]\n"},
	    {"absent and emptied: nothing changes", "[level]\nid=\"a.cfg\"\n[/level]\n", "",
	     "[level]\nid=\"a.cfg\"\n[/level]\n"},
	};
	// The text is edited in place, so each case works on its own copy of before. A request that
	// changes nothing also returns true, since the text already says what was asked.
	for (const auto& c : cases) {
		std::string text = c.before;
		std::string why;
		EXPECT_TRUE(zml::set_root_attr_in_text(text, "data/level/a.cfg", "next_level", c.value, &why))
		    << c.name << ": " << why;
		EXPECT_EQ(text, c.after) << c.name;
	}
	// Added and then emptied again, the text is the one it was.
	const std::string original = "[level]\nid=\"a.cfg\"\n[/level]\n";
	// An empty value means removal. Adding previous_level puts a line after id, and emptying it
	// must take out that whole line with its line end, or a blank line would remain.
	std::string text = original;
	std::string why;
	EXPECT_TRUE(zml::set_root_attr_in_text(text, "a.cfg", "previous_level", "p.cfg", &why)) << why;
	EXPECT_TRUE(zml::set_root_attr_in_text(text, "a.cfg", "previous_level", "", &why)) << why;
	EXPECT_EQ(text, original);
}

// An attribute the root lacks goes where the writer puts it in an element built in code (a level
// written by the editor): in name order, after the line of the nearest attribute before it by name that
// the root has on a line of its own.
TEST(zml_line_edit, an_absent_attribute_is_added_where_the_writer_would_put_it)
{
	// The neighbour is chosen by name and not by position. For previous_level among next_level, id
	// and background, the greatest name before it is next_level, so the new line follows that one
	// although it stands first in the element.
	const struct {
		const char* name;
		const char* before;
		const char* attribute;
		const char* after;
	} cases[] = {
	    {"after the one before it", "[level]\nid=\"a.cfg\"\npreloads=\"\"\nsegment_width=\"0\"\n[/level]\n",
	     "previous_level",
	     "[level]\nid=\"a.cfg\"\npreloads=\"\"\nprevious_level=\"c.cfg\"\nsegment_width=\"0\"\n[/level]\n"},
	    {"the nearest before it, wherever it stands",
	     "[level]\nnext_level=\"n.cfg\"\nid=\"a.cfg\"\n# the sky\nbackground=\"sky\"\n[/level]\n",
	     "previous_level",
	     "[level]\nnext_level=\"n.cfg\"\nprevious_level=\"c.cfg\"\nid=\"a.cfg\"\n# the "
	     "sky\nbackground=\"sky\"\n"
	     "[/level]\n"},
	    {"its indent and line end", "[level]\r\n\tid=\"a.cfg\"\r\n\ttitle=\"T\"\r\n[/level]\r\n",
	     "next_level",
	     "[level]\r\n\tid=\"a.cfg\"\r\n\tnext_level=\"c.cfg\"\r\n\ttitle=\"T\"\r\n[/level]\r\n"},
	    {"one over several lines passed by", "[level]\nid=\"a.cfg\"\ntitle=\"two\nlines\"\n[/level]\n",
	     "zorder", "[level]\nid=\"a.cfg\"\nzorder=\"c.cfg\"\ntitle=\"two\nlines\"\n[/level]\n"},
	    {"none before it: after the opening tag", "[level]\ntitle=\"T\"\n[/level]\n", "id",
	     "[level]\nid=\"c.cfg\"\ntitle=\"T\"\n[/level]\n"},
	};
	// The value is the same throughout and only the attribute's name varies, as the name alone
	// decides the place. For zorder the nearest name is title, but its value runs over two lines,
	// so the line goes after id instead.
	for (const auto& c : cases) {
		std::string text = c.before;
		std::string why;
		// The indent and the line end are taken from the neighbouring line, so a file with tabs
		// and CR LF stays uniform.
		EXPECT_TRUE(zml::set_root_attr_in_text(text, "data/level/a.cfg", c.attribute, "c.cfg", &why))
		    << c.name << ": " << why;
		EXPECT_EQ(text, c.after) << c.name;
	}
}

// A refusal is an ordinary result, told by false and a reason, while text that does not parse is
// an exception.
TEST(zml_line_edit, a_change_that_would_touch_other_lines_is_refused_and_told)
{
	const struct {
		const char* name;
		const char* before;
		const char* value;
		// A fragment of the message, looked for with find, so the rest of the wording may change
		// freely.
		const char* why;
	} cases[] = {
	    {"value over two lines", "[level]\nnext_level=\"b\n.cfg\"\n[/level]\n", "c.cfg",
	     "written over several lines"},
	    {"value in two parts", "[level]\nnext_level=\"b\" \".cfg\"\n[/level]\n", "c.cfg",
	     "its line holds more than its value"},
	    {"a comment the line's removal would hand to the next attribute",
	     "[level]\n# leads on\nnext_level=\"b.cfg\"\ntitle=\"A\"\n[/level]\n", "",
	     "would not read back as the same file"},
	};
	// The last case shows why an edit is checked by reading the result back: with next_level gone,
	// the comment "# leads on" would stand above title and belong to it.
	for (const auto& c : cases) {
		std::string text = c.before;
		std::string why;
		EXPECT_FALSE(zml::set_root_attr_in_text(text, "data/level/a.cfg", "next_level", c.value, &why))
		    << c.name;
		// The caller's text must be untouched after a refusal, as it may go on using it.
		EXPECT_EQ(text, c.before) << c.name;
		EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
	}
	// Neither element is closed, so the parser fails before any line is looked at, and its error
	// reaches the caller instead of becoming a reason in why.
	std::string broken = "[level]\n[tile_map]\n";
	std::string why;
	EXPECT_THROW(zml::set_root_attr_in_text(broken, "a.cfg", "next_level", "c.cfg", &why), zml::parse_error);
}

} // namespace
