// The translation catalogue: locale choice from the environment, .mo loading, lookups.
#include <gtest/gtest.h>

#include "core/i18n.hpp"
#include "core/platform.hpp"
#include "tests/core/support/temp_dir.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using test_support::temp_dir;
// Checks how a locale code is picked from LANG and LC_MESSAGES, and how a catalogue is read and
// looked up. The helpers build .mo images in memory. The fixture's tests write them under a
// scratch program directory, set the environment and call i18n::init() last, because it reads
// both. The header checks hand their images straight to load_catalogue and need no files.
typedef std::vector<std::pair<std::string, std::string>> pairs;

namespace {

void put32(std::string& out, std::size_t at, std::uint32_t v, bool big_endian = false)
{
	for (int i = 0; i < 4; ++i) {
		const int shift = big_endian ? 24 - 8 * i : 8 * i;
		out[at + i] = static_cast<char>((v >> shift) & 0xff);
	}
}

// A GNU message catalogue, least significant byte first unless asked otherwise.
std::string make_mo(const pairs& entries, bool big_endian = false, std::uint32_t revision = 0)
{
	// The header takes 28 bytes, then come two tables of length and offset pairs, 8 bytes an
	// entry, then the strings. Three entries put the translations table at 52 and the first string
	// at 76.
	const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
	const std::uint32_t originals = 28;
	const std::uint32_t translations = originals + 8 * n;
	std::string out(translations + 8 * n, '\0');
	put32(out, 0, 0x950412de, big_endian);
	put32(out, 4, revision, big_endian);
	put32(out, 8, n, big_endian);
	put32(out, 12, originals, big_endian);
	put32(out, 16, translations, big_endian);
	for (std::uint32_t i = 0; i != n; ++i) {
		for (int side = 0; side < 2; ++side) {
			const std::string& s = side == 0 ? entries[i].first : entries[i].second;
			const std::uint32_t table = side == 0 ? originals : translations;
			// The length leaves out the closing NUL. The offset is the size of out before the
			// string is appended, so both fields must be written before the += below.
			put32(out, table + 8 * i, static_cast<std::uint32_t>(s.size()), big_endian);
			put32(out, table + 8 * i + 4, static_cast<std::uint32_t>(out.size()), big_endian);
			out += s;
			out += '\0';
		}
	}
	return out;
}

// Sets LANG and LC_MESSAGES for one test, points "/PROGDIR/" at a scratch
// directory, and puts everything back afterwards.
class i18n_test : public ::testing::Test {
protected:
	void SetUp() override
	{
		save("LANG", lang_);
		save("LC_MESSAGES", messages_);
		platform::set_program_dir(tmp_.path());
	}
	void TearDown() override
	{
		restore("LANG", lang_);
		restore("LC_MESSAGES", messages_);
		platform::set_program_dir("");
		// Only now are the variables and the program directory back, so this init drops the test's
		// catalogue and leaves later tests the state of the real environment.
		i18n::init();
	}

	void add_catalogue(const std::string& code, const pairs& entries)
	{
		tmp_.write("locale/" + code + "/LC_MESSAGES/quillby.mo", make_mo(entries));
	}

	static void set(const char* name, const char* value)
	{
		if (value == nullptr) {
			unsetenv(name);
		} else {
			setenv(name, value, 1);
		}
	}

	temp_dir tmp_;

private:
	// The flag tells an unset variable from an empty one, which restore must put back differently.
	// The string is a copy, since a later setenv may invalidate what getenv returned.
	typedef std::pair<bool, std::string> saved;
	static void save(const char* name, saved& to)
	{
		const char* v = std::getenv(name);
		to = v ? saved(true, v) : saved(false, "");
	}
	static void restore(const char* name, const saved& from) { set(name, from.first ? from.second.c_str() : nullptr); }

	saved lang_, messages_;
};

} // namespace

TEST_F(i18n_test, locale_code_and_catalogue_choice)
{
	for (const char* code : {"fr", "de_DE", "de", "zh_TW", "zh", "pt_BR", "sr@latin", "sr"}) {
		add_catalogue(code, {{"Yes", std::string("Yes in ") + code}});
	}
	// A catalogue a hostile code could reach if slashes were let through.
	add_catalogue("de/DE", {{"Yes", "escaped"}});

	struct row {
		const char* lang;
		const char* messages;
		const char* locale;
		const char* yes;
	};
	// A region without a catalogue falls back to its language: de_AT gives de. A code with no
	// catalogue at all can still be the locale, as ja is, while messages stay untranslated. A
	// trailing space is cut where that leads to a catalogue, so "fr " gives fr but "en_US " gives
	// an empty locale.
	static const row rows[] = {
	    {nullptr, "fr_FR.UTF-8", "fr", "Yes in fr"},
	    {"de_DE.UTF-8", nullptr, "de_DE", "Yes in de_DE"},
	    {"de_AT", nullptr, "de", "Yes in de"},
	    {"de_DE@euro", nullptr, "de_DE", "Yes in de_DE"},
	    {"fr_FR@euro", nullptr, "fr", "Yes in fr"},
	    {"sr@latin", nullptr, "sr@latin", "Yes in sr@latin"},
	    {"fr ", nullptr, "fr", "Yes in fr"},
	    {"fr", nullptr, "fr", "Yes in fr"},
	    {"zh-Hant", nullptr, "zh_TW", "Yes in zh_TW"},
	    {"zh-Hans", nullptr, "zh", "Yes in zh"},
	    {"pt_BR ", nullptr, "pt_BR", "Yes in pt_BR"},
	    {"x", nullptr, "x", "Yes"},
	    {"x", "de_DE", "de_DE", "Yes in de_DE"},
	    {"", "fr", "fr", "Yes in fr"},
	    {"ja", nullptr, "ja", "Yes"},
	    {nullptr, nullptr, "", "Yes"},
	    {"C", nullptr, "C", "Yes"},
	    // Codes that would lead the catalogue path astray load nothing.
	    {"../../x", nullptr, "", "Yes"},
	    {"de/DE", nullptr, "", "Yes"},
	    {"de_DE/../../../etc", nullptr, "", "Yes"},
	    {"fr..", nullptr, "", "Yes"},
	    {"en_US ", nullptr, "", "Yes"},
	};
	// The rows share one process, so each sets or unsets both variables. The x row after pt_BR
	// expects a plain Yes, which holds only if init forgets the catalogue loaded before.
	for (const row& r : rows) {
		set("LANG", r.lang);
		set("LC_MESSAGES", r.messages);
		i18n::init();
		const std::string what = std::string("LANG=") + (r.lang ? r.lang : "(unset)") +
		                         " LC_MESSAGES=" + (r.messages ? r.messages : "(unset)");
		EXPECT_EQ(i18n::get_locale(), r.locale) << what;
		EXPECT_EQ(i18n::translate("Yes"), r.yes) << what;
	}
}

TEST_F(i18n_test, translate_falls_back_to_the_message)
{
	add_catalogue("fr", {{"", "Project-Id-Version: x\n"}, {"Quit", "Quitter"}, {"Bye", "Salut"}, {"Bye", "Adieu"}});
	set("LANG", "fr");
	set("LC_MESSAGES", nullptr);
	i18n::init();
	EXPECT_EQ(i18n::translate("Quit"), "Quitter");
	// Of two entries for one message the later wins.
	EXPECT_EQ(i18n::translate("Bye"), "Adieu");
	EXPECT_EQ(i18n::translate("quit"), "quit");
	// The header entry sits under the empty message and is never returned.
	EXPECT_EQ(i18n::translate(""), "");
	const std::string missing = "Not there";
	// On a miss the result is a reference to the argument itself, so it lives no longer than the
	// string passed in.
	EXPECT_EQ(&i18n::translate(missing), &missing);
}

TEST(i18n_catalogue, loading_checks_the_header_and_every_string)
{
	const pairs three{{"one", "un"}, {"two", "deux"}, {"three", "trois"}};
	// The image is 104 bytes long. The offset field at 72 is set to 102, and the five bytes of
	// trois from there would end at 107.
	std::string truncated = make_mo(three);
	// The third translation now points past the end of the file.
	put32(truncated, 28 + 8 * 3 + 8 * 2 + 4, static_cast<std::uint32_t>(truncated.size()) - 2);

	std::string huge_offset = make_mo(three);
	// Three entries of 8 bytes from here would end at 16 after wrapping, which looks as if it were
	// inside the file.
	put32(huge_offset, 16, 0xfffffff8u); // a table offset that would wrap in 32 bits

	struct row {
		const char* what;
		std::string content;
		int loaded;
	};
	const row rows[] = {
	    {"good", make_mo(three), 3},
	    {"most significant byte first", make_mo(three, true), 0},
	    {"revision 1", make_mo(three, false, 1), 0},
	    {"third pair out of range keeps two", truncated, 2},
	    {"table beyond the end", huge_offset, 0},
	    {"too short", make_mo(three).substr(0, 19), 0},
	    {"empty", "", 0},
	};
	for (const row& r : rows) {
		EXPECT_EQ(i18n::load_catalogue(r.content), r.loaded) << r.what;
	}
}

TEST(i18n_translation_map, lookups_and_reports)
{
	EXPECT_EQ(lookup_translation("unmapped text"), "unmapped text");
	::testing::internal::CaptureStderr();
	add_translation("hello", "bonjour");
	add_translation("hello", "salut");
	EXPECT_EQ(::testing::internal::GetCapturedStderr(),
	          "add translation: hello -> bonjour\nadd translation: hello -> salut\n");
	EXPECT_EQ(lookup_translation("hello"), "salut");
}
