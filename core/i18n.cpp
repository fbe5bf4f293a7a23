// The translation catalogue: locale choice, .mo file loading and lookup.
#include "core/i18n.hpp"

#include "core/filesystem.hpp"

#include <boost/unordered_map.hpp>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>

namespace i18n {

namespace {

// Built on first use, so a lookup from another source's static initialiser is safe.
std::string& locale_code()
{
	static std::string code;
	return code;
}

// The strings translate returns live in this map. Loading more pairs leaves references to them
// valid, but the clear at the start of init ends them.
boost::unordered_map<std::string, std::string>& catalogue()
{
	static boost::unordered_map<std::string, std::string> map;
	return map;
}

// Codes that some systems report with a trailing blank, and the script names
// of Chinese, mapped to the names of the catalogues.
const struct {
	const char* from;
	const char* to;
} locale_aliases[] = {
    {"fr ", "fr"},       {"ar ", "ar"},       {"de ", "de"},       {"el ", "el"},       {"en_GB ", "en_GB"},
    {"eo ", "eo"},       {"es ", "es"},       {"hu_HU ", "hu_HU"}, {"id ", "id"},       {"it ", "it"},
    {"ja ", "ja"},       {"ms_MY ", "ms_MY"}, {"nl ", "nl"},       {"pl ", "pl"},       {"pt_BR ", "pt_BR"},
    {"ru ", "ru"},       {"sk ", "sk"},       {"sv ", "sv"},       {"tt ", "tt"},       {"zh_CN ", "zh_CN"},
    {"zh-Hans", "zh_CN"}, {"zh-Hant", "zh_TW"},
};

// The code becomes part of a file path: only the characters of locale names
// may pass, so "../" and the like can never reach the file system.
bool is_safe_locale_code(const std::string& code)
{
	// A dot passes the character test below, so two in a row need a test of their own.
	if (code.find("..") != std::string::npos) {
		return false;
	}
	for (const char c : code) {
		const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
		                c == '-' || c == '.' || c == '@';
		if (!ok) {
			return false;
		}
	}
	return true;
}

std::string catalogue_path(const std::string& code)
{
	return "/PROGDIR/locale/" + code + "/LC_MESSAGES/quillby.mo";
}

// Drops everything from the first c onwards, so "de_DE.UTF-8" cut at '.' leaves "de_DE"; a code
// without c stays as it is.
void cut_at(std::string& code, char c)
{
	const std::string::size_type pos = code.find(c);
	if (pos != std::string::npos) {
		code.erase(pos);
	}
}

// The caller makes sure that four bytes exist at offset. Putting the value together byte by byte
// gives the same number on hosts of either byte order and needs no alignment.
std::uint32_t read_le32(const std::string& content, std::uint64_t offset)
{
	const unsigned char* p = reinterpret_cast<const unsigned char*>(content.data()) + offset;
	return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
	       (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

int load_catalogue(const std::string& content)
{
	const std::uint64_t size = content.size();
	// The header fields read below take up bytes 0 to 19, so 20 bytes is the least that can be
	// read.
	if (size <= 19) {
		return 0;
	}
	const std::uint32_t magic = read_le32(content, 0);
	const std::uint32_t revision = read_le32(content, 4);
	const std::uint64_t count = read_le32(content, 8);
	const std::uint64_t originals = read_le32(content, 12);
	const std::uint64_t translations = read_le32(content, 16);
	// 64-bit sums: offsets near 4 GiB must not wrap around into the file.
	if (magic != 0x950412de || revision != 0 || count * 8 + originals > size || count * 8 + translations > size) {
		return 0;
	}

	int loaded = 0;
	for (std::uint64_t i = 0; i != count; ++i) {
		// Both tables hold 8 bytes per entry, a length and then an offset; entry i of one pairs
		// with entry i of the other.
		const std::uint64_t from_len = read_le32(content, originals + i * 8);
		const std::uint64_t from_off = read_le32(content, originals + i * 8 + 4);
		const std::uint64_t to_len = read_le32(content, translations + i * 8);
		const std::uint64_t to_off = read_le32(content, translations + i * 8 + 4);
		// The first pair reaching past the end stops the loading; the pairs before it stay in the
		// catalogue and are counted.
		if (from_off + from_len > size || to_off + to_len > size) {
			break;
		}
		// A repeated original takes the later translation, yet each occurrence adds to the count
		// returned.
		catalogue()[content.substr(from_off, from_len)] = content.substr(to_off, to_len);
		++loaded;
	}
	return loaded;
}

void init()
{
	// A reference, so every cut below also changes what get_locale reports.
	std::string& locale = locale_code();
	locale.clear();
	catalogue().clear();

	if (const char* lang = std::getenv("LANG")) {
		locale = lang;
	}
	// An unset LANG or a single letter such as "C" gives way to LC_MESSAGES, if that is set.
	if (locale.size() < 2) {
		if (const char* messages = std::getenv("LC_MESSAGES")) {
			locale = messages;
		}
	}
	// This has to precede the character check, which would reject the blank in "fr ".
	for (const auto& alias : locale_aliases) {
		if (locale == alias.from) {
			locale = alias.to;
			break;
		}
	}
	if (!is_safe_locale_code(locale)) {
		locale.clear();
		return;
	}
	cut_at(locale, '.');
	// "C.UTF-8" ends here as "C": no file is looked for, but the code is kept.
	if (locale.size() < 2) {
		return;
	}

	std::string path = catalogue_path(locale);
	// With no catalogue found on the way, "ca_ES@valencia" becomes "ca_ES" and then "ca", and
	// stays "ca" even if that has none either.
	if (!file_exists(path) && locale.find('@') != std::string::npos) {
		cut_at(locale, '@');
		path = catalogue_path(locale);
	}
	if (!file_exists(path) && locale.find('_') != std::string::npos) {
		cut_at(locale, '_');
		path = catalogue_path(locale);
	}
	if (file_exists(path)) {
		load_catalogue(read_file(path));
	}
}

const std::string& translate(const std::string& msg)
{
	// An entry stored under the empty original is therefore never returned.
	if (msg.empty()) {
		return msg;
	}
	const auto found = catalogue().find(msg);
	// Without a match the result is the caller's own string, so it lasts only as long as msg does.
	return found != catalogue().end() ? found->second : msg;
}

const std::string& get_locale() { return locale_code(); }

} // namespace i18n

namespace {
std::map<std::string, std::string>& translation_map()
{
	static std::map<std::string, std::string> map;
	return map;
}
} // namespace

const std::string& lookup_translation(const std::string& from)
{
	const auto found = translation_map().find(from);
	return found != translation_map().end() ? found->second : from;
}

void add_translation(const std::string& from, const std::string& to)
{
	std::cerr << "add translation: " << from << " -> " << to << "\n";
	// Replaces an earlier text in place, so references lookup_translation gave out for it show the
	// new one.
	translation_map()[from] = to;
}
