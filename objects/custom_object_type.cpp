// The object type cache entry point (the loader behind it comes with the object types).
#include "objects/custom_object_type.hpp"

namespace {

int requests = 0;

} // namespace

const_custom_object_type_ptr custom_object_type::get(const std::string&)
{
	++requests;
	return const_custom_object_type_ptr();
}

int custom_object_type::num_requests() { return requests; }
