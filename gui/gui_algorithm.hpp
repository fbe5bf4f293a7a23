// A level's scripted GUI layer. Until GUI scripts are built a script has a name and a cycle count and
// neither runs handlers nor draws.
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "objects/entity.hpp"

class level;
class gui_algorithm;
typedef boost::shared_ptr<gui_algorithm> gui_algorithm_ptr;

class gui_algorithm
{
  public:
	// The script of that name, made on first use and shared afterwards.
	static gui_algorithm_ptr get(const std::string& name);

	explicit gui_algorithm(const std::string& name);

	const std::string& name() const { return name_; }
	int cycle() const { return cycle_; }
	// The script's own object (the level's "gui" property); none yet.
	const entity_ptr& get_object() const { return object_; }

	// Called once per constructed level: the cycle starts again at 0.
	void new_level();
	// One cycle: the counter advances.
	void process(level& lvl);
	void draw(const level& lvl) const;

  private:
	std::string name_;
	int cycle_;
	entity_ptr object_;
};
