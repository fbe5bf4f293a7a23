// A generated level-shaped document, the input of the markup benchmarks and of
// scripts/measure_markup.cpp.
#pragma once

#include <string>

namespace zml {

// The text the writer produces for a level of that many objects: each object
// has eight attributes (one in twenty with escaped quotes) and a child, every
// other one a second child. 20,000 objects make about 4.9 MB. Unquoted, the
// numbers and names stand bare, as in a hand-written level (about 4.5 MB);
// the writer gives back the quoted text for either.
std::string level_document(int objects, bool quoted = true);

} // namespace zml
