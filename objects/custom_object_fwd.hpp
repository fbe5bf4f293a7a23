// Forward declarations of the object classes built on the entity base, for headers that only pass them
// around.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

class custom_object;
typedef boost::intrusive_ptr<custom_object> custom_object_ptr;
typedef boost::intrusive_ptr<const custom_object> const_custom_object_ptr;

class playable_custom_object;
typedef boost::intrusive_ptr<playable_custom_object> playable_custom_object_ptr;

class custom_object_type;
typedef boost::shared_ptr<const custom_object_type> const_custom_object_type_ptr;

class player_info;
