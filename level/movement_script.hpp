// Movement scripts of a level file. Until they run, a script keeps its "script" node and writes it back
// unchanged; starting one gives a running record that moves nothing.
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "zml/zml_fwd.hpp"

class entity;

// A script running for one object.
class active_movement_script
{
};

class movement_script
{
  public:
	movement_script();
	// Reads "id"; the node is kept for writing.
	explicit movement_script(const zml::const_node_ptr& node);

	const std::string& id() const { return id_; }
	zml::node_ptr write() const;
	boost::shared_ptr<active_movement_script> begin_execution(entity& e) const;

  private:
	std::string id_;
	zml::const_node_ptr node_;
};
