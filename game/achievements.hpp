// Achievements: the catalogue of "data/achievements.cfg" and the set of attained ids kept in the game registry.
#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "zml/zml_fwd.hpp"

class achievement;
typedef boost::shared_ptr<achievement> achievement_ptr;

class achievement {
public:
	// The catalogue entry with that id, or null when the catalogue lacks it.
	// The catalogue is read once, on the first call.
	static achievement_ptr get(const std::string& id);
	// True when the id was newly attained (and is now stored in the registry
	// value "achievements"), false when it was attained before. Any id is
	// accepted, whether or not the catalogue has it.
	static bool attain(const std::string& id);

	// Reads one "achievement" element; name and description are translated.
	explicit achievement(const zml::const_node_ptr& node);

	const std::string& id() const { return id_; }
	const std::string& name() const { return name_; }
	const std::string& description() const { return description_; }
	int points() const { return points_; }
	int of_id() const { return of_id_; }

private:
	std::string id_;
	std::string name_;
	std::string description_;
	int points_;
	int of_id_;
};
