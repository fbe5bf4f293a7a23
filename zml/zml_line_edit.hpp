// One attribute of a document's root element changed in the document's own text, every other byte kept:
// a tool that mends one value in a file a designer writes by hand shows as one line in a diff.
#pragma once

#include <string>

namespace zml
{

// Gives the root element of the document text (read from the file fname) the
// attribute name with the value: the value on the attribute's own line is
// replaced, and with an empty value the attribute's line is removed. An absent
// attribute gets a line where the writer puts it in an element built in code,
// whose attributes it writes in name order: after the line of the nearest
// attribute before it by name that the root has on a line of its own; with
// none, after the root's opening tag. Every other
// byte stays. The new text is parsed again and must read as the old one with
// only that attribute changed. False, with the text unchanged and the reason in
// *why, when the change cannot be made so (the value is written over several
// lines or in another file, or the text is laid out in a way not foreseen).
// Throws parse_error when the text does not parse in the first place.
bool set_root_attr_in_text(std::string& text, const std::string& fname, const std::string& name,
                           const std::string& value, std::string* why);

} // namespace zml
