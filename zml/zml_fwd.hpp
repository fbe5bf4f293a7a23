// Forward declarations of the markup types, for headers that only pass nodes around.
#pragma once

#include <boost/shared_ptr.hpp>

namespace zml {

class node;
class value;
class schema;
struct parse_error;
struct schema_error;

typedef boost::shared_ptr<node> node_ptr;
typedef boost::shared_ptr<const node> const_node_ptr;

} // namespace zml
