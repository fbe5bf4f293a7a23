// Translation of player-visible texts from a GNU message catalogue chosen by LANG.
#pragma once

#include <string>

namespace i18n {

// Picks the locale code from LANG (or LC_MESSAGES) and loads the catalogue at
// "/PROGDIR/locale/" + code + "/LC_MESSAGES/quillby.mo", trying the code
// without "@..." and then without "_..." when it is missing. A code holding
// anything but letters, digits, '_', '-', '.' and '@', or "..", loads nothing
// and leaves the code empty. Each call starts from an empty catalogue.
void init();

// The translation of msg, or msg itself when there is none (or it is empty).
const std::string& translate(const std::string& msg);

// The locale code init chose; empty before init.
const std::string& get_locale();

// Loads the pairs of a catalogue file's content into the catalogue, keeping
// what was already there; content that is not a little-endian catalogue is
// ignored. Returns the number of pairs read.
int load_catalogue(const std::string& content);

} // namespace i18n

// A separate text-to-text table kept in memory.
const std::string& lookup_translation(const std::string& from);
void add_translation(const std::string& from, const std::string& to);
