// The water record that keeps its node: written back as it was read.
#include "level/water.hpp"

#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

water::water() {}

water::water(const zml::const_node_ptr& node) : node_(node) {}

zml::node_ptr water::write() const
{
	return node_ ? zml::deep_copy(node_) : zml::node_ptr(new zml::node("water"));
}

void water::process(level&) {}

void water::begin_drawing() {}

void water::draw(int, int, int, int) const {}

bool water::is_underwater(const rect&, rect*, variant*) const
{
	return false;
}

void water::get_current(const entity&, int*, int*) const {}
