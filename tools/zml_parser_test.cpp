// Built-in self-test: a template defined and instantiated in one markup text expands with its arguments.
#include "core/unit_test.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

UNIT_TEST(zml_parser)
{
	// An empty document is an error; no schema.
	const zml::node_ptr node = zml::parse_zml("[template:unit goblin(x,y)]\n"
	                                          "x={x}\n"
	                                          "y={y}\n"
	                                          "[/unit]\n"
	                                          "[goblin(10,4)]\n",
	                                          true, nullptr);
	CHECK_EQ((*node)["x"].str(), "10");
	CHECK_EQ((*node)["y"].str(), "4");
}
