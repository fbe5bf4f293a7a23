// Who hears the attribute names the readers ask of elements: a test's way to learn which keys they take.
#pragma once

#include <string>

namespace zml
{

class node;

// When set, told every attribute name a reader asks of an element (node::attr, node::has_attr),
// present or not: a test learns from it which keys the readers take, with no list of its own to fall
// behind them. Null in the game; set and read on one thread.
typedef void (*attr_read_observer)(const node& element, const std::string& name);
void set_attr_read_observer(attr_read_observer observer);

} // namespace zml
