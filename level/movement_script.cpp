// Movement scripts kept as their nodes.
#include "level/movement_script.hpp"

#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

movement_script::movement_script() {}

movement_script::movement_script(const zml::const_node_ptr& node) : id_(node->attr("id").str()), node_(node) {}

zml::node_ptr movement_script::write() const
{
	return node_ ? zml::deep_copy(node_) : zml::node_ptr(new zml::node("script"));
}

boost::shared_ptr<active_movement_script> movement_script::begin_execution(entity&) const
{
	return boost::shared_ptr<active_movement_script>(new active_movement_script);
}
