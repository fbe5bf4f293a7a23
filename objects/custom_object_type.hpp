// Object types read from the object files; for now only the cache entry point start-up preloads through.
#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

class custom_object_type;
typedef boost::shared_ptr<const custom_object_type> const_custom_object_type_ptr;

class custom_object_type
{
public:
	// The type of that id from the type cache, loading it on a miss. The type
	// loader is not built yet: every id gives an empty pointer and the number
	// of requests is counted, so the loading screen's preloading is visible.
	static const_custom_object_type_ptr get(const std::string& id);
	static int num_requests();
};
