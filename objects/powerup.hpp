// Powerups: named, shared definitions of something an object can hold, read from "powerup" elements.
#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "zml/zml_fwd.hpp"
#include "zml/zml_modifier.hpp"

class frame;

class powerup
{
  public:
	// The element must have an "icon" child; errors of its frame or
	// modifier pass to the caller.
	explicit powerup(const zml::const_node_ptr& node);
	~powerup();
	powerup(const powerup&) = delete;
	powerup& operator=(const powerup&) = delete;

	// Reads every "powerup" child of the element into the cache by id, a later
	// one replacing an earlier one. A child without "icon" cannot be shown: it
	// is skipped with a line on standard error. Errors of the others pass on,
	// leaving what was read before them in the cache.
	static void init(const zml::const_node_ptr& node);
	// Null when no powerup of that id was read.
	static boost::shared_ptr<const powerup> get(const std::string& id);

	const std::string& id() const { return id_; }
	const zml::modifier& modifier() const { return modifier_; }
	const frame& icon() const { return *icon_; }
	// -1 when "duration" is absent or empty.
	int duration() const { return duration_; }
	bool permanent() const { return permanent_; }

  private:
	std::string id_;
	zml::modifier modifier_;
	std::unique_ptr<frame> icon_;
	int duration_;
	bool permanent_;
};

typedef boost::shared_ptr<const powerup> const_powerup_ptr;
